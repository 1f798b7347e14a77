/*
 * Stands between the launcher's screens and the per-console binding stores. The console id picks a
 * store, the store and the host's path pick a file, and edits are written there and then read back
 * into the model's label arrays, so that the screens show what was stored. A store must be opened
 * before its labels are read, and opening ends by filling them for every player. Stores differ in
 * what they tell apart: some keep bindings per player, some per gamepad GUID, and the N64 and Game
 * Boy key stores share one set.
 */
#include "launcher/binds/console_store.hpp"

#include <algorithm>

#include "launcher/api/binding_codes.hpp"
#include "launcher/binds/adapter_state.hpp"
#include "launcher/binds/binds.hpp"
#include "launcher/binds/snes_gamepad.hpp"
#include "launcher/binds/stores/gb_binds.hpp"
#include "launcher/binds/stores/genesis_binds.hpp"
#include "launcher/binds/stores/key_names.hpp"
#include "launcher/binds/stores/keybinds.hpp"
#include "launcher/binds/stores/n64_binds.hpp"
#include "launcher/binds/stores/nes_binds.hpp"
#include "launcher/binds/stores/pad_specs.hpp"
#include "launcher/binds/stores/psx_binds.hpp"
#include "launcher/ini/ini_kv.hpp"
#include "launcher/model/model.hpp"

