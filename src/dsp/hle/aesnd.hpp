// The AESnd microcode that homebrew programs upload: one voice at a time, described by a 44-byte block in
// guest memory, mixed into 96 stereo frames through the sample accelerator; another request copies the
// mix out.
#pragma once

#include <array>

#include "dsp/accelerator.hpp"
#include "dsp/hle/ucode.hpp"

namespace DSP {
class DSPManager;
}

namespace DSP::HLE {

class AESndAccelerator final : public Accelerator {
 public:
  explicit AESndAccelerator(DSP::DSPManager& dsp) : m_dsp(dsp) {}

 protected:
  void OnRawReadEndException() override {}
  void OnRawWriteEndException() override {}
  // The buffer loops: setting the history again lets reads go on from the loop start.
  void OnSampleReadEndException() override;
  u8 ReadMemory(u32 address) override;
  void WriteMemory(u32 address, u8 value) override;

 private:
  DSP::DSPManager& m_dsp;
};

class AESndUCode final : public UCodeInterface {
 public:
  static constexpr int kFrames = 96;
  static constexpr u32 kMixNew = 0xFACE0010;
  static constexpr u32 kMixAdd = 0xFACE0020;
  static constexpr u32 kBlockAddressFollows = 0xFACE0080;
  static constexpr u32 kCopyOut = 0xFACE0100;
  static constexpr u32 kTerminate = 0xFACEDEAD;

  AESndUCode(DSPHLE* dsphle, u32 crc);

  void Initialize() override;
  void HandleMail(u32 mail) override;
  void Update() override;
  void DoState(PointerWrap& p) override;

 private:
  struct ParameterBlock {
    u32 output_address = 0;
    u32 buffer_start = 0;
    u32 buffer_end = 0;
    u32 current_address = 0;
    u16 yn1 = 0;
    u16 yn2 = 0;
    u16 pred_scale = 0;
    u32 frequency = 0;
    u16 counter = 0;
    s16 odd_sample = 0;
    s16 even_sample = 0;
    u16 odd_volume = 0;
    u16 even_volume = 0;
    u32 delay = 0;
    u32 flags = 0;
  };

  static constexpr u32 kActive = 0x40000000;
  static constexpr u32 kMixed = 0x00100000;

  // Calls field(guest offset, member) for each member of the block.
  template <typename Field>
  static void VisitBlock(ParameterBlock& b, Field&& field);

  bool UseNewFlagMasks() const;
  bool SwapLeftRight() const;
  void DMAInParameterBlock();
  void DMAOutParameterBlock();
  void SetUpAccelerator(u16 format, u16 gain);
  void DoMixing();

  bool m_next_mail_is_parameter_block_addr = false;
  u32 m_parameter_block_addr = 0;
  ParameterBlock m_parameter_block{};
  std::array<s16, kFrames * 2> m_output_buffer{};
  AESndAccelerator m_accelerator;
  bool m_has_shown_unsupported_sample_format_warning = false;
};

}  // namespace DSP::HLE
