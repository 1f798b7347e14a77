/*
 * Works out window sizes and positions from plain numbers, without calling SDL. One part shrinks a
 * requested size to a display, centres it on an earlier frame and sets its smallest size, with
 * window_room giving the limit for that minimum; another derives the logical size and pixel ratio.
 * Two environment variables can supply a display area and a scale in place of measured ones.
 */
#include "launcher/shell/window_fit.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace sablon::launcher {

std::optional<Size> forced_usable_bounds() {
  const char* value = std::getenv("ZAV_FORCE_USABLE_BOUNDS");
  int width = 0, height = 0;
  // Both numbers must be positive, as in "1280x800"; otherwise there is no override.
  if (!value || std::sscanf(value, "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) return std::nullopt;
  return Size{width, height};
}

std::optional<f32> forced_scale() {
  const char* value = std::getenv("ZAV_FORCE_SCALE");
  if (!value || !*value) return std::nullopt;
  const double scale = std::strtod(value, nullptr);
  // A scale of exactly 1 counts as no override, as does anything above 4 or not a number.
  if (scale > 1.0 && scale <= 4.0) return static_cast<f32>(scale);
  return std::nullopt;
}

namespace {

// Room for the desktop's own bars and the window's borders.
constexpr s32 kDesktopMargin = 64;

}  // namespace

Size fit_window_size(Size requested, Size usable) {
  const s32 available_width = usable.width - kDesktopMargin;
  const s32 available_height = usable.height - kDesktopMargin;
  // On a display no larger than the margin nothing sensible is left to fit into, so the request
  // stands.
  if (available_width <= 0 || available_height <= 0) return requested;
  if (requested.width <= available_width && requested.height <= available_height) return requested;
  const double f = std::min(static_cast<double>(available_width) / requested.width,
                            static_cast<double>(available_height) / requested.height);
  // A negative requested side makes the factor negative; such a size goes back unchanged.
  if (!(f > 0.0 && f < 1.0)) return requested;
  const s32 scaled_width = static_cast<s32>(requested.width * f);
  const s32 scaled_height = static_cast<s32>(requested.height * f);
  // The first window shows the two-column pages: at least 820 by 600 where the display has that much.
  Size out;
  // The floor applies to each side alone and may change the proportions. For 1280 by 720 on a
  // usable 1024 by 768, 960 by 704 is available and the factor is 0.75; 960 by 540 then becomes
  // 960 by 600.
  out.width = scaled_width <= 819 && available_width > 819 ? 820
              : scaled_width > 0                           ? std::min(scaled_width, available_width)
                                                           : requested.width;
  out.height = scaled_height <= 599 && available_height > 599 ? 600
               : scaled_height > 0                            ? std::min(scaled_height, available_height)
                                                              : requested.height;
  return out;
}

Point centred_on(const LauncherWindowFrame& anchor, Size size, const LauncherWindowFrame& area, Borders borders) {
  // In 64 bits: the frames come from outside and may sit at the ends of the range.
  const auto axis = [](s64 anchor_at, s64 anchor_extent, s64 extent, s64 area_at, s64 area_extent, s64 before,
                       s64 after) {
    const s64 low = area_at + before;
    // A window larger than the area would put the upper limit below the lower one, which
    // std::clamp does not allow. Raising it pins the window to the left or top edge, with that
    // border still inside.
    const s64 high = std::max(low, area_at + area_extent - after - extent);
    return static_cast<s32>(std::clamp(anchor_at + (anchor_extent - extent) / 2, low, high));
  };
  return {axis(anchor.x, anchor.width, size.width, area.x, area.width, borders.left, borders.right),
          axis(anchor.y, anchor.height, size.height, area.y, area.height, borders.top, borders.bottom)};
}

Size window_room(Size first, std::optional<Size> usable) {
  if (!usable) return {std::numeric_limits<s32>::max(), std::numeric_limits<s32>::max()};
  // Never below the first size, so a small display does not push the limit under the window as
  // opened.
  return {std::max(first.width, usable->width - kDesktopMargin),
          std::max(first.height, usable->height - kDesktopMargin)};
}

Size minimum_window_size(f32 pixel_ratio, Size room) {
  // The one-column pages and every dialog fit in 640 by 600.
  constexpr Size kPagesFit{640, 600};
  const f32 ratio = pixel_ratio > 0.0f ? pixel_ratio : 1.0f;
  // At ratio 1.5 the minimum is 960 by 900, cut to the room where that is smaller.
  return {std::min(static_cast<s32>(kPagesFit.width * ratio), room.width),
          std::min(static_cast<s32>(kPagesFit.height * ratio), room.height)};
}

WindowMetrics window_metrics(Size window, Size pixels, f32 display_scale) {
  WindowMetrics m{window.width, window.height, display_scale > 0.0f ? display_scale : 1.0f, 1.0f};
  // A window sized in pixels on a scaled display: the launcher scales its own layout.
  if (m.display_scale > 1.0f && window.width > 0 && window.width == pixels.width) {
    m.logical_width = static_cast<s32>(pixels.width / m.display_scale);
    m.logical_height = static_cast<s32>(pixels.height / m.display_scale);
  }
  if (m.logical_width > 0) m.pixel_ratio = static_cast<f32>(window.width) / static_cast<f32>(m.logical_width);
  return m;
}

}  // namespace sablon::launcher
