#include "dsp/accelerator.hpp"

#include <algorithm>

#include "dsp/log.hpp"

namespace DSP {
namespace {

constexpr int kGainShift[4] = {11, 0, 16, 0};

}  // namespace

u16 Accelerator::GetCurrentSample() {
  const u32 address = m_current_address;
  switch (m_sample_format & kSizeMask) {
    case kSize4Bit: {
      const u8 byte = ReadMemory(address >> 1);
      return (address & 1) ? (byte & 0xF) : (byte >> 4);
    }
    case kSize8Bit: return ReadMemory(address);
    case kSize16Bit: {
      const u32 byte_address = address * 2;
      return static_cast<u16>((ReadMemory(byte_address) << 8) | ReadMemory(byte_address + 1));
    }
    default: LogError("GetCurrentSample() - bad format {:#x}", m_sample_format); return 0;
  }
}

u16 Accelerator::ReadRaw() {
  const u16 value = GetCurrentSample();
  const u32 address = m_current_address;
  u32 next = address + 1;
  u32 compared = address;
  if ((m_sample_format & kSizeMask) == 3) {
    next = ((address + 1) & 3) | (address & ~3u);
    compared = next - 1;
  }
  if (m_end_address == compared) {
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
  WriteMemory(address * 2, static_cast<u8>(value >> 8));
  WriteMemory(address * 2 + 1, static_cast<u8>(value));
  m_current_address = (address + 1) & kCurrentAddressMask;
  OnRawWriteEndException();
}

s16 Accelerator::ReadSample(const s16* coefficients) {
  if (m_reads_stopped) return 0;
  if (m_sample_format & kUnknownBits) {
    LogWarning("ReadSample() format {:#x} has unknown upper bits set", m_sample_format);
  }

  const int predictor = (m_pred_scale >> 4) & 7;
  const s32 c1 = coefficients[predictor * 2];
  const s32 c2 = coefficients[predictor * 2 + 1];
  const u16 value = (m_sample_format & kFromInputRegister) ? m_input : GetCurrentSample();

  const u32 address = m_current_address;
  u32 next = address + 1;
  u32 step = 2;
  s32 sample;
  if ((m_sample_format & kDecodingMask) == 0) {
    const s32 nibble = static_cast<s32>(static_cast<s8>(static_cast<u8>(value << 4))) >> 4;
    const int scale = m_pred_scale & 0xF;
    // The shift of a negative nibble is done on its bit pattern, as the hardware does.
    const s32 scaled = static_cast<s32>(static_cast<u32>(nibble) << scale);
    // The predictor sum is 32-bit on the hardware and wraps there.
    const s32 predicted = static_cast<s32>(static_cast<s64>(m_yn1) * c1 + static_cast<s64>(m_yn2) * c2 + 1024);
    sample = (predicted >> 11) + scaled;
    sample = std::clamp(sample, -32767, 32767);
    m_yn2 = m_yn1;
    m_yn1 = static_cast<s16>(sample);

    if ((m_end_address & 0xF) == 0 && next == m_end_address) {
      next = m_start_address + 1;
    } else if ((m_end_address & 0xF) == 1 && next == m_end_address - 1) {
      next = m_start_address;
    } else if ((next & 0xF) == 0) {
      m_pred_scale = ReadMemory(next >> 1);
      next += 2;
      step = 4;
    }
  } else {
    const int mode = (m_sample_format & kGainShiftMask) >> 4;
    if (mode == 3) LogError("ReadSample() invalid gain mode in format {:#x}", m_sample_format);
    const int shift = kGainShift[mode];
    const s32 raw = static_cast<s16>(value);
    const s64 sum = static_cast<s64>((m_yn2 * c2) >> shift) + ((m_yn1 * c1) >> shift) + ((raw * m_gain) >> shift);
    sample = static_cast<s16>(sum);
    m_yn2 = m_yn1;
    m_yn1 = static_cast<s16>(sample);
    if ((m_sample_format & kDecodingMask) == kHoldAddress) next = address;
  }

  if (next == m_end_address + step - 1) {
    m_reads_stopped = true;
    m_current_address = m_start_address;
    OnSampleReadEndException();
    next = m_current_address;
  }
  m_current_address = next & kCurrentAddressMask;
  return static_cast<s16>(sample);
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
