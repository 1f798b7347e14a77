// Speed of the high-level DSP: 96 filtered, polyphase-resampled ADPCM voices mixed by the AX microcodes
// against the real time of the frames they produce (they share a thread with the guest, so 20 times real
// time is the floor), and the cost of an idle engine run against 50 ns.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "base/big_endian.hpp"
#include "dsp/hle/ax_voice.hpp"
#include "dsp/hle/ax_wii.hpp"
#include "platform/clock.hpp"
#include "report.hpp"
#include "support/dsp_host.hpp"

namespace {

using namespace sablon;
using dsp_test::DspHost;

constexpr int kVoices = 96;
constexpr u32 kList = 0x10000, kSetup = 0x11000, kSurround = 0x13000, kOutput = 0x20000;
constexpr u32 kBlocks = 0x100000, kBlockStride = 0x200;
constexpr u32 kSamples = 0x400000;  // ADPCM data: 64 KiB per voice

// A resampling table of four sets: a Hann-windowed sinc over four taps at 128 phases.
std::vector<u8> coefficient_image() {
  std::vector<u8> image(4096);
  for (int set = 0; set < 4; ++set) {
    for (int phase = 0; phase < 128; ++phase) {
      const double t = phase / 128.0;
      for (int tap = 0; tap < 4; ++tap) {
        const double x = tap - 2 + (1 - t);
        const double sinc = x == 0 ? 1 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
        const double window = 0.5 + 0.5 * std::cos(std::numbers::pi * x / 2);
        const auto value = static_cast<s16>(std::lround(sinc * window * 32767 * 0.98));
        store_be16(&image[2 * (set * 512 + phase * 4 + tap)], static_cast<u16>(value));
      }
    }
  }
  return image;
}

void fill_adpcm(u8* data, u32 bytes, u32 seed) {
  for (u32 i = 0; i < bytes; ++i) {
    seed = seed * 1664525 + 1013904223;
    data[i] = (i % 8 == 0) ? static_cast<u8>(0x02 | ((seed >> 28) & 0x70)) : static_cast<u8>(seed >> 24);
  }
}

struct Layout {
  const DSP::HLE::VoiceLayout& voice;
  u32 selector;
};

// Lays out `kVoices` chained looping ADPCM voices with filters and three sends each.
void put_voices(DspHost& host, const Layout& layout) {
  const auto& l = layout.voice;
  for (int v = 0; v < kVoices; ++v) {
    std::vector<u16> pb(l.word_count, 0);
    const auto set32 = [&](u8 word, u32 value) {
      pb[word] = static_cast<u16>(value >> 16);
      pb[word + 1] = static_cast<u16>(value);
    };
    const u32 data = kSamples + v * 0x10000u;
    if (l.wii) {
      fill_adpcm(host.guest(data), 0x10000, v + 1);
    } else {
      fill_adpcm(host.aram.get() + data, 0x10000, v + 1);
    }
    const u32 nibbles = (data & 0x1FFFFFFF) * 2;
    set32(0, v + 1 < kVoices ? kBlocks + (v + 1) * kBlockStride : 0);
    pb[l.active] = 1;
    pb[l.resampler] = 0;
    pb[l.coefficient_set] = static_cast<u16>(v & 3);
    set32(l.ratio, 0xC000 + v * 0x100);
    set32(l.loop_address, nibbles + 2);
    set32(l.end_address, nibbles + 0x20000 - 1);
    set32(l.current_address, nibbles + 2);
    pb[l.loop_flag] = 1;
    pb[l.envelope_volume] = 0x6000;
    pb[l.lpf_on] = 1;
    pb[l.lpf_input_coef] = 0x6000;
    pb[l.lpf_feedback_coef] = 0x1800;
    for (int c = 0; c < 16; ++c) pb[l.adpcm_coefficients + c] = static_cast<u16>(c % 2 ? -1000 : 3000);
    for (const auto& channel : l.channels) {
      pb[channel.volume] = 0x2000;
      pb[channel.volume + 1] = 1;
    }
    if (l.wii) {
      set32(6, 0x1 | 0x2 | 0x10000 | 0x20000);  // main left and right, AUXA left and right
      pb[DSP::HLE::wii_words::kBiquadOn] = 1;
      pb[DSP::HLE::wii_words::kBiquadB0] = 0x2000;
      pb[DSP::HLE::wii_words::kBiquadB0 + 1] = 0x1000;
      std::vector<u16> guest(150, 0);
      for (const auto& s : DSP::HLE::AXWiiUCode::BlockLayout(layout.selector)) {
        for (int i = 0; i < s.words; ++i) guest[s.guest_byte / 2 + i] = pb[s.host_word + i];
      }
      pb = guest;
    } else {
      pb[6] = 0x0001 | 0x0002 | 0x0010 | 0x0020 | 0x0008;  // main and AUXA, ramped
    }
    for (std::size_t i = 0; i < pb.size(); ++i) host.put16(kBlocks + v * kBlockStride + 2 * u32(i), pb[i]);
  }
}

std::vector<u16> list_words(bool wii) {
  auto address = [](std::vector<u16>& w, u32 a) {
    w.push_back(static_cast<u16>(a >> 16));
    w.push_back(static_cast<u16>(a));
  };
  std::vector<u16> w;
  w.push_back(0);
  address(w, kSetup);
  if (wii) {
    w.push_back(4);
    address(w, kBlocks);
    w.push_back(11);
    w.push_back(0x8000);
  } else {
    w.push_back(2);
    address(w, kBlocks);
    w.push_back(3);
    w.push_back(14);
  }
  address(w, kSurround);
  address(w, kOutput);
  w.push_back(wii ? 14 : 15);
  return w;
}

bool run_list(DspHost& host, const std::vector<u16>& words) {
  for (std::size_t i = 0; i < words.size(); ++i) host.put16(kList + 2 * u32(i), words[i]);
  if (!host.send({0xBABE0000 | static_cast<u32>(words.size()), kList})) return false;
  host.drain();
  return host.send({0xCDD10003});
}

// Best time of one frame over `rounds` rounds of `frames` frames.
double frame_ns(DspHost& host, bool wii, int rounds, int frames) {
  const auto words = list_words(wii);
  double best = 1e300;
  for (int r = 0; r < rounds; ++r) {
    // CPU time of this thread: the machine's other work does not count against the DSP.
    const u64 start = platform::thread_cpu_ns();
    for (int f = 0; f < frames; ++f) {
      if (!run_list(host, words)) return 0;
    }
    best = std::min(best, static_cast<double>(platform::thread_cpu_ns() - start) / frames);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const bool brief = bench::brief_run(argc, argv);
  const int rounds = brief ? 2 : 10;
  const int frames = brief ? 5 : 100;
  const auto coefficients = coefficient_image();
  int status = 0;

  {
    DspHost host{true, &coefficients};
    if (!host.boot(0x4CC52064)) return 1;
    host.drain();
    put_voices(host, {DSP::HLE::kWiiVoice, 0x4CC52064});
    const double ns = frame_ns(host, true, rounds, frames);
    if (ns <= 0 || host.failed()) return 1;
    const double ratio = 3e6 / ns;
    bench::report("AX for Wii: 96 filtered polyphase ADPCM voices, times real time",
                  fmt::format("{:.0f} us per 3 ms frame ({:.1f}x)", ns / 1000, ratio), ">= 20x", ratio / 20);
    status |= ratio < 20 && !brief;

    // An idle run: the microcode's update with nothing to do.
    const int calls = brief ? 100000 : 10000000;
    const u64 start = platform::monotonic_ns();
    for (int i = 0; i < calls; ++i) gcn_dsp_engine_run(host.engine, 100);
    const double idle = static_cast<double>(platform::monotonic_ns() - start) / calls;
    bench::report("idle gcn_dsp_engine_run", fmt::format("{:.1f} ns", idle), "< 50 ns", 50 / idle);
  }
  {
    DspHost host{false, &coefficients};
    if (!host.boot(0x3389A79E)) return 1;
    host.drain();
    put_voices(host, {DSP::HLE::kGameCubeVoice, 0x3389A79E});
    const double ns = frame_ns(host, false, rounds, frames);
    if (ns <= 0 || host.failed()) return 1;
    const double ratio = 5e6 / ns;
    bench::report("AX: 96 filtered polyphase ADPCM voices, times real time",
                  fmt::format("{:.0f} us per 5 ms frame ({:.1f}x)", ns / 1000, ratio), ">= 20x", ratio / 20);
  }
  return status;
}
