// A window's current contents as a person would see them, taken by an outside tool (`import`) on the X
// display and read back as 8-bit RGB pixels, top row first.
#pragma once

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace sablon::testing {

// Why no window can be captured here, or nothing when one can.
inline const char* window_capture_unavailable() {
#ifdef _WIN32
  return "the window is captured by ImageMagick's import, an X program that a Windows build does not run";
#else
  return nullptr;
#endif
}

// Ends the test as skipped, with the reason, where windows cannot be captured. It goes in the test's own
// body, before the first capture, so that the steps before it still run.
#define SABLON_SKIP_WITHOUT_WINDOW_CAPTURE()                                            \
  if (const char* capture_unavailable_ = sablon::testing::window_capture_unavailable()) \
  GTEST_SKIP() << capture_unavailable_

template <typename Pixel>
struct WindowCapture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<Pixel> pixels;  // Pixel{r, g, b}
};

// `raw` is the file the tool writes; it stays for the caller.
template <typename Pixel>
WindowCapture<Pixel> capture_window(SDL_Window* window, const std::string& raw) {
  const SDL_PropertiesID props = SDL_GetWindowProperties(window);
  const auto id = SDL_GetNumberProperty(props, SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0);
  EXPECT_NE(id, 0) << "the window has no X11 id";
  const std::string command = "import -window " + std::to_string(id) + " -depth 8 rgb:" + raw + " 2>/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  int width = 0, height = 0;
  SDL_GetWindowSizeInPixels(window, &width, &height);
  std::ifstream file{raw, std::ios::binary};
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
