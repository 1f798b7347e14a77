/*
 * Takes a boot task as pairs of mails, a command and then its value, and turns the finished task
 * into a checksum that selects the next microcode object. HandleMail holds the command in
 * m_next_parameter between the two mails. The source and length must arrive before the boot
 * command, because BootUCode reads both to find the code. INITUCode just greets and leaves
 * incoming mails alone.
 */
#include "dsp/hle/rom_ucode.hpp"

#include <fmt/format.h>

#include "dsp/emulator_services.hpp"
#include "dsp/hle/dsp_hle.hpp"
#include "dsp/log.hpp"

namespace DSP::HLE {

ROMUCode::ROMUCode(DSPHLE* dsphle, u32 crc) : UCodeInterface(dsphle, crc) { LogInfo("UCode_Rom - initialized"); }

void ROMUCode::Initialize() { m_mail_handler.PushMail(kGreeting); }

void ROMUCode::HandleMail(u32 mail) {
  // Zero means that a command is due. A mail without the prefix is answered at once and leaves
  // that state as it is: 0x12345678 gives 0x1234 | 0xFEEE8000 = 0xFEEE9234.
  if (m_next_parameter == 0) {
    if ((mail >> 16) == kCommandPrefix) {
      m_next_parameter = mail;
    } else {
      m_mail_handler.PushMail((mail >> 16) | 0xFEEE8000);
    }
    return;
  }
  const u32 command = m_next_parameter;
  // Cleared first: booting replaces this object.
  m_next_parameter = 0;
  switch (command) {
    case kSetSource: m_current_ucode.source = mail; break;
    case kSetLength: m_current_ucode.length = mail & 0xFFFF; break;
    case kSetDmemLength:
      m_current_ucode.dmem_length = mail & 0xFFFF;
      if (m_current_ucode.dmem_length != 0) {
        LogNotice("m_current_ucode.m_dmem_length = {:#06x}.", m_current_ucode.dmem_length);
      }
      break;
    case kSetDestination: m_current_ucode.destination = mail & 0xFFFF; break;
    case kSetInitVectorAndBoot:
      m_current_ucode.init_vector = mail & 0xFFFF;
      BootUCode();
      return;
    default: break;
  }
}

void ROMUCode::BootUCode() {
  const auto code = Core::System::GetInstance().GetMemory().GetReadSpan(m_current_ucode.source, m_current_ucode.length);
  const u32 crc = ChecksumUploadedCode(code);
  LogInfo("CurrentUCode CRC:         {:#010x}", crc);
  Common::WriteOutputLine(fmt::format("[native-dsp-hle] task crc={:08x} bytes={} source={:08x}", crc,
                                      m_current_ucode.length, m_current_ucode.source));
  m_dsphle->SetUCode(crc);
}

void ROMUCode::DoState(PointerWrap& p) {
  // Snapshots depend on this field order. A saved m_next_parameter lets a restore between the two
  // mails of a pair still match the value to its command.
  p.Do(m_current_ucode.source);
  p.Do(m_current_ucode.length);
  p.Do(m_current_ucode.destination);
  p.Do(m_current_ucode.dmem_length);
  p.Do(m_current_ucode.init_vector);
  p.Do(m_reserved);
  p.Do(m_next_parameter);
  DoStateShared(p);
}

INITUCode::INITUCode(DSPHLE* dsphle, u32 crc) : UCodeInterface(dsphle, crc) { LogInfo("INITUCode - initialized"); }

void INITUCode::Initialize() { m_mail_handler.PushMail(kGreeting); }

}  // namespace DSP::HLE
