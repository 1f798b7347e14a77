// The mode page's online card from the host's answers and the clock, and the file patterns of a lobby
// mod's resource.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/screens/netplay/netplay_pages.hpp"
#include "launcher/screens/netplay/netplay_rules.hpp"
#include "netplay_lobby/test_lobby.hpp"

namespace {

using sablon::testing::TestLobby;

// Feeds hand-made host answers, lobby rooms and guest records to np_online_card, np_bios_line and
// np_guest_card, and compares the texts and flags that come back. The online card reads its
// answers through a player's callback table, which TestLobby backs with the values set in
// lobby.script. Its check timer lives in the caller's since variable, so successive calls with the
// same variable depend on their order. The BIOS line and the guest card are worked out from plain
// structs filled in by the tests, with no lobby behind them.
constexpr const char* kOffline = "Online play is not available in this build.";
constexpr const char* kNeedsSignin = "Online play requires Discord sign-in. Sign-in is currently unavailable.";
constexpr const char* kFind =
    "Find players on the lobby server. Sign in with Discord so your name is yours across sessions.";
// The three escaped bytes are the UTF-8 form of an ellipsis. A hex escape takes in every hex digit
// after it, so text added behind it that begins with 0-9 or a-f would need a string literal of its
// own.
constexpr const char* kChecking = "Checking your saved sign-in\xE2\x80\xA6";

TEST(NetplayOnlineCard, FollowsTheHostsAnswersAndWhatItLacks) {
  struct Case {
    const char* what;
    int state;
    int available;
    // Each flag nulls one entry of the callback table, as for a host that does not provide that
    // function.
    bool drop_connect, drop_state, drop_begin;
    bool enabled;
    const char* body;
  };
  // The rows fix the precedence. A missing connect gives the offline text whatever the sign-in
  // state is, and is the one thing that disables the card here. Next, an unavailable service or a
  // missing sign-in callback gives the sign-in text but leaves the card enabled. Only then does
  // the ordinary text appear.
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
    // The entries are nulled in a copy, so the player's own table keeps its functions.
    TrelkLauncherCNetplayCallbacks t = ana.table;
    if (c.drop_connect) t.connect = nullptr;
    if (c.drop_state) t.signin_state = nullptr;
    if (c.drop_begin) t.begin_signin = nullptr;
    double since = 0;
    const NpOnlineCard card = np_online_card(&t, 100, &since);
    EXPECT_EQ(card.enabled, c.enabled);
    EXPECT_STREQ(card.body, c.body);
    // drop_connect has no part in this: the row "checking, no connect" shows the offline text, yet
    // since must still become 100.
    const bool checking = c.state == 1 && c.available != 0 && !c.drop_state && !c.drop_begin;
    EXPECT_EQ(since, checking ? 100 : 0) << "the timer runs only while a saved sign-in is checked";
  }
  // Starting from 7 rather than 0 shows that a null table also resets the timer.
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
  // The first call stores 50 as the start. At 55.0 exactly 5 seconds have passed and the card is
  // still held, so the limit itself belongs to the wait; 55.25 is the first time past it.
  for (const double now : {50.0, 52.5, 55.0}) {
    const NpOnlineCard card = np_online_card(&ana.table, now, &since);
    EXPECT_FALSE(card.enabled) << now;
    EXPECT_STREQ(card.body, kChecking);
    EXPECT_FALSE(card.long_check);
  }
  // The later calls must leave the start alone. If each one moved it to its own time, the wait
  // would never end.
  EXPECT_EQ(since, 50);
  const NpOnlineCard later = np_online_card(&ana.table, 55.25, &since);
  EXPECT_TRUE(later.enabled);
  EXPECT_TRUE(later.long_check);
  EXPECT_STREQ(later.body, kFind);
  // Any other answer stops the timer; the next check starts a fresh 5 s.
  lobby.script.signin_state = 0;
  // The result is unused, but the call is needed: without it since would stay 50, and the check at
  // 57 would count 7 seconds and enable the card at once.
  np_online_card(&ana.table, 56, &since);
  EXPECT_EQ(since, 0);
  lobby.script.signin_state = 1;
  EXPECT_FALSE(np_online_card(&ana.table, 57, &since).enabled);
  EXPECT_EQ(since, 57);
}

}  // namespace

