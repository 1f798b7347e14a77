// The checks of a frame given as scanout spans: the spans must tile the YUY2 frame exactly, in order,
// each a whole number of words, each backed by a retained display copy large enough or by guest memory.
// Every sum is taken in 64 bits, so no record can wrap a check.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "base/types.hpp"
#include "renderer/session/bridge/retained_copies.hpp"
#include "renderer/session/bridge/scanout.hpp"
#include "renderer/session/guest_memory.hpp"
#include "renderer_api/native_gx_api.hpp"

namespace morvik::session {

inline constexpr u32 kMaxSpans = 576;

// Where the bytes of spans come from.
struct SpanSources {
  // A retained display copy holding an encoded image; false when there is none under the id.
  std::function<bool(u64 copy_id, gpu_bridge::RetainedCopy& out)> display_copy;
  // Guest memory with at least `size` bytes; false when unmapped or short.
  std::function<bool(u32 address, u32 size, HostRange& out)> guest;
  // The host's preparation of renderer-owned output over guest bytes about to be read; false is the error
  // "CPU scanout observation failed". Empty: nothing is ever pending.
  std::function<bool(u32 address, u32 size)> prepared;
};

// Count 1..576, width 1..640, height 1..576.
bool span_frame_acceptable(u32 count, u32 width, u32 height);

// Turns the host's records into display spans; false when any record breaks a rule (nothing presented).
bool collect_spans(std::span<const MorvikNativeGxScanoutSpan> records, u32 width, u32 height,
                   const SpanSources& sources, std::vector<gpu_bridge::DisplaySpan>& out);

}  // namespace morvik::session
