// The ASnd microcode that homebrew programs upload: one voice at a time, described by a 64-byte record in
// guest memory, mixed into 1024 stereo frames at 48 kHz. It reads the samples itself, 32 bytes at a time,
// and plays a queued second buffer when the first ends.
#pragma once

#include <array>

#include "dsp/hle/ucode.hpp"

namespace DSP::HLE {

class ASndUCode final : public UCodeInterface {
 public:
  static constexpr int kFrames = 1024;
  static constexpr u32 kOutputRate = 48000;

  ASndUCode(DSPHLE* dsphle, u32 crc);

  void Initialize() override;
  void HandleMail(u32 mail) override;
  void Update() override;
  void DoState(PointerWrap& p) override;

 private:
  struct VoiceRecord {
    u32 output_address = 0;
    u32 delay = 0;
    u32 flags = 0;
    u32 current_address = 0;
    u32 end_address = 0;
    u32 frequency = 0;
    s16 odd_sample = 0;
    s16 even_sample = 0;
    u32 counter = 0;
    u16 odd_volume = 0;
    u16 even_volume = 0;
    u32 next_start = 0;
    u32 next_end = 0;
    u16 next_odd_volume = 0;
    u16 next_even_volume = 0;
    u32 start_copy = 0;
    std::array<u32, 3> carried{};
  };

  // Words 0-15 are the cached 32-byte block; 16-31 stay zero.
  using Cache = std::array<u16, 32>;
  using SampleReader = u32 (*)(const Cache& cache, u32 address);

  // Calls field(guest offset, member) for each member of the record.
  template <typename Field>
  static void VisitVoice(VoiceRecord& v, Field&& field);

  bool UseNewFlagMasks() const;
  bool SwapLeftRight() const;
  void DMAInVoiceData();
  void DMAOutVoiceData();
  void DMAInSampleData();
  void DMAInSampleDataAssumeAligned();
  bool ChangeBuffer();
  void DoMixing(u32 reply);
  void FillCache(u32 address);

  bool m_next_mail_is_voice_addr = false;
  u32 m_voice_addr = 0;
  VoiceRecord m_current_voice{};
  Cache m_input{};
  std::array<s16, kFrames * 2> m_output_buffer{};
};

}  // namespace DSP::HLE
