/*
 * Turns the one-line settings text into sensitivity, inversion and bindings, writes bindings back
 * as text, and keeps the sensitivity in a small file of its own. Settings::load collects
 * everything in locals: two numbers, then one token per action through parse_action, until a
 * marker or the end of the text tells how old the layout is. upgrade then replaces defaults that
 * have changed since that age, and only after it are the members assigned. The action table
 * supplies both the starting values and the replacements.
 */
#include "renderer/orlith/input/keyboard_mouse_settings.hpp"

#include <SDL3/SDL_scancode.h>
#include <SDL3/SDL_timer.h>

#include <charconv>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/path_text.hpp"

namespace morvik::keyboard_mouse {
namespace {

constexpr Binding key(std::int32_t code) { return {BindingKind::Key, code}; }
constexpr Binding mouse(std::int32_t code) { return {BindingKind::Mouse, code}; }
constexpr Binding kNone{};

constexpr std::int32_t kHighestScancode = 511;
constexpr std::int32_t kHighestMouseButton = 5;
// upgrade looks for this key in an older text before it gives lock-on its present default, which
// contains it.
constexpr std::int32_t kLockOnKey = SDL_SCANCODE_F;

constexpr std::string_view kMarkerV4 = "bindings-v4";
constexpr std::string_view kMarkerV3 = "bindings-v3";
constexpr std::string_view kMarkerV2 = "bindings-v2";
// An older text with this many actions ends at menu-back, so alternate-b and alternate-y keep
// their defaults.
constexpr int kVersion2Actions = 20;
constexpr int kShortUnmarkedActions = 18;

// A positive decimal number without sign or other characters, at most `highest`.
std::optional<std::int32_t> positive_number(std::string_view text, std::int32_t highest) {
  if (text.empty()) return std::nullopt;
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so the end pointer has to be checked as
  // well: "44x" yields 44 without an error but is refused here. A number too large for 32 bits is
  // refused through the error code.
  if (error != std::errc{} || end != text.data() + text.size() || text.front() < '0' || text.front() > '9') {
    return std::nullopt;
  }
  if (value <= 0 || value > highest) return std::nullopt;
  return value;
}

std::optional<Binding> parse_entry(std::string_view entry) {
  if (entry == "none") return kNone;
  constexpr std::string_view kKey = "key:";
  constexpr std::string_view kMouse = "mouse:";
  if (entry.starts_with(kKey)) {
    if (const auto code = positive_number(entry.substr(kKey.size()), kHighestScancode)) return key(*code);
  } else if (entry.starts_with(kMouse)) {
    if (const auto code = positive_number(entry.substr(kMouse.size()), kHighestMouseButton)) return mouse(*code);
  }
  return std::nullopt;
}

// Takes one to three entries; slots not named stay None. "key:44,mouse:1" gives key 44, mouse
// button 1 and an empty slot. A fourth entry, an empty token and a trailing comma all fail, the
// last because it leaves an empty entry behind.
std::optional<ActionBindings> parse_action(std::string_view token) {
  ActionBindings out{};
  std::size_t count = 0;
  while (true) {
    const std::size_t comma = token.find(',');
    const std::string_view entry = token.substr(0, comma);
    if (entry.empty() || count == out.size()) return std::nullopt;
    const auto binding = parse_entry(entry);
    if (!binding) return std::nullopt;
    out[count++] = *binding;
    if (comma == std::string_view::npos) return out;
    token.remove_prefix(comma + 1);
  }
}

bool binds_key(const std::array<ActionBindings, kActions>& bindings, std::int32_t code) {
  for (const ActionBindings& action : bindings) {
    for (const Binding& b : action) {
      if (b == key(code)) return true;
    }
  }
  return false;
}

// Older texts carry older defaults; an action that still holds one exactly takes today's default.
void upgrade(std::array<ActionBindings, kActions>& bindings, int first_step) {
  // The whole row must match, order included, so an action to which a second key was added keeps
  // what the text says.
  const auto replace_if = [&](Action action, const ActionBindings& old) {
    if (bindings[action] == old) bindings[action] = actions[action].defaults;
  };
  // The steps build on each other: first_step 1 runs all three, 3 runs only the lock-on step, and
  // 4 runs none.
  if (first_step <= 1) replace_if(kMenuBack, {key(SDL_SCANCODE_BACKSPACE), kNone, kNone});
  if (first_step <= 2) replace_if(kAlternateHold, {key(SDL_SCANCODE_E), kNone, kNone});
  // When F already serves some action, lock-on stays on the Shift keys; otherwise the new default
  // would give F a second meaning.
  if (first_step <= 3 && !binds_key(bindings, kLockOnKey)) {
    replace_if(kLockOn, {key(SDL_SCANCODE_LSHIFT), key(SDL_SCANCODE_RSHIFT), kNone});
  }
}

}  // namespace

// Rows must stand in the order of the Action enumerators, because upgrade indexes the table by
// them and load fills actions by position. A default changed here reaches an action listed in a
// stored text only if upgrade names the old value.
const std::array<ActionInfo, kActions> actions = {{
    {"forward", {key(SDL_SCANCODE_W), kNone, kNone}},
    {"back", {key(SDL_SCANCODE_S), kNone, kNone}},
    {"strafe-left", {key(SDL_SCANCODE_A), kNone, kNone}},
    {"strafe-right", {key(SDL_SCANCODE_D), kNone, kNone}},
    {"jump", {key(SDL_SCANCODE_SPACE), kNone, kNone}},
    {"transform", {key(SDL_SCANCODE_LCTRL), key(SDL_SCANCODE_RCTRL), kNone}},
    {"alternate-hold", {mouse(3), kNone, kNone}},
    {"fire", {mouse(1), kNone, kNone}},
    {"missile", {mouse(3), kNone, kNone}},
    {"lock-on", {key(SDL_SCANCODE_F), key(SDL_SCANCODE_LSHIFT), key(SDL_SCANCODE_RSHIFT)}},
    {"cycle-previous", {mouse(4), key(SDL_SCANCODE_Q), kNone}},
    {"cycle-next", {mouse(5), key(SDL_SCANCODE_R), kNone}},
    {"select-up", {key(SDL_SCANCODE_1), kNone, kNone}},
    {"select-right", {key(SDL_SCANCODE_2), kNone, kNone}},
    {"select-left", {key(SDL_SCANCODE_3), kNone, kNone}},
    {"select-down", {key(SDL_SCANCODE_4), kNone, kNone}},
    {"map", {key(SDL_SCANCODE_TAB), kNone, kNone}},
    {"pause", {key(SDL_SCANCODE_RETURN), kNone, kNone}},
    {"menu-confirm", {key(SDL_SCANCODE_SPACE), mouse(1), kNone}},
    {"menu-back", {key(SDL_SCANCODE_BACKSPACE), mouse(3), kNone}},
    {"alternate-b", {key(SDL_SCANCODE_LSHIFT), key(SDL_SCANCODE_RSHIFT), kNone}},
    {"alternate-y", {key(SDL_SCANCODE_E), kNone, kNone}},
}};

std::array<ActionBindings, kActions> Settings::default_bindings() {
  std::array<ActionBindings, kActions> bindings{};
  for (std::size_t i = 0; i < bindings.size(); ++i) bindings[i] = actions[i].defaults;
  return bindings;
}

// A text may end without a marker after 18 or 20 actions, carry bindings-v2 after 20, or carry
// bindings-v3 or bindings-v4 after 22. Anything else fails, including 22 actions without a marker.
// Text behind a marker is not read.
bool Settings::load(std::istream& in) {
  std::int32_t sensitivity = 0, invert = 0;
  if (!(in >> sensitivity) || sensitivity < kSensitivityMin || sensitivity > kSensitivityMax) return false;
  if (!(in >> invert) || (invert != 0 && invert != 1)) return false;
  std::array<ActionBindings, kActions> parsed = default_bindings();
  int count = 0;
  int first_upgrade = 0;
  std::string token;
  while (true) {
    if (!(in >> token)) {
      // Only a plain end of input may close an unmarked text; a read fault must not pass for a
      // short layout.
      if (in.bad() || !in.eof()) return false;
      if (count != kShortUnmarkedActions && count != kVersion2Actions) return false;
      first_upgrade = 1;
      break;
    }
    if (count == kVersion2Actions && token == kMarkerV2) {
      first_upgrade = 2;
      break;
    }
    // With every slot filled the next token has to be a marker. Leaving the loop here also keeps
    // the write to parsed inside the array.
    if (count == kActions) {
      if (token == kMarkerV4) {
        first_upgrade = 4;
        break;
      }
      if (token == kMarkerV3) {
        first_upgrade = 3;
        break;
      }
      return false;
    }
    const auto action = parse_action(token);
    if (!action) return false;
    parsed[static_cast<std::size_t>(count++)] = *action;
  }
  upgrade(parsed, first_upgrade);
  this->sensitivity = sensitivity;
  this->invert = invert == 1;
  bindings = parsed;
  return true;
}

// Empty slots are written too and no spaces are used, so parse_action can read the result as one
// token, for example "mouse:1,none,none".
std::string encode_bindings(const ActionBindings& bindings) {
  std::string out;
  for (std::size_t i = 0; i < bindings.size(); ++i) {
    if (i != 0) out += ',';
    const Binding& b = bindings[i];
    if (b.kind == BindingKind::None) {
      out += "none";
    } else {
      out += b.kind == BindingKind::Key ? "key:" : "mouse:";
      out += std::to_string(b.code);
    }
  }
  return out;
}

bool save_sensitivity(const std::filesystem::path& path, std::int32_t value) {
  if (path.empty()) return false;
  std::filesystem::path temporary = path;
  // The suffix extends the file name, so the temporary file lies in the same folder as its target
  // and the rename need not cross file systems. The counter value keeps names of successive saves
  // apart.
  temporary += sablon::platform::path_from_utf8("." + std::to_string(SDL_GetPerformanceCounter()) + ".tmp");
  std::error_code ignored;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << value << '\n';
    // Closing flushes the buffer, so a full disk shows up in the stream state tested next; it also
    // releases the file before the rename.
    out.close();
    if (!out) {
      std::filesystem::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::filesystem::remove(temporary, ignored);
    return false;
  }
  return true;
}

// On failure `value` keeps what it held. Text after the number is ignored.
bool read_sensitivity(const std::filesystem::path& path, std::int32_t& value) {
  std::ifstream in(path);
  std::int32_t read = 0;
  if (!in || !(in >> read) || read < kSensitivityMin || read > kSensitivityMax) return false;
  value = read;
  return true;
}

}  // namespace morvik::keyboard_mouse
