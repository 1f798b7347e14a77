// The AX audio microcode of GameCube titles, and the base of its Wii variant. The guest announces a
// command list by its size, sends its address, and the whole list runs inside that mail: the mix buffers
// are prepared, every voice of the parameter-block list is mixed in, auxiliary buffers are exchanged with
// the guest, an optional compressor runs, and one 5 ms frame at 32 kHz is written to guest memory.
#pragma once

#include <array>
#include <memory>
#include <optional>

#include "dsp/hle/ax_voice.hpp"
#include "dsp/hle/ucode.hpp"

namespace DSP::HLE {

enum class AXMailState : u32 { AwaitListSize = 0, AwaitListAddress = 1, AwaitTask = 2 };

class AXUCode : public UCodeInterface {
 public:
  static constexpr u32 kOldLayoutSelector = 0x4E8A8B21;
  static constexpr int kSamplesPerFrame = 160;
  static constexpr std::size_t kListWords = 512;
  // Chained list loads (opcode 13) allowed in one mail before the list is ended.
  static constexpr int kMaxChainedLists = 1024;
  // Parameter blocks walked in one list before the walk is ended.
  static constexpr int kMaxBlocks = 4096;

  AXUCode(DSPHLE* dsphle, u32 crc);
  ~AXUCode() override;

  void Initialize() override;
  void HandleMail(u32 mail) override;
  void Update() override;
  void DoState(PointerWrap& p) override;

  // Runs the current list.
  virtual void HandleCommandList();

 protected:
  // For the Wii variant, which brings its own accelerator.
  AXUCode(DSPHLE* dsphle, u32 crc, bool no_accelerator);

  void InitializeShared();
  // False (with the error line) when the count does not fit the list buffer.
  bool CopyCmdList(u32 address, u16 size);
  bool LoadResamplingCoefficients(bool require_same_checksum, u32 desired_checksum);
  void RunCompressor(u16 threshold, u16 frames, u32 table, u32 milliseconds);
  void DoAXState(PointerWrap& p);
  const ResamplingTable* Coefficients() const { return m_coeffs_checksum ? &m_coeffs : nullptr; }

  // The list being read: opcodes and arguments never reach past the buffer.
  struct ListReader {
    const std::array<u16, kListWords>& words;
    std::size_t index = 0;
    bool Has(std::size_t count) const { return index + count <= kListWords; }
    u16 Next() { return words[index++]; }
    u32 Next32() {
      const u32 high = Next();
      return (high << 16) | Next();
    }
  };

  s32* Buffer(AXBuffer which) { return m_samples[which].data(); }

  std::array<std::array<s32, kSamplesPerFrame>, 9> m_samples{};
  std::array<u16, kListWords> m_cmdlist{};
  u32 m_cmdlist_size = 0;
  std::optional<u32> m_coeffs_checksum;
  ResamplingTable m_coeffs{};
  u16 m_compressor_pos = 0;
  std::unique_ptr<HLEAccelerator> m_accelerator;
  AXMailState m_mail_state = AXMailState::AwaitListSize;
  // Lists loaded during the current mail.
  int m_chained_lists = 0;

 private:
  void SetupProcessing(u32 address);
  void DownloadAndMixWithVolume(u32 address, u16 main, u16 aux_a, u16 aux_b);
  void ProcessPBList(u32 address);
  void MixAUXSamples(int aux, u32 write_address, u32 read_address);
  void UploadLRS(u32 address);
  void SetMainLR(u32 address);
  void SetOppositeLR(u32 address);
  void MixAUXBLR(u32 upload_address, u32 download_address);
  void SendAUXAndMix(u32 aux_a, u32 aux_b_surround, u32 main_left, u32 main_right, u32 aux_b_left, u32 aux_b_right);
  void OutputSamples(u32 output_address, u32 surround_address);
  bool ReadPB(u32 address, std::array<u16, 122>& pb);
  void WritePB(u32 address, const std::array<u16, 122>& pb);
};

// Mix-buffer transfers between the DSP and guest memory: big-endian signed 32-bit words.
void UploadSamples(u32 address, std::span<const s32> samples);
bool DownloadSamples(u32 address, std::span<s32> samples);

}  // namespace DSP::HLE
