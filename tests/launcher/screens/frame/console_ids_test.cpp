/*
 * Checks three console-id predicates against one table of spellings, then the host frame hook from
 * registration to clearing. Every table row gives the expected answer of all three predicates, so
 * a spelling claimed by the wrong console fails as well as one that is missed. The hook test
 * registers a callback, fires it, clears it and fires again, reading what happened from statics
 * the callback writes.
 */
#include "launcher/screens/widgets/console_ids.hpp"

#include <gtest/gtest.h>

#include "launcher/screens/frame/page_frame.hpp"

namespace {

TEST(ConsoleIds, WholeIdsInAnyAsciiCase) {
  struct Case {
    const char* id;
    bool wii, gamecube, saturn;
  };
  // Near misses pin whole-string matching: "wiiu" and "wii " begin with an accepted id yet are
  // refused.
  const Case cases[] = {
      {"wii", true, false, false},         {"NintendoWii", true, false, false},   {"NINTENDOWII", true, false, false},
      {"wiiu", false, false, false},       {"wii ", false, false, false},         {"", false, false, false},
      {nullptr, false, false, false},      {"gamecube", false, true, false},      {"GCN", false, true, false},
      {"GameCube", false, true, false},    {"gcn2", false, false, false},         {"nintendo wii", false, false, false},
      {"w\xc4\xb1i", false, false, false}, {"saturn", false, false, true},        {"SEGA Saturn", false, false, true},
      {"segasaturn", false, false, false}, {"sega saturn ", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(launcher_console_is_wii(c.id), c.wii) << (c.id ? c.id : "(null)");
    EXPECT_EQ(launcher_console_is_gamecube(c.id), c.gamecube) << (c.id ? c.id : "(null)");
    EXPECT_EQ(launcher_console_is_saturn(c.id), c.saturn) << (c.id ? c.id : "(null)");
  }
}

}  // namespace

namespace {

TEST(HostHooks, TheFrameHookGetsItsContextAndStageUntilCleared) {
  // The callback captures nothing, so it can report back only through statics.
  static int calls = 0;
  static void* seen = nullptr;
  static s32 last_stage = -1;
  int context = 0;
  trelk_launcher_set_host_frame_hook(
      [](void* c, LauncherModel*, LauncherPlatform*, s32 stage) {
        ++calls;
        seen = c;
        last_stage = stage;
      },
      &context);
  launcher_host_frame(nullptr, nullptr, 1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, &context);
  EXPECT_EQ(last_stage, 1);
  trelk_launcher_set_host_frame_hook(nullptr, &context);
  launcher_host_frame(nullptr, nullptr, 0);
  EXPECT_EQ(calls, 1);
  EXPECT_STREQ(launcher_backend_name(), "Dear ImGui");
}

}  // namespace
