// Choosing the counterpart of a draw among the previous frame's draws with its key: by order, by the key's
// cursor and through the grid of copies carried by the camera's motion, or by a scan of the nearest copies;
// then acceptance, a draw new in view, or a refusal, with the rescue of a single draw that moved by itself.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "renderer/gxcore/interpolation/affine.hpp"
#include "renderer/gxcore/interpolation/copy_grid.hpp"
#include "renderer/gxcore/interpolation/match_offer.hpp"
#include "renderer/gxcore/interpolation/relative_motion.hpp"
#include "renderer/gxcore/interpolation/state.hpp"

namespace orlith::gfx::frame_interp {

namespace {

constexpr double kSinglePairTolerance = 7.46;
constexpr double kCopyTolerance = 1.0;
constexpr std::size_t kScanLimit = 256;
constexpr double kSimilarScale = 0.04;
constexpr double kFollowedNear = 4;  // times the position tolerance

// Lives for one draw and keeps references to the offer, the stores and the shared match state. A
// null result means the draw has nothing blended, whether it was identical or refused; the outcome
// text and the counters tell which. Blended results lie in shared storage that later draws
// overwrite.
class Search {
 public:
  explicit Search(const Offer& offer)
      : o_(offer),
        v_(*offer.current),
        store_(frame_store()),
        index_(store_.previous_records()),
        pool_(store_.previous().constants),
        ms_(match_state()),
        n_(offer.run.count),
        k_(offer.occurrence) {
    const double a = std::sqrt(double{o_.anchor[0]} * o_.anchor[0] + double{o_.anchor[1]} * o_.anchor[1] +
                               double{o_.anchor[2]} * o_.anchor[2]);
    // Both distances grow with the anchor's distance from the origin. At a length of 1000, tau_ is
    // 1.02, the error allowed to a copy carried by the camera, and rho_ is 50, the reach allowed
    // to one that was not.
    tau_ = a * 0.00002 + 1.0;
    rho_ = a * 0.01 + 40;
    // A lone draw facing a lone record cannot be confused with another copy, so it gets the looser
    // tolerance. Among several copies the strict one applies first.
    tolerance_ = n_ == 1 && k_ == 0 ? kSinglePairTolerance : kCopyTolerance;
  }

  VertexShaderConstants* run();

 private:
  const Record& record(std::size_t i) const { return index_[o_.run.first + i]; }
  const VertexShaderConstants& previous(std::size_t i) const {
    // Only record 0 can be replaced, since moved_ is set only when the run holds a single record.
    return i == 0 && moved_ != nullptr ? *moved_ : pool_.assembled(record(i).constantsIndex);
  }
  // What the blend memo knows the previous constants of record i by.
  const void* identity(std::size_t i) const {
    return i == 0 && moved_ != nullptr ? static_cast<const void*>(moved_) : pool_.identity(record(i).constantsIndex);
  }
  double plain_d2(std::size_t i) const {
    double sum = 0;
    for (int c = 0; c < 3; ++c) {
      const double d = double{record(i).translation[c]} - double{o_.anchor[c]};
      sum += d * d;
    }
    return sum;
  }
  // How far record i lands from this draw's anchor once the motion is applied. A record at (0, 0,
  // -10) under a shift of (0, 0, 2) lands on an anchor at (0, 0, -8) with distance 0.
  double carried(std::size_t i, const Motion& m) const {
    const Vec3d p = apply_point(m.matrix, record(i).translation);
    return length({p[0] - o_.anchor[0], p[1] - o_.anchor[1], p[2] - o_.anchor[2]});
  }
  bool carried_by_a_candidate(std::size_t i) const {
    for (int c = 0; c < candidateCount_; ++c) {
      if (carried(i, *candidates_[static_cast<std::size_t>(c)]) <= tau_) return true;
    }
    return false;
  }

  bool plaus(std::size_t i, double tolerance) const;
  std::optional<std::size_t> similar_scale();
  bool passes(std::size_t i);
  bool near(std::size_t i) const;

