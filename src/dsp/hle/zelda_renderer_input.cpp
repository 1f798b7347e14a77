// Voice parameter blocks and sample input of the Zelda renderer.
#include <algorithm>
#include <cstring>

#include "base/big_endian.hpp"
#include "dsp/emulator_services.hpp"
#include "dsp/hle/zelda_renderer.hpp"
#include "dsp/log.hpp"

namespace DSP::HLE {
namespace {

using W = ZeldaAudioRenderer::Words;

// Joins two words with the high half first: words 0x0001 and 0x8000 give 0x00018000. Set32 splits
// a value the same way.
u32 Get32(const ZeldaAudioRenderer::VPB& vpb, u8 word) { return (u32{vpb[word]} << 16) | vpb[word + 1]; }
void Set32(ZeldaAudioRenderer::VPB& vpb, u8 word, u32 value) {
  vpb[word] = static_cast<u16>(value >> 16);
  vpb[word + 1] = static_cast<u16>(value);
}

s16 Clamp16(s64 value) { return static_cast<s16>(std::clamp<s64>(value, -32768, 32767)); }
// Keeps the low 32 bits, so an oversized sum wraps instead of saturating: 0x80000000 becomes
// -0x80000000. Going through unsigned types avoids signed overflow.
s32 Wrap32(s64 value) { return static_cast<s32>(static_cast<u32>(static_cast<u64>(value))); }

// Guest words 0x00-0x3F of a short block and where they go in the host layout; 0x40-0x7F go to 0x80.
struct ShortRun {
  // Offsets and counts are in 16-bit words, not bytes.
  u8 guest, host, count;
};
// The four runs cover all 0x80 guest words. Guest word 0x18 lands at host word 0x30, for instance.
// StoreVPB relies on a run starting exactly at guest word 0x40, so that it can skip whole runs
// from there on.
constexpr ShortRun kShortLayout[] = {{0x00, 0x00, 0x18}, {0x18, 0x30, 0x18}, {0x30, 0x58, 0x10}, {0x40, 0x80, 0x40}};

// The index picks a 64-sample table in m_const_patterns; variable_step lets a mixing buffer bend
// the read position.
struct PatternInfo {
  u16 index;
  bool variable_step;
};

// Pattern sources by source number.
const PatternInfo* PatternFor(u16 source) {
  // Sources 7 and 10 share table 0 and differ only in the modulated step. The entries are static
  // so that the returned pointers stay valid.
  static constexpr PatternInfo k7{0, false}, k10{0, true}, k4{1, false}, k11{2, false}, k12{3, false};
  switch (source) {
    case 7: return &k7;
    case 10: return &k10;
    case 4: return &k4;
    case 11: return &k11;
    case 12: return &k12;
    default: return nullptr;
  }
}

// As signed samples these are -16384 and +16384.
constexpr u16 kSquareHigh = 0xC000, kSquareLow = 0x4000;

}  // namespace

// Returns false without touching vpb when the block can't be read. The host block must be exactly
// 0xC0 words: a long block fills it from 384 bytes, and the last short run ends there.
bool ZeldaAudioRenderer::FetchVPB(u16 voice_id, VPB& vpb) {
  const bool short_vpb = m_flags & SHORT_VPB;
  const u32 size = short_vpb ? 256 : 384;
  const auto bytes = m_system.GetMemory().GetReadSpan(m_vpb_base_addr + u32{voice_id} * size, size);
  if (bytes.empty()) return false;
  // The short layout leaves host words 0x18-0x2F, 0x48-0x57 and 0x68-0x7F unset; without this they
  // would hold garbage.
  vpb.fill(0);
  if (!short_vpb) {
    for (std::size_t i = 0; i < vpb.size(); ++i) vpb[i] = sablon::load_be16(&bytes[2 * i]);
    return true;
  }
  for (const ShortRun& run : kShortLayout) {
    for (int i = 0; i < run.count; ++i) vpb[run.host + i] = sablon::load_be16(&bytes[2 * (run.guest + i)]);
  }
  return true;
}

// Writes back host words 0x00-0x7F of a long block, or guest words 0x00-0x3F of a short one.
// Changes made to words from 0x80 up are therefore dropped after the frame.
void ZeldaAudioRenderer::StoreVPB(u16 voice_id, const VPB& vpb) {
  const bool short_vpb = m_flags & SHORT_VPB;
  const u32 size = short_vpb ? 256 : 384;
  const u32 stored = short_vpb ? 128 : 256;  // only the first half of a block is written back
  const auto bytes = m_system.GetMemory().GetSpanForRange(m_vpb_base_addr + u32{voice_id} * size, stored);
  if (bytes.empty()) return;
  if (!short_vpb) {
    for (int i = 0; i < 0x80; ++i) sablon::store_be16(&bytes[2 * i], vpb[i]);
    return;
  }
  for (const ShortRun& run : kShortLayout) {
    // These words lie beyond the 128 bytes requested above, so storing them would run past the
    // span.
    if (run.guest >= 0x40) continue;
    for (int i = 0; i < run.count; ++i) sablon::store_be16(&bytes[2 * (run.guest + i)], vpb[run.host + i]);
  }
}

// The ratio has 12 fraction bits: 0x1000 takes one raw sample per output sample, 0x2000 takes two.
// The fraction left from the last frame is added first, so it can bring in one more sample. The
// cap bounds what is written into the working buffer.
u32 ZeldaAudioRenderer::NeededRawSamplesCount(const VPB& vpb) {
  return std::min<u32>((u32{vpb[W::ratio]} * kSamples + vpb[W::fraction]) >> 12, kMaxRawSamples);
}

bool ZeldaAudioRenderer::ReadARAM(u32 address, std::span<u8> out) {
  auto& dsp = m_system.GetDSP();
  const u8* aram = dsp.GetARAMPtr();
  const u32 size = dsp.GetARAMSize();
  // Testing address against size first keeps size - address from underflowing, and the subtraction
  // avoids the wrap that address + out.size() could suffer.
  if (aram == nullptr || address >= size || size - address < out.size()) return false;
  if (!out.empty()) std::memcpy(out.data(), aram + address, out.size());
  return true;
}

// Produces one frame of input by one of three routes: repeating a held sample, generating a
// waveform from the phase in fraction, or fetching raw samples and resampling them. The scale of
// fraction depends on the route: generators use all 16 bits as phase, while Resample keeps just a
// 12-bit remainder.
void ZeldaAudioRenderer::LoadInputSamples(std::span<s16, kSamples> out, VPB& vpb) {
  if (vpb[W::hold_last] != 0) {
    std::fill(out.begin(), out.end(), static_cast<s16>(vpb[W::last_sample]));
    return;
  }
  const u16 source = vpb[W::source];
  const u32 r = vpb[W::ratio];
  switch (source) {
    case 0: {
      // Doubling the phase gives a 0x20000 cycle whose bit 16 picks the level. With ratio 0x1000 a
      // cycle lasts 32 samples: 16 at 0x4000, then 16 at 0xC000.
      u32 p = u32{vpb[W::fraction]} * 2;
      for (s16& s : out) {
        s = static_cast<s16>((p & 0x10000) ? kSquareHigh : kSquareLow);
        p += r;
      }
      vpb[W::fraction] = static_cast<u16>(p / 2);
      return;
    }
    case 3: {
      // The cycle is 0x40000 long and only its first quarter has both tested bits clear. With
      // ratio 0x1000 the step is 0x2000, so 8 samples at 0x4000 are followed by 24 at 0xC000.
      u32 p = u32{vpb[W::fraction]} * 4;
      for (s16& s : out) {
        s = static_cast<s16>((p & 0x30000) ? kSquareHigh : kSquareLow);
        p += 2 * r;
      }
      vpb[W::fraction] = static_cast<u16>(p / 4);
      return;
    }
    case 1: {
      // The phase itself is the output, a sawtooth that jumps from the top of the signed range to
      // the bottom as it wraps.
      u16 f = vpb[W::fraction];
      for (s16& s : out) {
        s = static_cast<s16>(f);
        f = static_cast<u16>(f + (r >> 1));
      }
      vpb[W::fraction] = f;
      return;
    }
    default: break;
  }
  if (const PatternInfo* pattern = PatternFor(source)) {
    // The modulation is whatever this buffer holds right now, including voices mixed earlier in
    // the frame, so the order of voices affects the result.
    const MixingBuffer& modulation = *BufferForID(0x0CA0);
    // The phase has 22 bits: six select one of the 64 entries and 16 are fraction. With ratio
    // 0x1000 the step is 0x20000, two entries per output sample.
    u32 p = u32{vpb[W::fraction]} << 6;
    const u32 step = r << 5;
    for (int i = 0; i < kSamples; ++i) {
      out[i] = m_const_patterns[64 * pattern->index + ((p >> 16) & 63)];
      p = (p + step) & 0x3FFFFF;
      // Shifting by 10 puts the 22-bit phase at the top of the word, so adding a positive or
      // negative offset wraps at the pattern's length by itself.
      if (pattern->variable_step) p = ((p << 10) + static_cast<u32>(s32{modulation[i]} * static_cast<s32>(r))) >> 10;
    }
    vpb[W::fraction] = static_cast<u16>(p >> 6);
    return;
  }

  // Raw sources: the history opens the working buffer, this frame's raw samples follow.
  Working working{};
  // These are the four samples Resample saved last frame; they let its four-tap filter run across
  // the frame boundary without a gap.
  for (int i = 0; i < 4; ++i) working[i] = static_cast<s16>(vpb[W::history + i]);
  const u32 needed = NeededRawSamplesCount(vpb);
  switch (source) {
    case 5:
    case 9: DownloadAFCSamplesFromARAM(&working[4], vpb, needed); break;
    case 8:
    case 16: DownloadPCMSamplesFromARAM(&working[4], vpb, needed); break;
    case 33: DownloadRawSamplesFromMRAM(&working[4], vpb, needed); break;
    default:
      Alert("Using an unknown/unimplemented sample source: {:04x}", source);
      std::fill(out.begin(), out.end(), 0);
      return;
  }
  Resample(vpb, working.data(), out);
}

// Reads from s, which starts with the four history samples, and then saves the state the next
// frame continues from.
void ZeldaAudioRenderer::Resample(VPB& vpb, const s16* s, std::span<s16, kSamples> out) {
  const u32 r = vpb[W::ratio];
  const u32 start = vpb[W::fraction];
  u32 pos = start;
  // At four or more raw samples per output sample, interpolation is dropped and single samples are
  // picked, with the position advanced before each read.
  if (r >= 0x4000) {
    for (s16& sample : out) {
      pos += r;
      sample = s[pos >> 12];
    }
  } else {
    for (s16& sample : out) {
      // The top six fraction bits select one of 64 rows of four coefficients. Position 0x1840
      // reads s[1] to s[4] with row 33.
      const s16* row = &m_resampling_coeffs[((pos >> 6) & 63) * 4];
      const s16* in = &s[pos >> 12];
      const s64 sum = s64{in[0]} * row[0] + s64{in[1]} * row[1] + s64{in[2]} * row[2] + s64{in[3]} * row[3];
      sample = Clamp16(sum >> 15);
      pos += r;
    }
  }
  // Unless the count was capped, end >> 12 equals the number of raw samples fetched, so the four
  // saved here are the last ones in the buffer. The whole part of the position is thereby used up,
  // and only 12 bits of fraction remain.
  const u32 end = start + kSamples * r;
  for (int i = 0; i < 4; ++i) vpb[W::history + i] = static_cast<u16>(s[(end >> 12) + i]);
  // Taken before AddVoice applies its filters; the hold_last path repeats this value.
  vpb[W::last_sample] = static_cast<u16>(out[kSamples - 1]);
  vpb[W::fraction] = static_cast<u16>(end & 0xFFF);
}

// Copies 8-bit or 16-bit samples, wrapping to loop_start as often as needed to supply count
// samples. The finished test comes before the restart test, so a finished voice stays silent even
// when restart is set.
void ZeldaAudioRenderer::DownloadPCMSamplesFromARAM(s16* dst, VPB& vpb, u32 count) {
  if (vpb[W::finished] != 0) {
    std::fill(dst, dst + count, 0);
    return;
  }
  const u32 bytes_per_sample = vpb[W::source] == 8 ? 1 : 2;
  const u32 base = Get32(vpb, W::base);
  // The flag is only read here; AddVoice clears it once the frame is mixed.
  if (vpb[W::restart] != 0) {
    Set32(vpb, W::address, base + Get32(vpb, W::position) * bytes_per_sample);
    Set32(vpb, W::remaining, Get32(vpb, W::end) - Get32(vpb, W::position));
  }
  vpb[W::end_reached] = 0;
  u32 need = count;
  while (need > 0) {
    const u32 remaining = Get32(vpb, W::remaining);
    const u32 k = std::min(need, remaining);
    const u32 address = Get32(vpb, W::address);
    std::array<u8, 2 * kMaxRawSamples> bytes;
    const std::span raw{bytes.data(), k * bytes_per_sample};
    if (ReadARAM(address, raw)) {
      for (u32 i = 0; i < k; ++i) {
        // An 8-bit sample goes in the high byte: 0x80 becomes -32768 and 0x7F becomes 32512.
        dst[i] =
            bytes_per_sample == 1 ? static_cast<s16>(raw[i] << 8) : static_cast<s16>(sablon::load_be16(&raw[2 * i]));
      }
    } else {
      std::fill(dst, dst + k, 0);  // outside ARAM: silence
    }
    dst += k;
    // The position advances even after a failed read, so the voice ends or loops at the same time
    // either way.
    Set32(vpb, W::address, address + k * bytes_per_sample);
    Set32(vpb, W::remaining, remaining - k);
    // The flag survives only when the request ends exactly at the end of the sound; going on past
    // the end clears it again below.
    if (k == remaining) vpb[W::end_reached] = 1;
    if (k == need) return;
    need -= k;
    vpb[W::end_reached] = 0;
    const u32 loop_start = Get32(vpb, W::loop_start);
    // Without a loop, or with a loop that holds no samples, the rest is silence.
    if (vpb[W::looping] == 0 || Get32(vpb, W::end) == loop_start) {
      std::fill(dst, dst + need, 0);
      if (vpb[W::looping] == 0) vpb[W::finished] = 1;
      return;
    }
    Set32(vpb, W::position, loop_start);
    Set32(vpb, W::address, base + loop_start * bytes_per_sample);
    Set32(vpb, W::remaining, Get32(vpb, W::end) - loop_start);
  }
}

// Decodes whole 16-sample blocks and keeps the unused tail in afc_cache for the next frame.
// remaining counts samples not yet decoded, so cached ones are already deducted. Decoding goes
// straight into dst, which needs room for up to 15 samples past count.
void ZeldaAudioRenderer::DownloadAFCSamplesFromARAM(s16* dst, VPB& vpb, u32 count) {
  if (vpb[W::restart] != 0) {
    vpb[W::afc_yn2] = vpb[W::afc_yn1] = 0;
    vpb[W::afc_cached] = 0;
    Set32(vpb, W::address, Get32(vpb, W::base));
    Set32(vpb, W::remaining, Get32(vpb, W::end));
  }
  if (vpb[W::finished] != 0) {
    std::fill(dst, dst + count, 0);
    return;
  }
  // A larger count would make the index below start before the cache.
  vpb[W::afc_cached] = std::min<u16>(vpb[W::afc_cached], 16);
  u32 need = count;
  while (true) {
    const u32 cached = vpb[W::afc_cached];
    const u32 k = std::min(need, cached);
    // Cached samples sit at the right end of the 16 words: with 3 cached, words 13 to 15 are read.
    for (u32 i = 0; i < k; ++i) dst[i] = static_cast<s16>(vpb[W::afc_cache + 16 - cached + i]);
    vpb[W::afc_cached] = static_cast<u16>(cached - k);
    dst += k;
    need -= k;
    if (need == 0) return;

    const u32 remaining = Get32(vpb, W::remaining);
    if (need <= remaining) {
      // With need 40 and 100 remaining, 3 blocks give 48 samples: 8 go to the cache and 52 remain.
      // With 45 remaining, the same 3 blocks leave 5 in the cache and 0 remaining.
      const u32 blocks = (need + 15) / 16;
      const u32 decoded = 16 * blocks;
      if (decoded < remaining) {
        vpb[W::afc_cached] = static_cast<u16>(decoded - need);
        Set32(vpb, W::remaining, remaining - decoded);
      } else {
        vpb[W::afc_cached] = static_cast<u16>(remaining - need);
        Set32(vpb, W::remaining, 0);
      }
      DecodeAFC(vpb, dst, blocks);
      if (vpb[W::afc_cached] != 0) {
        for (int i = 0; i < 16; ++i) vpb[W::afc_cache + i] = static_cast<u16>(dst[decoded - 16 + i]);
        const u32 end = Get32(vpb, W::end);
        if (Get32(vpb, W::remaining) == 0 && end != 0) {
          // The last block may be only partly valid, so its samples are moved to the right end.
          // With end 45, last_valid is 12 and 5 cached samples move from words 8-12 to 11-15.
          // Working from the top down keeps the overlapping copy from overwriting words it still
          // has to read.
          const int last_valid = static_cast<int>((end + 15) & 15);
          for (int i = 0; i < vpb[W::afc_cached]; ++i) {
            const int from = last_valid - i;
            vpb[W::afc_cache + 15 - i] = from >= 0 ? vpb[W::afc_cache + from] : 0;
          }
        }
      }
      return;
    }
    if (remaining != 0) {
      DecodeAFC(vpb, dst, (remaining + 15) / 16);
      // Advances by the valid samples only, so padding from the last block is overwritten by what
      // follows.
      dst += remaining;
      need -= remaining;
    }
    if (vpb[W::looping] == 0) {
      vpb[W::finished] = 1;
      std::fill(dst, dst + need, 0);
      return;
    }
    const u32 loop_start = Get32(vpb, W::loop_start);
    // The predictor needs the two samples that precede the loop block, which can't be derived
    // after a jump, so they come from the parameter block.
    vpb[W::afc_yn1] = vpb[W::loop_history1];
    vpb[W::afc_yn2] = vpb[W::loop_history2];
    // The source number is also the block size in bytes. With loop_start 40 and source 9, block 2
    // at offset 18 is decoded and its last 8 samples are cached. At least one sample is always
    // cached, so the next pass makes progress.
    Set32(vpb, W::address, (loop_start >> 4) * vpb[W::source] + Get32(vpb, W::base));
    std::array<s16, 16> block;
    DecodeAFC(vpb, block.data(), 1);
    for (int i = 0; i < 16; ++i) vpb[W::afc_cache + i] = static_cast<u16>(block[i]);
    vpb[W::afc_cached] = static_cast<u16>(16 - (loop_start & 15));
    Set32(vpb, W::remaining, Get32(vpb, W::end) - loop_start - vpb[W::afc_cached]);
  }
}

// Each block is a header byte plus 16 packed samples: 4 bits each in 9-byte blocks, otherwise 2
// bits each. The address moves on even when the data can't be read, but the predictor state is
// then left alone.
void ZeldaAudioRenderer::DecodeAFC(VPB& vpb, s16* dst, u32 block_count) {
  const u32 block_size = vpb[W::source];
  const u32 address = Get32(vpb, W::address);
  Set32(vpb, W::address, address + block_count * block_size);
  std::array<u8, (kMaxRawSamples / 16 + 1) * 16> bytes;
  const u64 length = u64{block_count} * block_size;
  if (block_size == 0 || length > bytes.size() || !ReadARAM(address, {bytes.data(), std::size_t(length)})) {
    std::fill(dst, dst + 16 * block_count, 0);  // unreadable: silence
    return;
  }
  s32 yn1 = static_cast<s16>(vpb[W::afc_yn1]);
  s32 yn2 = static_cast<s16>(vpb[W::afc_yn2]);
  for (u32 b = 0; b < block_count; ++b) {
    const u8* block = &bytes[b * block_size];
    const u8 header = block[0];
    // A high nibble of 15 gives 0x8000, which the signed cast turns into -32768; smaller shifts
    // stay positive.
    const s32 scale = static_cast<s16>(static_cast<u16>(1u << (header >> 4)));
    const s32 c0 = m_afc_coeffs[2 * (header & 15)];
    const s32 c1 = m_afc_coeffs[2 * (header & 15) + 1];
    for (int i = 0; i < 16; ++i) {
      s32 value;
      if (block_size == 9) {
        const u8 byte = block[1 + i / 2];
        const u8 nibble = (i & 1) ? (byte & 0xF) : (byte >> 4);
        // Sign-extends the nibble, high nibble first: 0xF becomes -1. The factor 2048 cancels the
        // later shift by 11, so with scale 4 and zero history a nibble of 3 yields 12.
        value = static_cast<s32>(static_cast<s8>(static_cast<u8>(nibble << 4)) >> 4) * 2048;
      } else {
        const u8 byte = block[1 + i / 4];
        const u8 pair = (byte >> (6 - 2 * (i & 3))) & 3;
        // Two-bit values run from -2 to 1, first sample in the top bits, and weigh four times as
        // much as a nibble step.
        value = static_cast<s32>(static_cast<s8>(static_cast<u8>(pair << 6)) >> 6) * 8192;
      }
      // The sum wraps to 32 bits before the shift and is clamped after it. The clamped sample is
      // what feeds the next prediction.
      const s16 sample = Clamp16(Wrap32(s64{scale} * value + s64{c0} * yn1 + s64{c1} * yn2) >> 11);
      *dst++ = sample;
      yn2 = yn1;
      yn1 = sample;
    }
  }
  vpb[W::afc_yn2] = static_cast<u16>(yn2);
  vpb[W::afc_yn1] = static_cast<u16>(yn1);
}

// Reads 16-bit samples from main memory. position is a sample index from base, but loop_start is
// used as a byte address here, unlike in the ARAM readers.
void ZeldaAudioRenderer::DownloadRawSamplesFromMRAM(s16* dst, VPB& vpb, u32 count) {
  auto& memory = m_system.GetMemory();
  const auto copy = [&](u32 address, u32 n) {
    const auto bytes = memory.GetReadSpan(address, u64{n} * 2);
    for (u32 i = 0; i < n; ++i) dst[i] = bytes.empty() ? 0 : static_cast<s16>(sablon::load_be16(&bytes[2 * i]));
    dst += n;
  };
  u16 p = vpb[W::position];
  const u32 base = Get32(vpb, W::base);
  const u32 remaining = Get32(vpb, W::remaining);
  if (remaining < count) {
    copy(base + 2u * p, remaining);
    // Padding with the last sample avoids a sudden drop to zero. dst[-1] is valid because copy has
    // already advanced dst, and the zero covers the case where nothing was copied.
    const s16 last = remaining != 0 ? dst[-1] : 0;
    std::fill(dst, dst + (count - remaining), last);
    p = static_cast<u16>(p + remaining);
    Set32(vpb, W::remaining, 0);
    vpb[W::finished] = 1;
  } else {
    Set32(vpb, W::remaining, remaining - count);
    // Counts the samples before the wrap. With end 0x100, p 0xF0 and count 40, 16 come from p and
    // 24 from loop_start, leaving p at 24.
    const u16 before_loop = static_cast<u16>(vpb[W::end] - p);
    vpb[W::before_loop] = before_loop;
    if (before_loop < count) {
      copy(base + 2u * p, before_loop);
      copy(Get32(vpb, W::loop_start), count - before_loop);
      p = static_cast<u16>(count - before_loop);
    } else {
      copy(base + 2u * p, count);
      p = static_cast<u16>(p + count);
    }
  }
  vpb[W::position] = p;
}

}  // namespace DSP::HLE
