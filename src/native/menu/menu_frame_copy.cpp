// The record of the frame copy: the whole frame into one XFB, as the menu's render mode copies it.
#include "native/menu/menu_frame_state.hpp"

GcWiiNativeDisplayCopy wii_menu_frame_display_copy(u32 destination, const u8* taps) {
  using namespace sablon::menu::frame;
  GcWiiNativeDisplayCopy copy{};
  copy.destination = destination;
  copy.stride = 2 * kXfbWidth;
  copy.width = kXfbWidth;
  copy.height = kEfbHeight;
  copy.vertical_scale = 256;
  copy.copy_flags = 7;
  for (u32 i = 0; i < 7; ++i) copy.filter_taps[i] = taps[i];
  copy.unused0[2] = kXfbWidth;
  copy.unused0[3] = kEfbHeight;
  copy.clear_depth = 0xFFFFFF;
  copy.clear_flags = 7;
  return copy;
}
