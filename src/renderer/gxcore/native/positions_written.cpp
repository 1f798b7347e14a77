/*
 * Keeps one hash per position array identity and reports whether that hash last moved in this game
 * frame or the one before. A call tries the single last answer first, then the map entry, and
 * rehashes when the entry is new, dates from another frame or covers too few bytes. The state is
 * plain globals with no lock, so calls have to come from one thread.
 */
#include "renderer/gxcore/native/positions_written.hpp"

#include <absl/container/flat_hash_map.h>
#include <xxhash.h>

#include <algorithm>
#include <cstdio>

#include "renderer/gxcore/native/native_state.hpp"
#include "renderer/orlith/frame/frame_interp.hpp"

namespace orlith::gfx::gxcore {

namespace {

constexpr std::size_t kMaxTracked = 65536;
constexpr std::size_t kKeepCapacityBelow = 128;
constexpr std::uint64_t kLogPeriod = 30;

struct ArrayState {
  std::uint32_t identity = 0;
  std::uint64_t hash = 0;
  std::uint64_t changed = 0;
  std::uint64_t hashed_frame = 0;
  std::uint32_t hashed_bytes = 0;
  bool fresh = true;
};

struct LastAnswer {
  bool valid = false;
  std::uint32_t identity = 0;
  std::uint32_t bytes = 0;
  std::uint64_t frame = 0;
  bool result = false;
};

absl::flat_hash_map<std::uint32_t, ArrayState> g_arrays;
LastAnswer g_last;
std::uint64_t g_answers = 0;
std::uint64_t g_written = 0;
std::uint64_t g_lastLogFrame = 0;

}  // namespace

bool positions_written(const gxnative::gxcore::DrawPlan& plan) {
  const std::uint32_t identity = plan.raw.position_array_id;
  const std::uint32_t need = plan.raw.position_array_needed;
  const std::uint32_t have = plan.raw.position_array_available;
  const std::uint64_t frame = frame_interp::game_frame_number();
  // Bytes already hashed this frame also cover a shorter request: after 1200 bytes, a need of 900
  // is answered here and 1500 goes on.
  if (g_last.valid && g_last.identity == identity && g_last.frame == frame && need <= g_last.bytes)
    return g_last.result;
  auto [it, inserted] = g_arrays.try_emplace(identity);
  ArrayState& state = it->second;
  if (inserted) state.identity = identity;
  if (state.fresh || state.hashed_frame != frame || need > state.hashed_bytes) {
    std::uint32_t length = need;
    // Repeats the longer earlier length so the hashes stay comparable: with 1200 hashed before,
    // need 900 and have 2000, it hashes 1200 again.
    if (need <= have && need < state.hashed_bytes) length = state.hashed_bytes < have ? state.hashed_bytes : have;
    // Only the available bytes are readable, whatever the draw says it needs.
    length = std::min(length, have);
    const std::uint64_t hash = plan.raw.position_array != nullptr ? XXH3_64bits(plan.raw.position_array, length) : 0;
    // A different length counts as a change, since hashes of different lengths can't be compared.
    if (state.fresh || length != state.hashed_bytes || hash != state.hash) state.changed = frame;
    state.hash = hash;
    state.hashed_bytes = length;
    state.hashed_frame = frame;
    state.fresh = false;
  }
  // A change in frame 10 answers true in frames 10 and 11 and false from 12.
  const bool result = frame <= state.changed + 1;
  g_last = {true, identity, state.hashed_bytes, frame, result};
  if (g_arrays.size() > kMaxTracked) {
    if (g_arrays.capacity() < kKeepCapacityBelow) {
      g_arrays.clear();
    } else {
      // The swap frees the table and leaves state dangling, so result was copied first. Arrays
      // seen afterwards start fresh and count as written.
      absl::flat_hash_map<std::uint32_t, ArrayState>().swap(g_arrays);
    }
    g_last.valid = false;
  }
  if (settings().interp_vertex_log) {
    ++g_answers;
    if (result) ++g_written;
    if (frame >= g_lastLogFrame + kLogPeriod) {
      std::fprintf(stderr, "[interp-vertices] frame=%llu arrays=%llu written=%llu tracked=%zu\n",
                   static_cast<unsigned long long>(frame), static_cast<unsigned long long>(g_answers),
                   static_cast<unsigned long long>(g_written), g_arrays.size());
      g_answers = 0;
      g_written = 0;
      g_lastLogFrame = frame;
    }
  }
  return result;
}

}  // namespace orlith::gfx::gxcore
