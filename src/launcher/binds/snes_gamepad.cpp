/*
 * Keeps each SNES player's gamepad map and the per-GUID profiles in config.ini, and mirrors what
 * the screen needs into the model. Maps are not cached: an edit reads the whole line, replaces one
 * token and writes the line back. Saving copies a player's map into the profile of the pad's GUID,
 * and applying copies it back and reloads the display. When pads change, the hydrate step pairs
 * players with connected pads and fills in their names. Functions taking player_index count from
 * 0, those taking player count from 1.
 */
#include "launcher/binds/snes_gamepad.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "launcher/binds/adapter_state.hpp"
#include "launcher/binds/binds.hpp"
#include "launcher/binds/console_store.hpp"
#include "launcher/binds/keymap.hpp"
#include "launcher/binds/stores/store_file.hpp"
#include "launcher/binds/stores/store_text.hpp"
#include "launcher/ini/ini_kv.hpp"
#include "launcher/model/model.hpp"

namespace {

// In config order, which is also the order of the comma-separated parts of a map line.
constexpr const char* kSnesGamepadDefaultControls[kSnesMapPositions] = {
    "DpadUp", "DpadDown", "DpadLeft", "DpadRight", "Back", "Start", "B", "A", "Y", "X", "Lb", "Rb"};
// The config position each row of the launcher's SNES grid shows.
constexpr int kSnesUiToGamepadConfig[kSnesMapPositions] = {0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 5, 4};
// Tokens of SDL's gamepad buttons 0..14.
constexpr const char* kButtonToken[] = {"A",  "B",  "X",  "Y",      "Back",     "Guide",    "Start",    "L3",
                                        "R3", "Lb", "Rb", "DpadUp", "DpadDown", "DpadLeft", "DpadRight"};
constexpr size_t kTokenMax = 47;
constexpr size_t kNameMax = 63;
constexpr int kDefaultDeadzone = 10;

// Index 0 gives "Controls" and index 1 gives "ControlsP2".
std::string player_key(int player_index) {
  return player_index == 0 ? "Controls" : "ControlsP" + std::to_string(player_index + 1);
}

// config.ini read as the INI key writer reads it, so that a map is never written from a failed read.
std::optional<std::string> config_text() {
  bool missing = false;
  return sablon::launcher::ini_read_file(launcher_binds::config_path(), missing);
}

// Readers and writers both take the section name from here, so a GUID long enough to be cut still
// leads them to the same section.
std::string profile_section(const char* guid) { return ("Controller." + std::string(guid)).substr(0, 95); }

// The map line. A token read with a line break or NUL inside is written unbound: the INI key writer
// refuses such a line, and the player's map could then never change again.
std::string join(const SnesGamepadMap& tokens) {
  std::string text;
  // An unbound token still gets its comma, because a token's meaning is its position. Tokens from
  // the config reader are at most 47 characters, so twelve of them with separators take 586 and
  // stay below the cut at 767.
  for (int i = 0; i < kSnesMapPositions; ++i) {
    if (i > 0) text += ", ";
    // The explicit length 3 puts the NUL into the searched set; without it the view would end
    // before the NUL.
    if (tokens[i].find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos) text += tokens[i];
  }
  return text.substr(0, 767);
}

bool valid_index(int player_index) { return player_index >= 0 && player_index < kLauncherMaxPlayers; }

// Saving and applying need the player to be on a gamepad now. The looser check below asks only for
// a remembered GUID, so a profile can be looked up, renamed or deleted while another source is
// selected.
bool gamepad_player(const LauncherModel* m, int player_index) {
  return m != nullptr && launcher_binds::console_is(m, "snes") && valid_index(player_index) &&
         m->settings.controller_source[player_index] == kSourceGamepad &&
         m->settings.controller_guid[player_index][0] != '\0';
}

bool guid_player(const LauncherModel* m, int player_index) {
  return m != nullptr && launcher_binds::console_is(m, "snes") && valid_index(player_index) &&
         m->settings.controller_guid[player_index][0] != '\0';
}

// Cuts at 63 bytes and terminates, so the name may be a view without a NUL.
void copy_name(char (&out)[64], std::string_view name) {
  const size_t n = std::min(name.size(), kNameMax);
  name.copy(out, n);
  out[n] = '\0';
}

// Room counts characters without the terminator. A failed lookup returns an empty string, because
// the getter clears the buffer before anything else can fail.
std::string profile_value(const char* guid, const char* key, int room) {
  std::vector<char> buffer(static_cast<size_t>(room) + 1);
  snes_profile_get(guid, key, buffer.data(), room + 1);
  return buffer.data();
}

}  // namespace

