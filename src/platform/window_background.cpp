/*
 * Gives an X11 window a picture as its background, which the server draws by itself, and reads the
 * frame widths that a window manager publishes. Xlib is reached through pointers bound once, at
 * the first call that brings a display; if that fails, the public functions answer false or
 * nothing, or do nothing. Setting a background first checks that the window's visual has a pixel
 * layout this code can write. Both changes to the background end with a sync, so the server has
 * processed them on return.
 */
#include "platform/window_background.hpp"

#include <bit>
#include <optional>
#include <string>

#include "platform/library.hpp"

// Last: Xlib's names (None, Status, True...) are macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace sablon::platform {

namespace {

// The Xlib calls used here, from the Xlib that the window's library has loaded already.
struct Xlib {
  // The pointers below lead into this library, so it is kept beside them for as long as they are.
  SharedLibrary library;
  decltype(&XGetWindowAttributes) get_window_attributes = nullptr;
  decltype(&XCreatePixmap) create_pixmap = nullptr;
  decltype(&XFreePixmap) free_pixmap = nullptr;
  decltype(&XCreateGC) create_gc = nullptr;
  decltype(&XFreeGC) free_gc = nullptr;
  decltype(&XCreateImage) create_image = nullptr;
  decltype(&XPutImage) put_image = nullptr;
  decltype(&XSetWindowBackgroundPixmap) set_background_pixmap = nullptr;
  decltype(&XSync) sync = nullptr;
  decltype(&XInternAtom) intern_atom = nullptr;
  decltype(&XGetWindowProperty) get_window_property = nullptr;
  decltype(&XFree) free = nullptr;
};

// Fn is deduced from the member, whose type comes from Xlib's own declaration; the name in the
// string has to be matched to it by hand.
template <typename Fn>
bool bind(const SharedLibrary& library, const char* name, Fn& fn) {
  fn = reinterpret_cast<Fn>(library.symbol(name));
  return fn != nullptr;
}

// The outcome of the first attempt is kept for the whole run, so a missing library is not looked
// for again.
const Xlib* xlib() {
  static const std::optional<Xlib> loaded = []() -> std::optional<Xlib> {
    std::string error;
    Xlib x;
    x.library = SharedLibrary::open("libX11.so.6", error);
    if (!x.library) return std::nullopt;
    // All or nothing: one missing symbol rejects the whole table, which lets callers use each
    // pointer without a check.
    const bool bound = bind(x.library, "XGetWindowAttributes", x.get_window_attributes) &&
                       bind(x.library, "XCreatePixmap", x.create_pixmap) &&
                       bind(x.library, "XFreePixmap", x.free_pixmap) && bind(x.library, "XCreateGC", x.create_gc) &&
                       bind(x.library, "XFreeGC", x.free_gc) && bind(x.library, "XCreateImage", x.create_image) &&
                       bind(x.library, "XPutImage", x.put_image) &&
                       bind(x.library, "XSetWindowBackgroundPixmap", x.set_background_pixmap) &&
                       bind(x.library, "XSync", x.sync) && bind(x.library, "XInternAtom", x.intern_atom) &&
                       bind(x.library, "XGetWindowProperty", x.get_window_property) && bind(x.library, "XFree", x.free);
    if (!bound) return std::nullopt;
    return x;
  }();
  return loaded ? &*loaded : nullptr;
}

struct Target {
  Display* display = nullptr;
  ::Window window = 0;
};

Target x11_target(X11Window window) { return {static_cast<Display*>(window.display), window.id}; }

// The window's visual, when its pixels hold red, green and blue in fields of their own, as the surface's
// presents write them (a direct-colour visual, as some servers give by default, maps each field through
// its colour map for presents and background alike).
bool separate_fields(const Xlib& x, const Target& target, XWindowAttributes& attributes) {
  if (x.get_window_attributes(target.display, target.window, &attributes) == 0) return false;
  const Visual* visual = attributes.visual;
  if (visual == nullptr || (attributes.depth != 24 && attributes.depth != 32)) return false;
  if (visual->c_class != TrueColor && visual->c_class != DirectColor) return false;
  // An empty mask would give channel a shift as wide as the type, which is undefined.
  return visual->red_mask != 0 && visual->green_mask != 0 && visual->blue_mask != 0;
}

// An 8-bit channel placed in the visual's mask.
unsigned long channel(std::uint8_t value, unsigned long mask) {
  // The shift is the mask's lowest bit and the width its number of bits. For mask 0xFF00, 0x80
  // becomes 0x8000; for the five bits of 0xF800, 0xFF is cut to 31 and becomes 0xF800; for ten
  // bits, it is widened to 0x3FC before the shift.
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  const unsigned long scaled = bits >= 8 ? static_cast<unsigned long>(value) << (bits - 8) : value >> (8 - bits);
  return (scaled << shift) & mask;
}

}  // namespace

