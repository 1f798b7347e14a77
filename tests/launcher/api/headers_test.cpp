// Every launcher header compiles on its own terms in one unit, and the records whose bytes are fixed
// (by a host built apart, or by the files and peers they stand for) keep those bytes.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <set>
#include <thread>

#include "launcher/api/binding_codes.hpp"
#include "launcher/api/card_service.hpp"
#include "launcher/api/custom_content.hpp"
#include "launcher/api/host_config.hpp"
#include "launcher/api/host_records.hpp"
#include "launcher/api/input_device.hpp"
#include "launcher/api/mod_provider.hpp"
#include "launcher/api/netplay.hpp"
#include "launcher/api/settings.hpp"
#include "launcher/api/view.hpp"
#include "launcher/binds/binds.hpp"
#include "launcher/binds/stores/keyboard_profiles.hpp"
#include "launcher/emoji/emoji.hpp"
#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/model/start_entry.hpp"
#include "launcher/model/system_profile.hpp"
#include "launcher/moderation/moderation.hpp"
#include "launcher/net/cover.hpp"
#include "launcher/net/udp_port.hpp"
#include "launcher/run/run.hpp"
#include "launcher/screens/frame/page_frame.hpp"
#include "launcher/screens/frame/window.hpp"
#include "launcher/screens/game/game_panels.hpp"
#include "launcher/screens/netplay/netplay_pages.hpp"
#include "launcher/screens/players/player_panels.hpp"
#include "launcher/screens/settings/mod_jobs.hpp"
#include "launcher/screens/settings/settings_pages.hpp"
#include "launcher/screens/widgets/emoji_text.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/settings/settings_file.hpp"
#include "launcher/shell/assets.hpp"
#include "launcher/shell/boot_timing.hpp"
#include "launcher/shell/input.hpp"
#include "launcher/shell/mod_visibility.hpp"
#include "launcher/shell/pickers.hpp"
#include "launcher/shell/platform.hpp"
#include "launcher/shell/script.hpp"
#include "launcher/theme/theme.hpp"
#include "launcher_host/launcher_host.hpp"

