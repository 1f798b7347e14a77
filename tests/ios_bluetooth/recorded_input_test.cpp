/*
 * Feeds remote input to a Bluetooth controller while diagnostics are recording and compares the
 * log with the exact text expected. Recording is configured and begun before the host exists, and
 * ended before the log is read. Accepted input that changes a remote's state gives one line,
 * stamped with the CPU cycle count at the time of the call.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "bluetooth_host.hpp"
#include "diagnostics/input_recorder.hpp"
#include "platform/path_text.hpp"
#include "support/temporary_folder.hpp"

namespace sablon::testing {
namespace {

TEST(RecordedInput, InputHandedToTheControllerYieldsTheExactRecording) {
  TemporaryFolder folder;
  wii_diagnostics_reset();
  ASSERT_TRUE(wii_diagnostics_configure(sablon::platform::path_to_utf8(folder.path()).c_str()));
  wii_diagnostics_begin("feedface");
  {
    BluetoothHost host;
    WiiBluetoothInput first;
    first.present = 1;
    first.buttons = 0x0410;
    first.accel_x = 520, first.accel_y = 500, first.accel_z = 616;
    // 1023 and 767 are accepted for the pointer; the refused copy below differs only in having 768
    // for y.
    first.pointer_x = 1023, first.pointer_y = 767, first.pointer_visible = 1;
    first.extension = 1, first.nunchuk_stick_x = 200, first.nunchuk_buttons = 1, first.nunchuk_accel_z = 900;
    host.cpu.cycles = 1000;
    ASSERT_TRUE(wii_bluetooth_set_input_indexed(host.controller, 2, &first));
    host.cpu.cycles = 2000;
    ASSERT_TRUE(wii_bluetooth_set_input_indexed(host.controller, 2, &first));  // unchanged: no line
    WiiBluetoothInput refused = first;
    refused.pointer_y = 768;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(wii_bluetooth_set_input_indexed(host.controller, 2, &refused));  // refused: not recorded
    ::testing::internal::GetCapturedStderr();
    WiiBluetoothInput second = first;
    second.buttons = 0;
    host.cpu.cycles = 12150000;
    // The call without an index feeds remote 0, as the third field of the second log line shows.
    ASSERT_TRUE(wii_bluetooth_set_input(host.controller, &second));
  }
  wii_diagnostics_end();
  std::vector<std::filesystem::path> logs;
  // Other files in the diagnostics folder are ignored; exactly one log must exist.
  for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "diagnostics")) {
    if (entry.path().extension() == ".log") logs.push_back(entry.path());
  }
  ASSERT_EQ(logs.size(), 1u);
  // Buttons are logged in decimal, so 0x0410 appears as 1040.
  EXPECT_EQ(read_text(logs[0]),
            "WII-INPUT-EVENTS 1\nCATALOG feedface\n"
            "I 1000 2 1040 1023 767 1 1 0 520 500 616 1 200 0 1 0 0 900\n"
            "I 12150000 0 0 1023 767 1 1 0 520 500 616 1 200 0 1 0 0 900\n");
  wii_diagnostics_reset();
}

}  // namespace
}  // namespace sablon::testing
