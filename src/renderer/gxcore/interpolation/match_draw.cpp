// The entry of matching: recording the draw into the frame store, then the way to its counterpart. Also
// screen sprites, and draws without a counterpart that stood still while the camera moved.

#include <bit>
#include <cmath>
#include <cstring>

#include "renderer/gxcore/interpolation/match_offer.hpp"
#include "renderer/gxcore/interpolation/relative_motion.hpp"
#include "renderer/gxcore/interpolation/state.hpp"

namespace orlith::gfx::frame_interp {

namespace {

constexpr std::uint64_t kOrthographicSalt = 0x6f7274686f677261ull;
// Example: an offered age of 7 still pairs with a previous run whose first record has age 5, but
// not with one of age 4.
constexpr std::uint32_t kMaxTaggedAgeGap = 2;
// Bound on the rotation measure of plausible_matrix. For equal scales a turn by θ measures 4(1 -
// cos θ), so 7.46 admits turns up to about 150 degrees.
constexpr double kSpriteTolerance = 7.46;
constexpr double kSpriteMinRadius = 2.0;
constexpr double kSpriteRadiusShare = 0.2;
constexpr double kSpriteSizeWeight = 0.05;

MatchState g_match;

// The translation of the lowest used matrix-memory matrix, else of the position matrix.
std::array<float, 3> anchor_of(const VertexShaderConstants& v, std::uint64_t rows) {
  // A set bit r in `rows` names a matrix that starts at row r, and its translation is the fourth
  // column of three rows. Zero is tested first because countr_zero(0) is 64, not a usable row.
  const gxnative::gxcore::Vec4f* m = &v.posnormalmatrix[0];
  if (rows != 0) m = &v.transformmatrices[static_cast<std::size_t>(std::countr_zero(rows))];
  return {m[0][3], m[1][3], m[2][3]};
}

// Finds or appends the pooled constants: a run of draws with the same constants shares one entry. `exact`:
// the entry is known to hold `v`, rather than taken on the caller's word.
std::uint32_t pool_constants(StorePools& pools, const VertexShaderConstants& v, bool same, std::uint64_t serial,
                             bool& exact) {
  auto& pool = pools.constants;
  exact = true;
  if (pool.empty()) {
    pool.push_back(v);
  } else if (serial - 1 == g_match.pooledSerial) {
    // `same` speaks of the draw just before, so it counts only when that draw was pooled too. If
    // draw 6 was pooled and 7 returned early, draw 8 sees 7 != 6 and compares in full.
    if (same) {
      exact = false;
    } else {
      pool.push_back(v);
    }
  } else if (!pool.back_equals(v)) {
    pool.push_back(v);
  }
  g_match.pooledSerial = serial;
  return static_cast<std::uint32_t>(pool.size() - 1);
}

}  // namespace

MatchState& match_state() { return g_match; }

void set_outcome(const char* outcome) { state().outcome = outcome; }

VertexShaderConstants* blend_steps(const VertexShaderConstants& from, const VertexShaderConstants& to,
                                   std::uint64_t rows, const ConstantsPool::Source* pooled,
                                   const ConstantsDiff* known) {
  // The difference does not depend on the step weight, so it is worked out once for the whole set
  // of steps.
  const ConstantsDiff diff = known != nullptr ? *known : diff_of(from, to);
  for (int i = 0; i < frame_steps(); ++i) {
    const auto step = static_cast<std::size_t>(i);
    SlotSource& source = g_match.blendedSources[step];
    const std::uint8_t changed = blend_over(from, to, static_cast<float>(step_weight(i)), g_match.blended[step], rows,
                                            diff, kept_parts(source, pooled, false));
    // Written after the blend, since kept_parts needs the slot's old source. Without a pooled
    // entry the source is reset, so that the slot does not go on claiming parts of an earlier
    // record.
    source = {pooled != nullptr ? *pooled : ConstantsPool::Source{}, changed};
  }
  return g_match.blended.data();
}

bool memo_hits(const Offer& offer, std::uint32_t kind, const void* previous, const Motion* motion, std::uint64_t rows) {
  const BlendMemo& m = g_match.memo;
  // The serial must be exactly one behind, so a hit has to carry memo.serial forward or the run
  // ends there. Testing for 0 matters on the very first draw: its serial is 1, which would
  // otherwise follow on from an empty memo.
  return offer.same && m.serial != 0 && m.serial == offer.serial - 1 && m.kind == kind && m.previous == previous &&
         m.motion == motion && m.generation == camera().generation && m.rows == rows;
}

VertexShaderConstants* match_draw(std::uint64_t key, std::uint64_t rows, const VertexShaderConstants& v, bool same,
                                  const std::array<float, 9>* samples, const DrawInput* sprite) {
  g_match.blendRepeated = false;
  set_outcome("no key");
  // Counted before the early return, so that a skipped draw leaves a gap in the serials and
  // neither the pool nor the memo takes the draws around it for neighbours.
  const std::uint64_t serial = ++g_match.drawSerial;
  if (!enabled() || key == 0) return nullptr;
  // The constants are read whole when they are pooled below; asking for all of their lines at once lets
  // the loads overlap instead of waiting for one line after another. They are read only this once: the
  // hint that they are not needed again lets them push less of the frame store out of the caches.
#pragma GCC unroll 64
  for (std::size_t at = 0; at < sizeof v; at += 64) __builtin_prefetch(reinterpret_cast<const char*>(&v) + at, 0, 0);

  Offer offer;
  offer.perspective = is_perspective(v);
  // The final `| 1` keeps the mixed key from becoming 0, the value that stands for no key.
  offer.key = offer.perspective ? key : (key_mix(key ^ kOrthographicSalt) | 1);
  offer.rows = rows;
  offer.current = &v;
  offer.same = same;
  offer.serial = serial;
  offer.samples = samples;
  offer.anchor = anchor_of(v, rows);

  FrameStore& store = frame_store();
  StorePools& pools = store.current();
  offer.constantsIndex = pool_constants(pools, v, same, serial, offer.pooledExactly);
  offer.source = pools.constants.source_of(offer.constantsIndex);
  // The record is entered before any counterpart is sought and whatever the outcome, because the
  // next frame searches these records.
  Record record;
  record.key = offer.key;
  record.constantsIndex = offer.constantsIndex;
  if (samples != nullptr) {
    // The index is read before the push, so it names the entry about to be added; recordIndex
    // below works the same way.
    record.samplesIndex = static_cast<std::uint32_t>(pools.samples.size());
    pools.samples.push_back(*samples);
  }
  record.translation = offer.anchor;
  record.age = g_match.currentAge;
  if (sprite != nullptr) {
    // A sprite stores its box position here instead of the matrix anchor; match_sprite measures
    // screen distance against it.
    record.translation = {sprite->box[0], sprite->box[1], 0};
    record.boxSize = {sprite->box[2], sprite->box[3]};
  }
  offer.recordIndex = pools.records.size();
  pools.records.push_back(record);
  count(Counter::draws);

  offer.keyState = &store.key_state(offer.key);
  offer.occurrence = offer.keyState->seen++;

  if (!store.have_previous()) {
    set_outcome("no previous frame");
    count(Counter::unmatched);
    return nullptr;
  }
  offer.run = store.run_of(offer.key);
  bool counterpart = offer.run.count != 0;
  if (counterpart && g_match.currentTagged) {
    const std::uint32_t gap = g_match.currentAge - store.previous_index()[offer.run.first].age;
    // The subtraction is unsigned: age 3 against 5 wraps to a huge gap. The order test states that
    // case outright, so a previous run that is older than the draw is refused.
    counterpart = g_match.currentAge >= store.previous_index()[offer.run.first].age && gap <= kMaxTaggedAgeGap;
  }
  if (!counterpart) {
    count(Counter::unmatched);
    set_outcome("unmatched");
    // Only perspective draws placed by the position matrix alone qualify, which is why the blend
    // there is called with rows 0.
    if (offer.perspective && rows == 0) return match_stood_still(offer);
    return nullptr;
  }
  // Cleared so that a reason read afterwards belongs to this draw; the plausibility tests set it
  // on refusal but do not reset it on success.
  set_reject_reason("");
  if (sprite != nullptr) return match_sprite(offer, *sprite);
  return match_counterpart(offer);
}

VertexShaderConstants* match_stood_still(const Offer& offer) {
  CameraMotions& cam = camera();
  Motion* m = leading_with(kVotedMotion);
  if (m != nullptr) {
    // A voted motion that lacks valid derived data ends the attempt; the predicted motion is a
    // fallback only when there is no voted one.
    if (!derived_valid(*m)) return nullptr;
  } else if (cam.havePredicted && derived_valid(cam.predicted)) {
    m = &cam.predicted;
  } else {
    return nullptr;
  }
  BlendMemo& memo = g_match.memo;
  if (memo_hits(offer, BlendMemo::kStoodStill, m, nullptr, 0)) {
    memo.serial = offer.serial;
    g_match.blendRepeated = true;
    set_outcome("unmatched, stood still");
    return g_match.blended.data();
  }
  memo = {offer.serial, BlendMemo::kStoodStill, m, nullptr, cam.generation, 0, false};
  if (!stood_before(*m, *offer.current, g_match.stoodBefore)) {
    // The memo was filled in just above, but nothing was blended. Clearing the serial stops the
    // next equal draw from returning whatever the step slots still hold.
    memo.serial = 0;
    return nullptr;
  }
  blend_relative_steps(*m, g_match.stoodBefore, *offer.current, g_match.blended.data(), g_match.blendedSources.data(),
                       offer.pooled(), 0);
  set_outcome("unmatched, stood still");
  return g_match.blended.data();
}

VertexShaderConstants* match_sprite(const Offer& offer, const DrawInput& sprite) {
  FrameStore& store = frame_store();
  const std::span<Record> index = store.previous_records();
  const auto& constants = store.previous().constants;
  const float x = sprite.box[0], y = sprite.box[1], width = sprite.box[2], height = sprite.box[3];
  // An index equal to the run's length means no winner yet, so `best` needs no starting value that
  // beats every score.
  std::size_t winner = offer.run.count;
  double best = 0;
  for (std::size_t i = 0; i < offer.run.count; ++i) {
    const Record& r = index[offer.run.first + i];
    if (r.taken != 0) continue;
    const float w = std::min(width, r.boxSize[0]), h = std::min(height, r.boxSize[1]);
    if (!(w > 0 && h > 0)) continue;
    // Example: boxes 100x40 and 90x40 give a radius of 0.2 * 40 = 8. A shift of (5, 6) has d2 =
    // 61, within 64, and the 10 of width adds 0.05 * 100, for a score of 66. Below a side of 10
    // the minimum radius of 2 takes over.
    const double radius = std::max(kSpriteRadiusShare * double{std::min(w, h)}, kSpriteMinRadius);
    const double dx = x - r.translation[0], dy = y - r.translation[1];
    const double d2 = dx * dx + dy * dy;
    // Negated so that a NaN distance is refused as well. This cheap test comes before the
    // constants are put together for the matrix comparison.
    if (!(d2 <= radius * radius)) continue;
    if (!plausible(*offer.current, constants.assembled(r.constantsIndex), offer.rows, kSpriteTolerance)) continue;
    const double dw = width - r.boxSize[0], dh = height - r.boxSize[1];
    const double score = d2 + kSpriteSizeWeight * (dw * dw + dh * dh);
    // Strictly less, so the earlier record wins a tie.
    if (winner == offer.run.count || score < best) {
      winner = i;
      best = score;
    }
  }
  if (winner == offer.run.count) {
    count(Counter::rejected);
    set_outcome("screen sprite new or discontinuous");
    return nullptr;
  }
  count(Counter::matched);
  Record& chosen = index[offer.run.first + winner];
  // Marks the record as used, so that a later sprite with the same key cannot pair with it again.
  chosen.taken = 1;
  // Asked for again because the loop may have left another candidate in the pool's single buffer.
  // No other entry may be requested until the blend below has read `p`.
  const VertexShaderConstants& p = constants.assembled(chosen.constantsIndex);
  const void* identity = constants.identity(chosen.constantsIndex);
  g_match.match = {&chosen, &p, nullptr};

  BlendMemo& memo = g_match.memo;
  // The identity belongs to the pooled constants, not to the record, so neighbouring sprites with
  // different records but shared constants on both sides reuse one blend.
  if (memo_hits(offer, BlendMemo::kPair, identity, nullptr, offer.rows)) {
    memo.serial = offer.serial;
    if (memo.identical) {
      count(Counter::identical);
      set_outcome("screen sprite identical");
      return nullptr;
    }
    count(Counter::blended);
    g_match.blendRepeated = true;
    set_outcome("screen sprite blended");
    return g_match.blended.data();
  }
  // A byte comparison: values that differ only as 0.0 and -0.0 count as different and are simply
  // blended.
  const bool identical = std::memcmp(&p, offer.current, sizeof p) == 0;
  // `identical` has to be remembered because nothing is blended in that case; a later hit must
  // return null rather than stale step slots.
  memo = {offer.serial, BlendMemo::kPair, identity, nullptr, camera().generation, offer.rows, identical};
  if (identical) {
    count(Counter::identical);
    set_outcome("screen sprite identical");
    return nullptr;
  }
  blend_steps(p, *offer.current, offer.rows, offer.pooled());
  count(Counter::blended);
  set_outcome("screen sprite blended");
  return g_match.blended.data();
}

}  // namespace orlith::gfx::frame_interp
