/*
 * Turns stored binding numbers into text by their range: 1 to 99 is a gamepad button plus one, 100
 * to 999 an axis with its direction in the lowest bit, and 1000 upwards a bit mask of buttons held
 * together. The gesture text is built from the pad label, which takes its button names from the
 * button label, so a changed name shows up in all three. Key codes have a numbering of their own
 * and share only the "(unbound)" text. No state is kept between calls.
 */
#include "launcher/screens/players/binding_labels.hpp"

#include <SDL3/SDL.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kChordBase = 1000;
// Two codes per axis, minus first: 100 is axis 0 "-", 101 is axis 0 "+", and 103 gives (103 >> 1)
// - 50 = 1, axis 1 "+".
constexpr int kAxisBase = 100;
constexpr int kLabelLimit = 96;

void put(char* out, u64 size, const char* text) {
  if (out == nullptr || size == 0) return;
  std::snprintf(out, size, "%s", text);
}

}  // namespace

const char* settings_pad_button_label(int button) {
  if (button < 0 || button >= SDL_GAMEPAD_BUTTON_COUNT) return "button";
  const char* name = SDL_GetGamepadStringForButton(static_cast<SDL_GamepadButton>(button));
  if (name == nullptr || name[0] == '\0') return "button";
  static constexpr const char* kShown[][2] = {
      {"back", "select"}, {"leftstick", "l3"}, {"rightstick", "r3"}, {"leftshoulder", "l1"}, {"rightshoulder", "r1"}};
  // The match is on SDL's exact string; a name outside the table is returned as SDL gives it.
  for (const auto& pair : kShown) {
    if (std::strcmp(name, pair[0]) == 0) return pair[1];
  }
  return name;
}

void settings_pad_label(int code, char* out, u64 size) {
  char text[kLabelLimit] = {};
  if (code >= 1 && code < kAxisBase) {
    std::snprintf(text, sizeof text, "%s", settings_pad_button_label(code - 1));
  } else if (code >= kAxisBase && code < kChordBase) {
    const int axis = (code >> 1) - 50;
    const char* name = axis >= 0 && axis < SDL_GAMEPAD_AXIS_COUNT
                           ? SDL_GetGamepadStringForAxis(static_cast<SDL_GamepadAxis>(axis))
                           : nullptr;
    std::snprintf(text, sizeof text, "%s%s", name != nullptr && name[0] != '\0' ? name : "axis",
                  (code & 1) != 0 ? "+" : "-");
  } else if (code >= kChordBase) {
    // Bit n stands for button n: 1017 gives mask 17, bits 0 and 4, shown as "a + select". Code
    // 1000 has an empty mask and ends as "(unbound)".
    const u32 mask = static_cast<u32>(code - kChordBase);
    std::size_t used = 0;
    for (int bit = 0; bit < 32; ++bit) {
      if ((mask & (1u << bit)) == 0) continue;
      char piece[48];
      const int n = std::snprintf(piece, sizeof piece, "%s%s", used > 0 ? " + " : "", settings_pad_button_label(bit));
      // Whole names only: the chord's text stops before a name that would not fit.
      if (n < 0 || used + static_cast<std::size_t>(n) >= sizeof text) break;
      // The extra byte copies the terminator, so the text is a complete string after each piece,
      // even if the loop stops early.
      std::memcpy(text + used, piece, static_cast<std::size_t>(n) + 1);
      used += static_cast<std::size_t>(n);
    }
  }
  put(out, size, text[0] != '\0' ? text : "(unbound)");
}

const char* settings_key_label(int code) {
  if (code < 1) return "(unbound)";
  static constexpr const char* kMouse[] = {"Mouse1", "Mouse2", "Mouse3", "Mouse4", "Mouse5"};
  // Tested before the scancode limit, because these codes lie above SDL's range and would
  // otherwise come out as unbound.
  if (code >= 513 && code <= 517) return kMouse[code - 513];
  if (code >= SDL_SCANCODE_COUNT) return "(unbound)";
  const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(code));
  return name != nullptr && name[0] != '\0' ? name : "(unbound)";
}

std::string settings_pad_gesture(int code) {
  char label[kLabelLimit];
  settings_pad_label(code, label, sizeof label);
  if (code >= 1 && code < kAxisBase) {
    static constexpr const char* kPad[][2] = {
        {"dpup", "up"}, {"dpdown", "down"}, {"dpleft", "left"}, {"dpright", "right"}};
    for (const auto& [name, way] : kPad)
      if (std::strcmp(label, name) == 0) return std::string("press the d-pad ") + way + " (" + label + ")";
    return std::string("press ") + label;
  }
  if (code < kAxisBase || code >= kChordBase) return {};
  const int axis = (code >> 1) - 50;
  const bool positive = (code & 1) != 0;
  const std::string shown = std::string(" (") + label + ")";
  // SDL's stick axes grow rightwards and downwards.
  switch (axis) {
    case SDL_GAMEPAD_AXIS_LEFTX: return std::string("push the left stick ") + (positive ? "right" : "left") + shown;
    case SDL_GAMEPAD_AXIS_LEFTY: return std::string("push the left stick ") + (positive ? "down" : "up") + shown;
    case SDL_GAMEPAD_AXIS_RIGHTX: return std::string("push the right stick ") + (positive ? "right" : "left") + shown;
    case SDL_GAMEPAD_AXIS_RIGHTY: return std::string("push the right stick ") + (positive ? "down" : "up") + shown;
    // A trigger's negative direction has no wording of its own and falls through to "move" with
    // the label.
    case SDL_GAMEPAD_AXIS_LEFT_TRIGGER:
      if (positive) return "pull the left trigger" + shown;
      break;
    case SDL_GAMEPAD_AXIS_RIGHT_TRIGGER:
      if (positive) return "pull the right trigger" + shown;
      break;
    default: break;
  }
  return std::string("move ") + label;
}
