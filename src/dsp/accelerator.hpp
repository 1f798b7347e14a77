// The DSP's sample accelerator: walks a sample buffer between a loop start and an end address, decodes
// DSP-ADPCM or PCM samples with a two-tap predictor and a gain, reports the end of the buffer, and reads
// or writes raw 16-bit words. Addresses count in units of the sample size (nibbles, bytes or 16-bit
// words). Where the bytes live and what happens at the end of a buffer belong to the derived class.
#pragma once

#include <algorithm>
#include <array>
#include <span>

#include "base/types.hpp"
#include "dsp/pointer_wrap.hpp"

namespace DSP {

class Accelerator {
 public:
  // Sample format word.
  static constexpr u16 kSizeMask = 0x0003;  // 0 4-bit, 1 8-bit, 2 16-bit, 3 invalid
  static constexpr u16 kSize4Bit = 0, kSize8Bit = 1, kSize16Bit = 2;
  static constexpr u16 kDecodingMask = 0x000C;       // 0 ADPCM, otherwise PCM
  static constexpr u16 kFromInputRegister = 0x0004;  // value comes from the input register
  static constexpr u16 kHoldAddress = 0x0004;        // decoding bits exactly 01: the address stays
  static constexpr u16 kGainShiftMask = 0x0030;
  static constexpr u16 kUnknownBits = 0xFFC0;

  static constexpr u32 kAddressMask = 0x3FFFFFFF;
  static constexpr u32 kCurrentAddressMask = 0xBFFFFFFF;  // bit 31 is the write direction
  static constexpr u32 kWriteDirection = 0x80000000;

  virtual ~Accelerator() = default;

  // Eight predictor pairs.
  using Coefficients = std::array<s16, 16>;

  s16 ReadSample(const s16* coefficients);
  // `count` reads in a row, the same as calling ReadSample that many times.
  void ReadSamples(const s16* coefficients, s16* out, std::size_t count);
  u16 ReadRaw();
  void WriteRaw(u16 value);
  u16 GetCurrentSample();

  u32 GetStartAddress() const { return m_start_address; }
  u32 GetEndAddress() const { return m_end_address; }
  u32 GetCurrentAddress() const { return m_current_address; }
  u16 GetSampleFormat() const { return m_sample_format; }
  s16 GetGain() const { return m_gain; }
  s16 GetYn1() const { return m_yn1; }
  s16 GetYn2() const { return m_yn2; }
  u16 GetPredScale() const { return m_pred_scale; }
  u16 GetInput() const { return m_input; }
  bool ReadsStopped() const { return m_reads_stopped; }

  void SetStartAddress(u32 address) { m_start_address = address & kAddressMask; }
  void SetEndAddress(u32 address) { m_end_address = address & kAddressMask; }
  void SetCurrentAddress(u32 address) { m_current_address = address & kCurrentAddressMask; }
  void SetSampleFormat(u16 format) { m_sample_format = format; }
  void SetGain(s16 gain) { m_gain = gain; }
  void SetYn1(s16 yn1) { m_yn1 = yn1; }
  // Also lets a stopped buffer read on.
  void SetYn2(s16 yn2) {
    m_yn2 = yn2;
    m_reads_stopped = false;
  }
  void SetPredScale(u16 pred_scale) { m_pred_scale = pred_scale & 0x7F; }
  void SetInput(u16 input) { m_input = input; }

  void DoState(PointerWrap& p);

 protected:
  virtual void OnRawReadEndException() = 0;
  virtual void OnRawWriteEndException() = 0;
  virtual void OnSampleReadEndException() = 0;
  virtual u8 ReadMemory(u32 address) = 0;
  virtual void WriteMemory(u32 address, u8 value) = 0;

  // A derived class may offer a view of memory that ReadMemory would return byte for byte; bytes inside it
  // are read without the virtual call.
  void SetDirectMemory(std::span<const u8> bytes, u32 base) {
    m_direct = bytes;
    m_direct_base = base;
  }
  u8 ReadByte(u32 address) {
    const u32 offset = address - m_direct_base;
    return offset < m_direct.size() ? m_direct[offset] : ReadMemory(address);
  }

  // Decodes ADPCM samples held in direct memory, through the frame headers, up to the next sample that
  // needs the general path (near the end of the buffer, memory outside the view); returns how many.
  std::size_t DecodeAdpcmRun(const s16* coefficients, s16* out, std::size_t count);

  void ReportBadFormat() const;
  void ReportUnknownBits() const;
  void ReportBadGainMode() const;

  u32 m_start_address = 0;
  u32 m_end_address = 0;
  u32 m_current_address = 0;
  u16 m_sample_format = 0;
  s16 m_gain = 0;
  s16 m_yn1 = 0;
  s16 m_yn2 = 0;
  u16 m_pred_scale = 0;
  u16 m_input = 0;
  bool m_reads_stopped = false;

