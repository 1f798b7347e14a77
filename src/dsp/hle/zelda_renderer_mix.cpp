// Voice mixing, frames and reverb of the Zelda renderer.
#include <algorithm>

#include "base/big_endian.hpp"
#include "dsp/emulator_services.hpp"
#include "dsp/hle/zelda_renderer.hpp"

namespace DSP::HLE {
namespace {

using W = ZeldaAudioRenderer::Words;
using Buffer = ZeldaAudioRenderer::MixingBuffer;
constexpr int N = ZeldaAudioRenderer::kSamples;

// A buffer's place in this list is its index in m_buffers, and DoState saves m_buffers by index,
// so reordering the list changes which id saved data returns to.
constexpr u16 kBufferIds[13] = {0x0D00, 0x0D60, 0x0F40, 0x0CA0, 0x0E80, 0x0EE0, 0x0C00,
                                0x0C50, 0x0DC0, 0x0E20, 0x09A0, 0x0FA0, 0x0B00};
// Reverb block i runs its delay line through entry i.
constexpr u16 kReverbBuffers[4] = {0x0DC0, 0x0E20, 0x0E80, 0x0EE0};

s16 Clamp16(s64 value) { return static_cast<s16>(std::clamp<s64>(value, -32768, 32767)); }
s32 Wrap32(s64 value) { return static_cast<s32>(static_cast<u32>(static_cast<u64>(value))); }
// Buffer stores keep the low 16 bits: sums wrap instead of saturating.
void AddWrapping(s16& sample, s32 value) { sample = static_cast<s16>(static_cast<u16>(sample + value)); }

// Volume is 16.16 fixed point, and its signed whole part is applied with a further shift by 16:
// volume 0x4000 on sample 0x4000 adds 0x1000. Returns the volume after the last step.
s32 MixRamped(s16* destination, const s16* source, s32 start, s32 step, int count = N) {
  if (start == 0 && step == 0) return 0;
  s32 volume = start;
  for (int k = 0; k < count; ++k) {
    AddWrapping(destination[k], ((volume >> 16) * source[k]) >> 16);
    volume = Wrap32(s64{volume} + step);
  }
  return volume;
}

// Volume is unsigned with 0x8000 as unity, so it can nearly double a sample; the product is
// therefore clamped, although the sum still wraps.
void MixScaled(s16* destination, const s16* source, int count, u16 volume) {
  for (int k = 0; k < count; ++k) AddWrapping(destination[k], Clamp16((s32{source[k]} * volume) >> 15));
}

// With shift 12, unity is 0x1000 and gains reach almost 16, so results must be clamped. The shift
// 15 callers pass a factor below one, which can't overflow.
void ScaleBuffer(Buffer& buffer, u16 volume, int shift) {
  for (s16& sample : buffer) {
    const s32 scaled = (s32{sample} * volume) >> shift;
    sample = shift == 12 ? Clamp16(scaled) : static_cast<s16>(scaled);
  }
}

// Spreads a volume change over one frame as a 16.16 step: a delta of N gives 65536, one unit per
// sample. The division truncates toward zero, so a ramp can end slightly short of its target.
s32 RampStep(s32 delta) { return static_cast<s32>((s64{delta} * 65536) / N); }

}  // namespace

// Returns null for an id not in the table. Callers passing fixed ids from the table dereference
// directly; ids read from memory must be checked.
ZeldaAudioRenderer::MixingBuffer* ZeldaAudioRenderer::BufferForID(u16 id) {
  for (std::size_t i = 0; i < std::size(kBufferIds); ++i) {
    if (kBufferIds[i] == id) return &m_buffers[i];
  }
  return nullptr;
}

// Runs one voice for one frame: fetch, input, filters, mix, store. It belongs between
// PrepareFrame, which clears the output buffers, and FinalizeFrame, which writes them out. A voice
// that finishes during this frame is still mixed and stored, and the finished flag makes later
// calls skip it.
void ZeldaAudioRenderer::AddVoice(u16 voice_id) {
  VPB vpb;
  if (!FetchVPB(voice_id, vpb) || vpb[W::active] == 0 || vpb[W::finished] != 0) return;

  std::array<s16, N> samples;
  LoadInputSamples(samples, vpb);
  if (vpb[W::smooth_coef] != 0) ApplyLowPassFilter(samples, vpb);
  if (vpb[W::filter_flags] & 0x20) ApplyBiquadFilter(samples, vpb);
  if (vpb[W::pan_mode] != 0) {
    MixPositional(samples, vpb);
  } else {
    MixChannels(samples, vpb);
  }
  // A held voice loads no new input, so its restart request has to stay pending until a frame that
  // does.
  if (vpb[W::hold_last] == 0) vpb[W::restart] = 0;
  StoreVPB(voice_id, vpb);
}

// Moves the output by coef/128 of each change in the input: with coef 64, a step from 0 to 1000
// raises it by 500. The last output and last input are kept for the next frame, and a restart
// zeroes both.
void ZeldaAudioRenderer::ApplyLowPassFilter(std::span<s16, N> samples, VPB& vpb) {
  const bool restart = vpb[W::restart] != 0;
  s32 y = restart ? 0 : static_cast<s16>(vpb[W::smooth_state]);
  s32 x_prev = restart ? 0 : static_cast<s16>(vpb[W::smooth_state + 1]);
  const s64 coef = vpb[W::smooth_coef];
  for (s16& sample : samples) {
    const s32 x = sample;
    y = Clamp16(y + ((coef * (x - x_prev)) >> 7));
    sample = static_cast<s16>(y);
    x_prev = x;
  }
  vpb[W::smooth_state] = static_cast<u16>(y);
  vpb[W::smooth_state + 1] = static_cast<u16>(x_prev);
}

// Each output is built from the two previous inputs and two previous outputs, never the current
// input, with coefficients in 15-bit fixed point. The early return also leaves the saved state
// unchanged.
void ZeldaAudioRenderer::ApplyBiquadFilter(std::span<s16, N> samples, VPB& vpb) {
  const s64 c0 = static_cast<s16>(vpb[W::filter_coefs]), c1 = static_cast<s16>(vpb[W::filter_coefs + 1]);
  const s64 c2 = static_cast<s16>(vpb[W::filter_coefs + 2]), c3 = static_cast<s16>(vpb[W::filter_coefs + 3]);
  if (c1 == 0 && c2 == 0 && c3 == 0 && c0 == 0x7FFF) return;  // a pass-through, left untouched
  s16 x1 = static_cast<s16>(vpb[W::filter_state]), x2 = static_cast<s16>(vpb[W::filter_state + 1]);
  s16 y1 = static_cast<s16>(vpb[W::filter_state + 2]), y2 = static_cast<s16>(vpb[W::filter_state + 3]);
  for (s16& sample : samples) {
    const s16 x = sample;
    const s16 y = Clamp16((c0 * x1 + c1 * x2 + c2 * y1 + c3 * y2) >> 15);
    sample = y;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
  }
  vpb[W::filter_state] = static_cast<u16>(x1);
  vpb[W::filter_state + 1] = static_cast<u16>(x2);
  vpb[W::filter_state + 2] = static_cast<u16>(y1);
  vpb[W::filter_state + 3] = static_cast<u16>(y2);
}

// Each four-word entry holds a buffer id, a target volume and the current volume in words 0 to 2.
// The current volume ramps across the frame and is saved back as the next starting point.
void ZeldaAudioRenderer::MixChannels(std::span<const s16, N> samples, VPB& vpb) {
  const int channels = (m_flags & FOUR_CHANNELS) ? 4 : 6;
  const auto entry = [&](int i, int word) -> u16& { return vpb[W::channels + 4 * i + word]; };
  if (vpb[W::release] != 0) {
    bool all_silent = true;
    for (int i = 0; i < channels; ++i) {
      // Releasing aims at half the current volume, so 100 gets target 50. Division truncates
      // toward zero, so 1 and -1 both reach 0 and the voice can finish.
      entry(i, 1) = static_cast<u16>(static_cast<s16>(entry(i, 2)) / 2);
      all_silent &= entry(i, 1) == 0;
    }
    if (all_silent) vpb[W::finished] = 1;
  }
  for (int i = 0; i < channels; ++i) {
    const u16 id = entry(i, 0);
    if (id == 0) continue;
    const s16 current = static_cast<s16>(entry(i, 2));
    const s16 target = static_cast<s16>(entry(i, 1));
    // With VOLUME_STEP_GIVEN the target word is itself the change for this frame, not the level to
    // reach.
    const s16 delta = (m_flags & VOLUME_STEP_GIVEN) ? target : static_cast<s16>(target - current);
    const s32 step = RampStep(delta);
    if (current == 0 && step == 0) continue;
    Buffer* destination = BufferForID(id);
    if (destination == nullptr) continue;
    MixRamped(destination->data(), samples.data(), current * 65536, step);
    // Repeats the ramp's end value arithmetically and keeps the whole part, so any fraction is
    // dropped between frames.
    entry(i, 2) = static_cast<u16>(Wrap32(s64{current} * 65536 + s64{N} * step) >> 16);
  }
}

// Derives four gains from a two-axis position, then mixes the voice into four direct buffers and,
// scaled by pan_reverb, into four send buffers. One current volume and one target serve all eight
// ramps.
void ZeldaAudioRenderer::MixPositional(std::span<const s16, N> samples, VPB& vpb) {
  const int s = (m_flags & PAN_SHIFT_15) ? 15 : 16;
  if (vpb[W::release] != 0) {
    vpb[W::pan_target] = static_cast<u16>(static_cast<s16>(vpb[W::pan_current]) / 2);
    if (vpb[W::pan_target] == 0) vpb[W::finished] = 1;
  }
  // The position packs two 7-bit values: 0x407F gives a = 0x40 and b = 0x7F.
  const int a = (vpb[W::pan_position] >> 8) & 0x7F;
  const int b = vpb[W::pan_position] & 0x7F;
  const auto& S = m_sine_table;
  // XOR with 0x7F mirrors an index, turning a into 127 - a. Raising a shifts table lookups from
  // the mirrored to the direct index for buffers 0x0D60 and 0x0CA0; b does so for 0x0F40 and
  // 0x0CA0. The order must match direct and sends below.
  const s16 q[4] = {static_cast<s16>((S[a ^ 0x7F] * S[b ^ 0x7F]) >> s), static_cast<s16>((S[a ^ 0x7F] * S[b]) >> s),
                    static_cast<s16>((S[b ^ 0x7F] * S[a]) >> s), static_cast<s16>((S[b] * S[a]) >> s)};
  const s16 current = static_cast<s16>(vpb[W::pan_current]);
  const s16 d = static_cast<s16>(vpb[W::pan_target] - vpb[W::pan_current]);
  const s16 reverb = static_cast<s16>(vpb[W::pan_reverb]);
  s16 ramp[4], volume[4], reverb_volume[4], reverb_ramp[4];
  for (int k = 0; k < 4; ++k) {
    ramp[k] = static_cast<s16>((s32{static_cast<u16>(q[k])} * d) >> s);
    volume[k] = static_cast<s16>((s32{q[k]} * current) >> s);
    reverb_volume[k] = static_cast<s16>((s32{volume[k]} * reverb) >> s);
    reverb_ramp[k] = static_cast<s16>((s32{ramp[k]} * reverb) >> s);
  }
  const u16 direct[4] = {0x0D00, 0x0F40, 0x0D60, 0x0CA0};
  const u16 sends[4] = {0x0E80, 0x0C00, 0x0EE0, 0x0C50};
  for (int k = 0; k < 4; ++k) {
    MixRamped(BufferForID(direct[k])->data(), samples.data(), volume[k] * 65536, RampStep(ramp[k]));
  }
  for (int k = 0; k < 4; ++k) {
    MixRamped(BufferForID(sends[k])->data(), samples.data(), reverb_volume[k] * 65536, RampStep(reverb_ramp[k]));
  }
  // Jumps to the exact target instead of the ramp's rounded end, so rounding errors don't build up
  // over frames.
  vpb[W::pan_current] = vpb[W::pan_target];
}

// Does its work once per frame; m_prepared blocks repeat calls, which would erase voices already
// mixed, until FinalizeFrame clears it.
void ZeldaAudioRenderer::PrepareFrame() {
  if (m_prepared) return;
  BufferForID(0x0D00)->fill(0);
  BufferForID(0x0D60)->fill(0);
  // These two buffers are not cleared but scaled by 26500/32768, about 0.81, so earlier frames
  // fade out gradually.
  ScaleBuffer(*BufferForID(0x0F40), 0x6784, 15);
  ScaleBuffer(*BufferForID(0x0CA0), 0x6784, 15);
  // Must run before the mixing below, because it overwrites the reverb buffers instead of adding
  // to them.
  ApplyReverb(false);
  Buffer& front_left = *BufferForID(0x0E80);
  Buffer& front_right = *BufferForID(0x0EE0);
  const Buffer& back_left = *BufferForID(0x0C00);
  const Buffer& back_right = *BufferForID(0x0C50);
  // The back buffers still hold what the last frame's voices sent. They are folded into the front
  // reverb buffers first and only then cleared for this frame.
  MixScaled(front_left.data(), back_left.data(), N, 0x7FFF);
  MixScaled(front_right.data(), back_left.data(), N, 0xB820);
  MixScaled(front_left.data(), back_right.data() + N / 2, N / 2, 0xB820);
  MixScaled(front_right.data(), back_right.data() + N / 2, N / 2, 0x7FFF);
  BufferForID(0x0C00)->fill(0);
  BufferForID(0x0C50)->fill(0);

  s16* pattern2 = &m_const_patterns[128];
  // Rewrites the table in place. Each new pair depends on the old values of its own pair and the
  // pair before it, with the last pair preceding the first, so the old values are carried in y2
  // and y1.
  s32 y2 = pattern2[62], y1 = pattern2[63];
  for (int i = 0; i < 32; ++i) {
    const s32 a = pattern2[2 * i], b = pattern2[2 * i + 1];
    pattern2[2 * i] = static_cast<s16>(Wrap32(s64{y2} * y1 - s64{a} * 65536) >> 16);
    pattern2[2 * i + 1] = static_cast<s16>(Wrap32(2 * (s64{b} * 65536 + s64{y1} * a)) >> 16);
    y2 = a;
    y1 = b;
  }
  s16* pattern3 = &m_const_patterns[192];
  // All inputs are read before the loop overwrites them. The new table continues from its old last
  // entry in equal steps of 0x2000 to 0x21FF, wrapping around 16 bits about every eight entries.
  const s32 p62 = pattern3[62], p63 = pattern3[63], p0 = pattern3[0];
  const s32 t = Wrap32(s64{p62} * 65536 + p63 + s64{p62} * p63) >> 16;
  const u16 step = static_cast<u16>(0x2000 + ((t + p0) & 0x1FF));
  for (int k = 0; k < 64; ++k) pattern3[k] = static_cast<s16>(static_cast<u16>(p63 + (k + 1) * step));
  m_prepared = true;
}

// Closes the frame once all voices are mixed: applies the output volume, writes both channels
// big-endian, and stores the reverb buffers.
void ZeldaAudioRenderer::FinalizeFrame() {
  Buffer& left = *BufferForID(0x0D00);
  Buffer& right = *BufferForID(0x0D60);
  ScaleBuffer(left, m_output_volume, 12);
  ScaleBuffer(right, m_output_volume, 12);
  auto& memory = m_system.GetMemory();
  for (const auto& [buffer, address] : {std::pair{&left, m_output_lbuf_addr}, {&right, m_output_rbuf_addr}}) {
    const auto bytes = memory.GetSpanForRange(address, N * 2);
    if (bytes.empty()) continue;
    for (int k = 0; k < N; ++k) sablon::store_be16(&bytes[2 * k], static_cast<u16>((*buffer)[k]));
  }
  // The addresses advance even if a write was skipped, so later frames keep their place in the
  // output.
  m_output_lbuf_addr += N * 2;
  m_output_rbuf_addr += N * 2;
  ApplyReverb(true);
  m_prepared = false;
}

// Runs in two phases around the voices. Before them, a slot of each delay line is read, sent out
// and placed in its reverb buffer; afterwards the buffer, with the voices' sends added, goes back
// to the same slot. Only the second phase advances the slot, so sound returns after as many frames
// as the line holds.
void ZeldaAudioRenderer::ApplyReverb(bool post_rendering) {
  if (m_reverb_pb_base_addr == 0) return;
  auto& memory = m_system.GetMemory();
  for (int i = 0; i < 4; ++i) {
    const auto block_bytes = memory.GetReadSpan(m_reverb_pb_base_addr + 32u * i, 32);
    if (block_bytes.empty()) continue;
    std::array<u16, 16> block;
    for (int w = 0; w < 16; ++w) block[w] = sablon::load_be16(&block_bytes[2 * w]);
    const u16 flags = block[0], frames = block[1];
    // A block without frames has no delay line to run.
    if (flags == 0 || frames == 0) continue;
    const u32 slot = ((u32{block[2]} << 16) | block[3]) + u32{m_reverb_pb_frames_count[i]} * N * 2;
    Buffer& reverb = *BufferForID(kReverbBuffers[i]);

    if (post_rendering) {
      if (const auto bytes = memory.GetSpanForRange(slot, N * 2); !bytes.empty()) {
        for (int k = 0; k < N; ++k) sablon::store_be16(&bytes[2 * k], static_cast<u16>(reverb[k]));
      }
      // With 4 frames the slots run 0, 1, 2, 3, 0.
      m_reverb_pb_frames_count[i] = static_cast<u16>((m_reverb_pb_frames_count[i] + 1) % frames);
      continue;
    }

    // Eight samples from the previous slot precede the new ones, giving the eight-tap filter its
    // history. If the slot can't be read, the new part stays zero.
    std::array<s16, 8 + N> working{};
    std::copy(m_reverb_last_samples[i].begin(), m_reverb_last_samples[i].end(), working.begin());
    if (const auto bytes = memory.GetReadSpan(slot, N * 2); !bytes.empty()) {
      for (int k = 0; k < N; ++k) working[8 + k] = static_cast<s16>(sablon::load_be16(&bytes[2 * k]));
    }
    std::copy(working.begin() + N, working.end(), m_reverb_last_samples[i].begin());
    const auto filter = [&] {
      // Filtering in place works because output k needs inputs k to k + 7, and later outputs never
      // look back at k.
      for (int k = 0; k < N; ++k) {
        s32 sum = 0;
        for (int j = 0; j < 8; ++j) sum = Wrap32(s64{sum} + s32{working[k + j]} * static_cast<s16>(block[8 + j]));
        working[k] = Clamp16(sum >> 15);
      }
    };
    // Bit 0 filters before the sends, so they hear the result; bit 1 filters after them and
    // affects only what goes back into the delay line.
    if (flags & 1) filter();
    for (int send = 0; send < 2; ++send) {
      const u16 id = block[4 + 2 * send];
      if (id == 0) continue;
      if (Buffer* destination = BufferForID(id)) MixScaled(destination->data(), working.data(), N, block[5 + 2 * send]);
    }
    if (flags & 2) filter();
    // Replaces the buffer's old contents, so the last frame's reverb is not added twice.
    std::copy(working.begin(), working.begin() + N, reverb.begin());
  }
}

// The order of these calls is the layout of the saved state, so reordering or inserting fields
// breaks states saved earlier. m_prepared is included so that a state taken in mid-frame resumes
// correctly.
void ZeldaAudioRenderer::DoState(PointerWrap& p) {
  p.Do(m_flags);
  p.Do(m_prepared);
  p.Do(m_output_lbuf_addr);
  p.Do(m_output_rbuf_addr);
  p.Do(m_output_volume);
  for (auto& buffer : m_buffers) p.DoArray(buffer);
  p.DoArray(m_resampling_coeffs);
  p.DoArray(m_const_patterns);
  p.DoArray(m_sine_table);
  p.DoArray(m_afc_coeffs);
  p.Do(m_aram_base_addr);
  p.Do(m_vpb_base_addr);
  p.Do(m_reverb_pb_base_addr);
  p.DoArray(m_reverb_pb_frames_count);
  for (auto& tail : m_reverb_last_samples) p.DoArray(tail);
}

}  // namespace DSP::HLE
