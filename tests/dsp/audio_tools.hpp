// Sound for tests and ways to judge it: a DSP-ADPCM encoder for made-up voices, sample data laid out
// for the accelerator, and measurements by sox (pitch, level) and by hand (clicks).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/big_endian.hpp"
#include "base/types.hpp"
#include "support/tool_outputs.hpp"

namespace dsp_test {

// `count` samples of a sine of `frequency` Hz at `rate`, peak `amplitude`.
inline std::vector<s16> sine(double frequency, double rate, int count, double amplitude, double phase = 0) {
  std::vector<s16> out(count);
  for (int i = 0; i < count; ++i) {
    out[i] = static_cast<s16>(std::lround(amplitude * std::sin(phase + 2 * std::numbers::pi * frequency * i / rate)));
  }
  return out;
}

// DSP-ADPCM: 8-byte frames of a header (predictor, scale) and 14 nibbles. One predictor pair is used;
// the encoder decodes as it goes so that its history is the decoder's.
struct Adpcm {
  std::vector<u8> bytes;
  std::array<s16, 16> coefficients{};
  u8 first_header = 0;
  s16 history1 = 0, history2 = 0;  // decoder history before sample 0
};

inline Adpcm encode_adpcm(const std::vector<s16>& samples, s16 c1, s16 c2, s16 history1, s16 history2) {
  Adpcm out;
  out.coefficients[0] = c1;
  out.coefficients[1] = c2;
  out.history1 = history1;
  out.history2 = history2;
  s32 yn1 = history1, yn2 = history2;
  for (std::size_t start = 0; start < samples.size(); start += 14) {
    int chosen_scale = 12;
    for (int scale = 0; scale <= 12; ++scale) {
      s32 a = yn1, b = yn2;
      bool fits = true;
      for (std::size_t i = start; i < std::min(start + 14, samples.size()) && fits; ++i) {
        const s32 predicted = (a * c1 + b * c2 + 1024) >> 11;
        const double step = std::ldexp(1.0, scale);
        const long nibble = std::lround((samples[i] - predicted) / step);
        fits = nibble >= -8 && nibble <= 7 && std::abs(samples[i] - predicted - nibble * step) <= step / 2 + 1;
        const s32 decoded = std::clamp<s32>(predicted + static_cast<s32>(nibble * step), -32767, 32767);
        b = a;
        a = decoded;
      }
      if (fits) {
        chosen_scale = scale;
        break;
      }
    }
    const u8 header = static_cast<u8>(chosen_scale);
    if (start == 0) out.first_header = header;
    std::array<u8, 8> frame{header};
    for (std::size_t i = start; i < start + 14; ++i) {
      const s16 target = i < samples.size() ? samples[i] : 0;
      const s32 predicted = (yn1 * c1 + yn2 * c2 + 1024) >> 11;
      const long nibble = std::clamp<long>(std::lround((target - predicted) / std::ldexp(1.0, chosen_scale)), -8, 7);
      const s32 decoded = std::clamp<s32>(predicted + static_cast<s32>(nibble << chosen_scale), -32767, 32767);
      yn2 = yn1;
      yn1 = decoded;
      const std::size_t n = i - start + 2;
      frame[n / 2] |= static_cast<u8>((nibble & 0xF) << ((n & 1) ? 0 : 4));
    }
    out.bytes.insert(out.bytes.end(), frame.begin(), frame.end());
  }
  return out;
}

// The nibble address of sample i of ADPCM data that starts at byte `base`.
constexpr u32 adpcm_address(u32 base, u32 i) { return base * 2 + 16 * (i / 14) + 2 + i % 14; }

// One channel of interleaved big-endian stereo frames.
inline std::vector<s16> channel(const std::vector<u8>& frames, int which) {
  std::vector<s16> out;
  for (std::size_t i = 4 * 0 + 2 * which; i + 1 < frames.size(); i += 4) {
    out.push_back(static_cast<s16>(sablon::load_be16(&frames[i])));
  }
  return out;
}

struct SoxStat {
  double rough_frequency = 0;
  double rms = 0;      // of full scale
  double maximum = 0;  // of full scale
};

// Runs `sox ... stat` on mono samples at `rate`; fails the test when sox is missing. A build that cannot
// run sox reads the report the Linux build kept for the same samples.
inline SoxStat sox_stat(const std::vector<s16>& samples, int rate) {
  const std::string options = "-t raw -r " + std::to_string(rate) + " -e signed -b 16 -B -c 1";
  std::string input = "sox " + options + " (samples) -n stat\n";
  for (const s16 s : samples) {
    u8 be[2];
    sablon::store_be16(be, static_cast<u16>(s));
    input.append(reinterpret_cast<const char*>(be), 2);
  }
  const auto kept = sablon::testing::tool_output(input, [&]() -> std::optional<std::vector<u8>> {
    const auto dir = std::filesystem::temp_directory_path();
    // Tests run as parallel processes: the name must differ between them, not only within one.
    static std::random_device entropy;
    const auto stem = dir / ("sablon_dsp_" + std::to_string(entropy()) + "_" + std::to_string(entropy()));
    const auto raw = stem.string() + ".raw";
    const auto report = stem.string() + ".txt";
    std::ofstream(raw, std::ios::binary)
        .write(input.data() + input.find('\n') + 1, static_cast<std::streamsize>(2 * samples.size()));
    const std::string command = "sox " + options + " '" + raw + "' -n stat > '" + report + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(report, std::ios::binary);
    std::vector<u8> text{std::istreambuf_iterator<char>(in), {}};
    std::filesystem::remove(raw);
    std::filesystem::remove(report);
    if (status == 0) return text;
    ADD_FAILURE() << "sox is needed (scripts/setup installs it): " << std::string(text.begin(), text.end());
    return std::nullopt;
  });
  std::stringstream text;
  if (kept) text << std::string(kept->begin(), kept->end());
  SoxStat stat;
  std::string line;
  while (std::getline(text, line)) {
    const auto value = [&] { return std::stod(line.substr(line.find(':') + 1)); };
    if (line.starts_with("Rough   frequency:")) stat.rough_frequency = value();
    if (line.starts_with("RMS     amplitude:")) stat.rms = value();
    if (line.starts_with("Maximum amplitude:")) stat.maximum = value();
  }
  return stat;
}

// Frequency by counting upward zero crossings between the first and the last.
inline double crossing_frequency(const std::vector<s16>& samples, int rate) {
  int first = -1, last = -1, count = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    if (samples[i - 1] < 0 && samples[i] >= 0) {
      if (first < 0) first = static_cast<int>(i);
      last = static_cast<int>(i);
      ++count;
    }
  }
  if (count < 2) return 0;
  return (count - 1) * double(rate) / (last - first);
}

// The largest step between neighbouring samples; a sine of peak A at f Hz never steps more than
// A * 2 pi f / rate, so a larger step is a click.
inline int largest_step(const std::vector<s16>& samples) {
  int step = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) step = std::max(step, std::abs(samples[i] - samples[i - 1]));
  return step;
}

inline double sine_step_bound(double amplitude, double frequency, double rate) {
  return amplitude * 2 * std::numbers::pi * frequency / rate;
}

}  // namespace dsp_test
