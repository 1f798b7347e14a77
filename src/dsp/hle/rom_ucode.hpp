// The boot ROM as the CPU sees it before any upload: it greets, takes a boot task in a few mails and
// boots the microcode that task names.
#pragma once

#include "dsp/hle/ucode.hpp"

namespace DSP::HLE {

class ROMUCode final : public UCodeInterface {
 public:
  static constexpr u32 kGreeting = 0x8071FEED;
  static constexpr u16 kCommandPrefix = 0x80F3;
  static constexpr u32 kSetSource = 0x80F3A001;
  static constexpr u32 kSetLength = 0x80F3A002;
  static constexpr u32 kSetDmemLength = 0x80F3B002;
  static constexpr u32 kSetDestination = 0x80F3C002;
  static constexpr u32 kSetInitVectorAndBoot = 0x80F3D001;

  ROMUCode(DSPHLE* dsphle, u32 crc);

  void Initialize() override;
  void HandleMail(u32 mail) override;
  void Update() override {}
  void DoState(PointerWrap& p) override;

 private:
  void BootUCode();

  struct BootTask {
    u32 source = 0;
    u32 length = 0;
    u32 destination = 0;
    u32 dmem_length = 0;
    u32 init_vector = 0;
  };

  BootTask m_current_ucode{};
  u32 m_reserved = 0;
  u32 m_next_parameter = 0;
};

// Stands for the DSP's initialisation code, which the CPU starts by clearing the init bit.
class INITUCode final : public UCodeInterface {
 public:
  static constexpr u32 kGreeting = 0x80544348;

  INITUCode(DSPHLE* dsphle, u32 crc);

  void Initialize() override;
  void HandleMail(u32) override {}
  void Update() override {}
  void DoState(PointerWrap&) override {}
};

}  // namespace DSP::HLE
