// The start-from list and the PlayStation target's scan of saved states and replays.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "launcher/model/model.hpp"
#include "launcher/model/start_from_scan.hpp"
#include "platform/environment.hpp"
#include "platform/path_text.hpp"
#include "temporary_folder.hpp"

namespace {

using sablon::testing::TemporaryFolder;
namespace fs = std::filesystem;

// These tests build saved states, previews and replays byte by byte, scan the folder that holds
// them, and check which entries come back and in what order. The helpers nest: little-endian words
// make up chunks, chunks and a header make up a replay, and a last helper writes the bytes with a
// chosen modification time, because the scan sorts by time. The final test skips the files and
// passes entries straight to the model, then follows a selection to the environment variables that
// hand it over.
void put32(std::string& out, u32 v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

// The size field counts the data without its padding. The zeros fill up to a multiple of 4, so 9
// bytes get 3 more, and the outer remainder keeps a multiple of 4 from getting 4 extra.
std::string chunk(u32 tag, const std::string& data) {
  std::string out;
  put32(out, tag);
  put32(out, static_cast<u32>(data.size()));
  out += data;
  out.append((4 - data.size() % 4) % 4, '\0');
  return out;
}

// The header is 8 + 5 * 4 = 28 bytes. The body has 12 bytes per record whatever record_size says,
// so passing 16 makes the header disagree with the body, and size_error makes the file one byte
// too long or too short.
std::string replay(const std::string& chunks, u32 records = 2, u32 record_size = 12, int size_error = 0) {
  std::string out("PSXRTI3\0", 8);
  for (u32 v : {3u, record_size, records, 0u, static_cast<u32>(chunks.size())}) put32(out, v);
  out += chunks;
  out.append(12 * records, '\0');
  if (size_error > 0) out.push_back('\0');
  if (size_error < 0) out.pop_back();
  return out;
}

// The code hash sits at offset 16, after the tag and 12 zero bytes, in a file of 36 bytes.
std::string state(u32 code_hash) {
  std::string out;
  put32(out, 0x50535842);
  out.append(12, '\0');
  put32(out, code_hash);
  out.append(16, '\0');
  return out;
}

// The stream is a temporary, closed at the end of its statement, so the later write can't
// overwrite the time set afterwards. A failed assertion returns from this helper only, and the
// test goes on.
void write_at(const fs::path& path, const std::string& bytes, s64 seconds) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
  const std::chrono::sys_seconds when{std::chrono::seconds{seconds}};
  std::error_code error;
  fs::last_write_time(path, std::chrono::file_clock::from_sys(when), error);
  ASSERT_FALSE(error) << error.message();
}

// An empty chunk with this tag makes a replay count as started from power-on. Joined with a 0x301
// chunk it makes the file invalid.
const std::string kPowerOn = chunk(0x306, "");

TEST(LauncherStartScan, OnlyTheNewestGamesStatesAreListedThenItsReplays) {
  TemporaryFolder root("start-scan");
  const fs::path saves = root.path() / "saves";
  fs::create_directories(root.path() / "overlay_toolchain" / "include");
  // The hash to compare with comes from this header under the root folder. A file with the same
  // hash gets code_match 1, one with another hash 2, and one without a hash 0.
  std::ofstream(root.path() / "overlay_toolchain" / "include" / "overlay_codegen_hash.h")
      << "#define PSX_OVERLAY_CODEGEN_HASH 0x1A2B3C4Du\n";
  // The game is picked by its newest valid state, the one at 3000. The two files at 4000 have
  // invalid names and must not influence that, and the valid states at 2000 and 500 are only
  // counted as others.
  write_at(saves / "scph1001" / "state_0000ABCD_slot00.pst", state(0x1A2B3C4D), 1000);
  write_at(saves / "scph1001" / "state_0000ABCD_disc2_slot03.pst", state(7), 3000);
  write_at(saves / "scph1001" / "state_0000ABCD_slot12.pst", state(7), 4000);        // no slot 13
  write_at(saves / "scph1001" / "state_0000ABCD_disc0_slot04.pst", state(7), 4000);  // the disc form needs a disc
  write_at(saves / "openbios" / "state_0000ABCD_slot01.pst", state(7), 2000);        // another BIOS folder
  write_at(saves / "scph1001" / "state_0000FFFF_slot01.pst", state(7), 500);         // another game
  std::string preview;
  // Three words form the preview's header, with a width of 2 and a height of 1. The pixels
  // therefore start at offset 12 and take 2 * 1 * 4 = 8 bytes.
  put32(preview, 0x48545350), put32(preview, 2), put32(preview, 1);
  preview.append(8, 'p');
  write_at(saves / "scph1001" / "state_0000ABCD_slot00.thumb", preview, 1000);
  // The hash in the text chunk is in lower case and without a prefix, yet it must match the one in
  // the header file.
  write_at(saves / "replays" / "run_1-boot-20261229-101500Z.psxrpl",
           replay(kPowerOn + chunk(0x80000305, "Boss rush") + chunk(0x80000308, "x\ncodegen=1a2b3c4d\n")), 5000);
  // Both replays have time 5000, so the path decides. Where the names part, '-' sorts before '.',
  // which puts this file first.
  write_at(saves / "replays" / "run_1-boot-20261229-101500Z-2.psxrpl", replay(chunk(0x301, "")), 5000);

  LauncherStartEntry entries[48];
  LauncherStartScanSummary summary{};
  const int n = psx_start_scan(sablon::platform::path_to_utf8(saves).c_str(),
                               sablon::platform::path_to_utf8(root.path()).c_str(), entries, 48, &summary);
  // States come before replays even though the replays are newer.
  ASSERT_EQ(n, 4);
  EXPECT_EQ(summary.code_hash_known, 1);
  EXPECT_EQ(summary.other_states, 2);
  // Labels count slots from 1, so slot03 reads as Slot 4.
  EXPECT_STREQ(entries[0].label, "Slot 4");
  EXPECT_EQ(entries[0].disc, 2);
  EXPECT_EQ(entries[0].code_match, 2);
  EXPECT_STREQ(entries[1].label, "Slot 1");
  EXPECT_EQ(entries[1].code_match, 1);
  EXPECT_EQ(entries[1].image_width, 2u);
  EXPECT_EQ(entries[1].image_offset, 12u);
  // Equal times: the smaller path first.
  EXPECT_STREQ(entries[2].label, "Replay");
  EXPECT_EQ(entries[2].code_match, 0);
  EXPECT_STREQ(entries[3].label, "Boss rush");
  EXPECT_EQ(entries[3].from_power_on, 1);
  EXPECT_EQ(entries[3].code_match, 1);
  // The frame count is the number of records in the replay.
  EXPECT_EQ(entries[3].frame_count, 2u);
}

TEST(LauncherStartScan, ReplayNamesAndFilesThatAreRefused) {
  const std::string good = replay(kPowerOn);
  struct Case {
    std::string name;
    std::string bytes;
    bool listed;
  };
  // A numeric suffix may have one or two digits and no leading zero, so -10 is listed while -0,
  // -01 and -100 are not. Among the unknown tags, 0x80000200 is skipped and 0x80000199 makes the
  // file invalid.
  const std::vector<Case> cases = {
      {"a-boot-20261229-101500Z", good, true},
      {"a-boot-20261229-101500Z-10", good, true},
      {"a-boot-20261229-101500Z-0", good, false},
      {"b-boot-20261229-101500Z-01", good, false},
      {"c-boot-20261229-101500Z-100", good, false},
      {"-boot-20261229-101500Z", good, false},
      {"d e-boot-20261229-101500Z", good, false},
      {"f-boot-20261229-101500Z", replay(kPowerOn + chunk(0x301, "")), false},
      {"g-boot-20261229-101500Z", replay(kPowerOn, 2, 16), false},
      {"h-boot-20261229-101500Z", replay(kPowerOn, 2, 12, 1), false},
      {"i-boot-20261229-101500Z", replay(kPowerOn, 2, 12, -1), false},
      {"j-boot-20261229-101500Z", replay(kPowerOn + chunk(0x80000200, "skip")), true},
      {"k-boot-20261229-101500Z", replay(kPowerOn + chunk(0x80000199, "")), false},
      {"l-boot-20261229-101500Z", replay(kPowerOn + chunk(0x80000305, std::string(97, 't'))), true},
      {"m-boot-20261229-101500Z", replay(kPowerOn + chunk(0x80000305, "tab\there")), true},
  };
  for (const Case& c : cases) {
    // A new folder for each case means the count can only be 0 or 1. The root folder and the
    // summary are both left out here, which the scan accepts.
    TemporaryFolder saves("one-replay");
    write_at(saves.path() / "replays" / (c.name + ".psxrpl"), c.bytes, 100);
    LauncherStartEntry entries[48];
    const int n = psx_start_scan(sablon::platform::path_to_utf8(saves.path()).c_str(), nullptr, entries, 48, nullptr);
    EXPECT_EQ(n, c.listed ? 1 : 0) << c.name;
    if (n == 1) {
      // A title of 97 characters or one with a tab doesn't remove the replay. It is ignored and
      // the default label takes its place.
      EXPECT_STREQ(entries[0].label, "Replay from power-on") << c.name;
    }
  }
}

TEST(LauncherStartScan, TwentyFourOfEachKindAreKept) {
  TemporaryFolder saves("start-many");
  // Disc numbers start at 1 because a name with disc 0 would not count as a state.
  for (int i = 0; i < 30; ++i) {
    write_at(saves.path() / "scph1001" / ("state_00000001_disc" + std::to_string(i + 1) + "_slot01.pst"), state(1),
             1000 + i);
    char name[64];
    std::snprintf(name, sizeof name, "r-boot-20261229-1015%02dZ.psxrpl", i);
    write_at(saves.path() / "replays" / name, replay(kPowerOn), 2000 + i);
  }
  LauncherStartEntry entries[48];
  LauncherStartScanSummary summary{};
  EXPECT_EQ(psx_start_scan(sablon::platform::path_to_utf8(saves.path()).c_str(), nullptr, entries, 48, &summary), 48);
  // Thirty of each kind less the 24 kept leaves 6 dropped. The oldest go: times run from 1029 down
  // to 1029 - 23 = 1006, and the replays begin at index 24.
  EXPECT_EQ(summary.states_dropped, 6);
  EXPECT_EQ(summary.replays_dropped, 6);
  EXPECT_EQ(entries[0].timestamp, 1029);
  EXPECT_EQ(entries[23].timestamp, 1006);
  EXPECT_EQ(entries[24].kind, kStartReplay);
  EXPECT_EQ(entries[24].timestamp, 2029);
}

TEST(LauncherStartList, StoresAtMost48AndHandsTheChoiceOver) {
  auto m = std::make_unique<LauncherModel>();
  launcher_model_init(m.get(), nullptr, nullptr, nullptr);
  m->start_from_available = true;
  std::vector<LauncherStartEntry> many(60);
  for (auto& e : many) e.kind = kStartState, e.slot = 3;
  // Sixty entries are cut to 48 without an error, and a negative count empties the list.
  launcher_model_set_start_entries(m.get(), many.data(), 60, nullptr);
  EXPECT_EQ(launcher_model_start_count(m.get()), 48);
  launcher_model_set_start_entries(m.get(), many.data(), -1, nullptr);
  EXPECT_EQ(launcher_model_start_count(m.get()), 0);
  LauncherStartEntry two[2]{};
  two[0].kind = kStartState, two[0].slot = 5;
  two[1].kind = kStartReplay;
  std::strcpy(two[1].path, "/saves/replays/a.psxrpl");
  launcher_model_set_start_entries(m.get(), two, 2, nullptr);
  // A new list comes with nothing selected, shown as -1.
  EXPECT_EQ(launcher_model_start_selected(m.get()), -1);
  m->settings.record_replay = 1;
  // Choosing a start switches off the recording of a replay.
  launcher_model_select_start(m.get(), 0);
  EXPECT_EQ(m->settings.record_replay, 0);
  // Both variables begin with values the call must replace, so an output left unwritten would be
  // noticed. For a state the path comes back null.
  s32 slot = 0;
  const char* path = "x";
  EXPECT_EQ(launcher_model_start_handover(m.get(), &slot, &path), 1);
  EXPECT_EQ(slot, 5);
  EXPECT_EQ(path, nullptr);
  sablon::platform::set_environment_variable("PSX_REPLAY_FILE", "left by someone else");
  psx_start_from_apply(m.get(), false);
  EXPECT_STREQ(std::getenv("PSX_LOAD_SLOT"), "5");
  EXPECT_STREQ(std::getenv("PSX_REPLAY_FILE"), "left by someone else");  // never set here, never removed
  // Changing from a state to a replay has to remove the slot variable set before, or both starts
  // would be handed over at once.
  launcher_model_select_start(m.get(), 1);
  psx_start_from_apply(m.get(), false);
  EXPECT_EQ(std::getenv("PSX_LOAD_SLOT"), nullptr);
  EXPECT_STREQ(std::getenv("PSX_REPLAY_FILE"), "/saves/replays/a.psxrpl");
  // This time the replay variable was set by the model, so clearing removes it, unlike the foreign
  // value above.
  psx_start_from_apply(m.get(), true);
  EXPECT_EQ(std::getenv("PSX_REPLAY_FILE"), nullptr);
}

}  // namespace