namespace launcher_binds {
namespace {

// These tables turn a shown row into the button number of the generic key store: for the SNES, row
// 0 is button 8 and row 4 is button 0. The 3DO table leaves out button 3, and the GBA table leaves
// out 2 and 3. A changed order would attach saved keys to other rows.
constexpr int kKbIndexSnes[] = {8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7};
constexpr int k3doKbIndex[] = {8, 9, 10, 11, 0, 1, 2, 4, 5, 6, 7};
constexpr int kGbaKbIndex[] = {8, 9, 10, 11, 0, 1, 4, 5, 6, 7};

// The first ten names are the main inputs by row and the last ten their alternatives in the same
// order, so row r in slot 1 is found at r + 10. The defaults below run parallel to this list, and
// the alternatives start without one.
constexpr const char* kTkuiGbaPadKeys[] = {"up",    "down",  "left",   "right",  "a",         "b",         "l",
                                           "r",     "start", "select", "up_alt", "down_alt",  "left_alt",  "right_alt",
                                           "a_alt", "b_alt", "l_alt",  "r_alt",  "start_alt", "select_alt"};
constexpr const char* kTkuiGbaPadDefaults[] = {
    "dpup",  "dpdown", "dpleft", "dpright", "a",     "b",     "leftshoulder", "rightshoulder", "start", "back",
    nullptr, nullptr,  nullptr,  nullptr,   nullptr, nullptr, nullptr,        nullptr,         nullptr, nullptr};

// The PS1 assist keys by host shortcut row, and the keys they start on (F8, F7, Tab, F9).
constexpr const char* kPsxAssistKeys[] = {"Rewind", "SaveStateMenu", "Turbo", "TurboToggle"};
constexpr s32 kPsxAssistStart[] = {65, 64, 43, 66};
// The host may offer fewer shortcuts than this, so each loop over them stops at the smaller of the
// two counts.
constexpr int kPsxAssists = 4;

constexpr int kPsxRows = 24;
constexpr int kNesRows = 8;
constexpr int kGenesisRows = 12;
constexpr int kGbRows = 8;
constexpr int kN64Rows = 18;
constexpr int kGbaPadRows = 10;
constexpr int kGenesisMaxPlayers = 6;

bool valid_player(int player) { return player >= 1 && player <= kLauncherMaxPlayers; }
// Unbound is a valid code, as it is how a binding is cleared.
bool valid_key_code(s32 code) { return code >= kBindUnbound && code <= kBindKeyMax; }

const char* guid_of(const LauncherModel* m, int index) { return m->settings.controller_guid[index]; }
bool has_guid(const LauncherModel* m, int index) { return guid_of(m, index)[0] != '\0'; }

std::string n64_pad_file(const LauncherModel* m) {
  char buffer[1024];
  tkui_n64_pad_binds_path(binding_file(m), buffer, sizeof buffer);
  return buffer;
}

// Null text clears the label.
void copy_label(char (&label)[32], const char* text) { set_label(label, text != nullptr ? text : ""); }

}  // namespace

const TkuiPadSpec kTkuiGbaPadSpec = {kTkuiGbaPadKeys, kTkuiGbaPadDefaults, 20, 4, 20, 0, nullptr, nullptr, 0};

// A console not named here, such as the SNES, GBA or 3DO, uses the generic store. Code that
// handles that store asks for the console again where those differ.
Store store_of(const LauncherModel* m) {
  if (console_is(m, "psx") || console_is(m, "ps2")) return Store::Psx;
  if (console_is(m, "n64")) return Store::N64;
  if (console_is(m, "nes")) return Store::Nes;
  if (console_is(m, "genesis")) return Store::Genesis;
  if (console_is(m, "gb") || console_is(m, "gbc")) return Store::Gb;
  return Store::Generic;
}

// The host's path wins for every console; the names below apply only when it gave none. The result
// can be null for the generic store, so callers that need a name must supply their own. A path
// from the host points into text kept by remember_paths and must not be held across another call
// to it.
const char* binding_file(const LauncherModel* m) {
  if (const char* path = keybinds_path(); path != nullptr) return path;
  switch (store_of(m)) {
    case Store::Psx:
    case Store::Nes: return "keybinds.ini";
    case Store::N64: return "input.cfg";
    case Store::Genesis: return "settings.ini";
    case Store::Gb: return "runtime_prefs.ini";
    case Store::Generic: return nullptr;
  }
  return nullptr;
}

std::string pad_file(const LauncherModel* m) {
  char buffer[1024];
  const char* base = binding_file(m);
  // The gamepad mappings live in "input.ini" beside the binding file. The fallback base covers the
  // generic store, for which binding_file can be null.
  tkui_pad_binds_sibling_path(base != nullptr ? base : "keybinds.ini", "input.ini", buffer, sizeof buffer);
  return buffer;
}

GenericRows generic_rows(const LauncherModel* m) {
  if (console_is(m, "3do")) return {k3doKbIndex, static_cast<int>(std::size(k3doKbIndex))};
  if (console_is(m, "gba")) return {kGbaKbIndex, static_cast<int>(std::size(kGbaKbIndex))};
  return {kKbIndexSnes, static_cast<int>(std::size(kKbIndexSnes))};
}

std::string key_label(s32 code) {
  if (code == kBindUnbound) return "(unbound)";
  // Mouse codes are tested before the scancode names are asked and are counted from 1:
  // kBindMouseFirst reads "Mouse1" and kBindMouseFirst + 2 reads "Mouse3".
  if (code >= kBindMouseFirst && code <= kBindMouseLast) return "Mouse" + std::to_string(code - kBindMouseFirst + 1);
  const char* name = tkui_scancode_name(code);
  // A code without a name is shown as unbound, though the stored binding stays as it is.
  return name[0] != '\0' ? name : "(unbound)";
}

// Kind 1 is a button and kind 2 an axis, whose direction becomes a sign: below zero gives a minus,
// anything else a plus. An axis without a name and direction -1 reads "axis-". Every other kind
// reads as unbound.
std::string genesis_pad_label(int kind, int index, int direction) {
  if (kind == 1) {
    const char* name = tkui_gamepad_button_name(index);
    return name[0] != '\0' ? name : "(unbound)";
  }
  if (kind == 2) {
    const char* name = tkui_gamepad_axis_name(index);
    return std::string(name[0] != '\0' ? name : "axis") + (direction < 0 ? '-' : '+');
  }
  return "(unbound)";
}

void set_label(char (&label)[32], std::string_view text) {
  // At most 31 bytes are kept, so the terminator always fits; a longer text is cut.
  const size_t n = std::min(text.size(), sizeof label - 1);
  text.copy(label, n);
  label[n] = '\0';
}

// Rebuilds one player's labels from the store without changing any binding. Stores that count
// players from 0 are given p, while the generic store takes the 1-based player.
void reload_player_display(LauncherModel* m, int player) {
  if (m == nullptr || !valid_player(player)) return;
  const int p = player - 1;
  const char* file = binding_file(m);
  char buffer[kLauncherBindingLabelSize];
  switch (store_of(m)) {
    case Store::Psx: {
      const std::string pads = pad_file(m);
      for (int r = 0; r < kPsxRows; ++r) {
        set_label(m->key_labels[p][r], key_label(tkui_psx_binds_get_slot(file, p, r, 0)));
        set_label(m->alt_key_labels[p][r], key_label(tkui_psx_binds_get_slot(file, p, r, 1)));
        tkui_psx_pad_binds_label(pads.c_str(), guid_of(m, p), r, buffer, sizeof buffer);
        copy_label(m->pad_labels[p][r], buffer);
      }
      return;
    }
    case Store::Nes:
      // When the host keeps the NES bindings, open_store opens no file, so there is nothing to
      // read labels from.
      if (m->cap_host_bindings) return;
      for (int r = 0; r < kNesRows; ++r) set_label(m->key_labels[p][r], key_label(tkui_nes_binds_get(file, p, r)));
      return;
    case Store::Genesis:
      for (int r = 0; r < kGenesisRows; ++r) {
        set_label(m->key_labels[p][r], key_label(tkui_genesis_binds_get_key(file, p, r)));
        int kind = 0, index = 0, sign = 0;
        tkui_genesis_binds_get_pad(file, p, r, &kind, &index, &sign);
        set_label(m->pad_labels[p][r], genesis_pad_label(kind, index, sign));
      }
      return;
    case Store::Gb:
      // The Game Boy store has a single set of keys, shown for player 1 only.
      if (p != 0) return;
      for (int r = 0; r < kGbRows; ++r) {
        set_label(m->key_labels[p][r], key_label(tkui_gb_binds_get_slot(file, r, 0)));
        set_label(m->alt_key_labels[p][r], key_label(tkui_gb_binds_get_slot(file, r, 1)));
      }
      return;
    case Store::N64: {
      const std::string pads = n64_pad_file(m);
      for (int r = 0; r < kN64Rows; ++r) {
        s32 kind = 0, value = -1;
        // Keys are read from device 0 whatever the player, so all players show the same N64 keys,
        // while the gamepad labels depend on each player's GUID. This is why a changed N64 key
        // calls for reloading every player.
        tkui_n64_binds_get(file, 0, r, 0, &kind, &value);
        tkui_n64_binds_label(kind, value, buffer, sizeof buffer);
        copy_label(m->key_labels[p][r], buffer);
        tkui_n64_pad_binds_source(pads.c_str(), guid_of(m, p), r, buffer, sizeof buffer);
        copy_label(m->pad_labels[p][r], buffer);
      }
      return;
    }
    case Store::Generic: break;
  }
  const GenericRows rows = generic_rows(m);
  for (int r = 0; r < rows.count; ++r)
    set_label(m->key_labels[p][r], key_label(trelkui_keybinds_get_button(player, rows.buttons[r])));
  // Only player 1 has gamepad labels on the GBA. Each pass fills a row's main label and its
  // alternative, which lies kGbaPadRows further on.
  if (console_is(m, "gba") && p == 0) {
    const std::string pads = pad_file(m);
    for (int r = 0; r < kGbaPadRows; ++r) {
      tkui_pad_binds_label(&kTkuiGbaPadSpec, pads.c_str(), guid_of(m, 0), r, buffer, sizeof buffer);
      copy_label(m->pad_labels[0][r], buffer);
      tkui_pad_binds_label(&kTkuiGbaPadSpec, pads.c_str(), guid_of(m, 0), r + kGbaPadRows, buffer, sizeof buffer);
      copy_label(m->alt_pad_labels[0][r], buffer);
    }
  }
  if (console_is(m, "snes")) snes_pad_labels(m, p);
}

void reload_all_players(LauncherModel* m) {
  for (int player = 1; player <= kLauncherMaxPlayers; ++player) reload_player_display(m, player);
}

// Opens the files of the console's store, then fills the labels from them. The init calls must
// come first, since the reload reads through the stores.
void open_store(LauncherModel* m) {
  const char* file = binding_file(m);
  switch (store_of(m)) {
    case Store::Psx:
      tkui_psx_binds_init(file);
      tkui_psx_pad_binds_init(pad_file(m).c_str());
      launcher_binds_hydrate_psx_pad_names(m);
      break;
    case Store::N64:
      tkui_n64_binds_init(file);
      tkui_n64_pad_binds_init(n64_pad_file(m).c_str());
      break;
    case Store::Nes:
      if (m->cap_host_bindings) {
        // An override of 0 or more means on and a negative one off, which agrees with the 1 and -1
        // that toggle_zapper writes.
        m->zapper_mouse = m->settings.zapper_mouse_override >= 0;
        m->zapper_crosshair = m->settings.zapper_crosshair_override >= 0;
      } else {
        tkui_nes_binds_init(file);
        bool mouse = true, crosshair = true;
        tkui_nes_zapper_get(file, &mouse, &crosshair);
        m->zapper_mouse = mouse;
        m->zapper_crosshair = crosshair;
      }
      break;
    case Store::Genesis: tkui_genesis_binds_init(file); break;
    case Store::Gb: tkui_gb_binds_init(file); break;
    // Passes the host's path as it is, null included, because this store has a default name of its
    // own.
    case Store::Generic: trelkui_keybinds_init_path(keybinds_path()); break;
  }
  reload_all_players(m);
  if (store_of(m) == Store::Nes && !m->cap_host_bindings) launcher_binds_refresh_camera(m);
  if (store_of(m) == Store::Psx) {
    // The starting keys are set here as both the current and the default key. launcher_binds_load
    // loads the hotkeys only afterwards, so a key from the config file is not overwritten by
    // these.
    const int n = std::min(m->host_shortcut_count, kPsxAssists);
    for (int j = 0; j < n; ++j) m->settings.host_shortcut_key[j] = m->host_shortcut_default_key[j] = kPsxAssistStart[j];
  }
}

void read_assist_key(LauncherModel* m, std::string_view key, std::string_view value) {
  if (store_of(m) != Store::Psx || host_array_bindings(m)) return;
  const int n = std::min(m->host_shortcut_count, kPsxAssists);
  for (int j = 0; j < n; ++j) {
    // The whole value names the key, so that "Keypad +", "," and "#" stay keys; combinations name none.
    if (same_text(key, kPsxAssistKeys[j]))
      m->settings.host_shortcut_key[j] = tkui_scancode_from_name(std::string(value).c_str());
  }
}

// Stores a key in the row's main slot. An invalid player, row or code changes nothing, and the
// label is made from what the store then returns, not from the code passed in.
void store_set_button(LauncherModel* m, int player, int row, s32 code) {
  if (!valid_player(player) || !valid_key_code(code)) return;
  const int p = player - 1;
  const char* file = binding_file(m);
  switch (store_of(m)) {
    case Store::N64:
      if (row < 0 || row >= kN64Rows) return;
      // Device 0 holds the keys all players share, so the change shows up in every player's
      // labels.
      tkui_n64_binds_set(file, 0, row, 0, kN64Key, code);
      reload_all_players(m);
      return;
    case Store::Psx:
    case Store::Gb: launcher_binds_set_button_slot(m, player, row, 0, code); return;
    case Store::Nes:
      if (row < 0 || row >= kNesRows) return;
      tkui_nes_binds_set(file, p, row, code);
      set_label(m->key_labels[p][row], key_label(tkui_nes_binds_get(file, p, row)));
      return;
    case Store::Genesis:
      if (player > kGenesisMaxPlayers || row < 0 || row >= kGenesisRows) return;
      tkui_genesis_binds_set_key(file, p, row, code);
      set_label(m->key_labels[p][row], key_label(tkui_genesis_binds_get_key(file, p, row)));
      return;
    case Store::Generic: {
      const GenericRows rows = generic_rows(m);
      if (row < 0 || row >= rows.count) return;
      trelkui_keybinds_set_button(player, rows.buttons[row], code);
      // The generic setter takes no file, so the change is saved by a call of its own.
      trelkui_keybinds_save();
      set_label(m->key_labels[p][row], key_label(trelkui_keybinds_get_button(player, rows.buttons[row])));
      return;
    }
  }
}

void store_set_pad_button(LauncherModel* m, int player, int row, int kind, int index, int direction) {
  if (!valid_player(player)) return;
  const int p = player - 1;
  const char* guid = guid_of(m, p);
  char buffer[kLauncherBindingLabelSize];
  switch (store_of(m)) {
    case Store::Psx: {
      // The mapping is kept per GUID, so without one there is nowhere to store it.
      if (row < 0 || row >= kPsxRows || !has_guid(m, p)) return;
      const std::string pads = pad_file(m);
      tkui_psx_pad_binds_set(pads.c_str(), guid, row, kind, index, direction);
      // Hands the shown name to the store along with the GUID, so that the mapping just made can
      // be listed by name.
      tkui_psx_pad_binds_remember(pads.c_str(), guid, m->gamepad_label[p], -1);
      tkui_psx_pad_binds_label(pads.c_str(), guid, row, buffer, sizeof buffer);
      copy_label(m->pad_labels[p][row], buffer);
      return;
    }
    case Store::N64: {
      if (row < 0 || row >= kN64Rows || !has_guid(m, p)) return;
      const std::string pads = n64_pad_file(m);
      tkui_n64_pad_binds_set(pads.c_str(), guid, row, kind, index, direction);
      tkui_n64_pad_binds_remember(pads.c_str(), guid, m->gamepad_label[p], -1);
      // The input is also written to device 1 of the N64 binding file, which has its own field
      // kinds: axis 1 with direction -1 becomes kN64AxisMinus with value 1, and a cleared input
      // kN64None with -1.
      s32 field = kN64None, value = -1;
      if (kind == 1) {
        field = kN64Button;
        value = index;
      } else if (kind == 2) {
        field = direction < 0 ? kN64AxisMinus : kN64AxisPlus;
        value = index;
      }
      tkui_n64_binds_set(binding_file(m), 1, row, 0, field, value);
      tkui_n64_pad_binds_source(pads.c_str(), guid, row, buffer, sizeof buffer);
      copy_label(m->pad_labels[p][row], buffer);
      return;
    }
    case Store::Genesis: {
      if (player > kGenesisMaxPlayers || row < 0 || row >= kGenesisRows) return;
      const char* file = binding_file(m);
      tkui_genesis_binds_set_pad(file, p, row, kind, index, direction);
      int k = 0, i = 0, sign = 0;
      tkui_genesis_binds_get_pad(file, p, row, &k, &i, &sign);
      set_label(m->pad_labels[p][row], genesis_pad_label(k, i, sign));
      return;
    }
    case Store::Nes:
    case Store::Gb: return;
    case Store::Generic:
      // Of the consoles on the generic store only the SNES is handled here;
      // launcher_binds_set_pad_button sends the GBA to its slot function first.
      if (console_is(m, "snes")) ::snes_gamepad_set_button(m, p, row, kind, index, direction);
      return;
  }
}

// Puts back the defaults of either the keys or the gamepad, depending on the console and on what
// the player uses. Cases that end in break have their labels refreshed at the bottom; those that
// return have reloaded everyone already or had nothing to reset.
void store_reset_player(LauncherModel* m, int player) {
  if (!valid_player(player)) return;
  const int p = player - 1;
  const char* file = binding_file(m);
  switch (store_of(m)) {
    case Store::N64:
      // A gamepad player resets both the mapping of that GUID and device 1, the two places an edit
      // writes to. Otherwise the shared keys are reset, and either way this concerns more than one
      // player, so all are reloaded.
      if (m->settings.controller_source[p] == kSourceGamepad && has_guid(m, p)) {
        tkui_n64_pad_binds_reset(n64_pad_file(m).c_str(), guid_of(m, p));
        tkui_n64_binds_reset_device(file, 1);
      } else {
        tkui_n64_binds_reset_device(file, 0);
      }
      reload_all_players(m);
      return;
    case Store::Psx:
      if (has_guid(m, p)) {
        tkui_psx_pad_binds_reset(pad_file(m).c_str(), guid_of(m, p));
      } else {
        tkui_psx_binds_reset(file, p);
      }
      break;
    case Store::Nes: tkui_nes_binds_reset(file, p); break;
    case Store::Genesis:
      if (player > kGenesisMaxPlayers) return;
      tkui_genesis_binds_reset(file, p);
      break;
    case Store::Gb:
      if (player != 1) return;
      tkui_gb_binds_reset(file);
      break;
    case Store::Generic:
      // With a gamepad chosen, only its mapping is reset and the GBA keys stay; with another
      // source the keys are reset below.
      if (console_is(m, "gba") && player == 1 && m->settings.controller_source[0] == kSourceGamepad) {
        tkui_pad_binds_reset(&kTkuiGbaPadSpec, pad_file(m).c_str(), guid_of(m, 0));
        reload_all_players(m);
        return;
      }
      trelkui_keybinds_reset_player(player);
      trelkui_keybinds_save();
      if (console_is(m, "snes")) ::snes_gamepad_reset_player(p);
      break;
  }
  reload_player_display(m, player);
}

}  // namespace launcher_binds

