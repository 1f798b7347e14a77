#include "renderer/gxcore/interpolation/frame_store.hpp"

#include <algorithm>

namespace orlith::gfx::frame_interp {

void StorePools::clear() {
  constants.clear();
  records.clear();
  samples.clear();
  positions.clear();
  pixels.clear();
  texcoords.clear();
}

FrameStore::Run FrameStore::run_of(std::uint64_t key) const {
  if (haveLastRun_ && lastRunKey_ == key) return lastRun_;
  const auto below = [](const Record& r, std::uint64_t k) { return r.key < k; };
  const auto above = [](std::uint64_t k, const Record& r) { return k < r.key; };
  const auto begin = std::lower_bound(previousIndex_.begin(), previousIndex_.end(), key, below);
  const auto end = std::upper_bound(begin, previousIndex_.end(), key, above);
  lastRun_ = {static_cast<std::size_t>(begin - previousIndex_.begin()), static_cast<std::size_t>(end - begin)};
  lastRunKey_ = key;
  haveLastRun_ = true;
  return lastRun_;
}

void FrameStore::roll_over() {
  // Sorting recording positions by (key, position) keeps equal keys in recording order without the
  // temporary buffer of a stable sort; both vectors keep their storage from frame to frame.
  const std::vector<Record>& recorded = stores_[current_].records;
  order_.resize(recorded.size());
  for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = {recorded[i].key, static_cast<std::uint32_t>(i)};
  std::sort(order_.begin(), order_.end(),
            [](const Sorted& a, const Sorted& b) { return a.key != b.key ? a.key < b.key : a.position < b.position; });
  previousIndex_.resize(recorded.size());
  for (std::size_t i = 0; i < order_.size(); ++i) previousIndex_[i] = recorded[order_[i].position];
  havePrevious_ = !previousIndex_.empty();
  haveLastRun_ = false;
  current_ ^= 1;
  stores_[current_].clear();
  const std::size_t keys = keys_.size();
  keys_.clear();
  keys_.reserve(keys);
}

void FrameStore::forget() {
  for (StorePools& store : stores_) store.clear();
  previousIndex_.clear();
  keys_.clear();
  havePrevious_ = false;
  haveLastRun_ = false;
}

}  // namespace orlith::gfx::frame_interp
