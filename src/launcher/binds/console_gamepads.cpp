// The named gamepad profiles of the N64 and PS1 consoles, kept by their per-gamepad mapping stores, and the
// matching of connected PS1 gamepads to the players who use them.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "launcher/binds/adapter_state.hpp"
#include "launcher/binds/binds.hpp"
#include "launcher/binds/console_store.hpp"
#include "launcher/binds/stores/pad_specs.hpp"
#include "launcher/binds/stores/psx_binds.hpp"
#include "launcher/model/model.hpp"

namespace {

using launcher_binds::console_is;

// One less than kNameRoom, which leaves a byte for the terminator.
constexpr size_t kNameMax = 63;
constexpr size_t kGuidRoom = 40;
constexpr size_t kNameRoom = 64;

// Reads at most the given room, so an array filled to its last byte without a terminator is not
// read past its end.
std::string text_of(const char* s, size_t room) { return std::string(s, strnlen(s, room)); }

// "Gamepad" is treated as a placeholder, the same as no name, so that a stored or generated name
// can take its place.
bool missing_name(std::string_view name) { return name.empty() || name == "Gamepad"; }

// A name to show for a gamepad: its own when usable, else one made from its GUID.
std::string display_name(std::string_view name, std::string_view guid) {
  // A long name is cut to 63 bytes. Without a usable name, the GUID "0123456789abcdef" gives
  // "Controller", an ellipsis and "89abcdef", while a GUID shorter than 8 characters is shown
  // whole.
  if (!missing_name(name)) return std::string(name.substr(0, kNameMax));
  if (guid.empty()) return "Controller";
  if (guid.size() < 8) return ("Controller " + std::string(guid)).substr(0, kNameMax);
  return "Controller \u2026" + std::string(guid.substr(guid.size() - 8));
}

void set_name(LauncherModel* m, int p, std::string_view name) {
  // string_view::copy writes no terminator, so the length is limited first and the zero is added
  // by hand.
  const size_t n = std::min(name.size(), kNameMax);
  name.copy(m->gamepad_label[p], n);
  m->gamepad_label[p][n] = '\0';
}

bool is_psx_family(const LauncherModel* m) { return console_is(m, "psx") || console_is(m, "ps2"); }

bool valid_player(int player) { return player >= 1 && player <= kLauncherMaxPlayers; }
bool pad_source(const LauncherModel* m, int p) { return m->settings.controller_source[p] == kSourceGamepad; }
const char* guid_of(const LauncherModel* m, int p) { return m->settings.controller_guid[p]; }
bool has_guid(const LauncherModel* m, int p) { return guid_of(m, p)[0] != '\0'; }
// The setting is held to 0..100 before it reaches a profile; the model's own value is not changed.
int clamped_deadzone(const LauncherModel* m, int p) { return std::clamp(m->settings.gamepad_deadzone[p], 0, 100); }

std::string n64_file(const LauncherModel* m) {
  char buffer[1024];
  tkui_n64_pad_binds_path(launcher_binds::binding_file(m), buffer, sizeof buffer);
  return buffer;
}

std::string psx_file(const LauncherModel* m) { return launcher_binds::pad_file(m); }

// The PS1 store's file when no model is at hand: beside the host's keybinds path or "keybinds.ini".
std::string psx_file_of_run() {
  char buffer[1024];
  const char* base = launcher_binds::keybinds_path();
  // For the PS1 this gives the same file as psx_file, because binding_file falls back to
  // "keybinds.ini" for that console too. The two fallbacks must stay equal, or the calls without a
  // model would read another store.
  tkui_pad_binds_sibling_path(base != nullptr ? base : "keybinds.ini", "input.ini", buffer, sizeof buffer);
  return buffer;
}

std::string stored_psx_name(const std::string& file, const char* guid) {
  char buffer[kNameRoom];
  tkui_psx_pad_binds_name(file.c_str(), guid, buffer, sizeof buffer);
  return buffer;
}

// Every gamepad player on the deleted GUID goes back to the keyboard.
void drop_players_of(LauncherModel* m, const std::string& guid) {
  // Walks all player slots, not just the visible ones, so that a hidden player does not keep the
  // deleted gamepad.
  for (int q = 0; q < kLauncherMaxPlayers; ++q) {
    if (pad_source(m, q) && text_of(guid_of(m, q), kGuidRoom) == guid)
      launcher_model_set_source(m, q, kSourceKeyboard, 0, nullptr, nullptr);
  }
}

// Only players whose source is a gamepad count, so a GUID left over on a keyboard player does not
// reserve that gamepad.
bool guid_used_by_other(const LauncherModel* m, int p, int players, std::string_view guid) {
  for (int q = 0; q < players; ++q) {
    if (q != p && pad_source(m, q) && text_of(guid_of(m, q), kGuidRoom) == guid) return true;
  }
  return false;
}

}  // namespace

