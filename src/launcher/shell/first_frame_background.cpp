#include "launcher/shell/first_frame_background.hpp"

#include <SDL3/SDL.h>
#include <SDL3/SDL_opengl.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/window_background.hpp"

namespace sablon::launcher {

namespace {

platform::X11Window x11_window(SDL_Window* window) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (window == nullptr || driver == nullptr || std::string_view(driver) != "x11") return {};
  const SDL_PropertiesID props = SDL_GetWindowProperties(window);
  return {SDL_GetPointerProperty(props, SDL_PROP_WINDOW_X11_DISPLAY_POINTER, nullptr),
          static_cast<unsigned long>(SDL_GetNumberProperty(props, SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0))};
}

}  // namespace

bool set_frame_as_background(SDL_Window* window, int width, int height) {
  const platform::X11Window target = x11_window(window);
  if (width <= 0 || height <= 0 || !platform::window_background_possible(target)) return false;
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> bottom_up(row_bytes * static_cast<std::size_t>(height));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
  // OpenGL's rows run from the bottom up; the background's from the top down.
  std::vector<std::uint8_t> rgba(bottom_up.size());
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = &bottom_up[static_cast<std::size_t>(height - 1 - y) * row_bytes];
    std::copy(row, row + row_bytes, &rgba[static_cast<std::size_t>(y) * row_bytes]);
  }
  return platform::set_window_background(target, rgba.data(), static_cast<std::uint32_t>(width),
                                         static_cast<std::uint32_t>(height));
}

void clear_background(SDL_Window* window) { platform::clear_window_background(x11_window(window)); }

}  // namespace sablon::launcher