 private:
  std::span<const u8> m_direct;
  u32 m_direct_base = 0;
};

// Sample reads are the voice engines' inner loop, so they are defined here for inlining.

// One ADPCM sample from the history, the predictor pair and the nibble already shifted by the scale. The
// predictor sum is 32-bit on the hardware and wraps there: with both history samples and both
// coefficients at -32768 it passes 2^31 and the sample comes out at the negative bound.
[[gnu::always_inline]] inline s32 AdpcmSample(s32 yn1, s32 yn2, s32 c1, s32 c2, s32 scaled_nibble) {
  const s32 predicted = static_cast<s32>(static_cast<u32>(yn1 * c1) + (static_cast<u32>(yn2 * c2) + 1024u));
  const s32 sample = (predicted >> 11) + scaled_nibble;
  // A branch: sound seldom reaches the bounds, and the sample chain then holds no select.
  if (static_cast<u32>(sample + 32767) > 2 * 32767u) [[unlikely]]
    return sample < 0 ? -32767 : 32767;
  return sample;
}

[[gnu::always_inline]] inline u16 Accelerator::GetCurrentSample() {
  const u32 address = m_current_address;
  switch (m_sample_format & kSizeMask) {
    case kSize4Bit: {
      const u8 byte = ReadByte(address >> 1);
      return (address & 1) ? (byte & 0xF) : (byte >> 4);
    }
    case kSize8Bit: return ReadMemory(address);
    case kSize16Bit: {
      const u32 byte_address = address * 2;
      return static_cast<u16>((ReadByte(byte_address) << 8) | ReadByte(byte_address + 1));
    }
    default: ReportBadFormat(); return 0;
  }
}

[[gnu::always_inline]] inline s16 Accelerator::ReadSample(const s16* coefficients) {
  if (m_reads_stopped) return 0;
  if (m_sample_format & kUnknownBits) {
    ReportUnknownBits();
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
    sample = AdpcmSample(m_yn1, m_yn2, c1, c2, scaled);
    m_yn2 = m_yn1;
    m_yn1 = static_cast<s16>(sample);

    if ((m_end_address & 0xF) == 0 && next == m_end_address) {
      next = m_start_address + 1;
    } else if ((m_end_address & 0xF) == 1 && next == m_end_address - 1) {
      next = m_start_address;
    } else if ((next & 0xF) == 0) {
      m_pred_scale = ReadByte(next >> 1);
      next += 2;
      step = 4;
    }
  } else {
    const int mode = (m_sample_format & kGainShiftMask) >> 4;
    if (mode == 3) ReportBadGainMode();
    constexpr int kGainShift[4] = {11, 0, 16, 0};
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

inline std::size_t Accelerator::DecodeAdpcmRun(const s16* coefficients, s16* out, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const u32 address = m_current_address;
    // The header that follows this frame. Its byte is taken here, as the general path would, unless the
    // end address lies at it or just after it (the buffer then loops there), the address would carry into
    // bit 30, or the byte lies outside the view; the run then stops before the frame's last sample.
    const u32 header = (address | 0xF) + 1;
    const u32 header_offset = (header >> 1) - m_direct_base;
    const bool crosses = m_end_address != header && m_end_address != header + 1 &&
                         ((header + 2) & ~kCurrentAddressMask & ~kWriteDirection) == 0 &&
                         header_offset < m_direct.size();
    // The run also stops at the end address and where the view of memory ends. Inside a frame the
    // address only counts up in its low four bits.
    std::size_t n = std::min<std::size_t>(count - done, (crosses ? 16 : 15) - (address & 0xF));
    if (m_end_address - address < n) n = m_end_address - address;
    const u32 offset = (address >> 1) - m_direct_base;
    if (offset >= m_direct.size()) break;
    n = std::min<std::size_t>(n, 2 * (m_direct.size() - offset) - (address & 1));
    if (n == 0) break;

    // The scaled nibbles do not depend on the history, so they are made first; the predictor's chain from
    // one sample to the next then holds only the multiply, the addition and the shift.
    // Whole bytes are taken, high nibble first; the run starts at the low one when its address is odd.
    const u8* bytes = m_direct.data() + offset;
    const u32 first = address & 1;
    const int scale = m_pred_scale & 0xF;
    std::array<s32, 16> scaled;
    for (std::size_t b = 0; b < (first + n + 1) / 2; ++b) {
      const s32 high = static_cast<s8>(bytes[b]) >> 4;
      const s32 low = static_cast<s8>(static_cast<u8>(bytes[b] << 4)) >> 4;
      // The shift of a negative nibble is done on its bit pattern, as the hardware does.
      scaled[2 * b] = static_cast<s32>(static_cast<u32>(high) << scale);
      scaled[2 * b + 1] = static_cast<s32>(static_cast<u32>(low) << scale);
    }
    const int predictor = (m_pred_scale >> 4) & 7;
    const s32 c1 = coefficients[predictor * 2];
    const s32 c2 = coefficients[predictor * 2 + 1];
    s32 yn1 = m_yn1, yn2 = m_yn2;
    s16* at = out + done;
    for (std::size_t i = 0; i < n; ++i) {
      const s32 sample = AdpcmSample(yn1, yn2, c1, c2, scaled[first + i]);
      yn2 = yn1;
      yn1 = sample;
      at[i] = static_cast<s16>(sample);
    }
    m_yn1 = static_cast<s16>(yn1);
    m_yn2 = static_cast<s16>(yn2);
    done += n;
    if (address + n != header) {
      m_current_address = address + static_cast<u32>(n);
      break;
    }
    m_pred_scale = m_direct[header_offset];
    m_current_address = header + 2;
  }
  return done;
}

inline void Accelerator::ReadSamples(const s16* coefficients, s16* out, std::size_t count) {
  const bool plain_adpcm = (m_sample_format & (kSizeMask | kDecodingMask | kUnknownBits)) == 0;
  std::size_t i = 0;
  while (i < count) {
    if (plain_adpcm && !m_reads_stopped) {
      i += DecodeAdpcmRun(coefficients, out + i, count - i);
      if (i == count) break;
    }
    out[i++] = ReadSample(coefficients);
  }
}

}  // namespace DSP
