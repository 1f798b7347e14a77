#include <gtest/gtest.h>

#include "launcher/screens/frame/page_frame.hpp"

namespace {

TEST(ConsoleIds, WholeIdsInAnyAsciiCase) {
  struct Case {
    const char* id;
    bool wii, gamecube;
  };
  const Case cases[] = {
      {"wii", true, false},         {"NintendoWii", true, false}, {"NINTENDOWII", true, false},
      {"wiiu", false, false},       {"wii ", false, false},       {"", false, false},
      {nullptr, false, false},      {"gamecube", false, true},    {"GCN", false, true},
      {"GameCube", false, true},    {"gcn2", false, false},       {"nintendo wii", false, false},
      {"w\xc4\xb1i", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(launcher_console_is_wii(c.id), c.wii) << (c.id ? c.id : "(null)");
    EXPECT_EQ(launcher_console_is_gamecube(c.id), c.gamecube) << (c.id ? c.id : "(null)");
  }
}

}  // namespace

namespace {

TEST(HostHooks, TheFrameHookGetsItsContextAndStageUntilCleared) {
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
