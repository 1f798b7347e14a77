// The native frame and output tables: work on the EFB between guest FIFO chunks without a guest FIFO
// (clears, frame completion with pixel-engine events) and the end of a frame whose output the host owns.
// Each refusal is counted and its text kept in the frame status record.
#include <cstdio>
#include <string>
#include <string_view>
#include <variant>

#include "renderer/orlith/gx/command_processor.hpp"
#include "renderer/session/boundary.hpp"
#include "renderer/session/bridge/bridge.hpp"
#include "renderer/session/bridge/retained_copies.hpp"
#include "renderer/session/bridge/scanout.hpp"
#include "renderer/session/guest_memory.hpp"
#include "renderer/session/slots.hpp"
#include "renderer/session/units.hpp"

namespace morvik::session {

namespace {

constexpr char kNeedsOpenFrame[] = "Native frame requires an open frame and drained machine ingress";
constexpr char kBadClear[] = "Unsupported native EFB clear rectangle/value/masks";
constexpr char kBadCompletion[] = "Unsupported native completion event/token";
constexpr char kNeedsOwnership[] = "Native output requires guarded serial ownership";

// Clears are checked against the EFB's logical size, independent of the internal scale.
constexpr u32 kLogicalEfbWidth = 640;
constexpr u32 kLogicalEfbHeight = 528;
constexpr u32 kMaxChannel = 255;
constexpr u32 kMaxDepth = 0xFFFFFF;
constexpr u32 kClearFlags = kGcWiiNativeClearColor | kGcWiiNativeClearAlpha | kGcWiiNativeClearDepth;
constexpr u32 kCompletionEvents = kGcWiiNativeEventFinish | kGcWiiNativeEventToken | kGcWiiNativeEventTokenInterrupt;
// Tokens are 16 bits wide, so 0xFFFF is the last one accepted.
constexpr u32 kTokenLimit = 0x10000;

// Returns 0 so that a caller can refuse in one statement. The text is cut to fit the status field
// and always terminated. A refusal alone does not fail the session, and the host may try again.
u32 reject(std::string_view text) {
  GcWiiNativeFrameStatus& status = session().native_frame_state;
  status.rejections += 1;
  std::snprintf(status.last_rejection, sizeof status.last_rejection, "%.*s", static_cast<int>(text.size()),
                text.data());
  return 0;
}

// A session with an open frame, not failed, whose FIFO intake holds no partly received command.
bool frame_ready() {
  const State& s = session();
  return s.initialized && s.frame_open && !s.failed.load() && s.has_frontend && s.frontend.empty();
}

// Runs the frame work; an error becomes a rejection with its text and the session's failure.
template <typename Work>
u32 frame_work(Work&& work) {
  try {
    work();
    return 1;
  } catch (const std::exception& error) {
    reject(error.what());
    fail(error.what());
  } catch (...) {
    reject(kUnknownFailure);
    fail(kUnknownFailure);
  }
  return 0;
}

// The sums are taken in 64 bits so that a huge width cannot wrap past the check. With x 600 a
// width of 40 reaches 640 and passes, while 41 is refused; x 1 with width 0xFFFFFFFF would wrap to
// 0 in 32 bits.
bool clear_acceptable(const GcWiiNativeClear& c) {
  return c.red <= kMaxChannel && c.green <= kMaxChannel && c.blue <= kMaxChannel && c.alpha <= kMaxChannel &&
         c.depth <= kMaxDepth && c.flags <= kClearFlags && c.x < kLogicalEfbWidth && c.y < kLogicalEfbHeight &&
         c.width != 0 && c.height != 0 && u64{c.x} + c.width <= kLogicalEfbWidth &&
         u64{c.y} + c.height <= kLogicalEfbHeight;
}

// Whether a guest range resolves in one piece; sizes of 4 GiB or more never do.
bool range_resolves(u32 address, u64 size) {
  HostRange range;
  // The size is tested before it is narrowed; otherwise 0x100000010 would be checked as 16 bytes.
  return size <= UINT32_MAX && resolve_range(address, static_cast<u32>(size), range);
}

// Decoded drawing is finished before the display copies are flushed, so that work given earlier
// takes effect before the frame operation that follows.
void finish_pending_work() {
  morvik_orlith_retail_finish();
  gpu_bridge::flush_display_copies();
}

}  // namespace

namespace slots {

u32 native_frame_clear(const GcWiiNativeClear* clear) {
  if (!frame_ready()) return reject(kNeedsOpenFrame);
  if (clear == nullptr || !clear_acceptable(*clear)) return reject(kBadClear);
  // The checked values are copied, so the work below does not depend on the host's structure any
  // more.
  const GcWiiNativeClear c = *clear;
  if (frame_work([&] {
        // Must come first: drawing still pending would otherwise land on top of the cleared area.
        finish_pending_work();
        gxnative::gxcore::EfbCopyCommand command{};
        command.source_x = c.x;
        command.source_y = c.y;
        command.source_width = c.width;
        command.source_height = c.height;
        command.clear = 1;
        command.clear_color = {c.red, c.green, c.blue, c.alpha};
        command.clear_depth = c.depth;
        command.write_color = (c.flags & kGcWiiNativeClearColor) != 0;
        command.write_alpha = (c.flags & kGcWiiNativeClearAlpha) != 0;
        command.write_depth = (c.flags & kGcWiiNativeClearDepth) != 0;
        command.efb_has_alpha = 1;
        gpu_bridge::record_efb_clear(command);
      }) == 0) {
    return 0;
  }
  // With no flags the EFB keeps its contents and its generation, yet the call still counts as a
  // clear.
  if (c.flags != 0) session().efb_generation += 1;
  session().native_frame_state.clears += 1;
  return 1;
}

// Ends the frame's GPU work and then raises the chosen pixel-engine events. The two token events
// exclude each other, and the token must be in range even when neither is asked for.
u32 native_frame_complete(u32 events, u32 token) {
  if (!frame_ready()) return reject(kNeedsOpenFrame);
  const bool both_tokens = (events & kGcWiiNativeEventToken) != 0 && (events & kGcWiiNativeEventTokenInterrupt) != 0;
  if (events > kCompletionEvents || both_tokens || token >= kTokenLimit) return reject(kBadCompletion);
  if (frame_work([&] {
        finish_pending_work();
        // The frame completes before any event goes out, so the guest is not told of work still
        // under way. With the token and finish events and token 0x1234, the token is written first
        // and the finish follows.
        gpu_bridge::complete_frame(true);
        if ((events & kGcWiiNativeEventToken) != 0) bp_effect(kMorvikNativeGxBpPeToken, token);
        if ((events & kGcWiiNativeEventTokenInterrupt) != 0) bp_effect(kMorvikNativeGxBpPeTokenRaise, token);
        if ((events & kGcWiiNativeEventFinish) != 0) bp_effect(kMorvikNativeGxBpPeDone, kMorvikNativeGxBpPeFinishValue);
      }) == 0) {
    return 0;
  }
  session().native_frame_state.completions += 1;
  return 1;
}

u32 native_capture_texture(const GcWiiNativeTextureCopy* copy) {
  if (!frame_ready()) return reject(kNeedsOpenFrame);
  // The builder returns either a refusal text or a finished command, and it checks guest ranges
  // through the function passed in. A bad request is thus turned down before any GPU work starts.
  auto built = gpu_bridge::native_texture_capture_command(copy, &range_resolves);
  if (const auto* refusal = std::get_if<std::string>(&built)) return reject(*refusal);
  const auto& capture = std::get<gpu_bridge::NativeTextureCapture>(built);
  return frame_work([&] {
    morvik_orlith_retail_finish();
    gpu_bridge::texture_copy(capture.command, capture.stride);
  });
}

// Takes the same path as the texture capture but flushes the copy at once and counts it in the
// status record.
u32 native_frame_display_copy(const GcWiiNativeDisplayCopy* copy) {
  if (!frame_ready()) return reject(kNeedsOpenFrame);
  auto built = gpu_bridge::native_display_copy_command(copy, &range_resolves);
  if (const auto* refusal = std::get_if<std::string>(&built)) return reject(*refusal);
  const auto& display = std::get<gpu_bridge::NativeDisplayCopy>(built);
  if (frame_work([&] {
        morvik_orlith_retail_finish();
        gpu_bridge::display_readback(display.command, display.command.destination, display.stride,
                                     display.vertical_scale, display.filter);
        // A copy that also clears changes the EFB, so the generation must move; a plain copy
        // leaves it valid.
        if (display.command.clear != 0) session().efb_generation += 1;
        gpu_bridge::flush_display_copies();
      }) == 0) {
    return 0;
  }
  session().native_frame_state.display_copies += 1;
  return 1;
}

// Ends a frame without raising pixel-engine events, unlike `native_frame_complete`. Ownership is
// checked first, so a host without the three callbacks gets that reason even when no frame is
// open.
u32 native_output_submit() {
  const MorvikNativeGxConfig& config = session().config;
  if (config.output_own == nullptr || config.output_pending == nullptr || config.output_prepare == nullptr) {
    return reject(kNeedsOwnership);
  }
  if (!frame_ready()) return reject(kNeedsOpenFrame);
  if (frame_work([] {
        finish_pending_work();
        gpu_bridge::complete_frame(false);
      }) == 0) {
    return 0;
  }
  session().native_frame_state.completions += 1;
  return 1;
}

}  // namespace slots

}  // namespace morvik::session
