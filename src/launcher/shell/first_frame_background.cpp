/*
 * Reads the drawn frame back from OpenGL, converts it to the pixel layout of the window's X11
 * visual and installs it as the window's background pixmap, or takes that background off again.
 * Both directions first ask x_window for the X11 handles, which are empty under another video
 * driver, and then x_calls for the Xlib functions. Reading needs the window's OpenGL context
 * current and the frame still in the back buffer, so it comes before the swap. Outside Linux,
 * setting reports false and clearing does nothing.
 */
#include "launcher/shell/first_frame_background.hpp"

#include <SDL3/SDL.h>
#include <SDL3/SDL_opengl.h>

#if defined(__linux__)
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/library.hpp"

// Last: Xlib's names (None, Status, True...) are macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace sablon::launcher {

#if defined(__linux__)
namespace {

// The few Xlib calls needed, taken from the Xlib that SDL has loaded already.
struct XCalls {
  platform::SharedLibrary library;
  Status (*attributes)(Display*, Window, XWindowAttributes*) = nullptr;
  Pixmap (*pixmap)(Display*, Drawable, unsigned, unsigned, unsigned) = nullptr;
  int (*free_pixmap)(Display*, Pixmap) = nullptr;
  GC (*gc)(Display*, Drawable, unsigned long, XGCValues*) = nullptr;
  int (*free_gc)(Display*, GC) = nullptr;
  XImage* (*image)(Display*, Visual*, unsigned, int, int, char*, unsigned, unsigned, int, int) = nullptr;
  int (*put)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned) = nullptr;
  int (*background)(Display*, Window, Pixmap) = nullptr;
  int (*flush)(Display*) = nullptr;
};

const XCalls* x_calls() {
  // The lookup runs once, on the first call, and its outcome is kept for the life of the process:
  // the table is not freed, so the library stays loaded behind its pointers, and a failure is
  // remembered as null.
  static const XCalls* const calls = []() -> const XCalls* {
    std::string error;
    auto* x = new XCalls;
    x->library = platform::SharedLibrary::open("libX11.so.6", error);
    // Each call is looked up, also after one is missing: an int for each, so that all are taken.
    const auto take = [&](auto& fn, const char* name) -> int {
      fn = x->library ? reinterpret_cast<std::remove_reference_t<decltype(fn)>>(x->library.symbol(name)) : nullptr;
      return fn != nullptr ? 1 : 0;
    };
    const bool all = 0 != (take(x->attributes, "XGetWindowAttributes") & take(x->pixmap, "XCreatePixmap") &
                           take(x->free_pixmap, "XFreePixmap") & take(x->gc, "XCreateGC") &
                           take(x->free_gc, "XFreeGC") & take(x->image, "XCreateImage") & take(x->put, "XPutImage") &
                           take(x->background, "XSetWindowBackgroundPixmap") & take(x->flush, "XFlush"));
    if (all) return x;
    delete x;
    return nullptr;
  }();
  return calls;
}

struct XWindow {
  Display* display = nullptr;
  Window id = 0;
};

// Display and id are both needed; callers treat a null display or a zero id as no X11 window.
XWindow x_window(SDL_Window* window) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (window == nullptr || driver == nullptr || std::string_view(driver) != "x11") return {};
  const SDL_PropertiesID props = SDL_GetWindowProperties(window);
  return {static_cast<Display*>(SDL_GetPointerProperty(props, SDL_PROP_WINDOW_X11_DISPLAY_POINTER, nullptr)),
          static_cast<Window>(SDL_GetNumberProperty(props, SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0))};
}

// An 8-bit value moved into the field `mask` of a pixel.
unsigned long in_field(std::uint8_t value, unsigned long mask) {
  // Wide fields shift up and narrow ones lose low bits: 200 in the 5-bit mask 0xF800 becomes 200
  // >> 3 = 25, then 25 << 11 = 0xC800. The mask must not be zero, because the shift would then be
  // the full width of the type; set_frame_as_background checks that beforehand.
  const int bits = std::popcount(mask);
  const unsigned long scaled = bits >= 8 ? static_cast<unsigned long>(value) << (bits - 8) : value >> (8 - bits);
  return (scaled << std::countr_zero(mask)) & mask;
}

}  // namespace

