// PNG captures of the launcher window's current frame buffer for the script driver.
#include <SDL3/SDL_opengl.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "base/types.hpp"
#include "launcher/ini/ini_kv.hpp"
#include "launcher/shell/script.hpp"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace {

bool capture(const char* path, int width, int height) {
  if (path == nullptr || width <= 0 || height <= 0) return false;
  const u64 w = static_cast<u64>(width), h = static_cast<u64>(height);
  std::vector<u8> rgba, rgb;
  // A failed allocation ends as a failed shot, not as an exception in the frame loop. A 1280 by
  // 720 capture needs 3,686,400 bytes for the RGBA read and 2,764,800 for the RGB copy.
  try {
    rgba.resize(w * h * 4);
    rgb.resize(w * h * 3);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Rows are read without padding, so the offsets below can count exactly w * 4 bytes a row. The
  // read needs a current OpenGL context.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // OpenGL's rows run bottom to top; the picture's top row comes first.
  for (u64 y = 0; y < h; ++y) {
    // With h = 3, picture row 0 comes from OpenGL row 2 and picture row 2 from row 0.
    const u8* from = rgba.data() + (h - 1 - y) * w * 4;
    u8* to = rgb.data() + y * w * 3;
    for (u64 x = 0; x < w; ++x) {
      to[x * 3 + 0] = from[x * 4 + 0];
      to[x * 3 + 1] = from[x * 4 + 1];
      to[x * 3 + 2] = from[x * 4 + 2];
    }
  }
  int length = 0;
  unsigned char* png = stbi_write_png_to_mem(rgb.data(), width * 3, width, height, 3, &length);
  if (png == nullptr) return false;
  const bool written =
      sablon::launcher::launcher_file_replace(path, {reinterpret_cast<const char*>(png), static_cast<u64>(length)});
  // The encoder's buffer comes from malloc, and is released once the file has been written from
  // it.
  std::free(png);
  return written;
}

}  // namespace

bool launcher_capture_png(const char* path, int width, int height) {
  if (!capture(path, width, height)) {
    std::fprintf(stderr, "[dbg] shot FAILED -> %s\n", path != nullptr ? path : "");
    return false;
  }
  std::fprintf(stderr, "[dbg] shot -> %s (%dx%d)\n", path, width, height);
  return true;
}
