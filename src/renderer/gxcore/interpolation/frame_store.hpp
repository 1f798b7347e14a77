// The per-game-frame store in which every offered draw leaves one record, and the previous game frame's
// records sorted by key so that the next frame can look its draws up.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "renderer/gxcore/interpolation/constants_pool.hpp"
#include "renderer/gxcore/interpolation/key_table.hpp"
#include "renderer/gxcore/interpolation/record.hpp"
#include "renderer/orlith/native/draw_plan.hpp"

namespace orlith::gfx::frame_interp {

struct StorePools {
  ConstantsPool constants;
  std::vector<Record> records;
  std::vector<std::array<float, 9>> samples;
  std::vector<float> positions;
  std::vector<gxnative::gxcore::PixelShaderConstants> pixels;
  std::vector<float> texcoords;

  // Emptied with their capacity kept.
  void clear();
};

// Per key, in the game frame being recorded.
struct KeyState {
  std::uint32_t seen = 0;    // draws with the key offered so far
  std::uint32_t cursor = 0;  // previous record last accepted by a motion-carried test, plus one; 0 none
};

class FrameStore {
 public:
  StorePools& current() { return stores_[current_]; }
  const StorePools& previous() const { return stores_[current_ ^ 1]; }
  bool have_previous() const { return havePrevious_; }
  // The previous frame's records, sorted by key; equal keys keep their recording order.
  std::span<const Record> previous_index() const { return previousIndex_; }
  // The same records, for matching to mark those taken.
  std::span<Record> previous_records() { return previousIndex_; }
  // The run of previous records with `key`: its first position in the index and its length.
  struct Run {
    std::size_t first = 0;
    std::size_t count = 0;
  };
  Run run_of(std::uint64_t key) const;
  KeyState& key_state(std::uint64_t key) { return keys_.find_or_insert(key); }

  // Turns the frame just recorded into the previous one and empties the store that becomes current.
  void roll_over();
  // Forgets both frames (interpolation was switched off).
  void forget();

 private:
  // Destroyed at exit from the key map back to the two stores.
  std::array<StorePools, 2> stores_;
  unsigned current_ = 0;
  std::vector<Record> previousIndex_;
  // Recording positions with their keys, sorted into the previous index at the game-frame end.
  struct Sorted {
    std::uint64_t key;
    std::uint32_t position;
  };
  std::vector<Sorted> order_, sortBuffer_;
  // The run found last: copies of one mesh tend to be drawn one after another.
  mutable std::uint64_t lastRunKey_ = 0;
  mutable Run lastRun_;
  mutable bool haveLastRun_ = false;
  bool havePrevious_ = false;
  KeyTable<KeyState> keys_;
};

}  // namespace orlith::gfx::frame_interp
