// A spatial grid over the previous game frame's copies of a draw, carried into the current view, so that the
// nearest copy of a mesh drawn many times is found among the 27 cells around a point instead of by a walk
// over every copy.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "renderer/gxcore/interpolation/key_table.hpp"
#include "renderer/gxcore/interpolation/matrix_math.hpp"
#include "renderer/gxcore/interpolation/record.hpp"

namespace orlith::gfx::frame_interp {

class CopyGrid {
 public:
  // Cells are 8 units wide.
  static constexpr double kCellScale = 0.125;

  // At a game-frame end; the per-entry vectors keep their storage.
  void clear();

  // Puts entries first .. first + count - 1 of the sorted previous records into the grid, each translation
  // carried by `motion`. A key's copies are gridded once per game frame, with the motion of its first search.
  void add_copies(std::uint64_t key, const Mat34d& motion, std::span<const Record> previous, std::size_t first,
                  std::size_t count);

  struct Search {
    std::optional<std::size_t> found;  // offset from `first`
    // Smallest distance of a follows-camera copy met; infinity when none.
    double flaggedDistance = std::numeric_limits<double>::infinity();
  };
  // Grids the key's copies if needed, then finds the carried copy nearest to `anchor` within `tolerance`
  // (a later copy wins a tie). An anchor too far out to have a cell finds nothing.
  Search nearest(std::uint64_t key, const Mat34d& motion, std::span<const Record> previous, std::size_t first,
                 std::size_t count, const std::array<float, 3>& anchor, double tolerance);

  const std::array<float, 3>& carried(std::size_t entry) const { return carried_[entry]; }

 private:
  // Declared in the reverse of the order they are destroyed in at exit: the key set first.
  KeyTable<std::uint32_t> cellHead_;
  std::vector<std::uint32_t> cellNext_;  // 1-based, 0 ends a cell's list
  std::vector<std::array<float, 3>> carried_;
  struct Gridded {};
  KeyTable<Gridded> griddedKeys_;
};

}  // namespace orlith::gfx::frame_interp
