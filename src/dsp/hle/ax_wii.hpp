// The AX microcode of Wii titles. It keeps the GameCube AX mail protocol, list loading, coefficients and
// compressor, and changes the frame: 3 ms at 32 kHz (96 samples) per list, a third auxiliary bus,
// per-list volume ramps on the auxiliary and main outputs, a biquad per voice in the newest variants,
// and four remote speaker streams of 18 samples per frame.
#pragma once

#include <array>
#include <span>

#include "dsp/hle/ax.hpp"

namespace DSP::HLE {

class AXWiiUCode final : public AXUCode {
 public:
  static constexpr int kSamples = 96;
  static constexpr int kRemoteSamples = 18;

  AXWiiUCode(DSPHLE* dsphle, u32 crc);

  void Initialize() override;
  void DoState(PointerWrap& p) override;
  void HandleCommandList() override;

  // How a guest block maps onto the 155-word host copy.
  struct Segment {
    u16 guest_byte;
    u8 host_word;
    u8 words;
  };
  static std::span<const Segment> BlockLayout(u32 crc);

 private:
  void SetupProcessing(u32 address);
  void AddToLR(u32 address, bool subtract);
  void AddSubToLR(u32 address);
  void ProcessPBList(u32 address);
  void MixAUXSamples(int aux, u32 write_address, u32 read_address, u16 volume);
  void UploadAUXMixLRSC(int aux, const std::array<u32, 6>& addresses, u16 volume);
  void OutputSamples(u32 output_address, u32 surround_address, u16 volume, bool aux_c);
  void OutputWMSamples(const std::array<u32, 4>& addresses);
  bool ReadPB(u32 address, std::array<u16, 155>& pb);
  void WritePB(u32 address, const std::array<u16, 155>& pb);

  s32* WiiBuffer(int which);
  std::span<s32> Group(int first);

  std::array<std::array<s32, kSamples>, 3> m_samples_auxC{};
  std::array<std::array<s32, kRemoteSamples>, 8> m_samples_wm{};
  bool m_old_axwii = false;
  bool m_new_filter = false;
  u16 m_last_main_volume = 0x8000;
  std::array<u16, 3> m_last_aux_volumes{0x8000, 0x8000, 0x8000};
  bool m_reported_missing_layout = false;
};

// The ramp of `count` volumes from `start` to `end`, in single precision as the microcode computes it.
void GenerateVolumeRamp(u16* ramp, u16 start, u16 end, std::size_t count);

}  // namespace DSP::HLE
