#include "platform/held_keys.hpp"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <string>

#include "platform/library.hpp"

namespace sablon::platform {

namespace {

template <typename Fn>
bool bind(const SharedLibrary& library, const char* name, Fn& fn) {
  fn = reinterpret_cast<Fn>(library.symbol(name));
  return fn != nullptr;
}

}  // namespace

bool shift_held() {
  // Only an X display is asked; elsewhere (Wayland alone) no key counts as held.
  const char* display_name = std::getenv("DISPLAY");
  if (display_name == nullptr || display_name[0] == '\0') return false;
  std::string error;
  const SharedLibrary library = SharedLibrary::open("libX11.so.6", error);
  if (!library) return false;
  decltype(&XOpenDisplay) open_display = nullptr;
  decltype(&XCloseDisplay) close_display = nullptr;
  decltype(&XQueryKeymap) query_keymap = nullptr;
  decltype(&XKeysymToKeycode) keycode_of = nullptr;
  if (!bind(library, "XOpenDisplay", open_display) || !bind(library, "XCloseDisplay", close_display) ||
      !bind(library, "XQueryKeymap", query_keymap) || !bind(library, "XKeysymToKeycode", keycode_of))
    return false;
  Display* display = open_display(nullptr);
  if (display == nullptr) return false;
  // One bit per key code, eight to a byte.
  char keys[32] = {};
  query_keymap(display, keys);
  bool held = false;
  for (const KeySym shift : {XK_Shift_L, XK_Shift_R}) {
    const KeyCode code = keycode_of(display, shift);
    if (code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0) held = true;
  }
  close_display(display);
  return held;
}

}  // namespace sablon::platform
