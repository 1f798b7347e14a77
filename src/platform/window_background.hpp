// On X11 a newly mapped window shows its background (black, or whatever lay beneath) until a client
// draws into it, and nothing drawn before the map is kept. So that a window shows its first picture from
// the moment it is mapped, that picture is made the window's background for the map, since the server
// paints a window's background at once when it maps it; the background is dropped again once the
// picture has been presented. Elsewhere (Windows) none of this is needed, and each call does nothing.
#pragma once

#include <cstdint>
#include <optional>

namespace sablon::platform {

// An X11 window as the window's library names it: its display connection and its window number.
struct X11Window {
  void* display = nullptr;
  unsigned long id = 0;
};

// Whether set_window_background can work on this window (an X11 window whose visual has separate red,
// green and blue fields).
bool window_background_possible(X11Window window);
// rgba: width x height RGBA8 pixels, top row first. False, with nothing changed, when it cannot be done.
bool set_window_background(X11Window window, const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height);
// Back to no background (the window's contents are its presents alone).
void clear_window_background(X11Window window);

// The widths of the frame a window manager has put around an X11 window, as it last said them
// (_NET_FRAME_EXTENTS). None when it has said nothing, or off X11.
struct FrameExtents {
  int left = 0, right = 0, top = 0, bottom = 0;
};
std::optional<FrameExtents> window_frame_extents(X11Window window);

}  // namespace sablon::platform
