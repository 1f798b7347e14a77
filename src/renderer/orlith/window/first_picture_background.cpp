/*
 * Passes an SDL window on to the platform layer's X11 background and frame calls. The public
 * functions look up the X11 display and window number anew through x11_window each time, so
 * nothing is cached here, and a window of another video driver is passed on as an empty record.
 */
#include "renderer/orlith/window/first_picture_background.hpp"

#include <SDL3/SDL.h>

#include <string_view>

#include "platform/window_background.hpp"

namespace orlith::window {

namespace {

// The window's X11 names, where it is an X11 window; none elsewhere.
sablon::platform::X11Window x11_window(SDL_Window* window) {
  const char* driver = SDL_GetCurrentVideoDriver();
  // The null test on the driver must come before the string_view, which cannot be built from a
  // null pointer. SDL chooses its driver at run time, so an X11 system may still land here with
  // another one.
  if (window == nullptr || driver == nullptr || std::string_view{driver} != "x11") return {};
  const SDL_PropertiesID props = SDL_GetWindowProperties(window);
  return {SDL_GetPointerProperty(props, SDL_PROP_WINDOW_X11_DISPLAY_POINTER, nullptr),
          static_cast<unsigned long>(SDL_GetNumberProperty(props, SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0))};
}

}  // namespace

bool first_picture_background_possible(SDL_Window* window) {
  return sablon::platform::window_background_possible(x11_window(window));
}

bool set_first_picture_background(SDL_Window* window, const std::uint8_t* rgba, std::uint32_t width,
                                  std::uint32_t height) {
  return sablon::platform::set_window_background(x11_window(window), rgba, width, height);
}

void clear_first_picture_background(SDL_Window* window) {
  sablon::platform::clear_window_background(x11_window(window));
}

std::optional<sablon::platform::FrameExtents> window_manager_frame(SDL_Window* window) {
  return sablon::platform::window_frame_extents(x11_window(window));
}

}  // namespace orlith::window