bool set_frame_as_background(SDL_Window* window, int width, int height) {
  const XWindow target = x_window(window);
  const XCalls* x = target.display != nullptr && target.id != 0 ? x_calls() : nullptr;
  XWindowAttributes attributes{};
  if (x == nullptr || width <= 0 || height <= 0 || x->attributes(target.display, target.id, &attributes) == 0)
    return false;
  Visual* visual = attributes.visual;
  // The conversion below moves each channel into its own mask, which a palette visual cannot
  // offer.
  if (visual == nullptr || (attributes.depth != 24 && attributes.depth != 32) ||
      (visual->c_class != TrueColor && visual->c_class != DirectColor) || visual->red_mask == 0 ||
      visual->green_mask == 0 || visual->blue_mask == 0)
    return false;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  // The indexing below counts on rows of exactly width * 4 bytes. This setting and the read buffer
  // stay changed in the context afterwards.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
  // With a height of 720, y = 0 takes OpenGL's row 719 and y = 719 takes its row 0.
  for (int y = 0; y < height; ++y) {
    // OpenGL's rows run from the bottom up.
    const std::uint8_t* row = &rgba[static_cast<std::size_t>(height - 1 - y) * width * 4];
    for (int px = 0; px < width; ++px) {
      const std::uint8_t* p = row + px * 4;
      // With masks 0xFF0000, 0xFF00 and 0xFF, the bytes 18, 52, 86 become 0x123456.
      pixels[static_cast<std::size_t>(y) * width + px] = static_cast<std::uint32_t>(
          in_field(p[0], visual->red_mask) | in_field(p[1], visual->green_mask) | in_field(p[2], visual->blue_mask));
    }
  }
  // The image only wraps the vector's memory, which must therefore outlive it. The 32 is the row
  // padding in bits and width * 4 the bytes per row.
  XImage* image = x->image(target.display, visual, static_cast<unsigned>(attributes.depth), ZPixmap, 0,
                           reinterpret_cast<char*>(pixels.data()), static_cast<unsigned>(width),
                           static_cast<unsigned>(height), 32, width * 4);
  if (image == nullptr) return false;
  // The server decides how many bits a pixel of this depth takes and in which byte order. The
  // vector holds 32-bit words, so another layout gets no pixmap, and the code still runs on to
  // release the image.
  const bool fits = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
  const Pixmap pixmap = fits ? x->pixmap(target.display, target.id, static_cast<unsigned>(width),
                                         static_cast<unsigned>(height), static_cast<unsigned>(attributes.depth))
                             : 0;
  if (pixmap != 0) {
    const GC gc = x->gc(target.display, pixmap, 0, nullptr);
    // The pixels are copied out here, so neither the image nor the vector is needed by the pixmap
    // later.
    x->put(target.display, pixmap, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    x->free_gc(target.display, gc);
    x->background(target.display, target.id, pixmap);
    x->free_pixmap(target.display, pixmap);  // the window keeps it as its background
    // Xlib queues its requests; the flush sends them now instead of at some later call.
    x->flush(target.display);
  }
  image->data = nullptr;  // the pixels are the vector's
  // This frees the structure and also the data it points to, hence the null above: the vector
  // releases that memory itself.
  XDestroyImage(image);
  return pixmap != 0;
}

void clear_background(SDL_Window* window) {
  const XWindow target = x_window(window);
  const XCalls* x = target.display != nullptr && target.id != 0 ? x_calls() : nullptr;
  if (x == nullptr) return;
  x->background(target.display, target.id, None);
  x->flush(target.display);
}

#else

bool set_frame_as_background(SDL_Window*, int, int) { return false; }
void clear_background(SDL_Window*) {}

#endif

}  // namespace sablon::launcher
