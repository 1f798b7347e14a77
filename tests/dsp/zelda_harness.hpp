// Drives a Zelda-family microcode through either mail protocol, with voice blocks and tables laid out
// in guest memory as a game's sound library does.
#pragma once

#include <array>
#include <vector>

#include "dsp/hle/zelda_renderer.hpp"
#include "dsp_machine.hpp"

namespace dsp_test {

using ZeldaWords = DSP::HLE::ZeldaAudioRenderer::Words;

struct ZeldaVoice {
  std::array<u16, 192> words{};
  void set32(u8 word, u32 value) {
    words[word] = static_cast<u16>(value >> 16);
    words[word + 1] = static_cast<u16>(value);
  }
  void channel(int i, u16 id, s16 current, s16 target) {
    words[ZeldaWords::channels + 4 * i] = id;
    words[ZeldaWords::channels + 4 * i + 1] = static_cast<u16>(target);
    words[ZeldaWords::channels + 4 * i + 2] = static_cast<u16>(current);
  }
};

class ZeldaHarness {
 public:
  static constexpr u32 kVoices = 0x00100000;
  static constexpr u32 kTables = 0x00110000;
  static constexpr u32 kAfcCoefs = 0x00111000;
  static constexpr u32 kReverb = 0x00112000;
  static constexpr u32 kLeft = 0x00120000;
  static constexpr u32 kRight = 0x00121000;

  // Talks to the microcode already running.
  ZeldaHarness(DspMachine& dsp, bool light) : machine(dsp), light_(light), extra_(false), frame_sync_(false) {}
  ZeldaHarness(DspMachine& dsp, u32 selector, bool light, bool extra_params, bool frame_sync = false)
      : machine(dsp), light_(light), extra_(extra_params), frame_sync_(frame_sync) {
    EXPECT_TRUE(machine.boot(selector));
    if (light_) {
      EXPECT_EQ(machine.read_mail(), 0x88881111u);
    } else {
      EXPECT_EQ(machine.drain(), (std::vector<u32>{0xDCD10000u, 0xF3551111u}));
    }
    // Resampling rows that pass the second tap through; constant patterns and sine left at zero.
    for (int row = 0; row < 64; ++row) machine.put16(kTables + 8 * row + 2, 0x7FFF);
  }

  void put_voice(u16 id, const ZeldaVoice& voice) {
    for (int i = 0; i < 192; ++i) machine.put16(kVoices + 384u * id + 2 * i, voice.words[i]);
  }
  u16 voice_word(u16 id, u8 word) { return machine.get16(kVoices + 384u * id + 2 * word); }

  // Command 0x01: voice blocks, tables, AFC coefficients, reverb blocks.
  std::vector<u32> configure(u16 voices_per_frame, u32 reverb = 0) {
    return command({0x81000000u | voices_per_frame, kVoices, kTables, kAfcCoefs, reverb});
  }

  // Renders `frames` frames with every voice below `voices` admitted; returns the mails the CPU read.
  std::vector<u32> render(u32 frames, u16 voices, u16 volume = 0x1000) {
    std::vector<u32> words{0x82000000u | (frames << 16) | volume, kLeft, kRight};
    if (extra_) words.insert(words.end(), {0, 0});
    auto mails = command(words);
    if (light_) {
      machine.mails({0});
      auto more = machine.drain();
      mails.insert(mails.end(), more.begin(), more.end());
      return mails;
    }
    for (u32 f = 0; f < frames; ++f) {
      if (frame_sync_) {
        // One sync mail, then two data mails carrying the four skip words.
        machine.mails({0x00000000, 0xFFFFFFFF, 0xFFFFFFFF});
        auto more = machine.drain();
        mails.insert(mails.end(), more.begin(), more.end());
        continue;
      }
      for (u16 group = 0; group * 16 < voices; ++group) {
        machine.mails({0x00000000, (u32{group} << 16) | 0xFFFF});
        auto more = machine.drain();
        mails.insert(mails.end(), more.begin(), more.end());
      }
    }
    machine.mails({0xCDD10003});  // let queued commands run again
    return mails;
  }

  std::vector<u32> command(const std::vector<u32>& words) {
    if (!light_) machine.mails({static_cast<u32>(words.size())});
    for (const u32 word : words) machine.mails({word});
    return machine.drain();
  }

  s16 left(int k) { return machine.gets16(kLeft + 2 * k); }
  s16 right(int k) { return machine.gets16(kRight + 2 * k); }

  DspMachine& machine;

 private:
  bool light_;
  bool extra_;
  bool frame_sync_;
};

}  // namespace dsp_test
