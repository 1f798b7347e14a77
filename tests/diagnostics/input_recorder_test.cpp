/*
 * Drives the input recorder through its C interface and compares the files it leaves in a
 * temporary folder. Configuring chooses the folder and reads the on/off setting, begin and end
 * bracket a run, and samples in between become lines only when a controller's input changes. The
 * recorder keeps its state between calls outside the fixture, so the order of configure, begin,
 * switch and input decides what is written and into which file.
 */
#include "diagnostics/input_recorder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/path_text.hpp"
#include "support/temporary_folder.hpp"

namespace {

using sablon::testing::read_text;
using sablon::testing::TemporaryFolder;
using sablon::testing::write_text;

// Resets the recorder before and after each test, since its state outlives the fixture object. The
// destructor body runs before `folder` is destroyed, so the last reset happens while the folder
// still exists.
class InputRecorder : public ::testing::Test {
 protected:
  InputRecorder() { wii_diagnostics_reset(); }
  ~InputRecorder() override { wii_diagnostics_reset(); }

  std::vector<std::filesystem::path> recordings() const {
    std::vector<std::filesystem::path> logs;
    const auto dir = folder.path() / "diagnostics";
    // A missing directory counts as no recordings, because directory_iterator would throw on it.
    if (!std::filesystem::exists(dir)) return logs;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      // The companion "x.log.state" has the extension ".state" and is left out.
      if (entry.path().extension() == ".log") logs.push_back(entry.path());
    }
    // Directory order is unspecified. Tests with two recordings rely on the sorted names putting
    // the earlier one first.
    std::sort(logs.begin(), logs.end());
    return logs;
  }
  std::string only_recording() const {
    const auto logs = recordings();
    EXPECT_EQ(logs.size(), 1u);
    return logs.empty() ? "" : read_text(logs.front());
  }

  TemporaryFolder folder;
};

// Sets only the buttons and leaves the other fields at their defaults, which appear as zeros in
// the expected lines.
WiiBluetoothInput remote(u16 buttons) {
  WiiBluetoothInput input;
  input.buttons = buttons;
  return input;
}

TEST_F(InputRecorder, RecordsEachControllersChangesInTheDocumentedLineFormat) {
  ASSERT_TRUE(wii_diagnostics_configure(sablon::platform::path_to_utf8(folder.path()).c_str()));
  EXPECT_TRUE(wii_diagnostics_enabled());
  wii_diagnostics_begin("0123abcd");
  WiiBluetoothInput full;
  // Buttons are written in decimal, so 0x8001 appears as 32769.
  full.buttons = 0x8001;
  full.accel_x = 1, full.accel_y = 2, full.accel_z = 1023;
  full.pointer_x = 1000, full.pointer_y = 767, full.pointer_visible = 1, full.present = 1;
  // The pairing request is recorded as a flag: the 7 set here appears as 1 in the line, just
  // before the three acceleration values.
  full.pairing_request = 7, full.extension = 1, full.nunchuk_stick_x = 255, full.nunchuk_stick_y = 0;
  full.nunchuk_buttons = 3, full.nunchuk_accel_x = 4, full.nunchuk_accel_y = 5, full.nunchuk_accel_z = 6;
  wii_diagnostics_input(100, 0, &full);
  wii_diagnostics_input(200, 0, &full);  // unchanged: not written
  wii_diagnostics_input(300, 1, &full);  // the same input on another controller is its own line
  const WiiBluetoothInput quiet = remote(0);
  wii_diagnostics_input(400, 4, &quiet);  // no such controller
  wii_diagnostics_input(500, 0, nullptr);
  // Controller 3 is the last valid index. Its first sample is written although everything in it is
  // zero, because there is no earlier one to compare with.
  wii_diagnostics_input(600, 3, &quiet);
  wii_diagnostics_end();
  wii_diagnostics_input(700, 2, &quiet);  // after the run: ignored

  EXPECT_EQ(only_recording(),
            "WII-INPUT-EVENTS 1\nCATALOG 0123abcd\n"
            "I 100 0 32769 1000 767 1 1 1 1 2 1023 1 255 0 3 4 5 6\n"
            "I 300 1 32769 1000 767 1 1 1 1 2 1023 1 255 0 3 4 5 6\n"
            "I 600 3 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n");
  const auto state_file = recordings().front().string() + ".state";
  EXPECT_TRUE(std::filesystem::exists(state_file));
  // The state file stays beside the log after the run but is empty.
  EXPECT_EQ(read_text(state_file), "");
}

