// The menu's layer bound to the renderer library by the machine's own renderer start: the field tick fits
// the channel grid to the window the library reports and lets host keys type only while a frame drew the
// menu's software keyboard; a frame copied with nothing drawn leaves the cleared EFB's YUY2 black in the
// XFB, written by the library through the machine.
#include "native_menu/live_menu.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/field_tick.hpp"
#include "ios/usb/keyboard.hpp"
#include "native/menu/menu_grid.hpp"
#include "native_menu/heavy_frame.hpp"
#include "support/temporary_folder.hpp"

namespace {

using live_menu::LiveMenu;
using namespace layout_test;

using heavy_frame::kInfo;
using heavy_frame::kPane;
constexpr u32 kGxState = 0x80B00000;
constexpr u32 kR2 = 0x80B10000;  // the word at r2 - 28136 points at the graphics library's state

std::string grid_status() {
  char buffer[512];
  wii_menu_grid_status(buffer, sizeof buffer);
  return buffer;
}

struct LiveMenuTest : ::testing::Test {
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "GPU tests run under scripts/with-display";
    std::string error;
    ::testing::internal::CaptureStdout();
    const bool started = menu.start(RENDERER_LIBRARY, folder.path(), error);
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(started) << error;
    menu.put32(kR2 - 28136, kGxState);
    menu.cpu()->gpr[2] = kR2;
    // A picture of two colours, drawn where the keyboard would be.
    GuestMemory m;
    heavy_frame::picture(m);
    menu.load(m, heavy_frame::kFirst, heavy_frame::kEnd);
  }
  void TearDown() override {
    ::testing::internal::CaptureStdout();
    if (menu.session() != nullptr) menu.session()->stop();
    ::testing::internal::GetCapturedStdout();
  }

  // One frame of the menu, its keyboard drawn or not.
  void frame(bool keyboard) {
    ASSERT_TRUE(menu.begin());
    ASSERT_TRUE(menu.enter(0x81362ACC, 0)) << "the orthographic view";
    if (keyboard) {
      CPUState* cpu = menu.cpu();
      cpu->pc = 0x81355B68;
      ASSERT_EQ(wii_menu_frame_entry(cpu, 0x81355B68), 0) << "the keyboard's scope opens and the guest draws";
      const auto& t = menu.tables();
      WiiMenuGuestAccess access = menu.access();
      WiiMenuNative* layout = wii_menu_native_create(&access, t.render);
      ASSERT_NE(layout, nullptr);
      ASSERT_EQ(wii_menu_native_gui(layout, t.gui), 1);
      WiiMenuView view{};
      ASSERT_EQ(wii_menu_frame_current_view(cpu, &view), 1);
      EXPECT_EQ(wii_menu_native_draw_picture(layout, kPane, kInfo, &view), 1) << layout->status.last_error;
      wii_menu_native_destroy(layout);
      ASSERT_TRUE(menu.enter(0x81355B88, 0)) << "the keyboard's scope closes";
    }
    ASSERT_TRUE(menu.copy());
    ASSERT_TRUE(menu.complete());
  }
  // The end of a video field, as the machine reports it, and the driver's tick.
  void field(sablon::app::FieldTick& tick) {
    WiiMachine* machine = menu.machine();
    machine->vi.field_end(machine->vi.field_end_context, machine);
    EXPECT_EQ(sablon::app::FieldTick::after_tick(&tick, machine), std::nullopt);
  }

  sablon::testing::TemporaryFolder folder{"live-menu"};
  LiveMenu menu;
};

TEST_F(LiveMenuTest, TheTickFitsTheGridToTheWindowAndLetsKeysTypeOnlyWhileTheKeyboardShows) {
  sablon::app::FieldTick tick(menu.machine(), menu.session(), false);
  const GcWiiNativePresentationApi* presentation = menu.tables().presentation;
  ASSERT_NE(presentation, nullptr);
  u32 w = 0, h = 0;
  ASSERT_EQ(presentation->presentation_window(&w, &h), 1u);
  const std::string extent = "\"width\":" + std::to_string(w) + ",\"height\":" + std::to_string(h) + ",";
  EXPECT_EQ(grid_status().find(extent), std::string::npos) << "the grid has the window's extent before any tick";
  field(tick);
  EXPECT_NE(grid_status().find(extent), std::string::npos) << grid_status() << " for a window of " << w << " x " << h;

  frame(true);
  EXPECT_TRUE(menu.session()->tick().menu_keyboard_visible);
  field(tick);
  EXPECT_TRUE(wii_keyboard_host_captured()) << "host keys type into the menu's keyboard";
  frame(false);
  EXPECT_FALSE(menu.session()->tick().menu_keyboard_visible);
  field(tick);
  EXPECT_FALSE(wii_keyboard_host_captured()) << "with the keyboard gone and no key held, keys are the host's";
  EXPECT_EQ(wii_menu_frame_counters().uncovered + wii_menu_frame_counters().failed, 0u);
}

TEST_F(LiveMenuTest, AFrameCopiedWithNothingDrawnIsBlackInTheXfb) {
  frame(true);  // a first frame draws, and its copy clears the EFB
  u8* xfb = menu.at(live_menu::kXfb);
  std::fill_n(xfb, 640 * 456 * 2, u8{0xA5});
  frame(false);
  ASSERT_TRUE(menu.session()->drain());
  u32 differing = 0;
  for (u32 i = 0; i < 640 * 456 * 2; i += 2) differing += (xfb[i] != 16) + (xfb[i + 1] != 128);
  EXPECT_EQ(differing, 0u) << "bytes of the XFB that are not black's Y 16, U and V 128";
  EXPECT_EQ(wii_menu_frame_counters().copies, 2u);
}

}  // namespace
