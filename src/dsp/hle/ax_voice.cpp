#include "dsp/hle/ax_voice.hpp"

#include <algorithm>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dsp/emulator_services.hpp"

namespace DSP::HLE {
namespace {

// Remote outputs j = 0..7 (remote j/2, main for even j): volume pairs in buffer order, tails all mains
// first.
constexpr ChannelWords kRemoteChannels[] = {
    {kRemote0Main, 114, 130}, {kRemote0Aux, 116, 134}, {kRemote1Main, 118, 131}, {kRemote1Aux, 120, 135},
    {kRemote2Main, 122, 132}, {kRemote2Aux, 124, 136}, {kRemote3Main, 126, 133}, {kRemote3Aux, 128, 137},
};

constexpr s32 Clamp16(s64 value) { return static_cast<s32>(std::clamp<s64>(value, -32768, 32767)); }
// The same for the filters' recurrences, as a test for the rare case: sound seldom reaches the limits, and
// as a branch the comparisons leave the chain from one output to the next. The empty volatile statement
// keeps the compiler from making it a conditional move, which would put them back on the chain.
inline s32 Saturate16(s64 value) {
  if (value != static_cast<s16>(value)) [[unlikely]] {
    asm volatile("");
    return value < 0 ? -32768 : 32767;
  }
  return static_cast<s32>(value);
}
// The DSP's 32-bit intermediate sums wrap.
constexpr s32 Wrap32(s64 value) { return static_cast<s32>(static_cast<u32>(static_cast<u64>(value))); }

constexpr u32 kRemoteStep = 0x55555;  // 16.16: 5.333 input samples per remote sample

// A four-entry history ring, oldest first.
struct History {
  std::array<s16, 4> h;
  void push(s16 sample) {
    h[0] = h[1];
    h[1] = h[2];
    h[2] = h[3];
    h[3] = sample;
  }
};

s16 Polyphase(const History& ring, const s16* row) {
  const s64 s = s64{row[0]} * ring.h[0] + s64{row[1]} * ring.h[1] + s64{row[2]} * ring.h[2] + s64{row[3]} * ring.h[3];
  if (s < -0x40000000) return -32768;
  return static_cast<s16>(std::min<s64>(s >> 15, 32767));
}

s16 Linear(const History& ring, u32 fraction) {
  const u32 f = fraction & 0xFFFF;
  if (f == 0) return ring.h[0];
  return static_cast<s16>(Wrap32(s64{ring.h[0]} * (0x10000 - f) + s64{ring.h[1]} * f) >> 16);
}

enum class Resampler { Polyphase, Linear, None };

// Produces `out.size()` samples from `next()` starting at fraction `p` with step `step`.
template <typename Next>
void Resample(Resampler kind, History& ring, u32& p, u32 step, const s16* coefficient_rows, std::span<s16> out,
              Next&& next) {
  for (s16& sample : out) {
    if (kind == Resampler::None) {
      ring.push(next());
      sample = ring.h[3];
      continue;
    }
    p += step;
    while (p >= 0x10000) {
      ring.push(next());
      p -= 0x10000;
    }
    sample = kind == Resampler::Polyphase ? Polyphase(ring, coefficient_rows + (p >> 9) * 4) : Linear(ring, p);
  }
}

// A one-pole low-pass: y = (x * input + y * feedback) >> 15, the sum wrapping at 32 bits.
struct OnePoleFilter {
  OnePoleFilter(u16 state, u16 input_coef, u16 feedback_coef)
      : y(static_cast<s16>(state)), input(input_coef), feedback(static_cast<s16>(feedback_coef)) {}
  // Both products fit 32 bits, so the wrapping sum is done there.
  s16 step(s16 x) {
    const u32 sum = static_cast<u32>(s32{x} * input) + static_cast<u32>(y * feedback);
    y = Saturate16(static_cast<s32>(sum) >> 15);
    return static_cast<s16>(y);
  }
  s32 y;
  s32 input, feedback;
};

// A biquad over the words x1, x2, y1, y2, b0, b1, b2, a1, a2, with coefficients in 2.14.
struct BiquadFilter {
  explicit BiquadFilter(const u16* words)
      : x1(static_cast<s16>(words[0])),
        x2(static_cast<s16>(words[1])),
        y1(static_cast<s16>(words[2])),
        y2(static_cast<s16>(words[3])),
        b0(static_cast<s16>(words[4])),
        b1(static_cast<s16>(words[5])),
        b2(static_cast<s16>(words[6])),
        a1(static_cast<s16>(words[7])),
        a2(static_cast<s16>(words[8])) {}
  s16 step(s16 x) {
    // Everything is held in 64 bits, so no product or history value is widened on the way. The term of
    // the last output is added last: the recurrence waits only for its product.
    const s64 s = (b0 * x + b1 * x1 + b2 * x2 + a2 * y2) + a1 * y1;
    // (4s + 0x7FFF + bit 14 of s) >> 16 is the same as (s + 0x1FFF + bit 14 of s) >> 14: the sum is
    // 4 (s + 0x1FFF) + 3 + bit 14, and from a multiple of 4, adding 3 crosses no multiple of 65536.
    const s64 y = Saturate16((s + 0x1FFF + ((s >> 14) & 1)) >> 14);
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return static_cast<s16>(y);
  }
  void store(u16* words) const {
    words[0] = static_cast<u16>(x1);
    words[1] = static_cast<u16>(x2);
    words[2] = static_cast<u16>(y1);
    words[3] = static_cast<u16>(y2);
  }
  s64 x1, x2, y1, y2;
  s64 b0, b1, b2, a1, a2;
};

void OnePole(std::span<s16> samples, u16& state, u16 input_coef, u16 feedback_coef) {
  OnePoleFilter filter(state, input_coef, feedback_coef);
  for (s16& sample : samples) sample = filter.step(sample);
  state = static_cast<u16>(filter.y);
}

void Biquad(std::span<s16> samples, u16* words) {
  BiquadFilter filter(words);
  for (s16& sample : samples) sample = filter.step(sample);
  filter.store(words);
}

s32 MixOne(s16 sample, u16 volume) { return Clamp16((s32{sample} * volume) >> 15); }

#if defined(__SSE2__)
// clamp((sample * volume) >> 15) for eight signed samples and eight unsigned volumes. The product fits 32
// bits: its low half is the same as for signed operands, and its high half is the signed one plus the
// sample where the volume's top bit is set. The saturating pack is the clamp to 16 bits.
inline __m128i ScaleEight(__m128i s, __m128i v) {
  const __m128i low = _mm_mullo_epi16(s, v);
  const __m128i high = _mm_add_epi16(_mm_mulhi_epi16(s, v), _mm_and_si128(s, _mm_srai_epi16(v, 15)));
  const __m128i p0 = _mm_srai_epi32(_mm_unpacklo_epi16(low, high), 15);
  const __m128i p1 = _mm_srai_epi32(_mm_unpackhi_epi16(low, high), 15);
  return _mm_packs_epi32(p0, p1);
}

// Volumes volume + k * delta for k = 0..7 (16-bit wrap-around).
inline __m128i FirstVolumes(u16 volume, u16 delta) {
  return _mm_add_epi16(
      _mm_set1_epi16(static_cast<s16>(volume)),
      _mm_mullo_epi16(_mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7), _mm_set1_epi16(static_cast<s16>(delta))));
}
#endif

// Adds clamp((sample * volume) >> 15) to the buffer, the volume stepping by `delta` per sample (both
// wrapping at 16 bits); returns the last value added.
template <int N>
s32 MixFixed(const s16* samples, s32* buffer, u16 volume, u16 delta) {
  int k = 0;
#if defined(__SSE2__)
  __m128i v = FirstVolumes(volume, delta);
  const __m128i step = _mm_set1_epi16(static_cast<s16>(8 * delta));
  for (; k + 8 <= N; k += 8) {
    const __m128i clamped = ScaleEight(_mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + k)), v);
    const __m128i c0 = _mm_srai_epi32(_mm_unpacklo_epi16(clamped, clamped), 16);
    const __m128i c1 = _mm_srai_epi32(_mm_unpackhi_epi16(clamped, clamped), 16);
    __m128i* out = reinterpret_cast<__m128i*>(buffer + k);
    _mm_storeu_si128(out, _mm_add_epi32(_mm_loadu_si128(out), c0));
    _mm_storeu_si128(out + 1, _mm_add_epi32(_mm_loadu_si128(out + 1), c1));
    v = _mm_add_epi16(v, step);
  }
