// On X11 a newly mapped window shows its background (black, or whatever lay beneath) until a client
// draws into it, and nothing drawn before the map is kept. So that the game's window shows its first
// picture from the moment it is mapped, that picture is made the window's background for the map, since
// the server paints a window's background at once when it maps it; the background is dropped again
// once the picture has been presented.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/window_background.hpp"

struct SDL_Window;

namespace orlith::window {

// Whether set_first_picture_background can work on this window (an X11 window whose visual has separate
// red, green and blue fields).
bool first_picture_background_possible(SDL_Window* window);
// rgba: width x height RGBA8 pixels, top row first. False, with nothing changed, when it cannot be done.
bool set_first_picture_background(SDL_Window* window, const std::uint8_t* rgba, std::uint32_t width,
                                  std::uint32_t height);
// Back to no background (the window's contents are its presents alone).
void clear_first_picture_background(SDL_Window* window);
// The frame the window manager has put around the window, as it last said it; none where it has not said
// (or off X11).
std::optional<sablon::platform::FrameExtents> window_manager_frame(SDL_Window* window);

}  // namespace orlith::window