SnesGamepadMap snes_gamepad_read_config_order(int player_index) {
  SnesGamepadMap tokens;
  // The defaults go in first, so an unreadable config, a bad index, a missing line or a short line
  // all leave usable tokens. A line "A, B" changes positions 0 and 1 and keeps the other ten
  // defaults.
  for (int i = 0; i < kSnesMapPositions; ++i) tokens[i] = kSnesGamepadDefaultControls[i];
  const auto text = config_text();
  if (!text || !valid_index(player_index)) return tokens;
  const std::string key = player_key(player_index);
  launcher_binds::read_section(*text, "GamepadMap", "#", [&](std::string_view k, std::string_view value) {
    if (!launcher_binds::same_text(k, key)) return true;
    // A "#" ends the value here even without a blank before it, unlike in [KeyMap].
    value = value.substr(0, value.find('#'));
    // False ends the scan: the first line with this key decides, and if it is empty the defaults
    // stand.
    if (value.empty()) return false;
    // Every comma opens one more part, so a map ending in "," has an empty, unbound, last part.
    for (int i = 0; i < kSnesMapPositions; ++i) {
      const size_t comma = value.find(',');
      std::string_view part = tkui_text::trim(value.substr(0, comma));
      tokens[i] = std::string(part.substr(0, kTokenMax));
      if (comma == std::string_view::npos) break;
      value = value.substr(comma + 1);
    }
    return false;
  });
  return tokens;
}

void snes_gamepad_write_config_order(int player_index, const SnesGamepadMap& tokens) {
  if (!valid_index(player_index)) return;
  launcher_ini_kv_write(launcher_binds::config_path(), "GamepadMap", player_key(player_index).c_str(),
                        join(tokens).c_str());
}

// Changes the config only; the labels in the model stay until they are refreshed from it.
void snes_gamepad_reset_player(int player_index) {
  SnesGamepadMap tokens;
  for (int i = 0; i < kSnesMapPositions; ++i) tokens[i] = kSnesGamepadDefaultControls[i];
  snes_gamepad_write_config_order(player_index, tokens);
}

// Turns a captured input into a token and stores it at the config position of the grid row. Row 4,
// for example, is position 6, whose default is "B", and row 10 is position 5, "Start". Input that
// has no token returns before anything is read or written.
void snes_gamepad_set_button(LauncherModel* m, int player_index, int row, int kind, int index, int direction) {
  if (m == nullptr || !valid_index(player_index) || row < 0 || row >= kSnesMapPositions) return;
  // Stays empty for kind 0, which is how a position is stored as unbound.
  std::string token;
  if (kind == 1) {
    if (index < 0 || index >= static_cast<int>(std::size(kButtonToken))) return;
    token = kButtonToken[index];
  } else if (kind == 2) {
    // Axes 4 and 5 are SDL's left and right triggers. Stick axes have no token, and a negative
    // direction is refused.
    if (direction < 0 || (index != 4 && index != 5)) return;
    token = index == 4 ? "L2" : "R2";
  } else if (kind != 0) {
    return;
  }
  SnesGamepadMap tokens = snes_gamepad_read_config_order(player_index);
  tokens[kSnesUiToGamepadConfig[row]] = token;
  snes_gamepad_write_config_order(player_index, tokens);
  launcher_binds::set_label(m->pad_labels[player_index][row], snes_gamepad_label(token));
}

// Compares without regard to case and answers in one fixed spelling, so "lb" and "L1" both show as
// "L1". A token it does not know is shown as written, cut to 31 characters.
std::string snes_gamepad_label(std::string_view token) {
  using launcher_binds::same_text;
  if (token.empty()) return "(unbound)";
  if (same_text(token, "L1") || same_text(token, "Lb")) return "L1";
  if (same_text(token, "R1") || same_text(token, "Rb")) return "R1";
  for (const char* exact : {"L2", "R2", "L3", "R3", "Back", "Guide", "Start"}) {
    if (same_text(token, exact)) return exact;
  }
  if (same_text(token, "DpadUp")) return "D-Pad Up";
  if (same_text(token, "DpadDown")) return "D-Pad Down";
  if (same_text(token, "DpadLeft")) return "D-Pad Left";
  if (same_text(token, "DpadRight")) return "D-Pad Right";
  return std::string(token.substr(0, 31));
}