using launcher_binds::binding_file;
using launcher_binds::console_is;
using launcher_binds::key_label;
using launcher_binds::set_label;
using launcher_binds::Store;
using launcher_binds::store_of;

// Only the Game Boy and PS1 stores have a second key per row; for other stores the call does
// nothing. Slot 0 is the main key and slot 1 the alternative.
void launcher_binds_set_button_slot(LauncherModel* m, int player, int row, int slot, s32 code) {
  if (m == nullptr || player < 1 || player > kLauncherMaxPlayers || (slot != 0 && slot != 1)) return;
  if (code < kBindUnbound || code > kBindKeyMax) return;
  const char* file = binding_file(m);
  const int p = player - 1;
  if (store_of(m) == Store::Gb) {
    if (player != 1 || row < 0 || row >= launcher_binds::kGbRows) return;
    tkui_gb_binds_set_slot(file, row, slot, code);
    launcher_binds::reload_player_display(m, 1);
  } else if (store_of(m) == Store::Psx) {
    if (row < 0 || row >= launcher_binds::kPsxRows) return;
    tkui_psx_binds_set_slot(file, p, row, slot, code);
    // All rows are read back, not just the edited one, so that the labels stay right even if the
    // store changed another row.
    for (int r = 0; r < launcher_binds::kPsxRows; ++r) {
      set_label(m->key_labels[p][r], key_label(tkui_psx_binds_get_slot(file, p, r, 0)));
      set_label(m->alt_key_labels[p][r], key_label(tkui_psx_binds_get_slot(file, p, r, 1)));
    }
  }
}

