// Remote 1 follows the first player's pad and the mouse over the picture.
#include "app/remote_input.hpp"

#include <gtest/gtest.h>

namespace sablon::app {
namespace {

TEST(RemoteInput, PadButtonsMapOntoTheRemotesButtons) {
  struct Case {
    // The remote column is the whole expected button word, so an extra bit fails the comparison as
    // surely as a missing one. The pad's L button stands with 0 because it presses nothing on the
    // remote.
    u32 pad;
    u16 remote;
  };
  const Case cases[] = {
      {kMorvikNativeGxPadA, 0x0800},    {kMorvikNativeGxPadB, 0x0400},     {kMorvikNativeGxPadX, 0x0200},
      {kMorvikNativeGxPadY, 0x0100},    {kMorvikNativeGxPadStart, 0x0010}, {kMorvikNativeGxPadZ, 0x1000},
      {kMorvikNativeGxPadR, 0x8000},    {kMorvikNativeGxPadUp, 0x0008},    {kMorvikNativeGxPadDown, 0x0004},
      {kMorvikNativeGxPadLeft, 0x0001}, {kMorvikNativeGxPadRight, 0x0002}, {kMorvikNativeGxPadL, 0},
  };
  for (const Case& c : cases) {
    MorvikNativeGxStatus status{};
    status.pad_buttons = c.pad;
    const WiiBluetoothInput input = remote_input_from_status(status);
    EXPECT_EQ(input.buttons, c.remote) << std::hex << c.pad;
    EXPECT_EQ(input.present, 1);
    EXPECT_EQ(input.buttons & 0x60E0, 0) << "bits the remote never reports";
  }
}

TEST(RemoteInput, TheMouseOverThePictureIsThePointer) {
  MorvikNativeGxStatus status{};
  // Half of the 16-bit range, 0x8000, comes out as 512, and the largest value, 0xFFFF, as 767, the
  // last row rather than 768.
  status.pointer_x = 0x8000;
  status.pointer_y = 0xFFFF;
  status.pointer_buttons = kMorvikNativeGxPointerLeft;
  // pointer_valid is still 0 from the zeroed status, so the held mouse button must be dropped
  // along with the position.
  EXPECT_EQ(remote_input_from_status(status).pointer_visible, 0) << "off the picture";
  EXPECT_EQ(remote_input_from_status(status).buttons, 0);
  status.pointer_valid = 1;
  const WiiBluetoothInput input = remote_input_from_status(status);
  EXPECT_EQ(input.pointer_visible, 1);
  EXPECT_EQ(input.pointer_x, 512);
  EXPECT_EQ(input.pointer_y, 767);
  EXPECT_EQ(input.buttons, 0x0800) << "the left button is A";
}

}  // namespace
}  // namespace sablon::app
