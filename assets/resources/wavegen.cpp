// Writes the table's short WAVE sounds (advert, instant message, failure, shun, a friend online,
// a friend offline) into a folder, for the game library's resource script.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/assetgen/canvas.h"

namespace {

constexpr int kRate = 22050;
constexpr float kPi = 3.14159265f;

// Notes of (frequency, seconds) one after the other, each with a soft attack and decay.
std::vector<float> Notes(const std::vector<std::pair<float, float>>& notes, float volume) {
  std::vector<float> s;
  for (auto [freq, secs] : notes) {
    int n = static_cast<int>(secs * kRate);
    for (int i = 0; i < n; ++i) {
      float t = static_cast<float>(i) / kRate;
      float env = std::min(1.0f, t * 200.0f) * std::exp(-4.0f * t / secs);
      float v = std::sin(2 * kPi * freq * t) + 0.3f * std::sin(4 * kPi * freq * t);
      s.push_back(volume * env * v / 1.3f);
    }
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: wavegen <folder>\n");
    return 2;
  }
  const std::string dir = argv[1];
  struct Sound {
    const char* file;
    std::vector<float> samples;
  } sounds[] = {
      {"adv.wav", Notes({{880, 0.08f}, {1175, 0.12f}}, 0.5f)},
      {"findmessage.wav", Notes({{988, 0.06f}, {988, 0.06f}, {1319, 0.1f}}, 0.5f)},
      {"fail.wav", Notes({{330, 0.15f}, {220, 0.25f}}, 0.6f)},
      {"shun.wav", Notes({{523, 0.1f}, {392, 0.1f}, {262, 0.2f}}, 0.5f)},
      {"online.wav", Notes({{659, 0.08f}, {988, 0.14f}}, 0.45f)},
      {"offline.wav", Notes({{988, 0.08f}, {659, 0.14f}}, 0.45f)},
  };
  for (const Sound& s : sounds) {
    if (!assetgen::writeWav(dir + "/" + s.file, s.samples, kRate)) {
      std::fprintf(stderr, "wavegen: cannot write %s/%s\n", dir.c_str(), s.file);
      return 1;
    }
  }
  return 0;
}