bool snes_profile_get(const char* guid, const char* key, char* out, int size) {
  // Cleared before the checks, so a caller that ignores the result still finds a terminated
  // string.
  if (out != nullptr && size > 0) out[0] = '\0';
  if (guid == nullptr || guid[0] == '\0' || key == nullptr || out == nullptr || size <= 0) return false;
  const auto text = config_text();
  if (!text) return false;
  const std::string section = profile_section(guid);
  std::string found;
  // Only whole lines beginning with "#" or ";" are comments here. The value keeps any "#" inside
  // it, so a pad named "Pad #2" comes back whole.
  launcher_binds::read_section(*text, section, "#;", [&](std::string_view k, std::string_view value) {
    if (!launcher_binds::same_text(k, key)) return true;
    // Leaves room for the terminator copied below: with size 8 at most 7 characters are kept, and
    // 8 bytes are written.
    found = std::string(tkui_text::trim(value).substr(0, static_cast<size_t>(size - 1)));
    return false;
  });
  std::memcpy(out, found.c_str(), found.size() + 1);
  // A key with an empty value counts the same as a missing one; deleting a profile relies on this.
  return !found.empty();
}

namespace launcher_binds {

// Reads the map once and then labels all twelve rows, going from grid row to config position.
void snes_pad_labels(LauncherModel* m, int player_index) {
  if (m == nullptr || !valid_index(player_index)) return;
  const SnesGamepadMap tokens = snes_gamepad_read_config_order(player_index);
  for (int r = 0; r < kSnesMapPositions; ++r)
    set_label(m->pad_labels[player_index][r], snes_gamepad_label(tokens[kSnesUiToGamepadConfig[r]]));
}

}  // namespace launcher_binds

bool launcher_binds_snes_profile_exists(const LauncherModel* m, int player) {
  if (!guid_player(m, player - 1)) return false;
  // Eight bytes are enough, since only whether the value is empty matters and a cut value still
  // counts.
  char value[8];
  const char* guid = m->settings.controller_guid[player - 1];
  return snes_profile_get(guid, "Controls", value, sizeof value) || snes_profile_get(guid, "Name", value, sizeof value);
}

// Takes the map from config.ini, where it lives, but the deadzone and the name from the model. All
// keys go to the store in a single call.
void launcher_binds_save_snes_gamepad(LauncherModel* m, int player) {
  const int p = player - 1;
  if (!gamepad_player(m, p)) return;
  std::vector<tkui_store::IniKey> keys;
  const std::string section = profile_section(m->settings.controller_guid[p]);
  keys.push_back({section, "Controls", join(snes_gamepad_read_config_order(p))});
  keys.push_back({section, "Deadzone", std::to_string(std::clamp(m->settings.gamepad_deadzone[p], 0, 100))});
  // Without a label the key is left out, so a name already in the profile is not overwritten by an
  // empty one.
  if (m->gamepad_label[p][0] != '\0') keys.push_back({section, "Name", tkui_text::on_one_line(m->gamepad_label[p])});
  tkui_store::set_ini_keys(launcher_binds::config_path(), keys);
}

// An empty name is refused, because it would read back as no name. NameCustom is set to 1 here and
// put back to 0 when the profile is deleted.
void launcher_binds_rename_snes_gamepad(LauncherModel* m, int player, const char* name) {
  const int p = player - 1;
  if (!guid_player(m, p) || name == nullptr || name[0] == '\0') return;
  const std::string section = profile_section(m->settings.controller_guid[p]);
  tkui_store::set_ini_keys(launcher_binds::config_path(),
                           {{section, "Name", tkui_text::on_one_line(name)}, {section, "NameCustom", "1"}});
  copy_name(m->gamepad_label[p], name);
}

// Empties the values; with both Controls and Name empty, the existence check answers false. The
// player's own map line and the model are left alone.
void launcher_binds_delete_snes_gamepad(LauncherModel* m, int player) {
  const int p = player - 1;
  if (!guid_player(m, p)) return;
  const std::string section = profile_section(m->settings.controller_guid[p]);
  tkui_store::set_ini_keys(
      launcher_binds::config_path(),
      {{section, "Controls", ""}, {section, "Name", ""}, {section, "Deadzone", ""}, {section, "NameCustom", "0"}});
}

// Copies the profile of the player's pad into the live settings. A profile without Controls or
// Name leaves the current map or label as it is, whereas a missing Deadzone sets 10. The display
// is reloaded last, after the map has been written and the model updated.
void launcher_binds_apply_snes_pad_profile(LauncherModel* m, int player) {
  const int p = player - 1;
  if (!gamepad_player(m, p)) return;
  const char* guid = m->settings.controller_guid[p];
  const std::string controls = profile_value(guid, "Controls", 767);
  if (!controls.empty())
    launcher_ini_kv_write(launcher_binds::config_path(), "GamepadMap", player_key(p).c_str(), controls.c_str());
  const std::string deadzone = profile_value(guid, "Deadzone", 15);
  m->settings.gamepad_deadzone[p] =
      deadzone.empty() ? kDefaultDeadzone : std::clamp(tkui_text::leading_int(deadzone), 0, 100);
  const std::string name = profile_value(guid, "Name", 63);
  if (!name.empty()) copy_name(m->gamepad_label[p], name);
  launcher_binds::reload_player_display(m, player);
}