void launcher_binds_set_pad_button_slot(LauncherModel* m, int player, int row, int slot, int kind, int value,
                                        int direction) {
  if (m == nullptr) return;
  if (!console_is(m, "gba")) {
    // Other consoles have one input per row here, so slot 0 goes to the ordinary setter and slot 1
    // is ignored.
    if (slot == 0) launcher_binds_set_pad_button(m, player, row, kind, value, direction);
    return;
  }
  if (slot < 0 || slot > 1 || player != 1 || row < 0 || row >= launcher_binds::kGbaPadRows) return;
  const char* guid = m->settings.controller_guid[0];
  if (guid[0] == '\0') return;
  const std::string pads = launcher_binds::pad_file(m);
  // Row 3 in slot 1 gives 3 + 10 * 1 = 13, which is "right_alt" in kTkuiGbaPadKeys.
  tkui_pad_binds_set(&launcher_binds::kTkuiGbaPadSpec, pads.c_str(), guid, row + launcher_binds::kGbaPadRows * slot,
                     kind, value, direction);
  tkui_pad_binds_remember(&launcher_binds::kTkuiGbaPadSpec, pads.c_str(), guid, m->gamepad_label[0], -1);
  launcher_binds::reload_all_players(m);
}

void launcher_binds_set_field(LauncherModel* m, int player, int row, int slot, int field_kind, int value) {
  if (m == nullptr || !console_is(m, "n64") || player < 1 || player > kLauncherMaxPlayers) return;
  if (row < 0 || row >= launcher_binds::kN64Rows) return;
  const int p = player - 1;
  // A key belongs to device 0 even when the player uses a gamepad; any other field goes to device
  // 1 for a gamepad player and to device 0 otherwise.
  const int device = field_kind == kN64Key ? 0 : m->settings.controller_source[p] == kSourceGamepad ? 1 : 0;
  tkui_n64_binds_set(binding_file(m), device, row, slot, field_kind, value);
  launcher_binds::reload_all_players(m);
}