void launcher_binds_save_n64_gamepad(LauncherModel* m, int player) {
  if (m == nullptr || !console_is(m, "n64") || !valid_player(player)) return;
  const int p = player - 1;
  // The profile is stored under the GUID, so a player without one has nothing to save to.
  if (!pad_source(m, p) || !has_guid(m, p)) return;
  const std::string file = n64_file(m);
  const std::string name = display_name(text_of(m->gamepad_label[p], kNameRoom), text_of(guid_of(m, p), kGuidRoom));
  // The custom flag is read from the file and handed back with the save, so that saving does not
  // turn a name the user chose into an automatic one, or the other way round.
  tkui_n64_pad_binds_save_profile(file.c_str(), guid_of(m, p), name.c_str(),
                                  tkui_n64_pad_binds_name_is_custom(file.c_str(), guid_of(m, p)) ? 1 : 0,
                                  clamped_deadzone(m, p));
  set_name(m, p, name);
  launcher_binds::reload_all_players(m);
}

void launcher_binds_rename_n64_gamepad(LauncherModel* m, int player, const char* name) {
  if (m == nullptr || !console_is(m, "n64") || !valid_player(player) || name == nullptr || name[0] == '\0') return;
  const int p = player - 1;
  // Unlike saving, renaming does not ask that the player's source is a gamepad; a GUID is enough.
  if (!has_guid(m, p)) return;
  tkui_n64_pad_binds_rename(n64_file(m).c_str(), guid_of(m, p), name);
  set_name(m, p, name);
}

void launcher_binds_delete_n64_gamepad(LauncherModel* m, int player) {
  if (m == nullptr || !console_is(m, "n64") || !valid_player(player)) return;
  const int p = player - 1;
  if (!has_guid(m, p)) return;
  // Copied before the players are changed, because drop_players_of goes on comparing against this
  // GUID while it resets the sources, including this player's own.
  const std::string guid = text_of(guid_of(m, p), kGuidRoom);
  tkui_n64_pad_binds_delete(n64_file(m).c_str(), guid.c_str());
  drop_players_of(m, guid);
  launcher_binds::reload_all_players(m);
}

void launcher_binds_hydrate_psx_pad_names(LauncherModel* m) {
  if (m == nullptr || !is_psx_family(m)) return;
  const std::string file = psx_file(m);
  for (int p = 0; p < kLauncherMaxPlayers; ++p) {
    // Only missing names are filled in, so a name already shown is kept and calling this again
    // does no harm.
    if (!pad_source(m, p) || !has_guid(m, p) || !missing_name(text_of(m->gamepad_label[p], kNameRoom))) continue;
    const std::string stored = stored_psx_name(file, guid_of(m, p));
    set_name(m, p, missing_name(stored) ? display_name("", text_of(guid_of(m, p), kGuidRoom)) : stored);
  }
}

void launcher_binds_apply_psx_pad_profile(LauncherModel* m, int player) {
  if (m == nullptr || !is_psx_family(m)) return;
  const int p = std::clamp(player, 0, kLauncherMaxPlayers - 1);
  if (!pad_source(m, p) || !has_guid(m, p)) return;
  const std::string file = psx_file(m);
  const std::string stored = stored_psx_name(file, guid_of(m, p));
  if (!missing_name(stored)) set_name(m, p, stored);
  // The profile's deadzone replaces the one in the settings, so that a later save writes back the
  // profile's value and not that of the gamepad used before.
  m->settings.gamepad_deadzone[p] = tkui_psx_pad_binds_deadzone(file.c_str(), guid_of(m, p));
  launcher_binds::reload_player_display(m, p + 1);
}

void launcher_binds_rename_psx_gamepad(LauncherModel* m, int player, const char* name) {
  if (m == nullptr || !is_psx_family(m) || !valid_player(player) || name == nullptr || name[0] == '\0') return;
  const int p = player - 1;
  if (!has_guid(m, p)) return;
  tkui_psx_pad_binds_rename(psx_file(m).c_str(), guid_of(m, p), name);
  set_name(m, p, name);
}

