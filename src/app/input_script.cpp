/*
 * Turns script text into a list of events in cycle order, then replays it. Parsing stops at the
 * first bad line and returns no partial script. During a run, advance moves `next_` forward
 * through the list and folds each due event into one of two separate states: `current_` for the
 * remote, which input() lays over a resting remote, and `key_state_` for the keyboard. The cycles
 * passed to advance should not go down, since events once taken are not undone.
 */
#include "app/input_script.hpp"

#include <fmt/format.h>

#include <charconv>

#include "app/remote_input.hpp"
#include "platform/file.hpp"
#include "platform/path_text.hpp"

namespace sablon::app {
namespace {

// Scripts are small; anything larger is not one.
constexpr u64 kMaxScriptBytes = 16u << 20;
// Bits 14, 13, 7, 6 and 5; a button word with one of them set is refused, so 0x8000 passes and
// 0x2000 does not.
constexpr u16 kAlwaysZeroButtons = 0x60E0;
constexpr u16 kPointerWidth = 1024;
constexpr u16 kPointerHeight = 768;
constexpr u8 kFirstKeyUsage = 0x04;
constexpr u8 kLastKeyUsage = 0xE7;

std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
    std::size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
    // Trailing blanks leave `end` equal to `at`, and no empty field is added for them.
    if (end > at) fields.push_back(line.substr(at, end - at));
    at = end;
  }
  return fields;
}

// The whole text must be a number that fits T, so "1FF" fails as a u8. The prefix is removed by
// hand because from_chars does not accept "0x"; a lone "0x" is then empty and refused.
template <typename T>
std::optional<T> number(std::string_view text, int base) {
  if (base == 16 && (text.starts_with("0x") || text.starts_with("0X"))) text.remove_prefix(2);
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<InputScript> InputScript::parse(std::string_view text, std::string& reason) {
  std::vector<InputEvent> events;
  u32 line_number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack a newline; the rest of the text is then consumed, which ends the
    // loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Counted before blank and comment lines are skipped, so the number in a failure matches the
    // one a text editor shows.
    ++line_number;
    line = line.substr(0, line.find('#'));
    const auto fields = fields_of(line);
    if (fields.empty()) continue;
    const auto fail = [&](const char* what) {
      reason = fmt::format("line {}: {}", line_number, what);
      return std::nullopt;
    };
    const auto cycle = number<u64>(fields[0], 10);
    if (!cycle) return fail("the cycle is not a decimal number");
    // Equal cycles are allowed, so a remote line and a keys line can take effect together.
    if (!events.empty() && *cycle < events.back().cycle) return fail("the cycle lies before the line above");
    // Key lines are handled before the field count below, which would refuse most of them: "500
    // keys 04 05 06" has five fields.
    if (fields.size() >= 2 && fields[1] == "keys") {
      if (fields.size() - 2 > kMaxScriptKeys) return fail("a line names at most 16 keys");
      InputEvent event{*cycle, true};
      for (std::size_t k = 2; k < fields.size(); ++k) {
        const auto usage = number<u8>(fields[k], 16);
        if (!usage || *usage < kFirstKeyUsage || *usage > kLastKeyUsage) {
          return fail("a key is a hexadecimal USB usage from 0x04 to 0xE7");
        }
        event.usages.push_back(*usage);
      }
      events.push_back(std::move(event));
      continue;
    }
    if (fields.size() != 2 && fields.size() != 4) return fail("an event is CYCLE BUTTONS, or CYCLE BUTTONS X Y");
    const auto buttons = number<u16>(fields[1], 16);
    if (!buttons) return fail("the buttons are not a 16-bit hexadecimal number");
    if (*buttons & kAlwaysZeroButtons) return fail("the buttons name bits that a remote does not have");
    // The pointer starts hidden in each event, so a line without X and Y also takes away a pointer
    // that an earlier line showed.
    InputEvent event{*cycle};
    event.buttons = *buttons;
    if (fields.size() == 4) {
      const auto x = number<u16>(fields[2], 10);
      const auto y = number<u16>(fields[3], 10);
      if (!x || !y || *x >= kPointerWidth || *y >= kPointerHeight) {
        return fail("the pointer lies outside 0..1023 by 0..767");
      }
      event.pointer_visible = true;
      event.pointer_x = *x;
      event.pointer_y = *y;
    }
    events.push_back(event);
  }
  return InputScript{std::move(events)};
}

// Settled from the full list, so the answer is known before the first key event falls due; a keys
// line that names no key counts too.
InputScript::InputScript(std::vector<InputEvent> events) : events_(std::move(events)) {
  for (const InputEvent& event : events_) drives_keyboard_ = drives_keyboard_ || event.keys;
}

std::optional<InputScript> InputScript::load(const std::string& path, std::string& reason) {
  std::error_code error;
  const auto bytes = platform::read_file(platform::path_from_utf8(path), error, kMaxScriptBytes);
  if (!bytes) {
    reason = "cannot be read: " + error.message();
    return std::nullopt;
  }
  // Kept apart from `reason` so the clause about the file can go in front of the line's own
  // message.
  std::string line_reason;
  auto script = parse({reinterpret_cast<const char*>(bytes->data()), bytes->size()}, line_reason);
  if (!script) reason = "is not an input script: " + line_reason;
  return script;
}

// Catches up on all events due by `now`. Within each kind the last one wins: with remote events at
// 100 and 200, a call at 250 leaves the input of 200, and the one at 100 is never seen.
bool InputScript::advance(u64 now) {
  bool taken = false;
  while (next_ < events_.size() && events_[next_].cycle <= now) {
    const InputEvent& event = events_[next_++];
    if (event.keys) {
      // A key event names the full set of held keys, so the old set is cleared first; keys missing
      // from the new line are thereby released. The remote's state is left as it was.
      key_state_.fill(0);
      for (const u8 usage : event.usages) key_state_[usage] = 1;
    } else {
      current_ = event;
    }
    taken = true;
  }
  return taken;
}

// Before the first remote event is taken, this gives no buttons and a hidden pointer.
WiiBluetoothInput InputScript::input() const {
  WiiBluetoothInput input = resting_remote_input();
  input.buttons = current_.buttons;
  input.pointer_visible = current_.pointer_visible ? 1 : 0;
  input.pointer_x = current_.pointer_x;
  input.pointer_y = current_.pointer_y;
  return input;
}

// Signs, blanks, trailing characters and empty text are refused; `reason` is written only then.
std::optional<u64> parse_sync_cycle(std::string_view text, std::string& reason) {
  const auto cycle = number<u64>(text, 10);
  if (!cycle) reason = fmt::format("\"{}\" is not a decimal guest cycle", text);
  return cycle;
}

}  // namespace sablon::app