void launcher_binds_set_assist_key(LauncherModel* m, int action, s32 code) {
  if (m == nullptr || store_of(m) != Store::Psx || host_array_bindings(m)) return;
  // The action must lie within both the key table and the number of shortcuts the host offers.
  if (action < 0 || action >= launcher_binds::kPsxAssists || action >= m->host_shortcut_count) return;
  // Unbound codes and keys without a name are written as "None", so the entry is never left empty;
  // the model keeps the code as given.
  const char* name = code >= 1 ? tkui_scancode_name(code) : "";
  launcher_ini_kv_write(launcher_binds::config_path(), "KeyMap", launcher_binds::kPsxAssistKeys[action],
                        name[0] != '\0' ? name : "None");
  m->settings.host_shortcut_key[action] = code;
}

// The camera keys belong to the NES store and are not tied to a player. They are left alone when
// the host keeps the bindings, as no file is open then.
void launcher_binds_set_camera(LauncherModel* m, int action, s32 code) {
  if (m == nullptr || store_of(m) != Store::Nes || m->cap_host_bindings) return;
  if (action < 0 || action >= kLauncherCameraActions || code < kBindUnbound || code > kBindKeyMax) return;
  tkui_nes_camera_bind_set(binding_file(m), action, code);
  set_label(m->camera_labels[action], key_label(tkui_nes_camera_bind_get(binding_file(m), action)));
}

