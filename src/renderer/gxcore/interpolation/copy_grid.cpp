/*
 * Finds the nearest carried copy of a draw through a table from hashed key and cell to a linked
 * list of entries. A search first has the key's copies carried and linked, which happens once
 * until the next clear, and then walks the lists of the cells around the anchor. The lists of all
 * keys run through the same vectors, indexed by entry, so the ranges of different keys must not
 * overlap, and a key's records must stay the same between clears.
 */
#include "renderer/gxcore/interpolation/copy_grid.hpp"

#include <cmath>

namespace orlith::gfx::frame_interp {

namespace {

// Cell numbers must stay far inside the 64-bit range (neighbours are one away, products wrap as unsigned);
// a NaN, infinite or huge coordinate has no cell.
constexpr double kCellLimit = 4611686018427387904.0;  // 2^62

using Cell = std::array<std::int64_t, 3>;

std::optional<Cell> cell_of(const std::array<double, 3>& p) {
  Cell cell{};
  for (int i = 0; i < 3; ++i) {
    // Rounding down keeps cells equally wide across zero: -3 gives -0.375 and cell -1, where
    // truncation would put it in cell 0 with +3.
    const double c = std::floor(p[i] * CopyGrid::kCellScale);
    // The test is negated so that a NaN, which fails the comparison, is turned away too.
    if (!(std::abs(c) < kCellLimit)) return std::nullopt;
    cell[i] = static_cast<std::int64_t>(c);
  }
  return cell;
}

std::uint64_t cell_hash(std::uint64_t key, const Cell& c) {
  std::uint64_t h = (key * 0x9e3779b97f4a7c15ull) ^ (static_cast<std::uint64_t>(c[0]) * 0xc2b2ae3d27d4eb4full) ^
                    (static_cast<std::uint64_t>(c[1]) * 0x165667b19e3779f9ull) ^
                    (static_cast<std::uint64_t>(c[2]) * 0x27d4eb2f165667c5ull);
  return h ^ (h >> 29);
}

std::array<double, 3> carry(const Mat34d& m, const std::array<float, 3>& t) {
  std::array<double, 3> p{};
  for (int r = 0; r < 3; ++r) p[r] = m[4 * r] * t[0] + m[4 * r + 1] * t[1] + m[4 * r + 2] * t[2] + m[4 * r + 3];
  return p;
}

}  // namespace

// Old links and positions may stay, since a link is reached only through a head and is written
// again before its entry is linked.
void CopyGrid::clear() {
  griddedKeys_.clear();
  cellHead_.clear();
}

void CopyGrid::add_copies(std::uint64_t key, const Mat34d& motion, std::span<const Record> previous, std::size_t first,
                          std::size_t count) {
  bool inserted = false;
  griddedKeys_.find_or_insert(key, &inserted);
  if (!inserted) return;
  if (carried_.size() < previous.size()) {
    carried_.resize(previous.size());
    cellNext_.resize(previous.size());
  }
  for (std::size_t i = first; i < first + count && i < previous.size(); ++i) {
    const std::array<double, 3> p = carry(motion, previous[i].translation);
    carried_[i] = {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
    const std::optional<Cell> cell = cell_of(p);
    if (!cell) {
      cellNext_[i] = 0;
      continue;
    }
    std::uint32_t& head = cellHead_.find_or_insert(cell_hash(key, *cell));
    // The entry goes to the front of its list. Entries 4 and then 7 in one cell leave the head at
    // 8, cellNext_[7] at 5 and cellNext_[4] at 0.
    cellNext_[i] = head;
    head = static_cast<std::uint32_t>(i + 1);
  }
}

CopyGrid::Search CopyGrid::nearest(std::uint64_t key, const Mat34d& motion, std::span<const Record> previous,
                                   std::size_t first, std::size_t count, const std::array<float, 3>& anchor,
                                   double tolerance) {
  add_copies(key, motion, previous, first, count);
  Search search;
  const std::optional<Cell> centre = cell_of({double{anchor[0]}, double{anchor[1]}, double{anchor[2]}});
  if (!centre) return search;
  double best = tolerance;
  std::optional<std::size_t> best_entry;
  // An anchor at x = 9 lies in cell 1, so cells 0 to 2 cover x from 0 up to 24. Copies more than 8
  // units away may fall outside the cells searched, whatever the tolerance.
  for (std::int64_t dx = -1; dx <= 1; ++dx) {
    for (std::int64_t dy = -1; dy <= 1; ++dy) {
      for (std::int64_t dz = -1; dz <= 1; ++dz) {
        const Cell cell = {(*centre)[0] + dx, (*centre)[1] + dy, (*centre)[2] + dz};
        const std::uint32_t* head = cellHead_.find(cell_hash(key, cell));
        if (head == nullptr) continue;
        for (std::uint32_t link = *head; link != 0; link = cellNext_[link - 1]) {
          const std::size_t e = link - 1;
          double sum = 0;
          for (int i = 0; i < 3; ++i) {
            const double diff = carried_[e][i] - anchor[i];
            sum += diff * diff;
          }
          const double d = std::sqrt(sum);
          if (d <= best) {
            best = d;
            best_entry = e;
          }
          // This distance is not bound by the tolerance, so it can be reported when nothing is
          // found.
          if (previous[e].followsCamera != 0) search.flaggedDistance = std::min(search.flaggedDistance, d);
        }
      }
    }
  }
  if (best_entry && *best_entry >= first && *best_entry - first < count) search.found = *best_entry - first;
  return search;
}

}  // namespace orlith::gfx::frame_interp
