// Scripted host input for runs without a person at the controls: remote 1's buttons and pointer by guest
// cycle (SABLON_INPUT_SCRIPT) and the cycle at which the console's Sync button is pressed
// (SABLON_SYNC_CYCLES). The slice loop ends a slice at the next event's cycle, so that an event reaches the
// remote at exactly the cycle the script names, whatever the host's speed.
//
// A script is text, one event a line: `CYCLE BUTTONS [X Y]`. CYCLE is a decimal guest cycle, not below the
// line before it; BUTTONS the remote's core buttons in hexadecimal (bit 15 HOME); X and Y the pointer in
// IR camera units (0..1023, 0..767), the pointer being off the screen without them. Blank lines and text
// after '#' are ignored. With a script, remote 1 is present from the start of the run and holds each
// event's input until the next. A line `CYCLE keys [USAGE...]` instead names the host keys held from that
// cycle on, by USB usage in hexadecimal (0x04 A to 0xE7 right GUI), none for no key; a script with such
// lines is the USB keyboard's host in place of the window's keys, and its keys reach the keyboard at the
// end of the field in which their cycle falls, as the keyboard's reports go once a field.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.hpp"
#include "diagnostics/wii_bluetooth_input.hpp"

namespace sablon::app {

inline constexpr u64 kNoInputEvent = ~u64{0};

inline constexpr u32 kMaxScriptKeys = 16;

struct InputEvent {
  u64 cycle = 0;
  bool keys = false;  // a keyboard event: `usages` below, and no remote fields
  std::vector<u8> usages;
  u16 buttons = 0;
  bool pointer_visible = false;
  u16 pointer_x = 0;
  u16 pointer_y = 0;
};

class InputScript {
 public:
  // The script's events; nothing, with `reason` naming the line and what is wrong, when it is malformed.
  static std::optional<InputScript> parse(std::string_view text, std::string& reason);
  // Reads and parses a file; `reason` is one clause that follows the file's name.
  static std::optional<InputScript> load(const std::string& path, std::string& reason);

  InputScript() = default;
  explicit InputScript(std::vector<InputEvent> events);

  // The cycle of the next event not yet taken, or kNoInputEvent.
  u64 next_cycle() const { return next_ < events_.size() ? events_[next_].cycle : kNoInputEvent; }
  // Takes every event due at `now`; true when one was taken.
  bool advance(u64 now);
  // Remote 1's input as the events taken so far leave it: present, lying flat.
  WiiBluetoothInput input() const;
  // True when the script has keyboard lines; `key_state` then holds 1 for each usage held, indexed by usage.
  bool drives_keyboard() const { return drives_keyboard_; }
  const std::array<u8, 256>& key_state() const { return key_state_; }

  const std::vector<InputEvent>& events() const { return events_; }

 private:
  std::vector<InputEvent> events_;
  std::size_t next_ = 0;
  InputEvent current_{};
  bool drives_keyboard_ = false;
  std::array<u8, 256> key_state_{};
};

// SABLON_SYNC_CYCLES: a decimal guest cycle; nothing, with `reason`, for any other text.
std::optional<u64> parse_sync_cycle(std::string_view text, std::string& reason);

}  // namespace sablon::app
