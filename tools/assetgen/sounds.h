// The board's four sounds, synthesised as mono samples in -1..1.
#pragma once

#include <vector>

namespace assetgen {

constexpr int kSampleRate = 22050;

std::vector<float> vanishSound();   // bright rising sparkle
std::vector<float> linkSound();     // two-note chime
std::vector<float> refusalSound();  // two low soft knocks
std::vector<float> selectSound();   // short click

}  // namespace assetgen