#endif
  for (; k < N; ++k) {
    const s32 value = MixOne(samples[k], static_cast<u16>(volume + k * delta));
    buffer[k] = static_cast<s32>(static_cast<u32>(buffer[k]) + static_cast<u32>(value));
  }
  return MixOne(samples[N - 1], static_cast<u16>(volume + (N - 1) * delta));
}

void MixChannel(std::span<const s16> samples, s32* buffer, u16* volume_pair, u16& tail, bool ramp) {
  const u16 volume = volume_pair[0];
  const u16 delta = ramp ? volume_pair[1] : 0;
  const int n = static_cast<int>(samples.size());
  s32 last;
  switch (n) {
    case 96: last = MixFixed<96>(samples.data(), buffer, volume, delta); break;
    case 32: last = MixFixed<32>(samples.data(), buffer, volume, delta); break;
    case 18: last = MixFixed<18>(samples.data(), buffer, volume, delta); break;
    case 6: last = MixFixed<6>(samples.data(), buffer, volume, delta); break;
    default: last = 0; break;
  }
  tail = static_cast<u16>(last);
  volume_pair[0] = static_cast<u16>(volume + n * delta);
}

// The envelope: sample k is scaled by volume + k * delta.
void ApplyEnvelope(std::span<s16> samples, u16 volume, u16 delta) {
  std::size_t k = 0;
#if defined(__SSE2__)
  __m128i v = FirstVolumes(volume, delta);
  const __m128i step = _mm_set1_epi16(static_cast<s16>(8 * delta));
  for (; k + 8 <= samples.size(); k += 8) {
    auto* at = reinterpret_cast<__m128i*>(samples.data() + k);
    _mm_storeu_si128(at, ScaleEight(_mm_loadu_si128(at), v));
    v = _mm_add_epi16(v, step);
  }
#endif
  for (; k < samples.size(); ++k) {
    samples[k] = static_cast<s16>(MixOne(samples[k], static_cast<u16>(volume + k * delta)));
  }
}

