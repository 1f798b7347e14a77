#include "dsp/hle/mail_handler.hpp"

#include "dsp/emulator_services.hpp"

namespace DSP::HLE {
namespace {

constexpr std::size_t kSavedMailSize = 5;  // mail and interrupt flag

}  // namespace

void CMailHandler::PushMail(u32 mail, bool interrupt, int cycles_into_future) {
  if (interrupt) {
    if (m_pending_mails.empty()) {
      m_dsp.GenerateDSPInterruptFromDSPEmu(DSPInterruptType::INT_DSP, cycles_into_future);
    } else {
      m_pending_mails.front().interrupt = true;
    }
  }
  m_pending_mails.push_back({mail, false});
}

u16 CMailHandler::ReadDSPMailboxHigh() {
  if (!m_halted && !m_pending_mails.empty()) m_last_mail = m_pending_mails.front().value;
  return static_cast<u16>(m_last_mail >> 16);
}

u16 CMailHandler::ReadDSPMailboxLow() {
  if (!m_halted && !m_pending_mails.empty()) {
    const Mail front = m_pending_mails.front();
    m_last_mail = front.value;
    m_pending_mails.pop_front();
    if (front.interrupt) m_dsp.GenerateDSPInterruptFromDSPEmu(DSPInterruptType::INT_DSP);
  }
  m_last_mail &= ~kMailValid;
  return static_cast<u16>(m_last_mail);
}

void CMailHandler::DoState(PointerWrap& p) {
  u32 count = static_cast<u32>(m_pending_mails.size());
  p.Do(count);
  if (p.IsReadMode()) {
    // A damaged count must not grow the queue past what the snapshot can hold.
    const std::size_t remaining = p.size() - p.position();
    if (count > remaining / kSavedMailSize) {
      p.SetMode(PointerWrap::Mode::Refused);
      return;
    }
    m_pending_mails.resize(count, Mail{0, false});
  }
  for (Mail& mail : m_pending_mails) {
    p.Do(mail.value);
    p.Do(mail.interrupt);
  }
  p.Do(m_last_mail);
  p.Do(m_halted);
}

}  // namespace DSP::HLE