TEST_F(InputRecorder, WritesDevelopmentWithoutAnIdentityAndIgnoresInputOutsideARun) {
  ASSERT_TRUE(wii_diagnostics_configure(sablon::platform::path_to_utf8(folder.path()).c_str()));
  const WiiBluetoothInput input = remote(1);
  // Configuring alone starts nothing, so this sample must not even create a file.
  wii_diagnostics_input(1, 0, &input);
  EXPECT_TRUE(recordings().empty());
  wii_diagnostics_begin(nullptr);
  wii_diagnostics_end();
  EXPECT_EQ(only_recording(), "WII-INPUT-EVENTS 1\nCATALOG development\n");
}

TEST_F(InputRecorder, ReadsTheSettingFileOnlyAsASingleZeroCharacter) {
  // Only "0", with at most one line feed after it, switches recording off. A carriage return, a
  // second digit or an empty file leaves it on.
  const struct {
    const char* content;
    bool enabled;
  } cases[] = {{"0\n", false}, {"0", false}, {"0\r\n", true}, {"00\n", true}, {"1\n", true}, {"", true}};
  for (const auto& c : cases) {
    // Each case starts from a reset recorder, so that the previous setting cannot carry over.
    wii_diagnostics_reset();
    write_text(folder.path() / "diagnostics.cfg", c.content);
    ASSERT_TRUE(wii_diagnostics_configure(sablon::platform::path_to_utf8(folder.path()).c_str()));
    EXPECT_EQ(wii_diagnostics_enabled(), c.enabled) << '"' << c.content << '"';
  }
}

TEST_F(InputRecorder, RefusesEmptyAndMalformedFoldersWithoutChangingAnything) {
  ASSERT_TRUE(wii_diagnostics_configure(sablon::platform::path_to_utf8(folder.path()).c_str()));
  wii_diagnostics_begin("id");
  EXPECT_FALSE(wii_diagnostics_configure(nullptr));
  EXPECT_FALSE(wii_diagnostics_configure(""));
  // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is not a continuation byte.
  EXPECT_FALSE(wii_diagnostics_configure("/tmp/\xC3\x28"));
  EXPECT_FALSE(wii_diagnostics_configure("/tmp/\xED\xA0\x80"));  // a surrogate
  const WiiBluetoothInput input = remote(4);
  wii_diagnostics_input(9, 0, &input);  // the recording still runs
  wii_diagnostics_end();
  EXPECT_EQ(only_recording(), "WII-INPUT-EVENTS 1\nCATALOG id\nI 9 0 4 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n");
}

TEST_F(InputRecorder, TheSameFolderKeepsTheRecordingAndAnotherClosesIt) {
  // The second folder has to differ from the first, as configuring the same one again leaves the
  // run going.
  TemporaryFolder other{"other"};
  ASSERT_TRUE(wii_diagnostics_configure(sablon::platform::path_to_utf8(folder.path()).c_str()));
  wii_diagnostics_begin("id");
  const WiiBluetoothInput a = remote(1), b = remote(2), c = remote(3);
  wii_diagnostics_input(1, 0, &a);
  ASSERT_TRUE(wii_diagnostics_configure(sablon::platform::path_to_utf8(folder.path()).c_str()));
  wii_diagnostics_input(2, 0, &b);  // still recording
  ASSERT_TRUE(wii_diagnostics_configure(sablon::platform::path_to_utf8(other.path()).c_str()));
  wii_diagnostics_input(3, 0, &c);  // closed, and inactive until the next begin
  // Configuring a folder does not create its subfolder. With no begin after the change, nothing is
  // written there.
  EXPECT_FALSE(std::filesystem::exists(other.path() / "diagnostics"));
  EXPECT_EQ(only_recording(),
            "WII-INPUT-EVENTS 1\nCATALOG id\n"
            "I 1 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\nI 2 0 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n");
}

