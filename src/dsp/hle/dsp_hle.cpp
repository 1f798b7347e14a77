#include "dsp/hle/dsp_hle.hpp"

#include <stdexcept>

#include "dsp/emulator_services.hpp"
#include "dsp/log.hpp"

namespace DSP::HLE {

DSPHLE::DSPHLE(Core::System& system) : m_mail_handler(system.GetDSP()), m_system(system) {}

DSPHLE::~DSPHLE() {
  m_last_ucode.reset();
  m_ucode.reset();
}

bool DSPHLE::Initialize(bool wii, bool) {
  m_wii = wii;
  m_ucode.reset();
  m_last_ucode.reset();
  SetUCode(kRomSelector);
  ReleaseRetired();
  m_control = kControlInit | kControlHalt;
  m_mail_handler.SetHalted(true);
  m_cpu_mailbox_low = m_cpu_mailbox_high = 0;
  m_second_mailbox = 0;
  return true;
}

void DSPHLE::Shutdown() {
  m_ucode.reset();
  ReleaseRetired();
}

void DSPHLE::Retire(std::unique_ptr<UCodeInterface> ucode) {
  if (ucode) m_retired.push_back(std::move(ucode));
}

void DSPHLE::DSP_WriteMailBoxHigh(bool cpu_mailbox, u16 value) {
  if (!cpu_mailbox) {
    Alert("CPU can't write {:08x} to DSP mailbox", value);
    return;
  }
  m_cpu_mailbox_high = value;
}

void DSPHLE::DSP_WriteMailBoxLow(bool cpu_mailbox, u16 value) {
  if (!cpu_mailbox) {
    Alert("CPU can't write {:08x} to DSP mailbox", value);
    return;
  }
  m_cpu_mailbox_low = value;
  const u32 mail = (static_cast<u32>(m_cpu_mailbox_high) << 16) | value;
  try {
    if (m_ucode) m_ucode->HandleMail(mail);
  } catch (...) {
    m_cpu_mailbox_high &= 0x7FFF;
    ReleaseRetired();
    throw;
  }
  m_cpu_mailbox_high &= 0x7FFF;
  ReleaseRetired();
}

u16 DSPHLE::DSP_ReadMailBoxHigh(bool cpu_mailbox) {
  return cpu_mailbox ? m_cpu_mailbox_high : m_mail_handler.ReadDSPMailboxHigh();
}

u16 DSPHLE::DSP_ReadMailBoxLow(bool cpu_mailbox) {
  return cpu_mailbox ? m_cpu_mailbox_low : m_mail_handler.ReadDSPMailboxLow();
}

u16 DSPHLE::DSP_WriteControlRegister(u16 value) {
  if ((m_control ^ value) & kControlHalt) {
    LogInfo("DSP_CONTROL halt bit changed: {:04x} -> {:04x}", m_control, value);
    m_mail_handler.SetHalted((value & kControlHalt) != 0);
  }
  if (value & kControlReset) {
    SetUCode(kRomSelector);
    value &= ~kControlReset;
  }
  if ((m_control & kControlInit) && !(value & kControlInit)) {
    SetUCode(kInitSelector);
    m_control = value | kControlInitCode;
    m_control_reg_init_code_clear_time = m_system.GetSystemTimers().GetFakeTimeBase() + kInitCodeTicks;
  } else {
    m_control = value;
  }
  ReleaseRetired();
  return m_control;
}

u16 DSPHLE::DSP_ReadControlRegister() {
  if (m_control & kControlInitCode) {
    if (m_system.GetSystemTimers().GetFakeTimeBase() < m_control_reg_init_code_clear_time) {
      m_system.GetCoreTiming().ForceExceptionCheck(50);
    } else {
      m_control &= ~kControlInitCode;
    }
  }
  return m_control;
}

void DSPHLE::DSP_Update(int) {
  if (m_ucode) m_ucode->Update();
  ReleaseRetired();
}

u32 DSPHLE::DSP_UpdateRate() { return m_system.GetSystemTimers().GetTicksPerSecond() / 1000; }

void DSPHLE::SendMailToDSP(u32 mail) {
  if (m_ucode) m_ucode->HandleMail(mail);
  ReleaseRetired();
}

void DSPHLE::SetUCode(u32 crc) {
  m_mail_handler.ClearPending();
  auto ucode = UCodeFactory(crc, this, m_wii);
  if (!ucode) throw std::runtime_error("Unsupported DSP HLE microcode");
  Retire(std::move(m_ucode));
  m_ucode = std::move(ucode);
  m_ucode->Initialize();
}

void DSPHLE::SwapUCode(u32 crc) {
  m_mail_handler.ClearPending();
  if (!m_last_ucode) {
    auto ucode = UCodeFactory(crc, this, m_wii);
    if (!ucode) throw std::runtime_error("Unsupported DSP HLE microcode");
    m_last_ucode = std::move(m_ucode);
    m_ucode = std::move(ucode);
    m_ucode->Initialize();
  } else if (m_last_ucode->GetCRC() == crc) {
    Retire(std::move(m_ucode));
    m_ucode = std::move(m_last_ucode);
  } else {
    auto ucode = UCodeFactory(crc, this, m_wii);
    if (!ucode) throw std::runtime_error("Unsupported DSP HLE microcode");
    Retire(std::move(m_ucode));
    m_ucode = std::move(ucode);
    m_ucode->Initialize();
  }
}

void DSPHLE::DoState(PointerWrap& p) {
  u8 marker = 1;
  p.Do(marker);
  if (p.IsReadMode() && marker == 0) {
    Core::DisplayMessage("State is incompatible with current DSP engine. Aborting load state.", 3000);
    p.SetMode(PointerWrap::Mode::Refused);
    return;
  }
  p.Do(m_control);
  p.Do(m_control_reg_init_code_clear_time);
  p.Do(m_cpu_mailbox_low);
  p.Do(m_cpu_mailbox_high);
  p.Do(m_second_mailbox);

  u32 current_crc = m_ucode ? m_ucode->GetCRC() : kNoMicrocode;
  u32 parked_crc = m_last_ucode ? m_last_ucode->GetCRC() : kNoMicrocode;
  p.Do(current_crc);
  p.Do(parked_crc);

  if (!p.IsReadMode()) {
    if (m_ucode) m_ucode->DoState(p);
    if (m_last_ucode) m_last_ucode->DoState(p);
    m_mail_handler.DoState(p);
    return;
  }

  // Objects of the same microcode are loaded in place; others are made fresh, uninitialised.
  auto take = [&](std::unique_ptr<UCodeInterface>& in_place, u32 crc) -> std::unique_ptr<UCodeInterface> {
    if (in_place && in_place->GetCRC() == crc) return std::move(in_place);
    if (crc == kNoMicrocode) return nullptr;
    auto made = UCodeFactory(crc, this, m_wii);
    if (!made) throw std::runtime_error("Unsupported DSP HLE microcode");
    return made;
  };
  std::unique_ptr<UCodeInterface> current;
  std::unique_ptr<UCodeInterface> parked;
  try {
    current = take(m_ucode, current_crc);
    parked = take(m_last_ucode, parked_crc);
  } catch (...) {
    if (current && !m_ucode) m_ucode = std::move(current);
    throw;
  }
  if (current) current->DoState(p);
  if (parked) parked->DoState(p);
  Retire(std::move(m_ucode));
  Retire(std::move(m_last_ucode));
  m_ucode = std::move(current);
  m_last_ucode = std::move(parked);
  m_mail_handler.DoState(p);
  ReleaseRetired();
}

}  // namespace DSP::HLE
