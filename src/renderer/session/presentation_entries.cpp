// Showing the console's video output: the XFB from guest bytes, from a retained display copy, or composed
// of spans; all three meet in `present_impl`, which drains queued GX work, hands the picture to the GPU
// bridge, counts it and writes the frame-times line.
#include <stdexcept>
#include <vector>

#include "platform/clock.hpp"
#include "renderer/gxcore/native/native_path.hpp"
#include "renderer/session/boundary.hpp"
#include "renderer/session/bridge/display_copy.hpp"
#include "renderer/session/bridge/retained_copies.hpp"
#include "renderer/session/bridge/scanout.hpp"
#include "renderer/session/diagnostics.hpp"
#include "renderer/session/guest_memory.hpp"
#include "renderer/session/present_spans.hpp"
#include "renderer/session/slots.hpp"
#include "renderer/session/units.hpp"

namespace morvik::session {

namespace {

// Returns 1 once a picture has been shown and 0 otherwise. Liveness is tested before the drain,
// and the drain comes before the bridge call, so queued work has been dealt with by the time the
// picture is handed over. Both early exits leave the counters unchanged.
u32 present_impl(const u8* xfb, u32 width, u32 height, u32 stride, const gpu_bridge::EncodedImageHandle& image,
                 const std::vector<gpu_bridge::DisplaySpan>& spans) {
  // The scope of this measure includes the drain, while `began` below is taken after it, so the
  // two durations differ by the time spent draining.
  const diagnostics::Measure measure{diagnostics::kPresentCost};
  State& s = session();
  if (!live()) return 0;
  if (slots::drain() == 0) return 0;
  return guarded(0u, [&] {
    const u64 began = sablon::platform::monotonic_ns();
    bool presented = false;
    // Spans win over an image, and an image over guest bytes. The span and copy entries pass a
    // null `xfb`, so the last branch serves plain `present`.
    if (!spans.empty()) {
      presented = gpu_bridge::present_display_spans(spans, width, height);
    } else if (image != nullptr) {
      presented = gpu_bridge::present_display_copy(image, width, height);
    } else {
      presented = gpu_bridge::present(xfb, width, height, stride);
    }
    // Throwing skips the counting, the frame-times line and the input pump below, so a failed
    // present is not counted as a frame.
    if (!presented) throw std::runtime_error("VI frame could not be presented");
    orlith::gfx::gxcore::note_frame_presented();
    s.state.presents += 1;
    if (!spans.empty() || image != nullptr) s.state.copy_presents += 1;
    s.efb_generation += 1;
    diagnostics::frame_times_line(s.state.presents, sablon::platform::monotonic_ns() - began, readback_total_ns());
    pump_input(true);
    return 1u;
  });
}

// A retained copy that can stand for an XFB: a display copy holding an encoded image.
bool display_copy_image(u64 copy_id, gpu_bridge::RetainedCopy& out) {
  // `out` is overwritten even when the answer is false, so callers use it after a true result.
  out = gpu_bridge::retained_copy(copy_id);
  return (out.flags & gpu_bridge::kRetainedDisplayCopy) != 0 && out.image != nullptr;
}

}  // namespace

namespace slots {

u32 present(const u8* xfb, u32 width, u32 height, u32 stride) {
  return present_impl(xfb, width, height, stride, nullptr, {});
}

// Not applicable means the copy does not match the requested picture; refused means the session is
// not live or presenting failed.
s32 present_copy(u64 copy_id, u32 width, u32 height, u32 stride) {
  if (!live()) return kMorvikNativeGxRefused;
  return guarded(kMorvikNativeGxRefused, [&] {
    gpu_bridge::RetainedCopy copy;
    if (!display_copy_image(copy_id, copy)) return kMorvikNativeGxNotApplicable;
    const MorvikNativeGxCopy& record = copy.copy;
    // Two bytes per pixel: a width of 640 needs 1280 bytes per row. Widening to 64 bits keeps the
    // doubling from wrapping for huge widths.
    if (u64{record.bytes_per_row} != u64{2} * width || record.rows != height || record.stride != stride) {
      return kMorvikNativeGxNotApplicable;
    }
    return present_impl(nullptr, width, height, stride, copy.image, {}) != 0 ? kMorvikNativeGxDone
                                                                             : kMorvikNativeGxRefused;
  });
}

s32 present_spans(const MorvikNativeGxScanoutSpan* spans, u32 count, u32 width, u32 height) {
  if (!live()) return kMorvikNativeGxRefused;
  return guarded(kMorvikNativeGxRefused, [&] {
    // The count is checked before `reserve` uses it.
    if (spans == nullptr || !span_frame_acceptable(count, width, height)) return kMorvikNativeGxNotApplicable;
    std::vector<gpu_bridge::DisplaySpan> pieces;
    pieces.reserve(count);
    const SpanSources sources{
        .display_copy = [](u64 copy_id, gpu_bridge::RetainedCopy& out) { return display_copy_image(copy_id, out); },
        .guest = [](u32 address, u32 size, HostRange& out) { return resolve_range(address, size, out); },
        .prepared =
            [](u32 address, u32 size) {
              const MorvikNativeGxConfig& config = session().config;
              // A range with nothing pending, or a host without the pending callback, counts as
              // ready. A pending range needs a prepare callback that succeeds.
              if (config.output_pending == nullptr || !config.output_pending(config.host, address, size)) return true;
              return config.output_prepare != nullptr && config.output_prepare(config.host, address, size);
            },
    };
    // One failed collection turns down the whole frame before anything is presented.
    if (!collect_spans({spans, count}, width, height, sources, pieces)) return kMorvikNativeGxNotApplicable;
    return present_impl(nullptr, width, height, 2 * width, nullptr, pieces) != 0 ? kMorvikNativeGxDone
                                                                                 : kMorvikNativeGxRefused;
  });
}

}  // namespace slots

}  // namespace morvik::session