void launcher_binds_save_psx_gamepad(LauncherModel* m, int player) {
  if (m == nullptr || !is_psx_family(m) || !valid_player(player)) return;
  const int p = player - 1;
  if (!pad_source(m, p) || !has_guid(m, p)) return;
  const std::string file = psx_file(m);
  const std::string name = display_name(text_of(m->gamepad_label[p], kNameRoom), text_of(guid_of(m, p), kGuidRoom));
  tkui_psx_pad_binds_save_profile(file.c_str(), guid_of(m, p), name.c_str(),
                                  tkui_psx_pad_binds_name_is_custom(file.c_str(), guid_of(m, p)) ? 1 : 0,
                                  clamped_deadzone(m, p));
  set_name(m, p, name);
  launcher_binds::reload_player_display(m, player);
}

void launcher_binds_save_psx_keyboard(LauncherModel* m, int player) {
  if (m == nullptr || !is_psx_family(m) || !valid_player(player)) return;
  // The save call takes the file alone; the player only decides whose labels are refreshed.
  tkui_psx_binds_save(launcher_binds::binding_file(m));
  launcher_binds::reload_player_display(m, player);
}

void launcher_binds_delete_psx_gamepad(LauncherModel* m, int player) {
  if (m == nullptr || !is_psx_family(m) || !valid_player(player)) return;
  const int p = player - 1;
  if (!has_guid(m, p)) return;
  const std::string guid = text_of(guid_of(m, p), kGuidRoom);
  tkui_psx_pad_binds_delete(psx_file(m).c_str(), guid.c_str());
  drop_players_of(m, guid);
  launcher_binds::reload_all_players(m);
}

// Matches players to gamepads in two ways. A gamepad player without a GUID is given a free
// gamepad, and one with a GUID gets the name and instance of the connected gamepad that bears it.
// This is for the PS1 only; the PS2, which shares the store, is left out.
void launcher_binds_sync_psx_pad_sources(LauncherModel* m, const LauncherInputDevice* pads, int count) {
  if (m == nullptr || !console_is(m, "psx")) return;
  // A null list counts as empty, so the loops below never touch it.
  if (pads == nullptr) count = 0;
  count = std::clamp(count, 0, kLauncherMaxPads);
  const std::string file = psx_file(m);
  const int players = std::clamp(launcher_model_visible_player_count(m), 0, kLauncherMaxPlayers);
  for (int p = 0; p < players; ++p) {
    if (!pad_source(m, p)) continue;
    if (!has_guid(m, p)) {
      if (count > 0) {
        // Takes the first connected gamepad no other visible player uses. With gamepads A and B
        // and two players without a GUID, player 1 gets A, then player 2 passes over A and gets B.
        for (int d = 0; d < count; ++d) {
          const std::string guid = text_of(pads[d].guid, kGuidRoom);
          if (guid.empty() || guid_used_by_other(m, p, players, guid)) continue;
          launcher_model_set_source(m, p, kSourceGamepad, static_cast<int>(pads[d].instance_id),
                                    text_of(pads[d].name, kNameRoom).c_str(), guid.c_str());
          break;
        }
      } else {
        // Profiles known from the file are used only when nothing at all is connected. The
        // instance is 0, since no device stands behind the choice.
        const int known = tkui_psx_pad_binds_known_count(file.c_str());
        for (int k = 0; k < known; ++k) {
          char guid[kGuidRoom];
          char name[kNameRoom];
          if (!tkui_psx_pad_binds_known_at(file.c_str(), k, guid, sizeof guid, name, sizeof name)) continue;
          if (guid[0] == '\0' || guid_used_by_other(m, p, players, guid)) continue;
          launcher_model_set_source(m, p, kSourceGamepad, 0, display_name(name, guid).c_str(), guid);
          break;
        }
      }
      // A player without a GUID at the start of this pass is done here, even if no gamepad was
      // found.
      continue;
    }
    const std::string guid = text_of(guid_of(m, p), kGuidRoom);
    const LauncherInputDevice* connected = nullptr;
    for (int d = 0; d < count && connected == nullptr; ++d) {
      if (text_of(pads[d].guid, kGuidRoom) == guid) connected = &pads[d];
    }
    const std::string stored = stored_psx_name(file, guid.c_str());
    if (connected != nullptr) {
      m->gamepad_instance[p] = static_cast<s32>(connected->instance_id);
      const std::string own = text_of(connected->name, kNameRoom);
      // A name the user chose wins over the one the device reports.
      if (tkui_psx_pad_binds_name_is_custom(file.c_str(), guid.c_str())) {
        set_name(m, p, stored);
      } else if (!missing_name(own)) {
        // Compared before set_name overwrites the label, so that the file is written only on a
        // change. The device's name is cut to 63 bytes for this, or a longer one would differ from
        // its own label on every call.
        const bool changed = own.substr(0, kNameMax) != text_of(m->gamepad_label[p], kNameRoom);
        set_name(m, p, own);
        if (changed) tkui_psx_pad_binds_remember(file.c_str(), guid.c_str(), m->gamepad_label[p], -1);
      }
    } else {
      // For a gamepad that is not connected the stored name comes first, then the label already
      // shown, and only then a name made from the GUID.
      if (!missing_name(stored)) {
        set_name(m, p, stored);
      } else if (missing_name(text_of(m->gamepad_label[p], kNameRoom))) {
        set_name(m, p, display_name("", guid));
      }
      m->gamepad_instance[p] = 0;
    }
  }
}

