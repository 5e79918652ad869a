/*
 * Synthesises four short effects from formulas alone, so repeated calls give the same samples.
 * Each effect starts from a zeroed buffer and adds decaying tones to it, in two cases with a sweep
 * or noise as well. fadeOut comes last, because it scales whatever has been mixed so far and
 * brings the final sample to zero.
 */
#include "sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace assetgen {

namespace {

constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

std::vector<float> silence(float seconds) { return std::vector<float>(size_t(seconds * kSampleRate), 0.0f); }

// Adds a decaying tone with a few harmonics starting at `at` seconds.
void tone(std::vector<float>& out, float at, float freq, float amp, float decay,
          std::initializer_list<float> harmonics = {1.0f}) {
  size_t start = size_t(at * kSampleRate);
  for (size_t i = start; i < out.size(); ++i) {
    float t = float(i - start) / kSampleRate;
    // The level falls to 1/e after decay seconds. The 2 ms rise avoids a click at the start.
    float env = std::exp(-t / decay) * std::min(1.0f, t / 0.002f);
    float v = 0;
    int k = 1;
    // k counts up even for a zero weight, so {1, 0, 0.3} sounds the first and third harmonics.
    for (float h : harmonics) v += h * std::sin(kTwoPi * freq * k++ * t);
    out[i] += amp * env * v;
  }
}

void fadeOut(std::vector<float>& out, float seconds) {
  size_t n = std::min(out.size(), size_t(seconds * kSampleRate));
  for (size_t i = 0; i < n; ++i) out[out.size() - 1 - i] *= float(i) / n;
}

}  // namespace

std::vector<float> vanishSound() {
  auto s = silence(0.42f);
  // A quick upward sweep...
  float phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    float t = float(i) / kSampleRate;
    float f = 900 + 1500 * std::min(1.0f, t / 0.14f);
    // Summing the phase step by step keeps the wave continuous while f changes.
    phase += kTwoPi * f / kSampleRate;
    s[i] += 0.22f * std::exp(-t / 0.07f) * std::min(1.0f, t / 0.003f) * std::sin(phase);
  }
  // ...and a sprinkle of high bells.
  tone(s, 0.05f, 2637.0f, 0.2f, 0.09f, {1.0f, 0.25f});
  tone(s, 0.11f, 3136.0f, 0.17f, 0.09f, {1.0f, 0.2f});
  tone(s, 0.17f, 3520.0f, 0.15f, 0.1f, {1.0f, 0.15f});
  fadeOut(s, 0.03f);
  return s;
}

std::vector<float> linkSound() {
  auto s = silence(0.3f);
  tone(s, 0.0f, 1318.5f, 0.3f, 0.08f, {1.0f, 0.3f, 0.08f});
  tone(s, 0.07f, 1760.0f, 0.3f, 0.1f, {1.0f, 0.3f, 0.08f});
  fadeOut(s, 0.03f);
  return s;
}

std::vector<float> refusalSound() {
  auto s = silence(0.3f);
  tone(s, 0.0f, 220.0f, 0.4f, 0.05f, {1.0f, 0.0f, 0.3f});
  tone(s, 0.13f, 185.0f, 0.4f, 0.06f, {1.0f, 0.0f, 0.3f});
  fadeOut(s, 0.03f);
  return s;
}

std::vector<float> selectSound() {
  auto s = silence(0.07f);
  tone(s, 0.0f, 1800.0f, 0.3f, 0.012f, {1.0f, 0.0f, 0.4f});
  // A breath of noise at the start gives the click its edge.
  uint32_t seed = 12345;
  for (size_t i = 0; i < size_t(0.004f * kSampleRate); ++i) {
    // Unsigned overflow wraps by definition, and the fixed seed repeats the same noise.
    seed = seed * 1664525u + 1013904223u;
    s[i] += 0.15f * (float(seed >> 8) / float(1u << 24) * 2 - 1) * (1 - float(i) / (0.004f * kSampleRate));
  }
  fadeOut(s, 0.01f);
  return s;
}

}  // namespace assetgen
