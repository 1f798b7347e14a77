// Scripted host input for runs without a person at the controls: remote 1's buttons and pointer by guest
// cycle (SABLON_INPUT_SCRIPT) and the cycle at which the console's Sync button is pressed
// (SABLON_SYNC_CYCLES). The slice loop ends a slice at the next event's cycle, so that an event reaches the
// remote at exactly the cycle the script names, whatever the host's speed.
//
// A script is text, one event a line: `CYCLE BUTTONS [X Y]`. CYCLE is a decimal guest cycle, not below the
// line before it; BUTTONS the remote's core buttons in hexadecimal (bit 15 HOME); X and Y the pointer in
// IR camera units (0..1023, 0..767), the pointer being off the screen without them. Blank lines and text
// after '#' are ignored. With a script, remote 1 is present from the start of the run and holds each
// event's input until the next.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.hpp"
#include "diagnostics/wii_bluetooth_input.hpp"

namespace sablon::app {

inline constexpr u64 kNoInputEvent = ~u64{0};

struct InputEvent {
  u64 cycle = 0;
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
  explicit InputScript(std::vector<InputEvent> events) : events_(std::move(events)) {}

  // The cycle of the next event not yet taken, or kNoInputEvent.
  u64 next_cycle() const { return next_ < events_.size() ? events_[next_].cycle : kNoInputEvent; }
  // Takes every event due at `now`; true when one was taken.
  bool advance(u64 now);
  // Remote 1's input as the events taken so far leave it: present, lying flat.
  WiiBluetoothInput input() const;

  const std::vector<InputEvent>& events() const { return events_; }

 private:
  std::vector<InputEvent> events_;
  std::size_t next_ = 0;
  InputEvent current_{};
};

// SABLON_SYNC_CYCLES: a decimal guest cycle; nothing, with `reason`, for any other text.
std::optional<u64> parse_sync_cycle(std::string_view text, std::string& reason);

}  // namespace sablon::app
