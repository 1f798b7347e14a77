// Two single-job microcodes. The memory-card unlock code takes one command and returns to the boot ROM;
// the Game Boy Advance code computes the two key words a GBA needs before a program is sent to it over
// the link cable, and can then receive the next microcode.
#pragma once

#include "dsp/hle/ucode.hpp"

namespace Memory {
class MemoryManager;
}

namespace DSP::HLE {

// The two key words fixed by the GBA's program-download procedure, the same on every console. They are
// not shipped with this program (see the README); with zeros the words come out but a GBA refuses them.
constexpr u32 kGbaKey1 = 0;
constexpr u32 kGbaKey2 = 0;

// The two result words for the five-word parameter block at `address`, with the keys passed in.
struct GbaKeyWords {
  u32 first;
  u32 second;
};
GbaKeyWords ComputeGbaKeyWords(u32 challenge, u32 colour, u32 speed, u32 length, u32 key1, u32 key2);

// Reads the parameter block and writes the two result words where its last word points.
void ProcessGBACrypto(Memory::MemoryManager& memory, u32 address);

class CARDUCode final : public UCodeInterface {
 public:
  static constexpr u32 kUnlockCommand = 0xFF000000;

  CARDUCode(DSPHLE* dsphle, u32 crc);
  void Initialize() override;
  void HandleMail(u32 mail) override;
  void Update() override;
  void DoState(PointerWrap& p) override;

 private:
  u32 m_state = 0;
};

class GBAUCode final : public UCodeInterface {
 public:
  static constexpr u32 kRequestMail = 0xABBA0000;

  GBAUCode(DSPHLE* dsphle, u32 crc);
  void Initialize() override;
  void HandleMail(u32 mail) override;
  void Update() override;
  void DoState(PointerWrap& p) override;

 private:
  enum : u32 { kWaitingForRequest = 0, kWaitingForAddress = 1, kDone = 2 };
  u32 m_mail_state = kWaitingForRequest;
};

}  // namespace DSP::HLE
