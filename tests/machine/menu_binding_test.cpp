// The menu's layer binds to a renderer only for the menu's title with its code digests, and lets go of
// the machine again when unbound.
#include "machine/menu_binding.hpp"

#include <gtest/gtest.h>

#include "machine_fixture.hpp"
#include "native/menu/menu_digests.hpp"
#include "native/menu/menu_frame.hpp"
#include "runtime/native_hooks.hpp"

namespace {

using MenuBinding = sablon::machine::testing::MachineFixture;

u32 complete(u32, u32) { return 1; }

TEST_F(MenuBinding, BindsOnlyTheMenusTitleWithItsDigests) {
  static WiiMenuCodeDigests digests{};
  GcWiiNativeRenderApi render{1};
  GcWiiNativeFrameApi frame{1, 0, nullptr, nullptr, complete, nullptr};
  sablon::machine::GxTables tables;
  tables.render = &render;
  tables.frame = &frame;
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
    if (!bound) continue;
    frame.version = 2;
    bool again = false;
    EXPECT_FALSE(sablon::machine::bind_menu_layer(&host, &again)) << "already bound";
    ::testing::internal::CaptureStdout();
    sablon::machine::unbind_menu_layer(&host);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("\"native_menu_frame\":1"), std::string::npos);
    EXPECT_EQ(machine()->gather_hook, nullptr);
    EXPECT_EQ(wii_menu_frame_entry(cpu(), 0x81334328), 0u);
    EXPECT_FALSE(sablon::machine::bind_menu_layer(&host, &again)) << "a frame table of another version";
  }
}

}  // namespace
