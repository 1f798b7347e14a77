/*
 * Carries the parts that the microcode classes share: the upload handshake, the reset to the ROM,
 * and sample copies between host and guest memory. HandleUploadOrReset raises
 * m_upload_setup_in_progress, after which the subclass must pass its mails to PrepareBootUCode
 * until the tenth lowers the flag and swaps the microcode. Both paths can replace the running
 * object, so callers return without touching members.
 */
#include "dsp/hle/ucode.hpp"

#include "base/big_endian.hpp"
#include "dsp/emulator_services.hpp"
#include "dsp/hash.hpp"
#include "dsp/hle/dsp_hle.hpp"
#include "dsp/hle/mail_handler.hpp"
#include "dsp/log.hpp"
#include "dsp/settings.hpp"
#include "dsp/tools/code_util.hpp"

namespace DSP::HLE {

UCodeInterface::UCodeInterface(DSPHLE* dsphle, u32 crc)
    : m_mail_handler(dsphle->AccessMailHandler()), m_dsphle(dsphle), m_crc(crc) {}

bool UCodeInterface::NeedsResumeMail() {
  const bool needed = m_needs_resume_mail;
  m_needs_resume_mail = false;
  return needed;
}

u32 ChecksumUploadedCode(std::span<const u8> code) {
  const u32 crc = Common::HashEctor(code);
  // Dumping uploaded code is a setting that is never on in this program.
  if (Config::Get(Config::MAIN_DUMP_UCODE)) DSP::DumpDSPCode(code.data(), code.size(), crc);
  return crc;
}

void UCodeInterface::PrepareBootUCode(u32 mail) {
  // The step counter is the number of mails already taken, so the order of the mails alone decides
  // their meaning. Sizes and DSP addresses keep the low half: 0x00011234 as a size becomes 0x1234.
  switch (m_next_ucode_steps) {
    case 0: m_next_ucode.download_address = mail; break;
    case 1: m_next_ucode.download_size = static_cast<u16>(mail); break;
    case 2: m_next_ucode.download_dram_address = static_cast<u16>(mail); break;
    case 3: m_next_ucode.code_address = mail; break;
    case 4: m_next_ucode.code_size = static_cast<u16>(mail); break;
    case 5: m_next_ucode.code_destination = static_cast<u16>(mail); break;
    case 6: m_next_ucode.code_start = static_cast<u16>(mail); break;
    case 7: m_next_ucode.upload_address = mail; break;
    case 8: m_next_ucode.upload_size = static_cast<u16>(mail); break;
    case 9: m_next_ucode.upload_dram_address = static_cast<u16>(mail); break;
    default: break;
  }
  ++m_next_ucode_steps;
  if (m_next_ucode_steps < 10) return;

  // The handshake state is settled before the swap, so that this object, if it becomes current
  // again, starts from a clean step count, reads mails as commands and owes one resume mail.
  m_next_ucode_steps = 0;
  m_needs_resume_mail = true;
  m_upload_setup_in_progress = false;

  const auto code =
      Core::System::GetInstance().GetMemory().GetReadSpan(m_next_ucode.code_address, m_next_ucode.code_size);
  const u32 crc = ChecksumUploadedCode(code);
  if (m_next_ucode.download_size != 0) LogWarning("Trying to boot new ucode with DRAM download - not implemented");
  if (m_next_ucode.upload_size != 0) LogWarning("Trying to boot new ucode with DRAM upload - not implemented");
  m_dsphle->SwapUCode(crc);
}

UCodeInterface::TaskMail UCodeInterface::HandleUploadOrReset(u32 mail) {
  if ((mail & 0xFFFF0000) != kTaskPrefix) return TaskMail::NotTask;
  if (mail == kTaskNewMicrocode) {
    m_upload_setup_in_progress = true;
  } else if (mail == kTaskReset) {
    // May end the life of this object; what follows returns a constant and reads no member.
    m_dsphle->SetUCode(kRomSelector);
  } else {
    return TaskMail::Unknown;
  }
  return TaskMail::Handled;
}

void UCodeInterface::RequestInterruptWhileMailWaits() {
  if (m_mail_handler.HasPending()) {
    Core::System::GetInstance().GetDSP().GenerateDSPInterruptFromDSPEmu(DSPInterruptType::INT_DSP);
  }
}

bool UCodeInterface::TakeHomebrewMail(u32 mail, bool& address_follows, u32& address, const char* name,
                                      const char* record) {
  // The order of the tests matters. Upload words and record addresses are plain data that could
  // look like a task mail, so both are consumed before the prefix is examined.
  if (m_upload_setup_in_progress) {
    PrepareBootUCode(mail);
    return true;
  }
  if (address_follows) {
    address = mail;
    address_follows = false;
    LogInfo("{} - {} is at {:08x}", name, record, mail);
    return true;
  }
  const TaskMail task = HandleUploadOrReset(mail);
  if (task == TaskMail::Unknown) LogWarning("{} - unknown 0xcdd1 command: {:08x}", name, mail);
  return task != TaskMail::NotTask;
}

void UCodeInterface::StoreSamples(u32 address, std::span<const s16> samples) {
  // Two bytes per sample: 80 samples need a range of 160 bytes.
  const auto bytes = Core::System::GetInstance().GetMemory().GetSpanForRange(address, samples.size() * 2);
  if (bytes.empty()) return;
  sablon::store_be16_run(bytes.data(), reinterpret_cast<const u16*>(samples.data()), samples.size());
}

void UCodeInterface::LoadSamples(u32 address, std::span<s16> samples) {
  const auto bytes = Core::System::GetInstance().GetMemory().GetReadSpan(address, samples.size() * 2);
  // The destination keeps its former contents here and is not zeroed, so a caller that needs
  // silence must clear it beforehand.
  if (bytes.empty()) return;
  sablon::load_be16_run(bytes.data(), reinterpret_cast<u16*>(samples.data()), samples.size());
}

void UCodeInterface::DoStateShared(PointerWrap& p) {
  p.Do(m_upload_setup_in_progress);
  p.Do(m_next_ucode);
  p.Do(m_next_ucode_steps);
  p.Do(m_needs_resume_mail);
}

}  // namespace DSP::HLE
