// A window on Windows shows what its first present draws; it has no background to set for the map.
#include "platform/window_background.hpp"

namespace sablon::platform {

bool window_background_possible(X11Window) { return false; }
bool set_window_background(X11Window, const std::uint8_t*, std::uint32_t, std::uint32_t) { return false; }
void clear_window_background(X11Window) {}
std::optional<FrameExtents> window_frame_extents(X11Window) { return std::nullopt; }

}  // namespace sablon::platform
