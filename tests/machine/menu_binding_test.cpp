// The menu's layer binds to a renderer only for the menu's title with its code digests, and lets go of
// the machine again when unbound.
#include "machine/menu_binding.hpp"

#include <gtest/gtest.h>

#include "machine_fixture.hpp"
#include "native/menu/menu_digests.hpp"
#include "native/menu/menu_frame.hpp"
#include "native/menu/menu_picture_hook.hpp"
#include "runtime/dispatch.hpp"
#include "runtime/memory.hpp"
#include "runtime/native_hooks.hpp"

namespace {

u32 complete(u32, u32) { return 1; }
u64 create(const GcWiiNativeMesh*) { return 1; }
u32 destroy(u64) { return 1; }
u32 draw(const GcWiiNativeDraw*) { return 1; }
u32 draw_gui(const GcWiiNativeGuiDraw*) { return 1; }

// A renderer's tables that accept every draw.
class MenuBinding : public sablon::machine::testing::MachineFixture {
 protected:
  WiiMenuCodeDigests digests{};
  GcWiiNativeRenderApi render{1, 0, create, destroy, draw, nullptr};
  GcWiiNativeGuiApi gui{1, 0, draw_gui};
  GcWiiNativeFrameApi frame{1, 0, nullptr, nullptr, complete, nullptr};
  sablon::machine::GxTables tables = [this] {
    sablon::machine::GxTables t;
    t.render = &render;
    t.gui = &gui;
    t.frame = &frame;
    return t;
  }();
};

TEST_F(MenuBinding, BindsOnlyTheMenusTitleWithItsDigests) {
  struct Case {
    u64 title;
    const WiiMenuCodeDigests* digests;
    bool bound;
  };
  for (const Case c : {Case{0x0001000157414445, &digests, false}, Case{kWiiMenuTitle, nullptr, false},
                       Case{kWiiMenuTitle, &digests, true}}) {
    const WiiGxHost host = sablon::machine::menu_host(tables, machine(), c.title, c.digests);
    bool bound = true;
    ASSERT_TRUE(sablon::machine::bind_menu_layer(&host, &bound));
    EXPECT_EQ(bound, c.bound);
    EXPECT_EQ(machine()->gather_hook != nullptr, c.bound);
    cpu()->pc = 0x81334328;
    // A bound layer proves the site against the (here empty) table and stops the run.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(wii_menu_frame_entry(cpu(), 0x81334328), c.bound ? 1u : 0u);
    ::testing::internal::GetCapturedStderr();
    // The layout pages carry the page hook's bit beside the flags they had.
    EXPECT_EQ(gcn_native_page_flags(cpu(), 0x81520000), c.bound ? kWiiMenuPageHookBit : 0u);
    gcn_native_page_flags_set(cpu(), 0x81521000, 1);
    if (!bound) continue;
    cpu()->halt = 0;
    bool rebound = false;
    ::testing::internal::CaptureStdout();
    sablon::machine::unbind_menu_layer(&host);
    ASSERT_TRUE(sablon::machine::bind_menu_layer(&host, &rebound));
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(gcn_native_page_flags(cpu(), 0x81520000), kWiiMenuPageHookBit);
    EXPECT_EQ(gcn_native_page_flags(cpu(), 0x81521000), 1u | kWiiMenuPageHookBit);
    // Every instruction of the page reaches the picture hook, which proves the draw function first.
    cpu()->pc = 0x8152126C;
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(wii_native_call(cpu()));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Native Menu Picture original-function identity mismatch\n");
    EXPECT_EQ(cpu()->halt, 1);
    EXPECT_EQ(cpu()->pc, 0x8152126Cu);
    frame.version = 2;
    bool again = false;
    EXPECT_FALSE(sablon::machine::bind_menu_layer(&host, &again)) << "already bound";
    ::testing::internal::CaptureStdout();
    sablon::machine::unbind_menu_layer(&host);
    const std::string lines = ::testing::internal::GetCapturedStdout();
    for (const char* line : {"\"native_menu_frame\":1",
                             "\"native_menu_picture\":", "\"native_menu_text\":", "\"native_menu_charwriter\":1"}) {
      EXPECT_NE(lines.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(machine()->gather_hook, nullptr);
    EXPECT_EQ(gcn_native_page_flags(cpu(), 0x81520000), 0u);
    EXPECT_EQ(gcn_native_page_flags(cpu(), 0x81521000), 1u);
    EXPECT_EQ(wii_menu_frame_entry(cpu(), 0x81334328), 0u);
    EXPECT_FALSE(sablon::machine::bind_menu_layer(&host, &again)) << "a frame table of another version";
  }
}

TEST_F(MenuBinding, AChangedPageOfCompiledInSitesIsFlaggedUntilUnbound) {
  const WiiGxHost host = sablon::machine::menu_host(tables, machine(), kWiiMenuTitle, &digests);
  bool bound = false;
  ASSERT_TRUE(sablon::machine::bind_menu_layer(&host, &bound));
  ASSERT_TRUE(bound);
  gcn_native_page_flags_set(cpu(), 0x8133E000, 1);
  // A store into the framebuffer allocation's page, which no translation has run yet, and one into a page
  // without sites.
  mem_write8_legacy(cpu(), 0x8133E288, 0x12);
  mem_write8_legacy(cpu(), 0x81200000, 0x12);
  EXPECT_EQ(gcn_native_page_flags(cpu(), 0x8133E000), 1u | kWiiMenuPageHookBit);
  EXPECT_EQ(gcn_native_page_flags(cpu(), 0x81200000), 0u);
  // The page hook takes the site to the frame hook, which proves it (against the empty table) and stops.
  cpu()->pc = 0x8133E2D4;
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(wii_native_call(cpu()));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Native Menu frame unsupported: framebuffer allocation identity/mode\n");
  EXPECT_EQ(cpu()->halt, 1);
  EXPECT_EQ(cpu()->pc, 0x8133E2D4u);
  ::testing::internal::CaptureStdout();
  sablon::machine::unbind_menu_layer(&host);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(gcn_native_page_flags(cpu(), 0x8133E000), 1u);
}

TEST_F(MenuBinding, AFrameTableRefusedAtBindingStopsTheHooksAlreadyStarted) {
  frame.version = 2;
  const WiiGxHost host = sablon::machine::menu_host(tables, machine(), kWiiMenuTitle, &digests);
  bool bound = true;
  // The picture and text hooks start before the frame layer looks at its table; when it refuses, both
  // stop again (their stop lines say so) and nothing of the machine is taken.
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(sablon::machine::bind_menu_layer(&host, &bound));
  const std::string lines = ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(bound);
  for (const char* line : {"\"native_menu_picture\":", "\"native_menu_text\":", "\"native_menu_charwriter\":"}) {
    EXPECT_NE(lines.find(line), std::string::npos) << line << " in " << lines;
  }
  EXPECT_EQ(machine()->gather_hook, nullptr);
  EXPECT_EQ(gcn_native_page_flags(cpu(), 0x81520000), 0u);
  // With the hooks stopped, the same host binds once its frame table is of the layer's version.
  frame.version = 1;
  ASSERT_TRUE(sablon::machine::bind_menu_layer(&host, &bound));
  EXPECT_TRUE(bound);
  ::testing::internal::CaptureStdout();
  sablon::machine::unbind_menu_layer(&host);
  ::testing::internal::GetCapturedStdout();
}

}  // namespace