TEST_F(InputRecorder, SwitchingOffAndOnDuringARunStartsANewFileWithFreshFirstSamples) {
  ASSERT_TRUE(wii_diagnostics_configure(sablon::platform::path_to_utf8(folder.path()).c_str()));
  wii_diagnostics_begin("id");
  const WiiBluetoothInput a = remote(1);
  wii_diagnostics_input(1, 0, &a);
  ASSERT_TRUE(wii_diagnostics_set_enabled(false));
  // The switch is stored in the folder's settings file, in the very form that configure reads as
  // off.
  EXPECT_EQ(read_text(folder.path() / "diagnostics.cfg"), "0\n");
  wii_diagnostics_input(2, 0, &a);
  ASSERT_TRUE(wii_diagnostics_set_enabled(true));
  wii_diagnostics_input(3, 0, &a);  // unchanged, but the first of the new file
  wii_diagnostics_end();
  const auto logs = recordings();
  // The sample at cycle 2 fell into the off period and appears in neither file.
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_EQ(read_text(logs[0]), "WII-INPUT-EVENTS 1\nCATALOG id\nI 1 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n");
  EXPECT_EQ(read_text(logs[1]), "WII-INPUT-EVENTS 1\nCATALOG id\nI 3 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n");
}

TEST_F(InputRecorder, AFailedSettingsWriteChangesNothing) {
  // No folder has been configured yet, so there is nowhere to store the setting.
  EXPECT_FALSE(wii_diagnostics_set_enabled(false));
  EXPECT_STREQ(wii_diagnostics_error(), "Cannot save diagnostics settings");
  // A directory that is not empty takes the place of the settings file, so it can neither be
  // opened for writing nor be replaced by a file.
  std::filesystem::create_directories(folder.path() / "diagnostics.cfg" / "blocker");
  ASSERT_TRUE(wii_diagnostics_configure(sablon::platform::path_to_utf8(folder.path()).c_str()));
  wii_diagnostics_begin("id");
  EXPECT_FALSE(wii_diagnostics_set_enabled(false));
  EXPECT_STREQ(wii_diagnostics_error(), "Cannot save diagnostics settings");
  // The setting in memory must follow the failed save: recording stays on and the run goes on, as
  // the sample below shows.
  EXPECT_TRUE(wii_diagnostics_enabled());
  const WiiBluetoothInput a = remote(1);
  wii_diagnostics_input(5, 0, &a);
  wii_diagnostics_end();
  EXPECT_EQ(only_recording(), "WII-INPUT-EVENTS 1\nCATALOG id\nI 5 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n");
}

TEST_F(InputRecorder, StopsAtTheSixteenMebibyteLimitAndStaysStoppedUntilSwitchedOffAndOn) {
  ASSERT_TRUE(wii_diagnostics_configure(sablon::platform::path_to_utf8(folder.path()).c_str()));
  wii_diagnostics_begin("id");
  // With ten-digit cycles and otherwise zero fields, a line is 36 + 10 + (digits of the buttons) bytes.
  constexpr u64 kLines = 356961;  // 356961 lines of 47 bytes leave exactly 49 bytes
  static_assert(16777216 - kLines * 47 == 49);
  for (u64 i = 0; i < kLines; ++i) {
    // Buttons alternate between 1 and 2, because an unchanged sample would be skipped and add no
    // bytes. Both have one digit, so every line is 36 + 10 + 1 = 47 bytes.
    const WiiBluetoothInput input = remote(static_cast<u16>(1 + i % 2));
    wii_diagnostics_input(1000000000 + i, 0, &input);
  }
  const WiiBluetoothInput last = remote(100);  // 49 bytes: brings the total to exactly 16 MiB
  wii_diagnostics_input(2000000000, 0, &last);
  // Reaching the limit exactly is still allowed. Only a line that would pass it is refused.
  EXPECT_STREQ(wii_diagnostics_error(), "");
  ::testing::internal::CaptureStderr();
  const WiiBluetoothInput over = remote(7);
  wii_diagnostics_input(2000000001, 0, &over);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Wii input recording: The 16 MiB recording limit was reached; restart recording for a new segment\n");
  ASSERT_TRUE(wii_diagnostics_set_enabled(true));  // clears the stop but the old writer remains
  ::testing::internal::CaptureStderr();
  // The old writer is still full, so the same sample fails again and the message is printed a
  // second time.
  wii_diagnostics_input(2000000002, 0, &over);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("16 MiB"), std::string::npos);
  wii_diagnostics_end();
  const auto logs = recordings();
  ASSERT_EQ(logs.size(), 1u);
  // The 30 bytes are the two header lines, 19 for the format line and 11 for "CATALOG id", each
  // with its line feed.
  EXPECT_EQ(std::filesystem::file_size(logs[0]), 16777216u + 30);  // the header is not counted
}

}  // namespace
