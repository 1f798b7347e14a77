// The panes of the menu's heavy frame, built in guest memory: one picture of two colours and one TextBox
// of 30 glyphs, then 300 copies of the picture, 20 windows of four frames (each its content and four parts
// around it) and 100 copies of the TextBox, each a pane of its own.
#pragma once

#include <cstdio>
#include <utility>
#include <vector>

#include "native/menu/menu_text_draw.hpp"
#include "native_menu/font_fixture.hpp"
#include "native_menu/layout_fixture.hpp"

namespace heavy_frame {

using namespace layout_test;

inline constexpr u32 kPane = 0x80300000;
inline constexpr u32 kMaterial = 0x80310000;
inline constexpr u32 kStorage = 0x80320000;
inline constexpr u32 kSets = 0x80330000;
inline constexpr u32 kInfo = 0x80010000;
inline constexpr u32 kBox = 0x80110000;
inline constexpr u32 kTextMaterial = 0x80120000;
inline constexpr u32 kText = 0x80130000;

inline constexpr u32 kPictures = 300, kBoxes = 100, kWindows = 20;
inline constexpr u32 kPanes = 0x80500000, kBoxCopies = 0x80600000, kPaneBytes = 256;
inline constexpr u32 kWindowCopies = 0x80780000, kWindowBytes = 512;
inline constexpr WindowAt kWindow{.pane = 0x80700000,
                                  .content = 0x80710000,
                                  .frames = 0x80720000,
                                  .frame_materials = 0x80730000,
                                  .frame_storage = 0x80740000,
                                  .content_storage = 0x80750000};
// Everything the frame's panes occupy lies in [kFirst, kEnd).
inline constexpr u32 kFirst = kInfo, kEnd = kWindowCopies + kWindows * kWindowBytes;

// The one picture at kPane and its draw info.
inline void picture(GuestMemory& m) {
  const MaterialAt at = material(m, kMaterial, kStorage, Shape{.maps = 1, .generators = 1, .stages = 1});
  texture_object(m, at.textures, 6, 64, 64);
  m.put(at.stages, hex("0004000042f80061772700e100000000"));
  color_register(m, at, 0, {10, 20, 30, 40});
  color_register(m, at, 1, {200, 210, 220, 230});
  PaneSpec s;
  s.material = kMaterial;
  s.set_storage = kSets;
  picture_pane(m, kPane, s);
  draw_info(m, kInfo);
}

// The one TextBox at kBox.
inline void text_box(GuestMemory& m) { font_test::text_box(m, kBox, kTextMaterial, kText, kInfo); }

// The copies of the picture and the TextBox (which `picture` and `text_box` built) and the windows.
inline void copies(GuestMemory& m) {
  const WiiMenuGuestAccess access = m.access();
  std::vector<std::pair<u8, u32>> frames;
  for (u32 n = 0; n < 4; ++n) frames.emplace_back(0, window_frame_material(m, kWindow, n, 16));
  window_pane(m, kWindow, frames, 4);
  const auto bytes_at = [&](u32 address, u32 length) {
    const u8* p = access.read(access.context, address, length);
    return std::vector<u8>(p, p + length);
  };
  const std::vector<u8> window = bytes_at(kWindow.pane, kWindowBytes);
  const std::vector<u8> pane = bytes_at(kPane, kPaneBytes);
  const std::vector<u8> box = bytes_at(kBox, kPaneBytes);
  for (u32 i = 0; i < kWindows; ++i) m.put(kWindowCopies + i * kWindowBytes, window);
  for (u32 i = 0; i < kPictures; ++i) m.put(kPanes + i * kPaneBytes, pane);
  for (u32 i = 0; i < kBoxes; ++i) m.put(kBoxCopies + i * kPaneBytes, box);
}

// Draws every pane of the frame; false, with the refusal's sentence on standard error, when one is refused.
inline bool draw(WiiMenuNative* layout, WiiMenuTextNative* text, const WiiMenuView& view) {
  for (u32 i = 0; i < kPictures; ++i) {
    if (wii_menu_native_draw_picture(layout, kPanes + i * kPaneBytes, kInfo, &view) != 1) {
      return std::fprintf(stderr, "heavy frame: %s\n", layout->status.last_error), false;
    }
  }
  for (u32 i = 0; i < kWindows; ++i) {
    if (wii_menu_native_draw_window(layout, kWindowCopies + i * kWindowBytes, kInfo, &view) != 1) {
      return std::fprintf(stderr, "heavy frame: %s\n", layout->status.last_error), false;
    }
  }
  for (u32 i = 0; i < kBoxes; ++i) {
    if (wii_menu_text_draw(text, kBoxCopies + i * kPaneBytes, kInfo, &view) != 1) {
      return std::fprintf(stderr, "heavy frame: %s\n", text->status.last_message), false;
    }
  }
  return true;
}

}  // namespace heavy_frame
