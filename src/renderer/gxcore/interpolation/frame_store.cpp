#include "renderer/gxcore/interpolation/frame_store.hpp"

#include <algorithm>
#include <array>
#include <utility>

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

namespace {

constexpr int kDigitBits = 8;
constexpr std::size_t kDigits = (64 + kDigitBits - 1) / kDigitBits;
constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
constexpr std::uint64_t kDigitMask = kBuckets - 1;

}  // namespace

void FrameStore::roll_over() {
  // Recording positions are sorted by key, digit by digit from the lowest: each pass keeps the order of
  // equal digits, so equal keys stay in recording order, and the cost grows linearly with the draws. All
  // the vectors keep their storage from frame to frame.
  const std::vector<Record>& recorded = stores_[current_].records;
  const std::size_t n = recorded.size();
  order_.resize(n);
  sortBuffer_.resize(n);
  std::array<std::array<std::uint32_t, kBuckets>, kDigits> counts{};
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t key = recorded[i].key;
    order_[i] = {key, static_cast<std::uint32_t>(i)};
    for (std::size_t d = 0; d < kDigits; ++d) counts[d][(key >> (kDigitBits * d)) & kDigitMask] += 1;
  }
  for (std::size_t d = 0; d < kDigits; ++d) {
    std::array<std::uint32_t, kBuckets>& at = counts[d];
    // A digit that every key shares moves nothing.
    if (n == 0 || at[(order_[0].key >> (kDigitBits * d)) & kDigitMask] == n) continue;
    std::uint32_t sum = 0;
    for (std::uint32_t& c : at) sum += std::exchange(c, sum);
    for (const Sorted& s : order_) sortBuffer_[at[(s.key >> (kDigitBits * d)) & kDigitMask]++] = s;
    order_.swap(sortBuffer_);
  }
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
