// A window's current contents as a person would see them, taken by an outside tool (`import`) on the X
// display and read back as 8-bit RGB pixels, top row first. A Windows program under Wine is captured the
// same way, through the X window that Wine shows it in.
#pragma once

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display_tools.hpp"
#include "platform/path_text.hpp"

namespace sablon::testing {

// The X window that shows `window`, or 0 when it has none.
inline unsigned long x11_window(SDL_Window* window) {
  const SDL_PropertiesID props = SDL_GetWindowProperties(window);
#ifdef _WIN32
  return wine_x11_window(SDL_GetPointerProperty(props, SDL_PROP_WINDOW_WIN32_HWND_POINTER, nullptr));
#else
  return static_cast<unsigned long>(SDL_GetNumberProperty(props, SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0));
#endif
}

// Ends the test as skipped under Wine, with `reason`: what Wine does wrong with this test's window, in
// one sentence. It goes in the test's own body, before the first capture, so that the steps before it
// still run; elsewhere it does nothing.
#ifdef _WIN32
#define SABLON_SKIP_CAPTURE_UNDER_WINE(reason) GTEST_SKIP() << (reason)
#else
#define SABLON_SKIP_CAPTURE_UNDER_WINE(reason) static_cast<void>(reason)
#endif

template <typename Pixel>
struct WindowCapture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<Pixel> pixels;  // Pixel{r, g, b}
};

// `raw` is the file the tool writes; it stays for the caller.
template <typename Pixel>
WindowCapture<Pixel> capture_window(SDL_Window* window, const std::string& raw) {
  const unsigned long id = x11_window(window);
  EXPECT_NE(id, 0u) << "the window has no X11 id";
  const std::string command =
      "import -window " + std::to_string(id) + " -depth 8 " + shell_word("rgb:" + display_path(raw)) + " 2>/dev/null";
  EXPECT_EQ(display_command(command), 0) << command;
  int width = 0, height = 0;
  SDL_GetWindowSizeInPixels(window, &width, &height);
  std::ifstream file{platform::path_from_utf8(raw), std::ios::binary};
  const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
  EXPECT_EQ(bytes.size(), static_cast<std::size_t>(width) * height * 3);
  WindowCapture<Pixel> capture;
  capture.width = static_cast<std::uint32_t>(width);
  capture.height = static_cast<std::uint32_t>(height);
  for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) {
    capture.pixels.push_back(Pixel{static_cast<std::uint8_t>(bytes[i]), static_cast<std::uint8_t>(bytes[i + 1]),
                                   static_cast<std::uint8_t>(bytes[i + 2])});
  }
  return capture;
}

}  // namespace sablon::testing