namespace {

using sablon::testing::launcher_consoles;
using sablon::testing::LauncherTestHost;

// Netplay positions that no entry takes; a host built apart leaves them null.
constexpr int kUnusedNetplaySlots[] = {7, 21, 22, 34, 35, 37, 38, 46, 47, 48, 49, 74, 75, 118, 119};
// Slot 0 holds the context and slots 1 to 134 the entries. With the 15 unused positions taken off,
// 119 must be filled.
constexpr int kNetplaySlots = 135;

// These numbers are a contract with code and files built elsewhere: a field added, moved or
// resized in one of these records breaks them even where everything here still compiles.
TEST(LauncherRecords, KeepTheBytesTheirPeersAndFilesFix) {
  EXPECT_EQ(sizeof(TrelkLauncherCNetplayLobby), 240u);  // the lobby record a join passes back
  EXPECT_EQ(offsetof(TrelkLauncherCNetplayLobby, name), 40u);
  // From name at 40 to players at 200 there are 160 bytes, and the record ends 40 bytes later.
  EXPECT_EQ(offsetof(TrelkLauncherCNetplayLobby, players), 200u);
  EXPECT_EQ(sizeof(LauncherSettings::netplay_match), 31u * 8u);  // the match record's 31 words
  EXPECT_EQ(sizeof(TrelkLauncherCContentOption), 512u);
  EXPECT_EQ(sizeof(TrelkLauncherCPeripheralConfig::path), 1024u);
  EXPECT_EQ(sizeof(LauncherInputDevice::identity), 65u);  // 64 hex digits and the terminator
  // The disc check record, in the order the host fills it.
  EXPECT_EQ(offsetof(TrelkLauncherCDiscCheck, region), 16u);
  EXPECT_EQ(offsetof(TrelkLauncherCDiscCheck, header_ok), 24u);
  EXPECT_EQ(offsetof(TrelkLauncherCDiscCheck, fingerprint), 40u);
  // The fingerprint starts at 40 and takes 65 bytes up to here, as many as the device identity
  // above. An odd offset works because the note needs no alignment.
  EXPECT_EQ(offsetof(TrelkLauncherCDiscCheck, note), 105u);
}

TEST(LauncherTestHost, PosesAsEveryConsoleWithACompleteDescriptor) {
  ASSERT_EQ(launcher_consoles().size(), 22u);
  // Being a set, it drops repeats, so the size of 22 checked at the end proves that no two
  // consoles share an id.
  std::set<std::string> ids;
  for (const auto& console : launcher_consoles()) {
    SCOPED_TRACE(console.id);
    ids.insert(console.id);
    LauncherTestHost host(console.id);
    EXPECT_STREQ(host.config.console_name, console.console_name);
    EXPECT_EQ(host.config.players, console.players);
    // A text may be null and is then skipped. For the others strnlen stops at 4096, so a text
    // without a terminator within that range fails the test instead of being read on and on.
    for (const auto& [name, text] : host.texts()) {
      if (text) {
        EXPECT_LT(strnlen(text, 4096), 4096u) << name;
      }
    }
    // Every netplay slot the entries name is filled and every unused one stays null, read as a host
    // built apart reads the table: pointer-sized slots by position.
    void* slots[kNetplaySlots];
    // Ties the slot count to the real table: an entry added or removed stops the build until the
    // count and the unused positions are brought up to date.
    static_assert(sizeof slots == sizeof host.netplay);
    // Copies the bytes instead of casting the table, which reads its entries as plain pointers
    // without breaking the aliasing rules.
    std::memcpy(slots, &host.netplay, sizeof slots);
    // The first slot is the context, which callers pass back as the first argument of each entry,
    // as with last_error further down.
    EXPECT_EQ(slots[0], &host);
    const std::set<int> unused(std::begin(kUnusedNetplaySlots), std::end(kUnusedNetplaySlots));
    // Fails both ways: for a null where an entry belongs and for a pointer where the slot is
    // unused.
    for (int k = 1; k < kNetplaySlots; ++k) EXPECT_EQ(slots[k] == nullptr, unused.count(k) == 1) << "slot " << k;
  }
  EXPECT_EQ(ids.size(), 22u);
}

TEST(LauncherTestHost, WiiPoseLooksLikeTheProductHost) {
  LauncherTestHost host("wii");
  EXPECT_EQ(host.config.console_id, nullptr);
  // The null table and the zero capability go together: this pose offers no netplay.
  EXPECT_EQ(host.config.netplay, nullptr);
  EXPECT_EQ(host.config.cap_netplay, 0);
  EXPECT_NE(host.config.cap_host_bindings, 0);
  EXPECT_NE(host.config.media_key_required, 0);
  EXPECT_STREQ(host.config.media_noun, "Game WAD");
  EXPECT_STREQ(host.config.rom_cfg_path, "game-wad.cfg");
}

// Scripts the answers first, then calls through the config's function pointers as the launcher
// would, and last compares the record of the calls.
TEST(LauncherTestHost, RecordsCallsInOrderAndAnswersAsScripted) {
  LauncherTestHost host("psx");
  TrelkLauncherCDiscCheck scripted{};
  std::strcpy(scripted.serial, "SLUS-00001");
  scripted.verdict = 1;
  host.add_record("host.disc_verify", scripted);
  // The single answer is used up before the standing one, so the first bios_check gives 0 and
  // later ones 1.
  host.answer_once("host.bios_check", 0);
  host.answer("host.bios_check", 1);
  // The number picks the output buffer of the call: 0 is result and 1 is error.
  host.out_text("host.disc_prepare", 0, "/prepared/game.cue");
  host.out_text("host.disc_prepare", 1, "a reason far longer than the buffer it goes into");

  TrelkLauncherCDiscCheck check{};
  EXPECT_EQ(host.config.disc_verify("game.cue", &check), 1);  // filling a record counts as success
  EXPECT_STREQ(check.serial, "SLUS-00001");
  LauncherBiosCheck bios{};
  EXPECT_EQ(host.config.bios_check("scph.bin", &bios), 0);
  EXPECT_EQ(host.config.bios_check(nullptr, &bios), 1);
  char result[512] = {};
  char error[8] = {};
  // No answer was scripted for this entry, so it returns 0 although both buffers are filled.
  EXPECT_EQ(host.config.disc_prepare("game.cue", result, sizeof result, error, sizeof error), 0);
  EXPECT_STREQ(result, "/prepared/game.cue");
  // Eight bytes hold seven characters and the terminator.
  EXPECT_STREQ(error, "a reaso");  // cut to the buffer, terminated

  const auto calls = host.calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].name, "host.disc_verify");
  // Pointers are recorded as the word ptr and buffers as buf followed by their size, so the
  // comparison does not depend on addresses. A null text is recorded as (null).
  EXPECT_EQ(calls[0].args, (std::vector<std::string>{"game.cue", "ptr"}));
  EXPECT_EQ(calls[2].args, (std::vector<std::string>{"(null)", "ptr"}));
  EXPECT_EQ(calls[3].args, (std::vector<std::string>{"game.cue", "buf", "512", "buf", "8"}));
}