  void prepare();
  VertexShaderConstants* by_carried_copies();
  VertexShaderConstants* accept_carried(std::size_t j);
  VertexShaderConstants* scan(double flagged);
  VertexShaderConstants* direct_check(std::size_t i);
  VertexShaderConstants* full_scan(bool seen);
  VertexShaderConstants* accept(std::size_t j);
  VertexShaderConstants* new_in_view();
  VertexShaderConstants* reject();
  VertexShaderConstants* own_motion();

  const Offer& o_;
  const VertexShaderConstants& v_;
  FrameStore& store_;
  std::span<Record> index_;
  const ConstantsPool& pool_;
  MatchState& ms_;
  std::size_t n_;
  std::size_t k_;
  double tau_ = 0, rho_ = 0, tolerance_ = 0;
  const VertexShaderConstants* moved_ = nullptr;  // the previous constants moved by the draw's vertex motion
  Motion* relative_ = nullptr;
  Motion* carrying_ = nullptr;
  std::array<Motion*, kMaxMotions> candidates_{};
  int candidateCount_ = 0;
  bool similarDone_ = false;
  // The scan's limit for copies that did not follow the camera, and whether no copy followed it.
  double flagged_ = std::numeric_limits<double>::infinity();
  bool noneFollowed_ = false;
  std::optional<std::size_t> similar_;
};

// Anchor matrix: the memory matrix at the lowest named row, else the position matrix.
double anchor_scale(const VertexShaderConstants& c, std::uint64_t rows) {
  const gxnative::gxcore::Vec4f* m = &c.posnormalmatrix[0];
  if (rows != 0) m = &c.transformmatrices[static_cast<std::size_t>(std::countr_zero(rows))];
  // The sum of squares is unchanged by rotation: a pure rotation gives 3 and a uniform scale of 2
  // gives 12. It is a squared measure, so a 4 percent limit on it allows about 2 percent in scale.
  double s = 0;
  for (int r = 0; r < 3; ++r) {
    for (int col = 0; col < 3; ++col) s += double{m[r][col]} * double{m[r][col]};
  }
  return s;
}

bool Search::plaus(std::size_t i, double tolerance) const {
  const VertexShaderConstants& p = previous(i);
  // The motion-relative test needs a perspective projection on both sides; in any other case the
  // two sets of constants are compared directly.
  if (relative_ != nullptr && o_.perspective && is_perspective(p)) {
    return plausible_relative(*relative_, v_, p, o_.rows, tolerance);
  }
  return plausible(v_, p, o_.rows, tolerance);
}

std::optional<std::size_t> Search::similar_scale() {
  // The answer does not depend on the copy being tested, so one pass over the run serves all later
  // calls, including when nothing was found.
  if (similarDone_) return similar_;
  similarDone_ = true;
  const double own = anchor_scale(v_, o_.rows);
  double best = 0;
  for (std::size_t i = 0; i < std::min(n_, kScanLimit); ++i) {
    const double scale = anchor_scale(previous(i), o_.rows);
    // Written as negated comparisons so that a NaN scale is skipped as well as one near zero,
    // which would spoil the division.
    if (!(scale > 1e-12) || !(std::abs(own / scale - 1) < kSimilarScale)) continue;
    const double d2 = plain_d2(i);
    if (!similar_ || d2 < best) {
      similar_ = i;
      best = d2;
    }
  }
  return similar_;
}

bool Search::passes(std::size_t i) {
  if (plaus(i, tolerance_)) return true;
  // The loose tolerance is a second chance for one copy alone: the nearest of similar scale, and
  // only within rho_. Giving it to every copy would let neighbours be taken for one another. A
  // lone pair has already been tested with it.
  if (!(tolerance_ < kSinglePairTolerance) || similar_scale() != i) return false;
  return plain_d2(i) <= rho_ * rho_ && plaus(i, kSinglePairTolerance);
}

// Tells which copies are worth testing once a camera motion is known. A copy that followed the
// camera last frame must land within 4 tau_ of the anchor. Another may have stayed within rho_ of
// it, or may land closer than the flagged distance, and then either within rho_ or, if no copy
// followed the camera, anywhere plausible.
bool Search::near(std::size_t i) const {
  if (carrying_ == nullptr) return true;
  const double carried_distance = carried(i, *carrying_);
  if (record(i).followsCamera != 0) return carried_distance <= kFollowedNear * tau_;
  if (plain_d2(i) <= rho_ * rho_) return true;
  return carried_distance < flagged_ && (carried_distance <= rho_ || (noneFollowed_ && plaus(i, tolerance_)));
}

// Reads record 0 at once, so the run must not be empty. The vote comes before the leading motion
// is looked up, so this draw's own pair can already count towards it.
void Search::prepare() {
  CameraMotions& cam = camera();
  const ConstantsHead& first = pool_.head(record(0).constantsIndex);
  if (o_.perspective && o_.rows == 0 && k_ == 0 && !ms_.currentTagged && is_perspective(first) &&
      (n_ == 1 || record(0).constantsIndex == record(n_ - 1).constantsIndex)) {
    vote(position_matrix(v_), position_matrix(first));
  }
  if (n_ == 1 && k_ == 0 && o_.samples != nullptr && record(0).samplesIndex != kNoEntry) {
    const std::array<float, 9>& before = store_.previous().samples[record(0).samplesIndex];
    // moved_ is still null here, so previous(0) yields the recorded constants. From the next
    // assignment on it yields the moved ones, and every later test and blend uses those.
    if (vertex_motion(before, *o_.samples, previous(0), o_.rows, ms_.movedPrevious)) {
      count(Counter::moved);
      moved_ = &ms_.movedPrevious;
    }
  }
  if (!o_.perspective) return;
  Motion* lead = leading_with(kVotedMotion);
  if (lead != nullptr) {
    // A leading motion that cannot be derived leaves the draw without a relative motion instead of
    // falling back to the prediction, the same choice chosen_motion makes for the verdict.
    relative_ = derived_valid(*lead) ? lead : nullptr;
  } else if (cam.havePredicted && derived_valid(cam.predicted)) {
    relative_ = &cam.predicted;
  }
  // Carrying is of use only to tell several copies apart. The leader is tried first, then the
  // other motions with enough votes.
  if (n_ >= 2 && lead != nullptr) {
    carrying_ = lead;
    candidates_[0] = lead;
    candidateCount_ = 1;
    for (int i = 0; i < cam.count; ++i) {
      Motion& m = cam.motions[static_cast<std::size_t>(i)];
      if (&m != lead && m.votes >= kVotedMotion) candidates_[static_cast<std::size_t>(candidateCount_++)] = &m;
    }
  }
}

VertexShaderConstants* Search::run() {
  prepare();
  if (carrying_ != nullptr) return by_carried_copies();
  // With no motion to go by, the draw is first compared with the record of the same rank. A
  // surplus draw of a single-record key is refused, while a surplus draw among several copies
  // scans them all.
  if (k_ < n_) return direct_check(k_);
  if (n_ == 1) return reject();
  return full_scan(false);
}

VertexShaderConstants* Search::by_carried_copies() {
  if (k_ < n_ && carried_by_a_candidate(k_)) return accept_carried(k_);
  // The cursor holds the last accepted position plus one, so it already names the following
  // record. When copies vanish from the front of the run, the rest are still found in order
  // without a search.
  const std::size_t cursor = o_.keyState->cursor;
  if (cursor < n_ && carried_by_a_candidate(cursor)) return accept_carried(cursor);
  // The last draw found new in view used these same constants, so the grid is not asked again. A
  // flagged distance of 0 closes the last way through near(), as no distance is below 0.
  if (static_cast<std::int64_t>(o_.constantsIndex) == state().newInView) return scan(0);
  const CopyGrid::Search found =
      copy_grid().nearest(o_.key, carrying_->matrix, store_.previous_index(), o_.run.first, n_, o_.anchor, tau_);
  if (found.found) return accept_carried(*found.found);
  return scan(found.flaggedDistance);
}

VertexShaderConstants* Search::accept_carried(std::size_t j) {
  // The cursor and the camera mark are written before the test, so they stand even if the draw is
  // then refused. The mark is measured against the leading motion only, so a copy carried by
  // another candidate is stored as not following.
  o_.keyState->cursor = static_cast<std::uint32_t>(j + 1);
  store_.current().records[o_.recordIndex].followsCamera = carried(j, *carrying_) <= tau_ ? 1 : 0;
  if (passes(j)) return accept(j);
  return reject();
}

VertexShaderConstants* Search::scan(double flagged) {
  flagged_ = flagged;
  // Runs of more than four copies never count as having no follower, which keeps the widest search
  // in near() to small groups.
  noneFollowed_ = n_ <= 4;
  for (std::size_t i = 0; i < n_ && noneFollowed_; ++i) noneFollowed_ = record(i).followsCamera == 0;
  if (k_ < n_ && near(k_)) return direct_check(k_);
  return full_scan(false);
}

VertexShaderConstants* Search::direct_check(std::size_t i) {
  if (passes(i)) return accept(i);
  if (n_ >= 2) return full_scan(true);
  return reject();
}

// The starting value of `seen` tells whether a near copy was tested before the scan. Only the
// first 256 records are visited, which bounds the cost for keys with very many copies.
VertexShaderConstants* Search::full_scan(bool seen) {
  std::optional<std::size_t> best;
  double best_d2 = 0;
  for (std::size_t i = 0; i < std::min(n_, kScanLimit); ++i) {
    if (!near(i)) continue;
    seen = true;
    const double d2 = plain_d2(i);
    // The cheap distance test comes before the plausibility test, so only copies closer than the
    // best so far are examined. On equal distances the earlier record stays.
    if (best && best_d2 <= d2) continue;
    if (passes(i)) {
      best = i;
      best_d2 = d2;
    }
  }
  if (best) return accept(*best);
  // When a carrying motion exists and no previous copy was even near, the draw is taken as newly
  // visible. If one was near but failed the tests, it is a refusal.
  if (carrying_ != nullptr && !seen) return new_in_view();
  return reject();
}

VertexShaderConstants* Search::accept(std::size_t j) {
  count(Counter::matched);
  const VertexShaderConstants& p = previous(j);
  const Motion* motion = relative_ != nullptr && is_perspective(p) ? relative_ : nullptr;
  ms_.match = {&record(j), &p, motion};
  BlendMemo& memo = ms_.memo;
  // Moved constants share one address whatever draw they belong to, so that address cannot
  // identify a pair, and such draws are always blended anew.
  if (&p != &ms_.movedPrevious && memo_hits(o_, BlendMemo::kPair, identity(j), motion, o_.rows)) {
    memo.serial = o_.serial;
    if (memo.identical) {
      count(Counter::identical);
      set_outcome("identical");
      return nullptr;
    }
    count(Counter::blended);
    ms_.blendRepeated = true;
    set_outcome("blended");
    return ms_.blended.data();
  }
  // Compares bytes, so even 0.0 against -0.0 counts as a change and leads to a blend.
  const bool identical = std::memcmp(&p, &v_, sizeof p) == 0;
  memo = {o_.serial, BlendMemo::kPair, identity(j), motion, camera().generation, o_.rows, identical};
  if (identical) {
    count(Counter::identical);
    set_outcome("identical");
    return nullptr;
  }
  // Both records are pooled: the parts they share tell most of their difference.
  std::optional<ConstantsDiff> diff;
  if (&p != &ms_.movedPrevious && o_.pooledExactly) {
    diff = pool_.diff_when_shared(record(j).constantsIndex, store_.current().constants, o_.constantsIndex);
  }
  const ConstantsDiff* known = diff ? &*diff : nullptr;
  if (motion != nullptr) {
    const ConstantsPool::Source before = pool_.source_of(record(j).constantsIndex);
    blend_relative_steps(*motion, p, v_, ms_.blended.data(), ms_.blendedSources.data(), o_.pooled(), o_.rows, known,
                         &p != &ms_.movedPrevious ? &before : nullptr);
  } else {
    blend_steps(p, v_, o_.rows, o_.pooled(), known);
  }
  count(Counter::blended);
  set_outcome("blended");
  return ms_.blended.data();
}

VertexShaderConstants* Search::new_in_view() {
  // Remembered so that following draws with the same constants skip the grid. The draw counts as
  // both rejected and fresh, even if it is blended below, and frame_verdict relies on that pair.
  state().newInView = o_.constantsIndex;
  count(Counter::rejected);
  count(Counter::fresh);
  set_outcome("new in view");
  if (o_.rows != 0) return nullptr;
  // With no record to blend from, an earlier state is worked out from the camera motion and must
  // pass the strict tolerance before it is used.
  if (!stood_before(*carrying_, v_, ms_.stoodBefore)) return nullptr;
  const VertexShaderConstants& before = ms_.stoodBefore;
  const bool fits = relative_ != nullptr && is_perspective(before)
                        ? plausible_relative(*relative_, v_, before, 0, kCopyTolerance)
                        : plausible(v_, before, 0, kCopyTolerance);
  if (!fits) return nullptr;
  BlendMemo& memo = ms_.memo;
  if (memo_hits(o_, BlendMemo::kNewInView, carrying_, relative_, 0)) {
    memo.serial = o_.serial;
    ms_.blendRepeated = true;
    return ms_.blended.data();
  }
  memo = {o_.serial, BlendMemo::kNewInView, carrying_, relative_, camera().generation, 0, false};
  if (relative_ != nullptr) {
    blend_relative_steps(*relative_, before, v_, ms_.blended.data(), ms_.blendedSources.data(), o_.pooled(), 0);
    return ms_.blended.data();
  }
  return blend_steps(before, v_, 0, o_.pooled());
}

VertexShaderConstants* Search::reject() {
  // Only a lone pair gets the rescue: among several copies, a failed test may just mean the wrong
  // copy.
  if (o_.perspective && o_.rows == 0 && n_ == 1 && k_ == 0) return own_motion();
  count(Counter::rejected);
  set_outcome(reject_reason());
  return nullptr;
}

// A single draw whose change no camera motion explains, taken as a rigid object that moved by itself.
VertexShaderConstants* Search::own_motion() {
  auto refuse = [&]() -> VertexShaderConstants* {
    count(Counter::rejected);
    set_outcome(reject_reason());
    return nullptr;
  };
  const VertexShaderConstants& p = previous(0);
  if (!is_perspective(p) || !plausible_projection(projection_matrix(v_), projection_matrix(p))) return refuse();
  count(Counter::matched);
  CameraMotions& cam = camera();
  BlendMemo& memo = ms_.memo;
  // A hit reuses both the blended constants and cam.own as the earlier draw left them, so neither
  // may be changed without making the memo miss.
  if (&p != &ms_.movedPrevious && memo_hits(o_, BlendMemo::kOwnMotion, identity(0), nullptr, 0)) {
    count(Counter::blended);
    ms_.blendRepeated = true;
    memo.serial = o_.serial;
    set_outcome("blended by its own motion");
    ms_.match = {&record(0), &p, &cam.own};
    return ms_.blended.data();
  }
  memo = {o_.serial, BlendMemo::kOwnMotion, identity(0), nullptr, cam.generation, 0, false};
  cam.own = Motion{};
  Mat34d inverse;
  bool valid = affine_inverse(position_matrix(p), inverse);
  if (valid) {
    // Solves current = motion * previous for the motion. With equal rotations and a z translation
    // going from -10 to -12, it comes out as a shift of -2.
    cam.own.matrix = compose(position_matrix(v_), inverse);
    cam.own.votes = 1;
    cam.own.weight = 1.0;
    valid = derive(cam.own);
  }
  if (!valid) {
    // The match was counted and the memo filled before the motion was known to be usable, so both
    // are undone before the draw is counted as rejected.
    state().frameCounts[static_cast<std::size_t>(Counter::matched)] -= 1;
    memo.serial = 0;
    return refuse();
  }
  ms_.match = {&record(0), &p, &cam.own};
  blend_relative_steps(cam.own, p, v_, ms_.blended.data(), ms_.blendedSources.data(), o_.pooled(), 0);
  count(Counter::blended);
  set_outcome("blended by its own motion");
  return ms_.blended.data();
}

}  // namespace

VertexShaderConstants* match_counterpart(const Offer& offer) { return Search(offer).run(); }

}  // namespace orlith::gfx::frame_interp