// The low-pass, then the biquad, in one pass: each is a recurrence bound by its multiply latency, and in
// one loop the two chains overlap where one pass after another they would add.
template <bool kLowPass, bool kBiquad>
void ApplyFilters(std::span<s16> samples, u16* lpf, u16 lpf_input, u16 lpf_feedback, u16* biquad_words) {
  static constexpr std::array<u16, 9> kNoWords{};
  OnePoleFilter low_pass(kLowPass ? *lpf : 0, lpf_input, lpf_feedback);
  BiquadFilter biquad(kBiquad ? biquad_words : kNoWords.data());
  for (s16& sample : samples) {
    s16 x = sample;
    if constexpr (kLowPass) x = low_pass.step(x);
    if constexpr (kBiquad) x = biquad.step(x);
    sample = x;
  }
  if constexpr (kLowPass) *lpf = static_cast<u16>(low_pass.y);
  if constexpr (kBiquad) biquad.store(biquad_words);
}

void RemotePath(BlockWords pb, const AXBuffers& buffers, std::span<s16> samples, const ResamplingTable* coefficients,
                bool new_filter) {
  namespace w = wii_words;
  const int count = samples.size() == 96 ? 18 : 6;
  if (new_filter && pb[w::kRemoteFilter] != 0) {
    u16* words = &pb[w::kRemoteFilterWords];
    if (pb[w::kRemoteFilter] == 2) {
      Biquad(samples, words);
    } else {
      OnePole(samples, words[0], words[1], words[2]);
    }
  }

  std::array<s16, 18> remote{};
  History ring{};
  for (int i = 0; i < 4; ++i) ring.h[i] = static_cast<s16>(pb[w::kRemoteHistory + i]);
  u32 p = pb[w::kRemoteFraction];
  std::size_t read = 0;
  const auto next = [&]() -> s16 { return read < samples.size() ? samples[read++] : 0; };
  Resample(coefficients != nullptr ? Resampler::Polyphase : Resampler::Linear, ring, p, kRemoteStep,
           coefficients != nullptr ? coefficients->data() : nullptr, std::span{remote.data(), std::size_t(count)},
           next);
  pb[w::kRemoteFraction] = static_cast<u16>(p);
  for (int i = 0; i < 4; ++i) pb[w::kRemoteHistory + i] = static_cast<u16>(ring.h[i]);

  const u16 flags = pb[w::kRemoteMixFlags];
  for (int j = 0; j < kRemoteBuffers; ++j) {
    const u16 pair = (flags >> (2 * j)) & 3;
    if (pair == 0) continue;
    const auto& channel = kRemoteChannels[j];
    MixChannel(std::span{remote.data(), std::size_t(count)}, buffers[channel.buffer], &pb[channel.volume],
               pb[channel.tail], (pair & 2) != 0);
  }
}

}  // namespace