namespace {

// Fields not named here stay zero, and a name longer than the array is cut and still terminated.
// Whether the seat counts as taken is set apart, in the room's seat_occupied.
TrelkLauncherCNetplayMember seated(const char* name, bool host, bool reported, bool dump, bool builtin) {
  TrelkLauncherCNetplayMember m{};
  std::snprintf(m.name, sizeof m.name, "%s", name);
  m.is_host = host;
  m.bios_reported = reported;
  m.has_bios_dump = dump;
  m.uses_builtin_bios = builtin;
  return m;
}

TEST(NetplayBiosLine, FollowsTheHostsChoiceThenEveryonesDump) {
  const char* kOpen = "Host has selected OpenBIOS for this session.";
  const char* kAgree = "All users agree on proprietary BIOS SCPH1001.bin for this session.";
  const char* kLacks = "1 or more users lacks proprietary BIOS, using OpenBIOS for this session instead.";
  struct Case {
    const char* what;
    std::vector<TrelkLauncherCNetplayMember> seats;
    const char* first_line;  // null: no line
    bool warn;
  };
  // The host's seat decides first: without a report from it, or with the built-in BIOS in use, the
  // guests' dumps do not matter. After that a single guest can turn the answer. In the last row
  // the guest has the dump flag set but never reported, and so counts as lacking it.
  const Case cases[] = {
      {"no host seated", {seated("Ana", false, true, true, false)}, nullptr, false},
      {"host without a report",
       {seated("Cy", true, false, false, false), seated("Ana", false, true, true, false)},
       kOpen,
       false},
      {"host on OpenBIOS",
       {seated("Cy", true, true, true, true), seated("Ana", false, true, true, false)},
       kOpen,
       false},
      {"everyone has the dump",
       {seated("Cy", true, true, true, false), seated("Ana", false, true, true, false)},
       kAgree,
       false},
      {"a guest lacks it",
       {seated("Cy", true, true, true, false), seated("Ana", false, true, false, false)},
       kLacks,
       true},
      {"a guest never reported",
       {seated("Cy", true, true, true, false), seated("Ana", false, false, true, false)},
       kLacks,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LobbySnapshot room{};
    // Four seats exist but at most two are filled. The empty ones are zeroed and so have no dump;
    // "everyone has the dump" can hold only if unoccupied seats are skipped.
    room.seat_count = 4;
    for (u64 i = 0; i < c.seats.size(); ++i) {
      room.seats[i] = c.seats[i];
      room.seat_occupied[i] = 1;
    }
    // Starts as the opposite of the expected value, so the check below fails unless np_bios_line
    // writes it.
    bool warn = !c.warn;
    const char* line = np_bios_line(room, &warn);
    if (c.first_line == nullptr) {
      EXPECT_EQ(line, nullptr);
      continue;
    }
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(std::string(line).substr(0, std::string(line).find('\n')), c.first_line);
    EXPECT_EQ(warn, c.warn);
    EXPECT_NE(std::strstr(line, "\nNote: Save states are not cross compatible"), nullptr);
  }
}

TEST(NetplayGuestCard, ItsStateAndWhoMayClickIt) {
  struct Case {
    const char* what;
    bool self, can_bring, has, offers, allowed, viewer_host;
    bool in, clickable;
    const char* starts;
  };
  // In each row clickable equals self or viewer_host, even where the launcher is too old to bring
  // a card. The last row also shows that the old-launcher text comes before the one about cards
  // being turned off.
  const Case cases[] = {
      {"in, seen by P2", true, true, true, true, true, false, true, true, "P2's memory card is in: Bo brings"},
      {"in, seen by a third player", false, true, true, true, true, false, true, false, "P2's memory card is in"},
      {"older launcher", false, false, false, false, true, false, false, false,
       "Bo's launcher cannot bring a memory card (older build)."},
      {"has one, not offered, seen by the host", false, true, true, false, true, true, false, true,
       "Bo has a memory card but has not offered it. Only Bo can turn\nthat on."},
      {"has one, P2 invited", true, true, true, false, true, false, false, true, "Click to bring your slot-1"},
      {"no card, P2", true, true, false, false, true, false, false, true, "No memory card enabled in your slot 1."},
      {"no card, others", false, true, false, false, true, false, false, false, "Bo has no slot-1 memory card"},
      {"turned off, host", false, true, true, true, false, true, false, true, "Guest memory cards are turned off"},
      {"turned off, older launcher", false, false, true, true, false, true, false, true, "Bo's launcher cannot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TrelkLauncherCNetplayMember p2{};
    std::snprintf(p2.name, sizeof p2.name, "Bo");
    p2.is_self = c.self;
    p2.can_bring_card = c.can_bring;
    p2.has_card = c.has;
    p2.offers_card = c.offers;
    const NpGuestCard card = np_guest_card(p2, c.allowed, c.viewer_host);
    EXPECT_EQ(card.in, c.in);
    EXPECT_EQ(card.clickable, c.clickable);
    // rfind with position 0 can match only at the start, which makes this a prefix test; the rest
    // of the tooltip is free to differ.
    EXPECT_EQ(card.tooltip.rfind(c.starts, 0), 0u) << card.tooltip;
  }
  // With all three card flags set, only the permission and the viewer vary, which picks the
  // closing hint. A viewer who is neither P2 nor the host gets no hint.
  TrelkLauncherCNetplayMember p2{};
  p2.can_bring_card = p2.has_card = p2.offers_card = 1;
  EXPECT_NE(np_guest_card(p2, true, true).tooltip.find("\nClick to turn it off."), std::string::npos);
  EXPECT_NE(np_guest_card(p2, false, true).tooltip.find("\nClick to allow P2's card."), std::string::npos);
  EXPECT_EQ(np_guest_card(p2, false, false).tooltip.find("Click"), std::string::npos);
}

}  // namespace
