// The queue of DSP-to-CPU mails. The CPU polls the high half of the DSP mailbox and takes a mail off the
// queue by reading its low half; a mail may carry an interrupt request, raised when it becomes the one the
// CPU sees.
#pragma once

#include <deque>

#include "base/types.hpp"
#include "dsp/pointer_wrap.hpp"

namespace DSP {
class DSPManager;
}

namespace DSP::HLE {

class CMailHandler {
 public:
  static constexpr u32 kMailValid = 0x80000000;

  explicit CMailHandler(DSP::DSPManager& dsp) : m_dsp(dsp) {}

  void PushMail(u32 mail, bool interrupt = false, int cycles_into_future = 0);
  u16 ReadDSPMailboxHigh();
  u16 ReadDSPMailboxLow();
  void ClearPending() { m_pending_mails.clear(); }
  bool HasPending() const { return !m_pending_mails.empty(); }
  void SetHalted(bool halted) { m_halted = halted; }
  void DoState(PointerWrap& p);

 private:
  struct Mail {
    u32 value;
    bool interrupt;
  };

  std::deque<Mail> m_pending_mails;
  u32 m_last_mail = 0;
  bool m_halted = false;
  DSP::DSPManager& m_dsp;
};

}  // namespace DSP::HLE