void HLEAccelerator::Bind(BlockWords pb) {
  m_pb = pb;
  if (m_layout.wii) {
    SetDirectMemory({}, 0);
  } else if (m_dsp.GetARAMPtr() != nullptr) {
    // ARAM addresses below its size read straight; others wrap, through ReadMemory.
    SetDirectMemory({m_dsp.GetARAMPtr(), m_dsp.GetARAMSize()}, 0);
  }
  const VoiceLayout& l = m_layout;
  SetStartAddress(Read32(pb, l.loop_address));
  SetEndAddress(Read32(pb, l.end_address));
  SetCurrentAddress(Read32(pb, l.current_address));
  SetSampleFormat(pb[l.sample_format]);
  SetYn1(static_cast<s16>(pb[l.history1]));
  SetYn2(static_cast<s16>(pb[l.history2]));
  SetGain(static_cast<s16>(pb[l.gain]));
  SetPredScale(pb[l.pred_scale]);
}

void HLEAccelerator::Store() {
  const VoiceLayout& l = m_layout;
  Write32(m_pb, l.current_address, GetCurrentAddress());
  m_pb[l.history1] = static_cast<u16>(GetYn1());
  m_pb[l.history2] = static_cast<u16>(GetYn2());
  m_pb[l.pred_scale] = GetPredScale();
}

void HLEAccelerator::OnSampleReadEndException() {
  const VoiceLayout& l = m_layout;
  if (m_pb[l.loop_flag] == 0) {
    m_pb[l.active] = 0;
    return;
  }
  SetPredScale(m_pb[l.loop_pred_scale]);
  if (m_pb[l.streaming] == 1) {
    SetYn1(GetYn1());
    SetYn2(GetYn2());
    if (l.loop_count != 0) ++m_pb[l.loop_count];
  } else {
    SetYn1(static_cast<s16>(m_pb[l.loop_history1]));
    SetYn2(static_cast<s16>(m_pb[l.loop_history2]));
  }
}

u8 HLEAccelerator::ReadMemory(u32 address) {
  if (!m_layout.wii) return m_dsp.ReadARAM(address);
  // Guest memory is taken a 32-byte line at a time; the line then reads directly.
  const u32 line = address & ~31u;
  const auto bytes = Core::System::GetInstance().GetMemory().GetReadSpan(line, 32);
  if (bytes.empty()) return 0;
  SetDirectMemory(bytes, line);
  return bytes[address & 31];
}

void HLEAccelerator::WriteMemory(u32 address, u8 value) {
  if (m_layout.wii) SetDirectMemory({}, 0);
  m_dsp.WriteARAM(value, address);
}

namespace {

// Polyphase output k from the window at input + (position_k >> 16), position_k = position + (k + 1) * step.
void PolyphaseRun(const s16* input, u64 position, u32 step, const s16* rows, std::span<s16> out) {
  // The window of the next output; outputs are made in order.
  const auto next_window = [&](const s16*& h, const s16*& row) {
    position += step;
    h = input + (position >> 16);
    row = rows + ((position & 0xFFFF) >> 9) * 4;
  };
  std::size_t k = 0;
#if defined(__SSE2__)
  // Two outputs a multiply: each 32-bit lane holds the sum of two taps. A lane wraps only when both of its
  // taps are 32768 squared; it then reads INT32_MIN, which the sum of two taps cannot otherwise reach, and
  // is corrected to 2^31. floor((a + b) / 2^15) is taken without 64 bits from the halves' own shifts and
  // the carry of their low bits; the saturating pack is the clamp, which is the same as clamping the
  // 64-bit sum at -2^30 and shifting.
  const __m128i low_bits = _mm_set1_epi32(0x7FFF);
  const __m128i wrapped = _mm_set1_epi32(INT32_MIN);
  const __m128i wrap_fix = _mm_set1_epi32(0x20000);
  const auto pair = [&] {
    const s16 *h0, *r0, *h1, *r1;
    next_window(h0, r0);
    next_window(h1, r1);
    const __m128i h = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(h0)),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(h1)));
    const __m128i r = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0)),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r1)));
    return _mm_madd_epi16(h, r);
  };
  const auto four = [&] {
    const __m128i x = pair();
    const __m128i y = pair();
    const __m128i a = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(x), _mm_castsi128_ps(y), 0x88));
    const __m128i b = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(x), _mm_castsi128_ps(y), 0xDD));
    const __m128i carry = _mm_srli_epi32(_mm_add_epi32(_mm_and_si128(a, low_bits), _mm_and_si128(b, low_bits)), 15);
    const __m128i fix = _mm_add_epi32(_mm_and_si128(_mm_cmpeq_epi32(a, wrapped), wrap_fix),
                                      _mm_and_si128(_mm_cmpeq_epi32(b, wrapped), wrap_fix));
    return _mm_add_epi32(_mm_add_epi32(_mm_srai_epi32(a, 15), _mm_srai_epi32(b, 15)), _mm_add_epi32(carry, fix));
  };
  for (; k + 8 <= out.size(); k += 8) {
    const __m128i first = four();
    const __m128i second = four();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out.data() + k), _mm_packs_epi32(first, second));
  }