// Saves a profile for every gamepad player with a GUID before the game starts. Unlike the sync
// above it goes through all player slots, and it never falls back to known but unconnected
// gamepads.
void launcher_binds_prepare_psx_launch(LauncherModel* m, const LauncherInputDevice* pads, int count) {
  if (m == nullptr || !console_is(m, "psx")) return;
  if (pads == nullptr) count = 0;
  count = std::clamp(count, 0, kLauncherMaxPads);
  const std::string file = psx_file(m);
  for (int p = 0; p < kLauncherMaxPlayers; ++p) {
    if (!pad_source(m, p)) continue;
    if (!has_guid(m, p)) {
      for (int d = 0; d < count; ++d) {
        const std::string guid = text_of(pads[d].guid, kGuidRoom);
        bool used = false;
        for (int q = 0; q < p && !used; ++q) used = pad_source(m, q) && text_of(guid_of(m, q), kGuidRoom) == guid;
        if (guid.empty() || used) continue;
        launcher_model_set_source(m, p, kSourceGamepad, static_cast<int>(pads[d].instance_id),
                                  text_of(pads[d].name, kNameRoom).c_str(), guid.c_str());
        break;
      }
      // A player that got a gamepad just now has its profile saved as every other gamepad player's.
      if (!has_guid(m, p)) continue;
    }
    const std::string guid = text_of(guid_of(m, p), kGuidRoom);
    const bool custom = tkui_psx_pad_binds_name_is_custom(file.c_str(), guid.c_str());
    std::string name;
    if (custom) {
      name = display_name(stored_psx_name(file, guid.c_str()), guid);
    } else {
      // The shown label is the starting point; the loop replaces it when a connected gamepad with
      // this GUID reports a name.
      name = display_name(text_of(m->gamepad_label[p], kNameRoom), guid);
      for (int d = 0; d < count; ++d) {
        // A gamepad without a name is passed over rather than ending the search, so another one
        // with the same GUID can still supply it.
        if (text_of(pads[d].guid, kGuidRoom) != guid || pads[d].name[0] == '\0') continue;
        name = text_of(pads[d].name, kNameRoom).substr(0, kNameMax);
        set_name(m, p, name);
        m->gamepad_instance[p] = static_cast<s32>(pads[d].instance_id);
        break;
      }
    }
    tkui_psx_pad_binds_save_profile(file.c_str(), guid.c_str(), name.c_str(), custom ? 1 : 0, clamped_deadzone(m, p));
  }
}

int launcher_binds_psx_known_count() { return tkui_psx_pad_binds_known_count(psx_file_of_run().c_str()); }

bool launcher_binds_psx_known_at(int index, char* guid, u64 guid_size, char* name, u64 name_size) {
  // The sizes are limited to 1024 before they are narrowed, because a u64 such as 5000000000 does
  // not fit in an int.
  return tkui_psx_pad_binds_known_at(psx_file_of_run().c_str(), index, guid,
                                     static_cast<int>(std::min<u64>(guid_size, 1024)), name,
                                     static_cast<int>(std::min<u64>(name_size, 1024)));
}

bool launcher_binds_psx_name_is_custom(const char* guid) {
  // No GUID means no profile, so the store is not asked.
  if (guid == nullptr || guid[0] == '\0') return false;
  return tkui_psx_pad_binds_name_is_custom(psx_file_of_run().c_str(), guid);
}