// Pairs players with pads in two passes, then sets the names. Exact matches on slot and GUID go
// first, so that a player listed earlier cannot take a pad someone else already holds. With two
// pads of one GUID, instances 3 and 5, and player 1 on slot 4, player 1 keeps instance 3 and
// player 0 gets 5.
void launcher_binds_hydrate_snes_pad_names(LauncherModel* m, const LauncherInputDevice* pads, int count) {
  if (m == nullptr || !launcher_binds::console_is(m, "snes")) return;
  // A null list counts as no pads: slots are cleared, but names can still come from the profiles.
  if (pads == nullptr) count = 0;
  count = std::clamp(count, 0, kLauncherMaxPads);
  LauncherSettings& s = m->settings;
  const int players = std::clamp(m->player_count, 0, kLauncherMaxPlayers);
  std::array<int, kLauncherMaxPlayers> claim;  // the pad each player holds, -1 none
  claim.fill(-1);
  std::array<bool, kLauncherMaxPads> claimed{};
  const auto is_pad_player = [&](int p) { return s.controller_source[p] == kSourceGamepad; };

  for (int p = 0; p < players; ++p) {
    if (!is_pad_player(p)) continue;
    if (s.controller_slot[p] != 0 && s.controller_guid[p][0] != '\0') {
      for (int d = 0; d < count; ++d) {
        // A slot holds the instance id plus 1, which leaves 0 free for none. Widening to 64 bits
        // before subtracting keeps the comparison clear of overflow.
        if (claimed[d] || static_cast<s64>(pads[d].instance_id) != static_cast<s64>(s.controller_slot[p]) - 1) continue;
        if (std::strncmp(pads[d].guid, s.controller_guid[p], sizeof pads[d].guid) != 0) continue;
        claim[p] = d;
        claimed[d] = true;
        break;
      }
    }
    if (claim[p] >= 0) {
      s.controller_slot[p] = static_cast<s32>(pads[claim[p]].instance_id) + 1;
      m->gamepad_instance[p] = static_cast<s32>(pads[claim[p]].instance_id);
    } else {
      // Only the slot and instance are dropped. The GUID stays, so the next pass can find the same
      // pad under a new instance id.
      s.controller_slot[p] = 0;
      m->gamepad_instance[p] = 0;
    }
  }
  for (int p = 0; p < players; ++p) {
    if (!is_pad_player(p) || claim[p] >= 0) continue;
    const bool has_guid = s.controller_guid[p][0] != '\0';
    for (int d = 0; d < count; ++d) {
      if (claimed[d] || pads[d].guid[0] == '\0') continue;
      // A player with a GUID waits for a pad with that GUID; one without takes the first free pad
      // that has a GUID.
      if (has_guid && std::strncmp(pads[d].guid, s.controller_guid[p], sizeof pads[d].guid) != 0) continue;
      claim[p] = d;
      claimed[d] = true;
      const s32 id = static_cast<s32>(pads[d].instance_id);
      // A returning pad needs only its new ids, and the player's map and deadzone stay. A pad new
      // to the player is set as the source first, because applying the profile looks it up through
      // the model's GUID.
      if (has_guid) {
        s.controller_slot[p] = id + 1;
        m->gamepad_instance[p] = id;
      } else {
        // The device fields are read within their array bounds and copied into strings, which
        // gives the call below terminated text.
        const std::string name(pads[d].name, strnlen(pads[d].name, sizeof pads[d].name));
        const std::string guid(pads[d].guid, strnlen(pads[d].guid, sizeof pads[d].guid));
        launcher_model_set_source(m, p, kSourceGamepad, id, name.c_str(), guid.c_str());
        launcher_binds_apply_snes_pad_profile(m, p + 1);
      }
      break;
    }
  }
  // A name in the profile beats the one the device reports, and it is used even when the pad is
  // not connected. With neither, the label is left as it was.
  for (int p = 0; p < players; ++p) {
    if (!is_pad_player(p) || s.controller_guid[p][0] == '\0') continue;
    const std::string name = profile_value(s.controller_guid[p], "Name", 63);
    if (!name.empty()) {
      copy_name(m->gamepad_label[p], name);
    } else if (claim[p] >= 0 && pads[claim[p]].name[0] != '\0') {
      copy_name(m->gamepad_label[p], std::string_view(pads[claim[p]].name, strnlen(pads[claim[p]].name, 64)));
    }
  }
}
