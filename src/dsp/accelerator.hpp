// The DSP's sample accelerator: walks a sample buffer between a loop start and an end address, decodes
// DSP-ADPCM or PCM samples with a two-tap predictor and a gain, reports the end of the buffer, and reads
// or writes raw 16-bit words. Addresses count in units of the sample size (nibbles, bytes or 16-bit
// words). Where the bytes live and what happens at the end of a buffer belong to the derived class.
#pragma once

#include <array>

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
};

}  // namespace DSP