#endif
  for (; k < out.size(); ++k) {
    const s16 *h, *row;
    next_window(h, row);
    // Each product fits 32 bits; their sum needs more.
    const s64 sum = s64{row[0] * h[0]} + s64{row[1] * h[1]} + s64{row[2] * h[2]} + s64{row[3] * h[3]};
    out[k] = sum < -0x40000000 ? s16{-32768} : static_cast<s16>(std::min<s64>(sum >> 15, 32767));
  }
}

}  // namespace

void GetInputSamples(HLEAccelerator& accelerator, BlockWords pb, const VoiceLayout& l, std::span<s16> out,
                     const ResamplingTable* coefficients) {
  const int count = static_cast<int>(out.size());
  Accelerator::Coefficients adpcm;
  for (int i = 0; i < 16; ++i) adpcm[i] = static_cast<s16>(pb[l.adpcm_coefficients + i]);
  const auto next = [&] { return accelerator.ReadSample(adpcm.data()); };

  History ring{};
  for (int i = 0; i < 4; ++i) ring.h[i] = static_cast<s16>(pb[l.resampler_history + i]);
  u32 p = pb[l.position_fraction];
  const u16 set = pb[l.coefficient_set];

  Resampler kind = Resampler::None;
  const s16* rows = nullptr;
  if (pb[l.resampler] == 0) {
    // A coefficient set past the four in the table is resampled linearly, as without a table.
    if (coefficients != nullptr && set < 4) {
      kind = Resampler::Polyphase;
      rows = coefficients->data() + set * 512;
    } else {
      kind = Resampler::Linear;
    }
  } else if (pb[l.resampler] == 1) {
    kind = Resampler::Linear;
  }
  const u32 step = Read32(pb, l.ratio);
  // The reads a call makes depend only on the start fraction and the step, so in the usual case they
  // are made in one run and the resampler works from the buffer.
  const u64 reads = kind == Resampler::None ? out.size() : (u64{p} + u64{step} * out.size()) >> 16;
  constexpr std::size_t kMaxBatch = 1024;
  if (reads > kMaxBatch) {
    Resample(kind, ring, p, step, rows, out, next);
  } else {
    std::array<s16, 4 + kMaxBatch> input;
    std::copy(ring.h.begin(), ring.h.end(), input.begin());
    accelerator.ReadSamples(adpcm.data(), input.data() + 4, static_cast<std::size_t>(reads));
    if (kind == Resampler::None) {
      std::copy_n(&input[4], count, out.begin());
    } else if (kind == Resampler::Polyphase) {
      PolyphaseRun(input.data(), p, step, rows, out);
    } else {
      u64 position = p;
      for (int k = 0; k < count; ++k) {
        position += step;
        const s16* h = &input[position >> 16];
        const u32 fraction = static_cast<u32>(position & 0xFFFF);
        out[k] = fraction == 0
                     ? h[0]
                     : static_cast<s16>(Wrap32(s64{h[0]} * (0x10000 - fraction) + s64{h[1]} * fraction) >> 16);
      }
    }
    std::copy_n(&input[reads], 4, ring.h.begin());
    if (kind != Resampler::None) p = static_cast<u32>((u64{p} + u64{step} * out.size()) & 0xFFFF);
  }
  pb[l.position_fraction] = static_cast<u16>(p);
  for (int i = 0; i < 4; ++i) pb[l.resampler_history + i] = static_cast<u16>(ring.h[i]);
}