bool window_background_possible(X11Window window) {
  const Target target = x11_target(window);
  const Xlib* x = target.display != nullptr ? xlib() : nullptr;
  XWindowAttributes attributes{};
  return x != nullptr && separate_fields(*x, target, attributes);
}

// Expects width * height * 4 bytes, with rows packed without gaps. The fourth byte of a pixel is
// not used. False means that the window's background was left as it was.
bool set_window_background(X11Window window, const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height) {
  const Target target = x11_target(window);
  const Xlib* x = target.display != nullptr ? xlib() : nullptr;
  XWindowAttributes attributes{};
  if (x == nullptr || target.window == 0 || rgba == nullptr || width == 0 || height == 0 ||
      !separate_fields(*x, target, attributes)) {
    return false;
  }
  // Made without pixel memory at first: Xlib works out bytes_per_line from the width and the
  // 32-bit padding, and the buffer is sized from that.
  XImage* image = x->create_image(target.display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap,
                                  0, nullptr, width, height, 32, 0);
  if (image == nullptr || image->bits_per_pixel != 32) {
    // XDestroyImage and XPutPixel are macros that call through the image's own function table, so
    // they need no entry in Xlib.
    if (image != nullptr) XDestroyImage(image);
    return false;
  }
  std::string data(static_cast<std::size_t>(image->bytes_per_line) * height, '\0');
  image->data = data.data();
  const Visual* visual = attributes.visual;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t px = 0; px < width; ++px) {
      // At width 100, the pixel at column 5 of row 2 starts at byte (2 * 100 + 5) * 4 = 820.
      const std::uint8_t* p = rgba + (static_cast<std::size_t>(y) * width + px) * 4;
      XPutPixel(image, static_cast<int>(px), static_cast<int>(y),
                channel(p[0], visual->red_mask) | channel(p[1], visual->green_mask) | channel(p[2], visual->blue_mask));
    }
  }
  // The pixmap needs the window's depth, or the server refuses it as a background.
  const Pixmap pixmap =
      x->create_pixmap(target.display, target.window, width, height, static_cast<unsigned>(attributes.depth));
  const GC gc = x->create_gc(target.display, pixmap, 0, nullptr);
  x->put_image(target.display, pixmap, gc, image, 0, 0, 0, 0, width, height);
  x->free_gc(target.display, gc);
  // XDestroyImage frees the memory that data points to, but this belongs to the string; it is
  // detached first to prevent a second free.
  image->data = nullptr;
  XDestroyImage(image);
  // The window holds the background; the pixmap's own name is not needed any more.
  x->set_background_pixmap(target.display, target.window, pixmap);
  x->free_pixmap(target.display, pixmap);
  // Setting a background does not repaint the window; the server uses it when an area is next
  // cleared or exposed.
  x->sync(target.display, False);
  return true;
}

void clear_window_background(X11Window window) {
  const Target target = x11_target(window);
  const Xlib* x = target.display != nullptr ? xlib() : nullptr;
  if (x == nullptr) return;
  // With None the server no longer fills exposed areas and leaves their contents alone.
  x->set_background_pixmap(target.display, target.window, None);
  x->sync(target.display, False);
}

std::optional<FrameExtents> window_frame_extents(X11Window window) {
  const Target target = x11_target(window);
  const Xlib* x = target.display != nullptr ? xlib() : nullptr;
  if (x == nullptr || target.window == 0) return std::nullopt;
  // Only if some window manager has named the property already.
  const Atom extents = x->intern_atom(target.display, "_NET_FRAME_EXTENTS", True);
  if (extents == None) return std::nullopt;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // Reads at most four 32-bit items from the start and leaves the property in place. A window
  // without the property still gives Success, with type None, so the type is tested below.
  if (x->get_window_property(target.display, target.window, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                             &after, &data) != Success) {
    return std::nullopt;
  }
  std::optional<FrameExtents> frame;
  if (type == XA_CARDINAL && format == 32 && count == 4 && data != nullptr) {
    // Xlib hands 32-bit items back as longs.
    const auto* widths = reinterpret_cast<const long*>(data);
    // The property lists the widths as left, right, top, bottom.
    frame = FrameExtents{static_cast<int>(widths[0]), static_cast<int>(widths[1]), static_cast<int>(widths[2]),
                         static_cast<int>(widths[3])};
  }
  // Outside the test above, because Xlib may also hand back memory for a property of an unexpected
  // shape.
  if (data != nullptr) x->free(data);
  return frame;
}

}  // namespace sablon::platform
