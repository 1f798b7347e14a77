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
