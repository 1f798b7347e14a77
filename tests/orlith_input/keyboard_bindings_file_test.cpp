/*
 * Checks the keyboard bindings file by writing bindings to bytes, spoiling or cutting those bytes,
 * and reading them back. Helpers build an unbound set and a sample set, and compare ports by their
 * written form. The layout the tests rely on is a 32-byte header followed by four port blocks of
 * 177 bytes. Reading changes the caller's bindings in place, so the tests that read hand it a
 * known unbound set first.
 */
#include "renderer/orlith/input/keyboard_bindings_file.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace orlith::input {
namespace {

KeyboardBindings unbound_all() {
  KeyboardBindings all;
  all.fill(unbound_key_bindings());
  return all;
}

KeyboardBindings sample() {
  KeyboardBindings b = unbound_all();
  b[0].active = true;
  b[0].buttons[0].keyCode = 4;    // A on the 'a' scancode
  b[0].buttons[11].keyCode = -2;  // Right on the first mouse button
  b[0].axes[3].keyCode = 22;
  b[2].active = true;
  b[2].axes[9].keyCode = 511;
  return b;
}

// Compares through the writer: both ports go into slot 0 of otherwise equal sets, so a difference
// counts exactly when it reaches the file.
bool same(const KeyboardPortBindings& a, const KeyboardPortBindings& b) {
  KeyboardBindings x = unbound_all();
  KeyboardBindings y = unbound_all();
  x[0] = a;
  y[0] = b;
  return write_keyboard_bindings(x) == write_keyboard_bindings(y);
}

// A block is 1 active byte, 12 buttons of 8 bytes and 10 axes of 8: 1 + 96 + 80 = 177. Port 2
// therefore starts at 32 + 354 = 386.
std::size_t port_offset(int port) { return 32 + 177 * static_cast<std::size_t>(port); }

TEST(KeyboardBindingsFileTest, UnboundDefaultsCarryTheButtonOrderAndAxisIds) {
  const KeyboardPortBindings d = unbound_key_bindings();
  const std::uint16_t order[] = {0x100, 0x200, 0x400, 0x800, 0x1000, 0x10, 0x40, 0x20, 0x8, 0x4, 0x1, 0x2};
  for (int i = 0; i < kKeyButtonCount; ++i) {
    EXPECT_EQ(d.buttons[static_cast<std::size_t>(i)].padButton, order[i]);
    EXPECT_EQ(d.buttons[static_cast<std::size_t>(i)].keyCode, -1);
  }
  for (int i = 0; i < kKeyAxisCount; ++i) EXPECT_EQ(d.axes[static_cast<std::size_t>(i)].padAxis, i);
  EXPECT_FALSE(d.active);
}

TEST(KeyboardBindingsFileTest, RoundTripsAllFourPorts) {
  const std::vector<std::uint8_t> file = write_keyboard_bindings(sample());
  ASSERT_EQ(file.size(), 32u + 4u * 177u);
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 8),
            (std::vector<std::uint8_t>{'K', 'B', 'N', 'D', 3, 0, 0, 0}));
  EXPECT_EQ(file[port_offset(0)], 1);
  EXPECT_EQ(file[port_offset(0) + 1], 4);  // first button's key code, little-endian
  KeyboardBindings back = unbound_all();
  const KeyboardFileRead read = read_keyboard_bindings(file, back);
  EXPECT_EQ(read.status, KeyboardFileStatus::Ok);
  for (int port = 0; port < kKeyboardPorts; ++port) {
    EXPECT_TRUE(read.ports[static_cast<std::size_t>(port)].read);
    EXPECT_TRUE(same(back[static_cast<std::size_t>(port)], sample()[static_cast<std::size_t>(port)])) << port;
  }
}

TEST(KeyboardBindingsFileTest, CorruptIdentifiersResetOnlyTheirHalfAndAnEmptyActivePortTurnsOff) {
  KeyboardBindings b = sample();
  b[1].active = true;  // every key unbound
  std::vector<std::uint8_t> file = write_keyboard_bindings(b);
  // In an 8-byte entry the key code fills the first four bytes and the identifier follows at
  // offset 4.
  file[port_offset(0) + 1 + 8 * 2 + 4] = 0x80;    // port 0, third button: bit 0x80 instead of X
  file[port_offset(2) + 1 + 96 + 8 * 2 + 4] = 5;  // port 2, third axis: id 5
  KeyboardBindings back = unbound_all();
  const KeyboardFileRead read = read_keyboard_bindings(file, back);
  EXPECT_TRUE(read.ports[0].buttonsReset);
  EXPECT_FALSE(read.ports[0].axesReset);
  EXPECT_EQ(back[0].buttons[0].keyCode, -1);
  EXPECT_EQ(back[0].axes[3].keyCode, 22);
  // Port 0 stays active because axis 3 still holds key 22 after the buttons were reset.
  EXPECT_TRUE(back[0].active);
  EXPECT_TRUE(read.ports[2].axesReset);
  EXPECT_EQ(back[2].axes[9].keyCode, -1);
  EXPECT_TRUE(read.ports[1].madeInactive);
  EXPECT_FALSE(back[1].active);
  // Port 3 was inactive before the read, so nothing was switched off.
  EXPECT_FALSE(read.ports[3].madeInactive);
}

TEST(KeyboardBindingsFileTest, BadHeaderChangesNothingAndAShortFileKeepsTheMissingPorts) {
  const std::vector<std::uint8_t> file = write_keyboard_bindings(sample());
  struct Case {
    std::size_t offset;
    std::uint8_t value;
    KeyboardFileStatus status;
  };
  for (const Case& c : {Case{1, 'X', KeyboardFileStatus::BadMagic}, Case{4, 2, KeyboardFileStatus::BadVersion}}) {
    std::vector<std::uint8_t> bad = file;
    bad[c.offset] = c.value;
    KeyboardBindings back = unbound_all();
    EXPECT_EQ(read_keyboard_bindings(bad, back).status, c.status);
    EXPECT_EQ(write_keyboard_bindings(back), write_keyboard_bindings(unbound_all()));
  }
  // Stops one byte short of the full file, so port 3 is incomplete at every size.
  for (std::size_t size = 0; size < file.size(); ++size) {
    const std::vector<std::uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
    KeyboardBindings back = unbound_all();
    const KeyboardFileRead read = read_keyboard_bindings(cut, back);
    // A partly present block counts as absent: 400 bytes give (400 - 32) / 177 = 2, so ports 0 and
    // 1 are read and the 14 bytes of port 2 are ignored.
    const std::size_t whole = size < 32 ? 0 : (size - 32) / 177;
    for (std::size_t port = 0; port < 4; ++port) {
      EXPECT_EQ(read.ports[port].read, port < whole) << size;
      EXPECT_TRUE(same(back[port], port < whole ? sample()[port] : unbound_key_bindings())) << size;
    }
  }
}

}  // namespace
}  // namespace orlith::input
