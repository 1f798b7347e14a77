// The mode page's online card from the host's answers and the clock, and the file patterns of a lobby
// mod's resource.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/screens/netplay/netplay_rules.hpp"
#include "netplay_lobby/test_lobby.hpp"

namespace {

using sablon::testing::TestLobby;

constexpr const char* kOffline = "Online play is not available in this build.";
constexpr const char* kNeedsSignin = "Online play requires Discord sign-in. Sign-in is currently unavailable.";
constexpr const char* kFind =
    "Find players on the lobby server. Sign in with Discord so your name is yours across sessions.";
constexpr const char* kChecking = "Checking your saved sign-in\xE2\x80\xA6";

TEST(NetplayOnlineCard, FollowsTheHostsAnswersAndWhatItLacks) {
  struct Case {
    const char* what;
    int state;
    int available;
    bool drop_connect, drop_state, drop_begin;
    bool enabled;
    const char* body;
  };
  const Case cases[] = {
      {"signed out, sign-in usable", 0, 1, false, false, false, true, kFind},
      {"signed in", 2, 1, false, false, false, true, kFind},
      {"failed", 3, 1, false, false, false, true, kFind},
      {"sign-in service down", 0, 0, false, false, false, true, kNeedsSignin},
      {"no begin_signin: not ready", 0, 1, false, false, true, true, kNeedsSignin},
      {"no connect", 2, 1, true, false, false, false, kOffline},
      {"no sign-in state, connect", 0, 1, false, true, false, true, kNeedsSignin},
      {"no sign-in state, no connect", 0, 1, true, true, false, false, kOffline},
      {"checking, no connect", 1, 1, true, false, false, false, kOffline},
      {"signing in without the service", 1, 0, false, false, false, true, kNeedsSignin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestLobby lobby;
    TestLobby::Player& ana = lobby.add_player("Ana");
    lobby.script.signin_state = c.state;
    lobby.script.signin_available = c.available;
    TrelkLauncherCNetplayCallbacks t = ana.table;
    if (c.drop_connect) t.connect = nullptr;
    if (c.drop_state) t.signin_state = nullptr;
    if (c.drop_begin) t.begin_signin = nullptr;
    double since = 0;
    const NpOnlineCard card = np_online_card(&t, 100, &since);
    EXPECT_EQ(card.enabled, c.enabled);
    EXPECT_STREQ(card.body, c.body);
    const bool checking = c.state == 1 && c.available != 0 && !c.drop_state && !c.drop_begin;
    EXPECT_EQ(since, checking ? 100 : 0) << "the timer runs only while a saved sign-in is checked";
  }
  double since = 7;
  const NpOnlineCard none = np_online_card(nullptr, 100, &since);
  EXPECT_FALSE(none.enabled);
  EXPECT_STREQ(none.body, kOffline);
  EXPECT_EQ(since, 0);
}

TEST(NetplayOnlineCard, ASavedSignInCheckHoldsTheCardForFiveSecondsOfTheClock) {
  TestLobby lobby;
  TestLobby::Player& ana = lobby.add_player("Ana");
  lobby.script.signin_state = 1;
  double since = 0;
  for (const double now : {50.0, 52.5, 55.0}) {
    const NpOnlineCard card = np_online_card(&ana.table, now, &since);
    EXPECT_FALSE(card.enabled) << now;
    EXPECT_STREQ(card.body, kChecking);
    EXPECT_FALSE(card.long_check);
  }
  EXPECT_EQ(since, 50);
  const NpOnlineCard later = np_online_card(&ana.table, 55.25, &since);
  EXPECT_TRUE(later.enabled);
  EXPECT_TRUE(later.long_check);
  EXPECT_STREQ(later.body, kFind);
  // Any other answer stops the timer; the next check starts a fresh 5 s.
  lobby.script.signin_state = 0;
  np_online_card(&ana.table, 56, &since);
  EXPECT_EQ(since, 0);
  lobby.script.signin_state = 1;
  EXPECT_FALSE(np_online_card(&ana.table, 57, &since).enabled);
  EXPECT_EQ(since, 57);
}

TEST(LobbyFilePatterns, SplitTheExtensionListAtCommasAndTrimIt) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"", {}},
      {"*.bin", {"*.bin"}},
      {" *.bin , *.rom,,\t*.iso ", {"*.bin", "*.rom", "*.iso"}},
      {", ,", {}},
  };
  for (const auto& [list, patterns] : cases) {
    TrelkLauncherCModResource resource{};
    std::snprintf(resource.extensions, sizeof resource.extensions, "%s", list);
    EXPECT_EQ(lobby_file_patterns(resource), patterns) << '"' << list << '"';
  }
  TrelkLauncherCModResource full{};
  std::memset(full.extensions, 'x', sizeof full.extensions);  // no terminator
  const auto cut = lobby_file_patterns(full);
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].size(), sizeof full.extensions);
}

}  // namespace
