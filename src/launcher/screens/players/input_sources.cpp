// The input-source combos: none, the keyboard, pointer devices and gamepads, listed the way each
// console assigns them, and the host-owned variant for a host that selects the gameplay device itself.
#include "launcher/screens/players/input_sources.hpp"

#include <SDL3/SDL.h>
#include <imgui.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/binds/binds.hpp"
#include "launcher/model/model.hpp"
#include "launcher/screens/frame/host_controls.hpp"
#include "launcher/screens/frame/page_frame.hpp"
#include "launcher/screens/frame/window.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/assets.hpp"
#include "launcher/shell/input.hpp"

namespace {

// The most rows a stored-pad list can hold. The entry array of SourceList is sized from it, and
// both functions that fill a stored list stop there.
constexpr int kListLimit = 32;
constexpr int kItemText = 96;

const char* tr(const char* text) { return launcher_i18n_text(text); }

// A missing profile or a missing id gives an empty string, so the comparisons below need no null
// check and simply match no console.
const char* console_of(const LauncherModel* m) {
  return m->system_profile != nullptr && m->system_profile->console_id != nullptr ? m->system_profile->console_id : "";
}
bool console_is(const LauncherModel* m, const char* id) { return std::strcmp(console_of(m), id) == 0; }
bool console_is_nocase(const LauncherModel* m, const char* id) { return strcasecmp(console_of(m), id) == 0; }

bool physical_console(const LauncherModel* m) {
  return console_is_nocase(m, "wii") || console_is_nocase(m, "nintendowii") || console_is_nocase(m, "gamecube") ||
         console_is_nocase(m, "gcn");
}

// An index out of range falls back to player 0 and not to the nearest seat: both -1 and
// kLauncherMaxPlayers give 0.
int clamp_player(int p) { return p >= 0 && p < kLauncherMaxPlayers ? p : 0; }

const LauncherSettings& settings_of(const LauncherModel* m) { return m->settings; }

// An empty first guid matches nothing, so a player with no stored guid is not taken for the owner
// of a pad that has none either.
bool same_guid(const char* a, const char* b) { return a[0] != '\0' && std::strncmp(a, b, 40) == 0; }

// Player 0 goes through the primary-source call while the keyboard and mouse pair is available;
// every other case sets the plain source of that player.
void assign(LauncherModel* m, int player, int kind, int instance, const char* name, const char* guid) {
  if (player == 0 && launcher_model_mouse_pair_available(m))
    launcher_model_set_primary_source(m, kind, instance, name, guid);
  else
    launcher_model_set_source(m, player, kind, instance, name, guid);
}

bool is_gamepad(const LauncherModel* m, int p) { return settings_of(m).controller_source[p] == kSourceGamepad; }

// The label pad `i` of the connected list is shown under: on the consoles that assign a physical pad,
// pads of one name are told apart by their order.
void connected_pad_label(int i, bool physical, char* label, std::size_t size) {
  // An unnamed pad takes the same substitute name here and in the loop, so unnamed pads are
  // counted as one group.
  const char* name = g_pads[i].name[0] != '\0' ? g_pads[i].name : "Gamepad";
  int same_before = 0, same_all = 0;
  for (int k = 0; k < g_pad_count && k < kLauncherMaxPads; ++k) {
    const char* other = g_pads[k].name[0] != '\0' ? g_pads[k].name : "Gamepad";
    if (std::strcmp(other, name) != 0) continue;
    ++same_all;
    // The pad counts itself, so the numbers start at 1. With pads named X, Y, X, the labels on a
    // physical console are "X (1)", "Y" and "X (2)"; elsewhere both X pads read "X".
    if (k <= i) ++same_before;
  }
  if (physical && same_all > 1)
    std::snprintf(label, size, "%s (%d)", name, same_before);
  else
    std::snprintf(label, size, "%s", name);
}

// Pad `i` of SDL's list, shown under `label`, on the consoles that list the pads connected now.
void draw_connected_pad(LauncherModel* m, int player, int i, const char* label) {
  const bool physical = physical_console(m);
  const bool ps2 = console_is_nocase(m, "ps2");
  const bool nes = console_is_nocase(m, "nes");
  const int seats = launcher_model_visible_player_count(m);
  const LauncherSettings& s = settings_of(m);
  const LauncherInputDevice& pad = g_pads[i];
  const s32 id = static_cast<s32>(pad.instance_id);
  bool selected = false;
  // Physical consoles and the PS2 mark the pad by its live instance id. The NES goes by the stored
  // slot, and by guid when the slot is 0.
  if (physical || ps2) {
    selected = is_gamepad(m, player) && m->gamepad_instance[player] == id;
  } else if (nes && is_gamepad(m, player)) {
    // A slot stores the instance id plus one, which leaves 0 free to mean that no slot is set:
    // instance 4 is kept as slot 5.
    selected = s.controller_slot[player] != 0 ? s.controller_slot[player] == id + 1
                                              : same_guid(s.controller_guid[player], pad.guid);
  }
  bool held = false;
  // Looks for another visible player who already has this pad. On the PS2 just players 0 and 1 can
  // hold one, and on the NES nothing sets the flag, so a pad there can be chosen for several
  // players.
  for (int other = 0; other < seats && other < kLauncherMaxPlayers && !held; ++other) {
    if (other == player || !is_gamepad(m, other)) continue;
    if (physical) held = s.controller_slot[other] == id + 1;
    if (ps2 && other <= 1) held = m->gamepad_instance[other] == id;
  }
  // ImGui builds ids from labels, so the index keeps two pads with the same label apart.
  ImGui::PushID(i);
  ImGui::BeginDisabled(held);
  if (combo_entry(label, selected) && !held) {
    if (physical) {
      // The physical consoles are handed the whole device record, while the other branches pass
      // its id, name and guid separately.
      launcher_model_set_physical_source(m, player, &pad);
    } else if (ps2) {
      launcher_model_set_source(m, player, kSourceGamepad, id, pad.name, pad.guid);
      // The bindings are refreshed after the source is set, so that the refresh runs against the
      // new pad.
      launcher_binds_refresh(m);
    } else {
      assign(m, player, kSourceGamepad, id, pad.name, pad.guid);
    }
  }
  ImGui::EndDisabled();
  ImGui::PopID();
}

// One row of a stored list. The texts are copies, so a row does not point into g_pads. When
// connected is false, instance is no live pad: it is 0 or the last id recorded for the player.
struct DeviceEntry {
  char guid[40];
  char label[64];
  s32 instance;
  bool connected;
};

// An empty or generic pad name is shown as "Controller".
const char* shown_name(const char* name) {
  return name[0] == '\0' || std::strcmp(name, "Gamepad") == 0 ? "Controller" : name;
}

// Appends a row and returns the new count, or returns the count unchanged for an empty guid, a
// full list or a guid already listed. The first row with a guid wins, so the order in which
// callers add pads decides which label is kept.
int add_entry(DeviceEntry* list, int count, const char* guid, const char* label, s32 instance, bool connected) {
  if (guid[0] == '\0' || count >= kListLimit) return count;
  for (int i = 0; i < count; ++i) {
    if (std::strncmp(list[i].guid, guid, sizeof list[i].guid) == 0) return count;
  }
  DeviceEntry& e = list[count];
  std::snprintf(e.guid, sizeof e.guid, "%s", guid);
  std::snprintf(e.label, sizeof e.label, "%s", shown_name(label));
  e.instance = instance;
  e.connected = connected;
  return count + 1;
}

// Finds the first connected pad with this guid, or null. Two pads that share a guid both resolve
// to the earlier one. The pointer leads into g_pads, so it is good for immediate use and not for
// keeping.
const LauncherInputDevice* pad_with_guid(const char* guid) {
  for (int i = 0; i < g_pad_count && i < kLauncherMaxPads; ++i) {
    if (same_guid(guid, g_pads[i].guid)) return &g_pads[i];
  }
  return nullptr;
}

// Fills the list in three passes: the known pads, then the player's own pad, then the connected
// ones. With A known but unplugged, B assigned to the player, and B and C connected, the rows are
// A, B, C. Pads sharing a guid end up in one row, since add_entry drops repeats.
int psx_devices(const LauncherModel* m, int player, DeviceEntry* list) {
  int count = 0;
  const int known = launcher_binds_psx_known_count();
  for (int k = 0; k < known && count < kListLimit; ++k) {
    char guid[40] = {}, name[64] = {};
    if (!launcher_binds_psx_known_at(k, guid, sizeof guid, name, sizeof name)) continue;
    const LauncherInputDevice* pad = pad_with_guid(guid);
    const char* label = name;
    // A custom name has priority over the name the live pad reports, and a live name replaces the
    // known one just when it says more than "Gamepad".
    if (pad != nullptr && !launcher_binds_psx_name_is_custom(guid) && pad->name[0] != '\0' &&
        std::strcmp(pad->name, "Gamepad") != 0)
      label = pad->name;
    count =
        add_entry(list, count, guid, label, pad != nullptr ? static_cast<s32>(pad->instance_id) : 0, pad != nullptr);
  }
  const LauncherSettings& s = settings_of(m);
  // The player's current pad is listed even when it is unplugged and not among the known pads, so
  // the selection still has a row to show.
  if (is_gamepad(m, player) && s.controller_guid[player][0] != '\0') {
    const LauncherInputDevice* pad = pad_with_guid(s.controller_guid[player]);
    count =
        add_entry(list, count, s.controller_guid[player], m->gamepad_label[player],
                  pad != nullptr ? static_cast<s32>(pad->instance_id) : m->gamepad_instance[player], pad != nullptr);
  }
  for (int i = 0; i < g_pad_count && i < kLauncherMaxPads; ++i)
    count = add_entry(list, count, g_pads[i].guid, g_pads[i].name, static_cast<s32>(g_pads[i].instance_id), true);
  return count;
}

// Lists connected pads only, and unlike the PSX list gives each its own row even when guids
// repeat.
int other_devices(DeviceEntry* list) {
  int count = 0;
  for (int i = 0; i < g_pad_count && i < kLauncherMaxPads && count < kListLimit; ++i) {
    const LauncherInputDevice& pad = g_pads[i];
    // A pad without a guid gets no row, as in add_entry.
    if (pad.guid[0] == '\0') continue;
    // Counts the earlier pads with the same guid. Three such pads called Pad read "Pad", "Pad (2)"
    // and "Pad (3)"; the first carries no number.
    int order = 1;
    for (int k = 0; k < i; ++k) {
      if (std::strncmp(g_pads[k].guid, pad.guid, sizeof pad.guid) == 0) ++order;
    }
    DeviceEntry& e = list[count++];
    std::snprintf(e.guid, sizeof e.guid, "%s", pad.guid);
    if (order > 1)
      std::snprintf(e.label, sizeof e.label, "%s (%d)", shown_name(pad.name), order);
    else
      std::snprintf(e.label, sizeof e.label, "%s", shown_name(pad.name));
    e.instance = static_cast<s32>(pad.instance_id);
    e.connected = true;
  }
  return count;
}

// Row `i` of the stored list, `e`, shown under `text`, on the consoles that keep the pads they have met.
void draw_stored_pad(LauncherModel* m, int player, int i, const DeviceEntry& e, const char* text) {
  const bool psx = console_is(m, "psx");
  const bool snes = console_is(m, "snes");
  const LauncherSettings& s = settings_of(m);
  const int seats = launcher_model_visible_player_count(m);
  bool held = false;
  for (int other = 0; other < seats && other < kLauncherMaxPlayers && !held; ++other) {
    if (other == player || !is_gamepad(m, other)) continue;
    // Which field identifies a pad depends on the console. The SNES compares slots for a connected
    // pad and guids otherwise, the PSX compares guids, and the rest use the slot when one is set
    // and the guid when it is 0. An entry with instance 2 matches slot 3.
    if (snes) {
      held = e.connected ? s.controller_slot[other] == e.instance + 1 : same_guid(s.controller_guid[other], e.guid);
    } else if (e.connected && !psx && s.controller_slot[other] != 0) {
      held = s.controller_slot[other] == e.instance + 1;
    } else {
      held = same_guid(s.controller_guid[other], e.guid);
    }
  }
  // The same matching rule as for held, applied to this player. The two must stay in step, or a
  // row could look free and selected under different tests.
  bool selected = false;
  if (is_gamepad(m, player)) {
    if (snes)
      selected =
          e.connected ? s.controller_slot[player] == e.instance + 1 : same_guid(s.controller_guid[player], e.guid);
    else if (e.connected && !psx && s.controller_slot[player] != 0)
      selected = s.controller_slot[player] == e.instance + 1;
    else
      selected = same_guid(s.controller_guid[player], e.guid);
  }
  // A held pad of the SNES moves to this player when chosen; elsewhere it stays with its player.
  const bool disabled = held && !(snes && e.connected);
  ImGui::PushID(i);
  ImGui::BeginDisabled(disabled);
  const bool chosen = combo_entry(text, selected);
  ImGui::EndDisabled();
  // The hover test refers to the last item drawn, so it has to follow combo_entry with no other
  // item between them.
  if (held && snes && e.connected && ImGui::IsItemHovered())
    focus_tooltip("%s", tr("Move this controller to this player. Its current player will be unassigned."));
  if (chosen && !disabled) {
    // The source is assigned before any profile is applied, because the profile calls below name
    // just the player and not the pad.
    assign(m, player, kSourceGamepad, e.instance, e.label, e.guid);
    if (snes) {
      // The SNES profile call takes players counted from 1, the PSX one below from 0: the first
      // player is passed as 1 here and as 0 there.
      launcher_binds_apply_snes_pad_profile(m, player + 1);
      launcher_binds_refresh(m);
    } else if (psx) {
      launcher_binds_apply_psx_pad_profile(m, player);
      launcher_binds_refresh(m);
    } else if (console_is(m, "n64")) {
      launcher_binds_refresh(m);
    }
  }
  ImGui::PopID();
}

// A pointer device, `kind` (3 the mouse, 4 the GunCon), shown under `label`; `last` for the last of them,
// which carries their tip.
void draw_pointer(LauncherModel* m, int player, int kind, const char* label, bool last) {
  // The mouse and the GunCon count as one resource: if another visible player has either of them,
  // both entries are disabled for this player.
  bool taken = false;
  const int seats = launcher_model_visible_player_count(m);
  for (int other = 0; other < seats && other < kLauncherMaxPlayers; ++other) {
    if (other != player && launcher_model_source_is_pointer(settings_of(m).controller_source[other])) taken = true;
  }
  const s32 source = settings_of(m).controller_source[player];
  ImGui::BeginDisabled(taken);
  const bool chosen = combo_entry(label, source == kind);
  ImGui::EndDisabled();
  // The flag lets the tip appear on a disabled entry too, which ImGui would otherwise report as
  // not hovered.
  if (last && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    focus_tooltip(
        "%s", tr("Native pointer device. GunCon buttons use keybinds.ini [guncon]; W defaults to an off-screen shot."));
  if (chosen && !taken) {
    // A pointer has no instance, name or guid, so the kind alone describes it.
    assign(m, player, kind, 0, nullptr, nullptr);
    launcher_binds_refresh(m);
  }
}

// What an entry of a player's input-source list chooses.
enum class SourceChoice { kNone, kKeyboardMouse, kKeyboard, kMouse, kGunCon, kConnectedPad, kStoredPad, kNoPad };

// The choice decides how index is read; entries that are not pads leave it at 0.
struct SourceEntry {
  SourceChoice choice;
  int index;  // the pad's place in SDL's list, or the row of the stored list
  char label[kItemText];
};

// A player's input-source list: its entries in the order they are drawn, each with the label it is shown
// under, and the stored pads that the stored list's entries stand for.
struct SourceList {
  // Five fixed entries at most (none, keyboard with mouse, keyboard, mouse, GunCon), then the pads
  // of one list or the single row that says there are none. The add method does not test the
  // bound, so another fixed entry needs a larger number here.
  SourceEntry entries[5 + std::max(kListLimit, kLauncherMaxPads)];
  int count = 0;
  DeviceEntry stored[kListLimit];
  // Copies the label, cut to kItemText, so callers may pass a local buffer.
  void add(SourceChoice choice, const char* label, int index = 0) {
    SourceEntry& e = entries[count++];
    e.choice = choice;
    e.index = index;
    std::snprintf(e.label, sizeof e.label, "%s", label);
  }
};

// The entries of the player's list, as the console assigns its sources (not the host's own selection).
void list_sources(const LauncherModel* m, int player, SourceList& out) {
  // Starting from zero lets the same list object be filled again.
  out.count = 0;
  out.add(SourceChoice::kNone, tr("None"));
  if (m->cap_keyboard_mouse && player == 0) out.add(SourceChoice::kKeyboardMouse, tr("Keyboard + Mouse"));
  out.add(SourceChoice::kKeyboard, tr("Keyboard"));
  const bool physical = physical_console(m);
  // These consoles take their pads straight from g_pads and return early, so they get no pointer
  // entries and leave the stored list unfilled.
  if (physical || console_is_nocase(m, "nes") || console_is_nocase(m, "ps2")) {
    // The pads SDL lists now.
    if (g_pad_count <= 0) out.add(SourceChoice::kNoPad, tr("(no gamepad connected)"));
    for (int i = 0; i < g_pad_count && i < kLauncherMaxPads; ++i) {
      char label[kItemText];
      connected_pad_label(i, physical, label, sizeof label);
      out.add(SourceChoice::kConnectedPad, label, i);
    }
    return;
  }
  if (launcher_model_mouse_source_available(m)) out.add(SourceChoice::kMouse, tr("PS1 Mouse"));
  if (launcher_model_guncon_source_available(m)) out.add(SourceChoice::kGunCon, tr("GunCon"));
  // The pads the console keeps, connected or not.
  const int count = console_is(m, "psx") ? psx_devices(m, player, out.stored) : other_devices(out.stored);
  if (count == 0) out.add(SourceChoice::kNoPad, tr("(no gamepad connected)"));
  for (int i = 0; i < count; ++i) {
    const DeviceEntry& e = out.stored[i];
    char text[kItemText];
    if (e.connected)
      std::snprintf(text, sizeof text, "%s", e.label);
    else
      std::snprintf(text, sizeof text, "%s %s", e.label, tr("(disconnected)"));
    // The index is the row in out.stored, so an entry is meaningful only together with the list it
    // was built in.
    out.add(SourceChoice::kStoredPad, text, i);
  }
}

// Copies the text whole or not at all. With a size of 4, "abc" fits with its terminator, while
// "abcd" returns false and leaves the target untouched. A null text is copied as an empty one.
bool copy_bounded(char* out, u64 size, const char* text) {
  const std::size_t n = text != nullptr ? strnlen(text, size) : 0;
  if (n >= size) return false;
  std::memcpy(out, text, n);
  out[n] = '\0';
  return true;
}

// Returns the host's table only if both callbacks are set, so code that gets a non-null result can
// call either without a further check.
const TrelkLauncherCHostControls* controls() {
  const TrelkLauncherCHostControls* c = launcher_host_controls();
  return c != nullptr && c->read_input != nullptr && c->write_input != nullptr ? c : nullptr;
}

// True means that the host took the input; without a host, or when it refuses, the result is
// false.
bool offer(const TrelkLauncherCHostInput& input) {
  const TrelkLauncherCHostControls* c = controls();
  return c != nullptr && c->write_input(c->context, &input);
}

}  // namespace

bool host_controls_present() { return controls() != nullptr; }

// Reads the host's selection, but can also write to it: see the kinds handled at the end. Without
// a host the result is all zero, so its kind is 0.
TrelkLauncherCHostInput host_input() {
  TrelkLauncherCHostInput input{};
  const TrelkLauncherCHostControls* c = controls();
  if (c == nullptr) return input;
  c->read_input(c->context, &input);
  // The host's texts are read within their fields whatever it wrote.
  input.guid[sizeof input.guid - 1] = '\0';
  input.path[sizeof input.path - 1] = '\0';
  input.name[sizeof input.name - 1] = '\0';
  // Kinds 0 and 2 are turned into the keyboard, kind 1, if the host accepts that. If it refuses,
  // the input is returned as read, so callers can still meet these kinds.
  if (input.kind == 0 || input.kind == 2) {
    TrelkLauncherCHostInput keyboard = input;
    keyboard.kind = 1;
    if (offer(keyboard)) return keyboard;
  }
  return input;
}

const char* host_source_label() {
  // Static because the returned pointer may lead into its name field. The next call overwrites
  // that text, so a caller that needs it longer must copy it.
  static TrelkLauncherCHostInput last{};
  last = host_input();
  if (last.kind == 4) return last.name[0] != '\0' ? last.name : tr("Selected controller");
  if (last.kind == 3) return tr("None");
  return tr("Keyboard");
}

// Kind 3, no device, is not live; any other kind except a pad counts as live without a search. A
// pad, kind 4, has to be found among the connected ones.
bool host_selected_pad_live() {
  const TrelkLauncherCHostInput input = host_input();
  if (input.kind == 3) return false;
  if (input.kind != 4) return true;
  for (int i = 0; i < g_pad_count && i < kLauncherMaxPads; ++i) {
    SDL_Gamepad* pad = SDL_GetGamepadFromID(g_pads[i].instance_id);
    const char* path = pad != nullptr ? SDL_GetGamepadPath(pad) : nullptr;
    // Both must match: the guid alone can be shared by two pads of one model, and the path tells
    // them apart.
    if (path != nullptr && std::strcmp(path, input.path) == 0 && std::strncmp(g_pads[i].guid, input.guid, 32) == 0)
      return true;
  }
  return false;
}

void draw_host_sources(LauncherModel* m) {
  // Read once for the whole list, so after a choice the marks follow at the next draw.
  TrelkLauncherCHostInput current = host_input();
  if (combo_entry(tr("None"), current.kind == 3)) {
    TrelkLauncherCHostInput none{};
    none.kind = 3;
    // The model changes only after the host has accepted the offer, which keeps the two from
    // disagreeing when it refuses. The other entries follow the same order.
    if (offer(none)) launcher_model_set_source(m, 0, kSourceNone, 0, nullptr, nullptr);
  }
  if (combo_entry(tr("Keyboard"), current.kind == 1)) {
    TrelkLauncherCHostInput keyboard{};
    keyboard.kind = 1;
    if (offer(keyboard)) launcher_model_set_source(m, 0, kSourceKeyboard, 0, nullptr, nullptr);
  }
  bool shown = false;
  for (int i = 0; i < g_pad_count && i < kLauncherMaxPads; ++i) {
    const LauncherInputDevice& dev = g_pads[i];
    SDL_Gamepad* pad = SDL_GetGamepadFromID(dev.instance_id);
    const char* path = pad != nullptr ? SDL_GetGamepadPath(pad) : nullptr;
    // Skips a pad that cannot be described to the host in full: no path, a path over 1024
    // characters, a guid that is not exactly 32 long, or a name of 256 or more.
    if (path == nullptr || path[0] == '\0' || std::strlen(path) > 1024 || std::strlen(dev.guid) != 32 ||
        std::strlen(dev.name) >= 256)
      continue;
    shown = true;
    // The path serves as the id because names may repeat.
    ImGui::PushID(path);
    const bool selected =
        current.kind == 4 && std::strcmp(current.path, path) == 0 && std::strcmp(current.guid, dev.guid) == 0;
    if (combo_entry(dev.name, selected)) {
      // Starts from the current input, so fields not set below keep the host's values.
      TrelkLauncherCHostInput chosen = current;
      chosen.kind = 4;
      copy_bounded(chosen.guid, sizeof chosen.guid, dev.guid);
      copy_bounded(chosen.path, sizeof chosen.path, path);
      copy_bounded(chosen.name, sizeof chosen.name, dev.name);
      if (offer(chosen))
        launcher_model_set_source(m, 0, kSourceGamepad, static_cast<int>(dev.instance_id), dev.name, dev.guid);
    }
    ImGui::PopID();
  }
  // Also shown when pads are connected but every one was skipped above.
  if (!shown) ImGui::TextDisabled("%s", tr("(no gamepad connected)"));
}

void draw_source_selectables(LauncherModel* m, int player) {
  if (m == nullptr) return;
  player = clamp_player(player);
  // A host that offers controls owns the first player's device, so the console's own list is not
  // built for that player.
  if (player == 0 && host_controls_present()) {
    draw_host_sources(m);
    return;
  }
  const LauncherSettings& s = settings_of(m);
  // A copy taken before drawing, whereas s refers to the live settings. A choice made early in the
  // loop therefore does not change source for the entries after it.
  const s32 source = s.controller_source[player];
  const bool psx = console_is(m, "psx");
  const bool mouse_pair = m->cap_keyboard_mouse && player == 0;
  SourceList list;
  // The list is complete before anything is drawn, so a choice made in the loop cannot shift the
  // entries still to come.
  list_sources(m, player, list);
  for (int i = 0; i < list.count; ++i) {
    const SourceEntry& e = list.entries[i];
    switch (e.choice) {
      case SourceChoice::kNone:
        if (combo_entry(e.label, source == kSourceNone)) {
          assign(m, player, kSourceNone, 0, nullptr, nullptr);
          if (psx) launcher_binds_refresh(m);
        }
        break;
      case SourceChoice::kKeyboardMouse:
        // Both keyboard entries share one source kind, and the keyboard_mouse flag tells which of
        // them is selected.
        if (combo_entry(e.label, source == kSourceKeyboard && s.keyboard_mouse != 0))
          launcher_model_set_mouse_source(m, true);
        break;
      case SourceChoice::kKeyboard:
        // When the pair is offered, choosing the plain keyboard has to clear the mouse flag as
        // well, so it goes through the mouse-source call and not through assign.
        if (mouse_pair) {
          if (combo_entry(e.label, source == kSourceKeyboard && s.keyboard_mouse == 0))
            launcher_model_set_mouse_source(m, false);
        } else if (combo_entry(e.label, source == kSourceKeyboard)) {
          assign(m, player, kSourceKeyboard, 0, nullptr, nullptr);
          if (psx) launcher_binds_refresh(m);
        }
        break;
      case SourceChoice::kMouse:
      case SourceChoice::kGunCon: {
        // The tip belongs to the last pointer entry: the GunCon if it follows the mouse, otherwise
        // the mouse itself.
        const bool last = i + 1 >= list.count || list.entries[i + 1].choice != SourceChoice::kGunCon;
        draw_pointer(m, player, e.choice == SourceChoice::kMouse ? 3 : 4, e.label, last);
        break;
      }
      case SourceChoice::kConnectedPad: draw_connected_pad(m, player, e.index, e.label); break;
      case SourceChoice::kStoredPad: draw_stored_pad(m, player, e.index, list.stored[e.index], e.label); break;
      case SourceChoice::kNoPad:
        ImGui::BeginDisabled();
        ImGui::Selectable(e.label, false);
        ImGui::EndDisabled();
        break;
    }
  }
}

// Measures text alone, without padding or arrow, in the current ImGui font, so it needs a live
// ImGui context. A null model gives 0.
float source_choices_width(const LauncherModel* m, int player) {
  if (m == nullptr) return 0.0f;
  player = clamp_player(player);
  float widest = 0.0f;
  const auto fit = [&](const char* text) { widest = std::max(widest, ImGui::CalcTextSize(text).x); };
  if (player == 0 && host_controls_present()) {
    // With a host in charge only the label of the current selection is measured, not the names in
    // its list.
    fit(host_source_label());
    return widest;
  }
  // The text the closed box shows, and every entry of the open list.
  fit(tr(launcher_model_player_src_label(m, player)));
  SourceList list;
  // Built by the same function that feeds the drawing, so a new entry or a changed label is
  // measured without further work here.
  list_sources(m, player, list);
  for (int i = 0; i < list.count; ++i) fit(list.entries[i].label);
  return widest;
}

// On these consoles a capture with no pad resolved for the player accepts no pad at all; elsewhere
// any pad will do. A missing console id counts as elsewhere.
bool capture_needs_selected_pad(const LauncherModel* m) {
  if (m == nullptr || m->system_profile == nullptr || m->system_profile->console_id == nullptr) return false;
  const char* id = m->system_profile->console_id;
  return launcher_console_is_wii(id) || launcher_console_is_gamecube(id) || std::strcmp(id, "psx") == 0 ||
         std::strcmp(id, "n64") == 0 || std::strcmp(id, "gba") == 0;
}

// Returns the instance id plus one, or 0 for no pad. The recorded instance comes first, then the
// stored slot, then the guid; a recorded instance of 7 gives 8.
s32 selected_capture_pad_instance(const LauncherModel* m) {
  if (m == nullptr) return 0;
  const int p = clamp_player(m->config_player);
  if (m->gamepad_instance[p] != 0) return m->gamepad_instance[p] + 1;
  if (m->settings.controller_source[p] != kSourceGamepad) return 0;
  const s32 slot = m->settings.controller_slot[p];
  if (slot != 0) {
    // The slot counts only while a pad with that id is connected. SDL gives a replugged pad a new
    // id, so an old slot falls through to the guid search.
    for (int i = 0; i < g_pad_count && i < kLauncherMaxPads; ++i) {
      if (static_cast<s32>(g_pads[i].instance_id) + 1 == slot) return slot;
    }
  }
  const LauncherInputDevice* pad = pad_with_guid(m->settings.controller_guid[p]);
  return pad != nullptr ? static_cast<s32>(pad->instance_id) + 1 : 0;
}

void capture_release_watch(LauncherModel* m, u32 instance) {
  if (m == nullptr || !m->map_all_wait_rest) return;
  const s32 accepted = selected_capture_pad_instance(m);
  // With a selected pad, only that one may end the wait: an accepted value of 5 admits instance 4.
  // With none, any pad may, unless the console needs a selected one.
  if (accepted == 0 ? capture_needs_selected_pad(m) : static_cast<u32>(accepted) != instance + 1) return;
  // The wait goes on until the pad is at rest, so this has to be called again while something is
  // still held.
  if (launcher_input_gamepad_at_rest(instance)) m->map_all_wait_rest = false;
}

bool launcher_mouse_binding(const LauncherModel* m) {
  return m != nullptr && m->cap_keyboard_mouse && m->settings.keyboard_mouse != 0;
}

// Tries the member flagged as self, then a match by name, then gives 0. As 0 is also a real seat,
// the caller cannot tell a failed guess from the first seat.
s32 np_guess_local_seat(const LauncherModel* m) {
  if (m == nullptr || !m->netplay_available || m->netplay == nullptr) return 0;
  const TrelkLauncherCNetplayCallbacks* np = m->netplay;
  if (np->member_count == nullptr || np->get_member == nullptr) return 0;
  const int count = np->member_count(np->context);
  // A negative slot means none is given, and the list position stands in: slot -1 at index 2
  // yields seat 2.
  auto seat_of = [](const TrelkLauncherCNetplayMember& member, int index) {
    return member.slot >= 0 ? member.slot : index;
  };
  for (int i = 0; i < count; ++i) {
    TrelkLauncherCNetplayMember member{};
    if (np->get_member(np->context, i, &member) != 0 && member.is_self != 0) return seat_of(member, i);
  }
  char local[64] = {};
  std::snprintf(local, sizeof local, "%s", m->settings.netplay_name);
  // The host's default name is used only when the settings hold no name.
  if (local[0] == '\0' && np->default_player_name != nullptr) {
    const char* name = np->default_player_name(np->context);
    if (name != nullptr) std::snprintf(local, sizeof local, "%s", name);
  }
  // Without this return an empty name would match a member whose name is empty too.
  if (local[0] == '\0') return 0;
  for (int i = 0; i < count; ++i) {
    TrelkLauncherCNetplayMember member{};
    if (np->get_member(np->context, i, &member) == 0) continue;
    // Terminates the callback's text before strcmp reads it.
    member.name[sizeof member.name - 1] = '\0';
    // If two members share the name, the earlier one in the list is taken.
    if (std::strcmp(member.name, local) == 0) return seat_of(member, i);
  }
  return 0;
}