void launcher_binds_refresh_camera(LauncherModel* m) {
  if (m == nullptr || store_of(m) != Store::Nes || m->cap_host_bindings) return;
  for (int k = 0; k < kLauncherCameraActions; ++k)
    set_label(m->camera_labels[k], key_label(tkui_nes_camera_bind_get(binding_file(m), k)));
}

void launcher_binds_reset_camera(LauncherModel* m) {
  if (m == nullptr || store_of(m) != Store::Nes || m->cap_host_bindings) return;
  tkui_nes_camera_bind_reset(binding_file(m));
  // The defaults are known only to the store, so the labels are read back after the reset.
  launcher_binds_refresh_camera(m);
}

void launcher_binds_set_zapper(LauncherModel*, bool mouse, bool crosshair) {
  const char* path = launcher_binds::keybinds_path();
  // The fallback must match the NES name in binding_file, since open_store reads the light-gun
  // options from there.
  tkui_nes_zapper_set(path != nullptr ? path : "keybinds.ini", mouse, crosshair);
}

namespace {

// The model's light-gun toggles: the host keeps the options itself when it keeps the bindings.
void toggle_zapper(LauncherModel* m, bool LauncherModel::* option, s32 LauncherSettings::* override_value) {
  if (m == nullptr || !m->cap_zapper) return;
  // Flipped before either branch, because both store the new value.
  m->*option = !(m->*option);
  if (m->cap_host_bindings) {
    m->settings.*override_value = m->*option ? 1 : -1;
  } else {
    // The store takes both options in one call, so the one that did not change is written again
    // with its current value.
    launcher_binds_set_zapper(m, m->zapper_mouse, m->zapper_crosshair);
  }
}

}  // namespace

void launcher_model_toggle_zapper_mouse(LauncherModel* m) {
  toggle_zapper(m, &LauncherModel::zapper_mouse, &LauncherSettings::zapper_mouse_override);
}

void launcher_model_toggle_zapper_crosshair(LauncherModel* m) {
  toggle_zapper(m, &LauncherModel::zapper_crosshair, &LauncherSettings::zapper_crosshair_override);
}
