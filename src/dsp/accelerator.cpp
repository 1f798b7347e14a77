/*
 * Moves raw 16-bit words through the accelerator's current address, and holds the log reports and
 * state transfer that the header's inline decoder leaves out of line.
 */
#include "dsp/accelerator.hpp"

#include <algorithm>

#include "dsp/log.hpp"

namespace DSP {
u16 Accelerator::ReadRaw() {
  const u16 value = GetCurrentSample();
  const u32 address = m_current_address;
  u32 next = address + 1;
  u32 compared = address;
  // Size 3 steps within a group of four and compares the wrapped address less one: 0x103 gives
  // next 0x100, compared 0xFF.
  if ((m_sample_format & kSizeMask) == 3) {
    next = ((address + 1) & 3) | (address & ~3u);
    compared = next - 1;
  }
  if (m_end_address == compared) {
    // The address is rewound before the callback and reloaded after it, so a handler may move it.
    m_current_address = m_start_address;
    OnRawReadEndException();
    next = m_current_address;
  }
  m_current_address = next & kCurrentAddressMask;
  return value;
}

void Accelerator::WriteRaw(u16 value) {
  const u32 address = m_current_address;
  if ((address & kWriteDirection) == 0) {
    LogError("WriteRaw() - tried to write to address {:#x} without high bit set", address);
    return;
  }
  // Doubling drops bit 31 by 32-bit wrap: 0x80000010 writes bytes 0x20 and 0x21.
  WriteMemory(address * 2, static_cast<u8>(value >> 8));
  WriteMemory(address * 2 + 1, static_cast<u8>(value));
  m_current_address = (address + 1) & kCurrentAddressMask;
  OnRawWriteEndException();
}

void Accelerator::ReportBadFormat() const { LogError("GetCurrentSample() - bad format {:#x}", m_sample_format); }

void Accelerator::ReportUnknownBits() const {
  LogWarning("ReadSample() format {:#x} has unknown upper bits set", m_sample_format);
}

void Accelerator::ReportBadGainMode() const {
  LogError("ReadSample() invalid gain mode in format {:#x}", m_sample_format);
}

void Accelerator::DoState(PointerWrap& p) {
  p.Do(m_start_address);
  p.Do(m_end_address);
  p.Do(m_current_address);
  p.Do(m_sample_format);
  p.Do(m_yn1);
  p.Do(m_yn2);
  p.Do(m_pred_scale);
  p.Do(m_reads_stopped);
}

}  // namespace DSP
