// The key bindings of the four ports and "keyboard_bindings.dat", which stores them: a 32-byte header, then
// four packed 177-byte port records (active flag, 12 button bindings, 10 axis bindings).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace orlith::input {

inline constexpr std::uint32_t kKeyboardBindingsMagic = 0x444E424B;  // "KBND"
inline constexpr std::int32_t kKeyboardBindingsVersion = 3;
inline constexpr std::size_t kKeyboardBindingsHeaderSize = 32;
inline constexpr std::size_t kKeyboardPortRecordSize = 177;
inline constexpr int kKeyboardPorts = 4;
inline constexpr int kKeyButtonCount = 12;
inline constexpr int kKeyAxisCount = 10;

// Key codes: 0..511 scancodes, -1 unbound, -2..-6 mouse buttons 1..5.
inline constexpr std::int32_t kKeyUnbound = -1;

struct KeyButtonBinding {
  std::int32_t keyCode;
  std::uint16_t padButton;  // PAD button bit
  std::uint16_t padding;
};
static_assert(sizeof(KeyButtonBinding) == 8);

struct KeyAxisBinding {
  std::int32_t keyCode;
  std::uint16_t padAxis;  // PAD axis id
  std::uint16_t padding;
};
static_assert(sizeof(KeyAxisBinding) == 8);

struct KeyboardPortBindings {
  std::array<KeyButtonBinding, kKeyButtonCount> buttons;
  std::array<KeyAxisBinding, kKeyAxisCount> axes;
  bool active;
};
using KeyboardBindings = std::array<KeyboardPortBindings, kKeyboardPorts>;

// The PAD bit each button binding carries, in order: A, B, X, Y, Start, Z, L, R, Up, Down, Left, Right.
extern const std::array<std::uint16_t, kKeyButtonCount> kKeyButtonOrder;

// Every key unbound, the port inactive.
KeyboardPortBindings unbound_key_bindings();

enum class KeyboardFileStatus { Ok, BadMagic, BadVersion, Short };

// What reading did to one port.
struct KeyboardPortRead {
  bool read = false;          // false: the file ended before this port's record, which was left as it was
  bool buttonsReset = false;  // the button identifiers were wrong; the buttons are unbound defaults
  bool axesReset = false;     // the axis identifiers were wrong; the axes are unbound defaults
  bool madeInactive = false;  // marked active with every key unbound
};

struct KeyboardFileRead {
  KeyboardFileStatus status = KeyboardFileStatus::Ok;
  std::int32_t version = 0;
  std::array<KeyboardPortRead, kKeyboardPorts> ports{};
};

// Reads the ports that the file holds whole into `bindings`; with a bad header nothing is changed.
KeyboardFileRead read_keyboard_bindings(std::span<const std::uint8_t> bytes, KeyboardBindings& bindings);

std::vector<std::uint8_t> write_keyboard_bindings(const KeyboardBindings& bindings);

}  // namespace orlith::input
