// Drives an AX microcode through its mail protocol as a guest audio library does: command lists in
// guest memory, parameter blocks, one output frame per list.
#pragma once

#include <array>
#include <vector>

#include "audio_tools.hpp"
#include "dsp/hle/ax_voice.hpp"
#include "dsp_machine.hpp"

namespace dsp_test {

// A command list as 16-bit words.
struct CommandList {
  std::vector<u16> words;
  CommandList& op(u16 opcode) {
    words.push_back(opcode);
    return *this;
  }
  CommandList& word(u16 value) {
    words.push_back(value);
    return *this;
  }
  CommandList& address(u32 value) { return word(static_cast<u16>(value >> 16)).word(static_cast<u16>(value)); }
};

// A parameter block's host copy with the field names of its layout.
struct Block {
  explicit Block(const DSP::HLE::VoiceLayout& voice) : layout(voice), words(voice.word_count, 0) {}
  const DSP::HLE::VoiceLayout& layout;
  std::vector<u16> words;

  void set32(u8 word, u32 value) {
    words[word] = static_cast<u16>(value >> 16);
    words[word + 1] = static_cast<u16>(value);
  }
  u32 get32(u8 word) const { return (u32{words[word]} << 16) | words[word + 1]; }
  // Volume of the channel that mixes into `buffer`.
  void volume(int buffer, u16 volume, u16 delta = 0) {
    for (const auto& channel : layout.channels) {
      if (channel.buffer == buffer) {
        words[channel.volume] = volume;
        words[channel.volume + 1] = delta;
      }
    }
  }
  u16 tail(int buffer) const {
    for (const auto& channel : layout.channels) {
      if (channel.buffer == buffer) return words[channel.tail];
    }
    return 0;
  }
  void pcm16(u32 start_word, u32 end_word, bool loop) {
    const auto& l = layout;
    words[l.active] = 1;
    words[l.sample_format] = 0x000A;
    words[l.gain] = 0x0800;
    set32(l.loop_address, start_word);
    set32(l.end_address, end_word);
    set32(l.current_address, start_word);
    words[l.loop_flag] = loop ? 1 : 0;
    words[l.envelope_volume] = 0x8000;
    words[l.resampler] = 2;
    set32(l.ratio, 0x10000);
  }
  void adpcm(const Adpcm& data, u32 base_byte, bool loop);
};

inline void Block::adpcm(const Adpcm& data, u32 base_byte, bool loop) {
  const auto& l = layout;
  const u32 samples = static_cast<u32>(data.bytes.size() / 8 * 14);
  words[l.active] = 1;
  words[l.sample_format] = 0x0000;
  set32(l.loop_address, adpcm_address(base_byte, 0));
  set32(l.end_address, adpcm_address(base_byte, samples - 1));
  set32(l.current_address, adpcm_address(base_byte, 0));
  for (int i = 0; i < 16; ++i) words[l.adpcm_coefficients + i] = static_cast<u16>(data.coefficients[i]);
  words[l.pred_scale] = data.first_header;
  words[l.history1] = static_cast<u16>(data.history1);
  words[l.history2] = static_cast<u16>(data.history2);
  words[l.loop_pred_scale] = data.first_header;
  words[l.loop_history1] = static_cast<u16>(data.history1);
  words[l.loop_history2] = static_cast<u16>(data.history2);
  words[l.loop_flag] = loop ? 1 : 0;
  words[l.envelope_volume] = 0x8000;
  words[l.resampler] = 1;
  set32(l.ratio, 0x10000);
}

class AxHarness {
 public:
  static constexpr u32 kList = 0x00010000;
  static constexpr u32 kSetup = 0x00011000;
  static constexpr u32 kBlocks = 0x00012000;
  static constexpr u32 kSurround = 0x00013000;
  static constexpr u32 kUpdates = 0x00014000;
  static constexpr u32 kOutput = 0x00020000;

  // Talks to the microcode already running.
  explicit AxHarness(DspMachine& dsp) : machine(dsp) {}
  // Boots the AX microcode with this selector first.
  AxHarness(DspMachine& dsp, u32 selector) : machine(dsp) {
    EXPECT_TRUE(machine.boot(selector));
    EXPECT_EQ(machine.read_mail(), 0xDCD10000u);
  }

  void put_block(u32 address, const Block& block) { machine.put_words(address, block.words); }
  Block get_block(u32 address, const DSP::HLE::VoiceLayout& layout) {
    Block block{layout};
    for (std::size_t i = 0; i < block.words.size(); ++i) block.words[i] = machine.get16(address + 2 * u32(i));
    return block;
  }

  // Sends one list and expects the done mail (after any frame mails).
  std::vector<u32> run_list(const CommandList& list, u32 address = kList) {
    machine.put_words(address, list.words);
    machine.mails({0xBABE0000 | static_cast<u32>(list.words.size()), address});
    auto mails = machine.drain();
    EXPECT_FALSE(mails.empty());
    if (!mails.empty()) {
      EXPECT_EQ(mails.back(), 0xDCD10002u);
    }
    machine.mails({0xCDD10003});
    return mails;
  }

  // The usual GameCube frame: zero the buffers, mix the block list at kBlocks, output.
  static CommandList gamecube_frame(u32 output = kOutput) {
    return CommandList{}
        .op(0)
        .address(kSetup)
        .op(2)
        .address(kBlocks)
        .op(3)
        .op(14)
        .address(kSurround)
        .address(output)
        .op(15);
  }
  // Runs it and returns the frame's 160 stereo samples as bytes.
  std::vector<u8> play_gamecube_frame() {
    run_list(gamecube_frame());
    return {machine.guest(kOutput), machine.guest(kOutput) + 640};
  }

  DspMachine& machine;
};

}  // namespace dsp_test
