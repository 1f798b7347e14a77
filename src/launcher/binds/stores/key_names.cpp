/*
 * Translates between key codes and the names that binding files hold. Reading a name asks SDL
 * first, then tries the mouse names and a small alias table, with 0 for no key; writing goes the
 * other way and ends at "None". The pair splitter takes the name reader as a function, so stores
 * with their own names share its comma rules.
 */
#include "launcher/binds/stores/key_names.hpp"

#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_keyboard.h>

#include "launcher/api/binding_codes.hpp"
#include "launcher/binds/stores/store_text.hpp"

namespace {

struct Alias {
  std::string_view name;
  s32 code;
};
// Names here must be lower case, because the lookup folds the file's text before comparing.
constexpr Alias kAliases[] = {
    {"enter", 40},     {"return", 40}, {"tab", 43},    {"space", 44},     {"lshift", 225},
    {"rshift", 229},   {"lctrl", 224}, {"rctrl", 228}, {"lalt", 226},     {"ralt", 230},
    {"backslash", 49}, {"escape", 41}, {"esc", 41},    {"backspace", 42},
};
// The longest alias has nine letters, so a name cut at this length cannot turn into one.
constexpr size_t kAliasNameMax = 39;

using tkui_text::trim;

std::string lower(std::string_view s) {
  std::string out(s.substr(0, kAliasNameMax));
  for (char& c : out) c = tkui_text::ascii_lower(c);
  return out;
}

bool is_none(std::string_view s) { return tkui_text::same_nocase(s, "None"); }

// The pair splitter takes a plain one-argument function pointer, so the mouse flag is fixed in two
// small functions.
s32 code_with_mouse(std::string_view name) { return tkui_key_code_of(name, true); }
s32 code_without_mouse(std::string_view name) { return tkui_key_code_of(name, false); }

}  // namespace

const char* tkui_keycode_name(s32 keycode) {
  const char* name = SDL_GetKeyName(static_cast<SDL_Keycode>(keycode));
  return name != nullptr ? name : "";
}

const char* tkui_scancode_name(s32 scancode) {
  if (scancode <= 0 || scancode >= SDL_SCANCODE_COUNT) return "";
  const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
  return name != nullptr ? name : "";
}

s32 tkui_scancode_from_name(const char* name) {
  if (name == nullptr || name[0] == '\0') return 0;
  const SDL_Scancode code = SDL_GetScancodeFromName(name);
  return code == SDL_SCANCODE_UNKNOWN ? 0 : static_cast<s32>(code);
}

const char* tkui_gamepad_button_name(int button) {
  if (button < 0 || button >= SDL_GAMEPAD_BUTTON_COUNT) return "";
  const char* name = SDL_GetGamepadStringForButton(static_cast<SDL_GamepadButton>(button));
  return name != nullptr ? name : "";
}

const char* tkui_gamepad_axis_name(int axis) {
  if (axis < 0 || axis >= SDL_GAMEPAD_AXIS_COUNT) return "";
  const char* name = SDL_GetGamepadStringForAxis(static_cast<SDL_GamepadAxis>(axis));
  return name != nullptr ? name : "";
}

s32 tkui_key_code_of(std::string_view name, bool mouse, bool alt_aliases) {
  if (name.empty()) return 0;
  // SDL needs a terminated string, which a view into a line of text is not, hence the copy.
  if (const s32 code = tkui_scancode_from_name(std::string(name).c_str()); code != 0) return code;
  const std::string low = lower(name);
  if (mouse && low.size() == 6 && low.starts_with("mouse") && low[5] >= '1' && low[5] <= '5')
    return bind_key_mouse(low[5] - '0');
  for (const Alias& alias : kAliases) {
    // Without alt_aliases only these two short forms are refused; SDL's own "Left Alt" has already
    // matched above.
    if (!alt_aliases && (alias.name == "lalt" || alias.name == "ralt")) continue;
    if (low == alias.name) return alias.code;
  }
  return 0;
}

std::string tkui_key_name_of(s32 code, bool mouse) {
  if (mouse && code >= kBindMouseFirst && code <= kBindMouseLast)
    return "Mouse" + std::to_string(code - kBindMouseFirst + 1);
  if (code >= kBindKeyFirst && code <= kBindKeyLast) {
    // A scancode in range for which SDL has no name falls through to "None".
    const char* name = tkui_scancode_name(code);
    if (name[0] != '\0') return name;
  }
  return "None";
}

TkuiKeyPair tkui_key_pair_of(std::string_view value, bool mouse) {
  return tkui_key_pair_of(value, mouse ? code_with_mouse : code_without_mouse);
}

TkuiKeyPair tkui_key_pair_of(std::string_view value, s32 (*code_of)(std::string_view name)) {
  // "None" reads as 0 just like an unknown name, so it is tested apart to count as a valid side.
  const auto names_key = [code_of](std::string_view s) { return is_none(s) || code_of(s) != 0; };
  value = trim(value);
  if (const s32 whole = code_of(value); whole != 0) return {whole, 0};
  size_t split = value.find(',');
  // For "Keypad ,, A" the first comma leaves "Keypad", which is no key; the second leaves "Keypad
  // ," and "A", so the split falls there.
  for (size_t at = split; at != std::string_view::npos; at = value.find(',', at + 1)) {
    if (names_key(trim(value.substr(0, at))) && names_key(trim(value.substr(at + 1)))) {
      split = at;
      break;
    }
  }
  if (split == std::string_view::npos) return {code_of(value), 0};
  // Each side is read alone, so "A, foo" keeps A and gives 0 as the alternate.
  return {code_of(trim(value.substr(0, split))), code_of(trim(value.substr(split + 1)))};
}
