// Which binding store serves the console in force, the files it keeps, and the labels the controller
// screens show for its rows: the adapter's side of every console that keeps its bindings in its own files.
#pragma once

#include <string>
#include <string_view>

#include "base/types.hpp"
#include "launcher/binds/stores/pad_binds.hpp"

struct LauncherModel;

namespace launcher_binds {

enum class Store { Psx, N64, Nes, Genesis, Gb, Generic };

// The store of the model's console ("psx" and "ps2" share one, as do "gb" and "gbc"; every other id and a
// model without a profile use the generic keybinds).
Store store_of(const LauncherModel* m);
// The console's binding file: the host's keybinds path, else the store's own name ("keybinds.ini",
// "input.cfg", "settings.ini", "runtime_prefs.ini"); null for the generic store without a host path.
const char* binding_file(const LauncherModel* m);
// "input.ini" beside the binding file, where the gamepad mappings of the PS1, N64 and GBA stores live.
std::string pad_file(const LauncherModel* m);

// The generic store's button of each adapter row, and how many rows the console has.
struct GenericRows {
  const int* buttons;
  int count;
};
GenericRows generic_rows(const LauncherModel* m);

extern const TkuiPadSpec kTkuiGbaPadSpec;

// 0 "(unbound)", 513..517 "Mouse1".."Mouse5", else SDL's name of the scancode or "(unbound)".
std::string key_label(s32 code);
// A gamepad input's label: a button's SDL name, an axis's SDL name with "+" or "-", else "(unbound)".
std::string genesis_pad_label(int kind, int index, int direction);
void set_label(char (&label)[32], std::string_view text);

// Rebuilds one player's labels (player 1..8), or those of every player.
void reload_player_display(LauncherModel* m, int player);
void reload_all_players(LauncherModel* m);

// Step 3 of the load: opens the console's store and fills its labels.
void open_store(LauncherModel* m);
// The PS1 and PS2 hosts' assist keys from [KeyMap], as the load reads them.
void read_assist_key(LauncherModel* m, std::string_view key, std::string_view value);

// The console-store halves of the adapter's edits.
void store_set_button(LauncherModel* m, int player, int row, s32 code);
void store_set_pad_button(LauncherModel* m, int player, int row, int kind, int index, int direction);
void store_reset_player(LauncherModel* m, int player);

// The SNES gamepad map's labels of a player (0..7) into its pad labels, and its reset.
void snes_pad_labels(LauncherModel* m, int player_index);

}  // namespace launcher_binds