void ProcessVoice(HLEAccelerator& accelerator, BlockWords pb, const AXBuffers& buffers, int count, AXMixControl mix,
                  const ResamplingTable* coefficients, bool new_filter) {
  const VoiceLayout& l = accelerator.layout();
  if (pb[l.active] != 1) return;

  std::array<s16, 96> working;  // every sample is written before it is read
  const std::span samples{working.data(), static_cast<std::size_t>(count)};
  accelerator.Bind(pb);
  GetInputSamples(accelerator, pb, l, samples, coefficients);
  accelerator.Store();

  const u16 volume = pb[l.envelope_volume], delta = pb[l.envelope_delta];
  ApplyEnvelope(samples, volume, delta);
  pb[l.envelope_volume] = static_cast<u16>(volume + count * delta);

  u16* lpf = pb[l.lpf_on] != 0 ? &pb[l.lpf_state] : nullptr;
  const u16 lpf_input = pb[l.lpf_input_coef], lpf_feedback = pb[l.lpf_feedback_coef];
  // The biquad's words lie as history (x1, x2, y1, y2), then b0, b1, b2, a1, a2.
  u16* biquad = l.wii && new_filter && pb[wii_words::kBiquadOn] != 0 ? &pb[wii_words::kBiquadX1] : nullptr;
  if (lpf != nullptr && biquad != nullptr) {
    ApplyFilters<true, true>(samples, lpf, lpf_input, lpf_feedback, biquad);
  } else if (lpf != nullptr) {
    ApplyFilters<true, false>(samples, lpf, lpf_input, lpf_feedback, biquad);
  } else if (biquad != nullptr) {
    ApplyFilters<false, true>(samples, lpf, lpf_input, lpf_feedback, biquad);
  }

  for (const ChannelWords& channel : l.channels) {
    if (!(mix & MixBit(channel.buffer))) continue;
    MixChannel(samples, buffers[channel.buffer], &pb[channel.volume], pb[channel.tail],
               (mix & RampBit(channel.buffer)) != 0);
  }

  if (l.wii && pb[wii_words::kRemoteOn] != 0) RemotePath(pb, buffers, samples, coefficients, new_filter);
}

AXMixControl ConvertMixerControlGameCube(u16 guest, bool old_layout) {
  AXMixControl out = 0;
  if (old_layout) {
    if (guest & 0x10) {
      out = (guest & 0x6) ? 0x5 : (guest & 0x1) ? 0x5545 : 0x5005;
    } else {
      static constexpr AXMixControl kByLowBits[8] = {0x5, 0x145, 0x5005, 0x5145, 0x15, 0x555, 0x15015, 0x15555};
      out = kByLowBits[guest & 7];
    }
    if (guest & 0x8) out |= 0xAAAAAA;
    return out;
  }
  static constexpr AXMixControl kByBit[14] = {0x1,   0x4,   0x10,   0x2A,   0x40,   0x100,   0x280,
                                              0x400, 0x800, 0x1000, 0x4000, 0xA000, 0x10000, 0x20000};
  for (int bit = 0; bit < 14; ++bit) {
    if (guest & (1u << bit)) out |= kByBit[bit];
  }
  return out;
}

AXMixControl ConvertMixerControlWii(u32 guest) {
  struct Row {
    u32 guest;
    AXMixControl adds;
  };
  static constexpr Row kRows[] = {
      {0x1, 0x1},
      {0x2, 0x4},
      {0x4, 0xF},
      {0x8, 0x10},
      {0x10, 0x30},
      {0x10000, 0x40},
      {0x20000, 0x100},
      {0x40000, 0x3C0},
      {0x80000, 0x400},
      {0x100000, 0xC00},
      {0x200000, 0x1000},
      {0x400000, 0x4000},
      {0x800000, 0xF000},
      {0x1000000, 0x10000},
      {0x2000000, 0x30000},
      {0x4000000, 0x40000},
      {0x8000000, 0x100000},
      {0x10000000, 0x3C0000},
      {0x20000000, 0x400000},
      {0x40000000, 0xC00000},
  };
  AXMixControl out = 0;
  for (const Row& row : kRows) {
    if (guest & row.guest) out |= row.adds;
  }
  return out;
}

void ApplyUpdates(BlockWords pb, std::span<const u16> pairs, u32 first, u32 last) {
  const u32 available = static_cast<u32>(pairs.size() / 2);
  last = std::min(last, available);
  for (u32 i = first; i < last; ++i) {
    const u16 index = pairs[2 * i];
    if (index < pb.size()) pb[index] = pairs[2 * i + 1];
  }
}

}  // namespace DSP::HLE
