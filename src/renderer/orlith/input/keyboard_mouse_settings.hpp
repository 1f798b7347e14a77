// Settings of the keyboard-and-mouse play mode: the mouse-look sensitivity, vertical inversion, and up to
// three keys or mouse buttons for each of 22 game actions. They arrive as one line of text; the sensitivity
// may also live in a small file of its own that the pause window saves.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <string>
#include <string_view>

namespace morvik::keyboard_mouse {

inline constexpr int kActions = 22;
inline constexpr int kBindingsPerAction = 3;
inline constexpr std::int32_t kSensitivityMin = 25;
inline constexpr std::int32_t kSensitivityMax = 400;
inline constexpr std::int32_t kSensitivityDefault = 100;

enum class BindingKind : std::int32_t {
  None = 0,
  Key = 1,    // scancode 1..511
  Mouse = 2,  // button 1..5: left, middle, right, side 1, side 2
};

struct Binding {
  BindingKind kind = BindingKind::None;
  std::int32_t code = 0;
  bool operator==(const Binding&) const = default;
};
using ActionBindings = std::array<Binding, kBindingsPerAction>;

// Rows of the action table, in the order used everywhere.
enum Action : int {
  kForward,
  kBack,
  kStrafeLeft,
  kStrafeRight,
  kJump,
  kTransform,
  kAlternateHold,
  kFire,
  kMissile,
  kLockOn,
  kCyclePrevious,
  kCycleNext,
  kSelectUp,
  kSelectRight,
  kSelectLeft,
  kSelectDown,
  kMap,
  kPause,
  kMenuConfirm,
  kMenuBack,
  kAlternateB,
  kAlternateY,
};

struct ActionInfo {
  std::string_view name;
  ActionBindings defaults;
};
extern const std::array<ActionInfo, kActions> actions;

struct Settings {
  std::int32_t sensitivity = kSensitivityDefault;  // percent
  bool invert = false;
  std::array<ActionBindings, kActions> bindings = default_bindings();

  // Parses a bindings text (any of the accepted layouts); the settings change only on success.
  bool load(std::istream& in);

  static std::array<ActionBindings, kActions> default_bindings();
};

// "none", "key:N" or "mouse:N" for each of the three, joined with ','.
std::string encode_bindings(const ActionBindings& bindings);

// Replaces the file with the value and a newline, through a temporary file renamed over it.
bool save_sensitivity(const std::filesystem::path& path, std::int32_t value);
// The file's value when it holds one in 25..400.
bool read_sensitivity(const std::filesystem::path& path, std::int32_t& value);

}  // namespace morvik::keyboard_mouse