// Each add_record on a getter adds one item, and the matching count follows from that. Two items
// make indices 0 and 1 valid, and index 2 answers 0.
TEST(LauncherTestHost, ListsFollowTheirIndexAndCounts) {
  LauncherTestHost host("snes");
  TrelkLauncherCModFeature first{}, second{};
  std::strcpy(first.id, "a");
  std::strcpy(second.id, "b");
  host.add_record("mods.feature_get", first);
  host.add_record("mods.feature_get", second);
  host.answer_text("mods.last_error", "no such feature");

  EXPECT_EQ(host.mods.feature_count(host.mods.context), 2);
  TrelkLauncherCModFeature out{};
  EXPECT_EQ(host.mods.feature_get(host.mods.context, 1, &out), 1);
  EXPECT_STREQ(out.id, "b");
  EXPECT_EQ(host.mods.feature_get(host.mods.context, 2, &out), 0);
  EXPECT_STREQ(host.mods.last_error(host.mods.context), "no such feature");
  // The text scripted for mods stays with mods; the netplay entry of the same name still gives
  // null.
  EXPECT_EQ(host.netplay.last_error(host.netplay.context), nullptr);
}

// A job callback runs on a worker, reports progress from a thread of its own and waits until the test
// lets it finish.
TEST(LauncherTestHost, JobsCallBackFromOtherThreads) {
  LauncherTestHost host("psx");
  host.progress("host.rebuild", {{0.25f, "quarter"}, {-1.0f, ""}}, true);
  // Must come before the worker starts, or the call could finish before the test looks at it.
  host.hold("host.rebuild");
  host.answer("host.rebuild", 1);

  // Steps arrive on another thread while the test may be reading them, so both sides take the
  // mutex.
  struct Seen {
    std::mutex mutex;
    std::vector<std::pair<float, std::string>> steps;
  } seen;
  const TrelkLauncherCProgressFn report = [](void* job, float fraction, const char* text) {
    auto* s = static_cast<Seen*>(job);
    std::lock_guard lock(s->mutex);
    s->steps.emplace_back(fraction, text ? text : "(null)");
  };
  int answer = -1;
  std::thread worker([&] {
    char result[512] = {}, error[640] = {};
    answer = host.config.rebuild("src", result, sizeof result, error, sizeof error, report, &seen);
  });
  // Waits until the call has been recorded; otherwise the empty list below could simply mean that
  // the worker had not begun.
  host.wait_for_calls("host.rebuild", 1);
  {
    std::lock_guard lock(seen.mutex);
    EXPECT_TRUE(seen.steps.empty());  // still held
  }
  host.release("host.rebuild");
  // After the join nothing else writes, so answer and steps can be read without the lock.
  worker.join();
  EXPECT_EQ(answer, 1);
  // The empty text scripted with -1 reaches the callback as null, which it stores as (null).
  EXPECT_EQ(seen.steps, (std::vector<std::pair<float, std::string>>{{0.25f, "quarter"}, {-1.0f, "(null)"}}));
}

}  // namespace
