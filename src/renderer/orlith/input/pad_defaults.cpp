/*
 * Holds the default button tables per gamepad type, one extra table for the GameCube-style
 * product, and one axis table shared by all types. Reads and replacements of button tables both
 * pass through table_for, so a replacement is found again under the same type and product. The
 * tables are mutable globals without locking. Replacing one affects only later lookups and
 * references already handed out, not copies made earlier.
 */
#include "renderer/orlith/input/pad_defaults.hpp"

#include <SDL3/SDL_gamepad.h>

namespace orlith::input {
namespace {

// Marks a slot with no native input assigned.
constexpr std::int32_t kNone = -1;
constexpr int kGameCubeType = 11;
constexpr int kSwitchProType = 7;
constexpr int kLastPlainType = SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT;
constexpr std::uint16_t kGameCubeStyleProduct = 0x2073;

// Native buttons for A, B, X, Y, Start, Z, L, R; the D-pad always follows.
using FaceButtons = std::array<std::int32_t, 8>;

// Pairs native buttons with PAD buttons purely by position, so `native` must follow the order of
// kPadButtonOrder. Reordering one without the other would silently swap buttons.
constexpr PadButtonTable make_table(const FaceButtons& face) {
  const std::array<std::int32_t, kPadButtonMappingCount> native = {face[0],
                                                                   face[1],
                                                                   face[2],
                                                                   face[3],
                                                                   face[4],
                                                                   face[5],
                                                                   face[6],
                                                                   face[7],
                                                                   SDL_GAMEPAD_BUTTON_DPAD_UP,
                                                                   SDL_GAMEPAD_BUTTON_DPAD_DOWN,
                                                                   SDL_GAMEPAD_BUTTON_DPAD_LEFT,
                                                                   SDL_GAMEPAD_BUTTON_DPAD_RIGHT};
  PadButtonTable table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = {native[i], kPadButtonOrder[i], 0};
  return table;
}

// Tables by type 0..11; only types 1..9 and 11 use their own entry.
std::array<PadButtonTable, 12> g_tables = [] {
  // L and R have no native button here; the analog triggers are mapped separately, as PAD axes 8
  // and 9 in g_defaultAxes.
  const PadButtonTable standard =
      make_table({SDL_GAMEPAD_BUTTON_SOUTH, SDL_GAMEPAD_BUTTON_EAST, SDL_GAMEPAD_BUTTON_WEST, SDL_GAMEPAD_BUTTON_NORTH,
                  SDL_GAMEPAD_BUTTON_START, SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, kNone, kNone});
  std::array<PadButtonTable, 12> tables{};
  // Fills every slot first, so that no index holds an empty table.
  tables.fill(standard);
  // Compared with the standard table, B and X trade places, with B on the west button and X on the
  // east, and L and R get buttons of their own.
  tables[kGameCubeType] =
      make_table({SDL_GAMEPAD_BUTTON_SOUTH, SDL_GAMEPAD_BUTTON_WEST, SDL_GAMEPAD_BUTTON_EAST, SDL_GAMEPAD_BUTTON_NORTH,
                  SDL_GAMEPAD_BUTTON_START, SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, SDL_GAMEPAD_BUTTON_MISC3,
                  SDL_GAMEPAD_BUTTON_MISC4});
  return tables;
}();

// Same face buttons as the GameCube type, but Z is on Back, and L and R are on the shoulder
// buttons.
PadButtonTable g_gameCubeStyle =
    make_table({SDL_GAMEPAD_BUTTON_SOUTH, SDL_GAMEPAD_BUTTON_WEST, SDL_GAMEPAD_BUTTON_EAST, SDL_GAMEPAD_BUTTON_NORTH,
                SDL_GAMEPAD_BUTTON_START, SDL_GAMEPAD_BUTTON_BACK, SDL_GAMEPAD_BUTTON_LEFT_SHOULDER,
                SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER});

// Types without a table of their own (unknown, the Joy-Con pair, anything newer) share the standard one, so
// that replacing the standard table reaches them too.
PadButtonTable& table_for(int gamepad_type, std::uint16_t product) {
  // Has to come before the range test: type 7 lies within 1..9 and would otherwise get the plain
  // Switch Pro table.
  if (gamepad_type == kSwitchProType && product == kGameCubeStyleProduct) return g_gameCubeStyle;
  const bool own_table =
      (gamepad_type >= SDL_GAMEPAD_TYPE_STANDARD && gamepad_type <= kLastPlainType) || gamepad_type == kGameCubeType;
  // Types 0, 10, 12 and negative values all end up at index 1, which also keeps the index within
  // the array.
  return g_tables[static_cast<std::size_t>(own_table ? gamepad_type : SDL_GAMEPAD_TYPE_STANDARD)];
}

// The fourth column is the PAD axis, 0..9. SDL's stick Y grows downwards while PAD's grows
// upwards, so up (2 and 6) takes the negative native direction and down (3 and 7) the positive.
PadAxisTable g_defaultAxes = {{
    {SDL_GAMEPAD_AXIS_LEFTX, 1, kNone, 0, 0},
    {SDL_GAMEPAD_AXIS_LEFTX, -1, kNone, 1, 0},
    {SDL_GAMEPAD_AXIS_LEFTY, -1, kNone, 2, 0},
    {SDL_GAMEPAD_AXIS_LEFTY, 1, kNone, 3, 0},
    {SDL_GAMEPAD_AXIS_RIGHTX, 1, kNone, 4, 0},
    {SDL_GAMEPAD_AXIS_RIGHTX, -1, kNone, 5, 0},
    {SDL_GAMEPAD_AXIS_RIGHTY, -1, kNone, 6, 0},
    {SDL_GAMEPAD_AXIS_RIGHTY, 1, kNone, 7, 0},
    {SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 1, kNone, 8, 0},
    {SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 1, kNone, 9, 0},
}};

}  // namespace

// Returns a reference to the live table, so a later set_default_buttons shows through it. Copy the
// table to keep a fixed mapping.
const PadButtonTable& default_buttons(int gamepad_type, std::uint16_t product) {
  return table_for(gamepad_type, product);
}

void set_default_buttons(int gamepad_type, std::uint16_t product, const PadButtonTable& table) {
  table_for(gamepad_type, product) = table;
}

const PadAxisTable& default_axes() { return g_defaultAxes; }

void set_default_axes(const PadAxisTable& table) { g_defaultAxes = table; }

}  // namespace orlith::input
