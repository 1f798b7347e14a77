// The high-level DSP. Instead of running the microcode the guest uploads, it holds an object that does
// that microcode's work and feeds it the CPU's mails. It keeps the control register with its reset, halt
// and initialisation bits, the CPU-to-DSP mailbox and the queue of DSP-to-CPU mails, and switches
// microcode objects on reset, on boot and on hand-over, parking one to resume it later.
#pragma once

#include <memory>
#include <vector>

#include "base/types.hpp"
#include "dsp/hle/mail_handler.hpp"
#include "dsp/hle/ucode.hpp"
#include "dsp/pointer_wrap.hpp"

namespace Core {
class System;
}

class DSPEmulator {
 public:
  virtual ~DSPEmulator() = default;
  virtual bool IsLLE() const = 0;
};

namespace DSP::HLE {

class DSPHLE final : public DSPEmulator {
 public:
  // Control register bits the DSP interprets; bit 1 is stored and read back.
  static constexpr u16 kControlReset = 0x0001;
  static constexpr u16 kControlHalt = 0x0004;
  static constexpr u16 kControlInitCode = 0x0400;
  static constexpr u16 kControlInit = 0x0800;
  static constexpr u64 kInitCodeTicks = 130;

  explicit DSPHLE(Core::System& system);
  ~DSPHLE() override;

  bool IsLLE() const override { return false; }
  bool Initialize(bool wii, bool second_flag);
  void Shutdown();
  void DoState(PointerWrap& p);
  void PauseAndLock() {}

  void DSP_WriteMailBoxHigh(bool cpu_mailbox, u16 value);
  void DSP_WriteMailBoxLow(bool cpu_mailbox, u16 value);
  u16 DSP_ReadMailBoxHigh(bool cpu_mailbox);
  u16 DSP_ReadMailBoxLow(bool cpu_mailbox);
  u16 DSP_WriteControlRegister(u16 value);
  u16 DSP_ReadControlRegister();
  void DSP_Update(int cycles);
  u32 DSP_UpdateRate();

  void SendMailToDSP(u32 mail);
  // Replace the current microcode; the replaced object stays alive until the call that caused the
  // change returns, so a microcode may switch itself from inside its own mail handling.
  void SetUCode(u32 crc);
  void SwapUCode(u32 crc);

  CMailHandler& AccessMailHandler() { return m_mail_handler; }
  Core::System& GetSystem() { return m_system; }
  UCodeInterface* GetUCode() { return m_ucode.get(); }
  UCodeInterface* GetParkedUCode() { return m_last_ucode.get(); }
  bool IsWii() const { return m_wii; }

 private:
  void Retire(std::unique_ptr<UCodeInterface> ucode);
  void ReleaseRetired() { m_retired.clear(); }

  bool m_wii = false;
  u16 m_cpu_mailbox_low = 0;
  u16 m_cpu_mailbox_high = 0;
  u32 m_second_mailbox = 0;
  std::unique_ptr<UCodeInterface> m_ucode;
  std::unique_ptr<UCodeInterface> m_last_ucode;
  u16 m_control = 0;
  u64 m_control_reg_init_code_clear_time = 0;
  CMailHandler m_mail_handler;
  Core::System& m_system;
  std::vector<std::unique_ptr<UCodeInterface>> m_retired;
};

}  // namespace DSP::HLE
