// The footer's play caption and blocked-play reasons, and the join dialogs' rules, on models built from
// the test host.
#include "launcher/screens/frame/footer_text.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "launcher/model/model.hpp"
#include "launcher/screens/frame/join_rules.hpp"
#include "launcher/screens/netplay/netplay_pages.hpp"
#include "launcher_host/hosted_model.hpp"

namespace {

using sablon::testing::LauncherTestHost;

using Built = sablon::testing::HostedModel;

// Folds the result and the text into one string: the written reason when the call returns true,
// "(headline)" when it returns false. Indices count from zero, so tpak 1 is reported as Player 2
// and card 1 as Card 2.
std::string reason(const LauncherModel* m, int tpak = -1, int card = -1) {
  char out[512] = "";
  return footer_play_blocked_reason(m, tpak, card, out, sizeof out) ? out : "(headline)";
}

// The steps share one model. A null label gives PLAY, and a label gives LAUNCH only while no media
// key is required.
TEST(FooterText, PlayCaptionFollowsTheHostsWording) {
  Built wii("wii");
  LauncherModel* m = wii.model.get();
  m->in_game = true;
  EXPECT_STREQ(footer_play_caption(m), "RESUME");
  m->in_game = false;
  m->media_label = nullptr;
  EXPECT_STREQ(footer_play_caption(m), "PLAY");
  m->media_label = "Game files";
  m->media_key_required = true;
  EXPECT_STREQ(footer_play_caption(m), "PLAY");
  m->media_key_required = false;
  EXPECT_STREQ(footer_play_caption(m), "LAUNCH");
}

// One model is walked through the blockers, each step clearing the one before, so the order of the
// assignments is part of the test.
TEST(FooterText, TheFirstBlockingReasonWins) {
  Built wii("wii");
  LauncherModel* m = wii.model.get();
  m->media_key_required = true;
  m->media_key_present = false;
  EXPECT_EQ(reason(m), "Select the common key in Settings first.");
  m->media_key_required = false;
  m->bios_applies = false;
  m->rom_loaded = true;
  // A size text of "--" blocks play even though rom_loaded is true, and a null media_noun makes
  // the wording fall back to "ROM".
  std::strcpy(m->rom_size_text, "--");
  m->media_noun = nullptr;
  EXPECT_EQ(reason(m), "Select a valid ROM first") << "an unreadable image is not a valid one";
  std::strcpy(m->rom_size_text, "1.00 MB (8 Mbit)");
  m->media_noun = "Game";
  EXPECT_EQ(reason(m, 1), "Select a cartridge and battery save for Player 2's Transfer Pak");
  m->job_busy = true;
  EXPECT_EQ(reason(m), "Wait for the current setup job to finish");
  m->job_busy = false;
  // The size text is valid by now, so the state of rom_message decides: empty gives the generic
  // sentence, while any text there makes the call return false.
  m->rom_message[0] = '\0';
  EXPECT_EQ(reason(m), "Select a valid Game first");
  std::strcpy(m->rom_message, "The image is not the supported dump.");
  EXPECT_EQ(reason(m), "(headline)");
}

TEST(FooterText, ACardWithoutNameOrStatusIsNamedByItsNumber) {
  Built gc("gamecube");
  LauncherModel* m = gc.model.get();
  // Clears the earlier blockers so that the card is the reason reached; the readiness assertion
  // below confirms it before any card text is compared.
  m->media_key_required = false;
  m->bios_applies = false;
  m->rom_loaded = true;
  std::strcpy(m->rom_size_text, "1.00 MB (8 Mbit)");
  TrelkLauncherCHostCardSlot slots[2]{};
  TrelkLauncherCHostCards cards{};
  cards.slots = slots;
  cards.slot_count = 2;
  // The model holds just the address of cards, which in turn points at slots, so both locals must
  // stay alive while reason() runs.
  m->host_cards = &cards;
  m->host_card_info[1].message[0] = '\0';
  ASSERT_TRUE(launcher_model_rom_sources_ready(m));
  EXPECT_EQ(reason(m, -1, 1), "Card 2: This memory card cannot be used.");
  slots[1].label = "Slot B";
  // Fills the whole array and leaves no terminating zero, so a reader that relied on one would run
  // past the record.
  std::memset(m->host_card_info[1].message, 'x', sizeof m->host_card_info[1].message);
  EXPECT_EQ(reason(m, -1, 1), "Slot B: " + std::string(sizeof m->host_card_info[1].message, 'x'))
      << "a status filling its record is read to its end only";
}

// Only state 1 shows the time, as minutes and two-digit seconds: 75 is 1 * 60 + 15, hence 1:15.
// State 2 returns to the plain sign although seconds is still 75.
TEST(FooterText, TheAutomatchSignCarriesTheQueuedTime) {
  char label[64];
  FooterAutomatch a;
  footer_automatch_label(a, label, sizeof label);
  EXPECT_STREQ(label, "\xE2\x9A\xA1 Automatch") << "a host without the state query is never queued";
  a.state = 1;
  a.seconds = 75;
  footer_automatch_label(a, label, sizeof label);
  EXPECT_STREQ(label, "\xE2\x9A\xA1 Queued 1:15");
  a.state = 2;
  footer_automatch_label(a, label, sizeof label);
  EXPECT_STREQ(label, "\xE2\x9A\xA1 Automatch");
}

TEST(FooterText, TheAutomatchTooltipNamesWhatHoldsItBack) {
  struct Case {
    bool supported, offered;
    int state, waiting;
    const char* tip;
  };
  // The first row is queued with three waiting, yet missing support decides the text. In state 1
  // the waiting count picks between the two "click to leave" tips.
  const Case cases[] = {
      {false, false, 1, 3, "This build has no automatch support yet"},
      {true, false, 0, 0, "This lobby server does not offer automatch"},
      {true, true, 3, 0, "Answer the match offer to continue"},
      {true, true, 1, 0, "Nobody else is waiting yet - click to leave"},
      {true, true, 1, 2, "Others are waiting in this queue - click to leave"},
      {true, true, 0, 0, "Queue for a match against anyone else waiting"},
  };
  for (const Case& c : cases) {
    FooterAutomatch a;
    a.supported = c.supported;
    a.offered = c.offered;
    a.state = c.state;
    a.waiting = c.waiting;
    EXPECT_STREQ(footer_automatch_tooltip(a), c.tip);
  }
}

// Blockers are set together and removed one at a time to pin their order. With one seat taken,
// cannot_launch is already 1 but the missing player is named first; likewise local_missing_count
// is named before not_ready_count. A null result means nothing holds the launch back.
TEST(FooterText, TheLobbyHostWaitsForTheFirstMissingThing) {
  LobbySnapshot room{};
  room.occupied_seats = 1;
  room.cannot_launch = 1;
  EXPECT_STREQ(footer_lobby_play_blocker(room), "Waiting for another player to join");
  room.occupied_seats = 2;
  EXPECT_STREQ(footer_lobby_play_blocker(room), "Select your copy of the game first");
  room.cannot_launch = 0;
  room.local_missing_count = 1;
  room.not_ready_count = 1;
  EXPECT_STREQ(footer_lobby_play_blocker(room), "Select the files this lobby's mods need first");
  room.local_missing_count = 0;
  EXPECT_STREQ(footer_lobby_play_blocker(room),
               "Waiting for every player to be ready (their copy of the game, or this lobby's mods)");
  room.not_ready_count = 0;
  room.needs_files_count = 2;
  EXPECT_STREQ(footer_lobby_play_blocker(room), "Waiting for every player to select the files this lobby's mods need");
  room.needs_files_count = 0;
  EXPECT_EQ(footer_lobby_play_blocker(room), nullptr);
}

TEST(JoinRules, DirectJoinNeedsAHostAndAPortFrom1To65535) {
  struct Case {
    const char* host;
    const char* port;
    bool allowed;
  };
  // The ports sit on both sides of each limit: 1 and 65535 pass, 0 and 65536 do not. The
  // twenty-digit port exceeds 64 bits and must be refused, not wrapped into range. Leading zeros
  // are accepted, so "00080" counts as 80.
  const Case cases[] = {
      {"10.0.0.2", "7777", true}, {"10.0.0.2", "1", true},      {"10.0.0.2", "65535", true},
      {"10.0.0.2", "0", false},   {"10.0.0.2", "65536", false}, {"10.0.0.2", "77a7", false},
      {"10.0.0.2", "", false},    {"", "7777", false},          {"10.0.0.2", "99999999999999999999", false},
      {"10.0.0.2", "-1", false},  {"10.0.0.2", "00080", true},
  };
  for (const Case& c : cases) EXPECT_EQ(join_direct_allowed(c.host, c.port), c.allowed) << c.host << " " << c.port;
}

TEST(JoinRules, TheDirectAddressIsWholeOrNotSent) {
  char out[40];
  ASSERT_TRUE(join_direct_address("192.168.1.20", "7777", out, sizeof out));
  EXPECT_STREQ(out, "lan:192.168.1.20:7777");
  ASSERT_TRUE(join_direct_address("", "", out, sizeof out));
  EXPECT_STREQ(out, "lan:127.0.0.1:7777");
  // Forty characters of host plus "lan:" and ":7777" make 49, too many for the 40-byte buffer, so
  // the call fails instead of cutting the address short.
  EXPECT_FALSE(join_direct_address(std::string(40, 'h').c_str(), "7777", out, sizeof out));
  EXPECT_STREQ(join_error_text(-2, true), "Incorrect password.");
  EXPECT_STREQ(join_error_text(-2, false), "Incorrect password.");
  EXPECT_STREQ(join_error_text(-3, false), "No LAN/Direct IP lobby at that address.");
  EXPECT_STREQ(join_error_text(-1, false), "Could not join lobby.");
  EXPECT_STREQ(join_error_text(-9, true), "Could not join (lobby full, already started, or game/version mismatch).");
}

}  // namespace
