// The PS1 binding grids: a gamepad grid for a player on a known gamepad, and a keyboard grid with a
// Primary and an Alternate key per binding, keys bound twice marked, right-click clearing a slot.
// Both show the 24 bindings in three columns of eight, grouped as the pad is: d-pad and left stick,
// face buttons and right stick, shoulders and the middle buttons.
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/binds/binds.hpp"
#include "launcher/model/model.hpp"
#include "launcher/screens/players/config_page.hpp"
#include "launcher/screens/players/keyboard_profiles.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/assets.hpp"
#include "launcher/shell/input.hpp"
#include "launcher/theme/theme.hpp"

namespace {

// Picks the gamepad or the keyboard grid for a player and draws it through one table helper, which
// lays out the bindings and leaves each cell's buttons to a callback. Labels come from the model
// after a refresh, and clicking a cell only starts a capture there; the pressed input is not read
// here. The model's capture fields then decide which cell shows as listening and which prompt
// stands below. Players are 0-based in the model's arrays and 1-based in the binding commands,
// hence the repeated player + 1.
const char* tr(const char* text) { return launcher_i18n_text(text); }
ImVec4 vec(const ZavColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// Three columns of eight must make up kBindings: the table reads the order up to index 7 + 2 * 8 =
// 23.
constexpr int kRows = 8;
constexpr int kBindings = 24;
// Column by column; the model's map-all walks the same order.
constexpr int kOrder[kBindings] = {0,  1,  2,  3,  16, 17, 18, 19, 6,  5,  7,  4,
                                   20, 21, 22, 23, 8,  9,  10, 11, 14, 15, 12, 13};

double s_profile_saved_until = 0;

// Any index outside the 24 bindings gives "?" instead of reaching the model.
const char* label_of(const LauncherModel* m, int binding) {
  return binding >= 0 && binding < kBindings ? tr(launcher_model_button_label(m, binding)) : "?";
}

float label_column(const LauncherModel* m) {
  float widest = 0;
  for (int i = 0; i < kBindings; ++i) widest = std::max(widest, ImGui::CalcTextSize(label_of(m, i)).x);
  // The labels are measured as translated, so the column follows the language but never gets
  // narrower than 90: a widest label of 60 gives 90, one of 84 gives 104.
  return std::max(90.0f, widest + 20);
}

// Compares with the untranslated text, so it must be given the model's label and not one passed
// through tr.
bool bound(const char* label) { return label[0] != '\0' && std::strcmp(label, "(unbound)") != 0; }

const char* slot_label(const LauncherModel* m, int player, int binding, int slot) {
  return slot == 0 ? m->key_labels[player][binding] : m->alt_key_labels[player][binding];
}

// A pad capture started while the player's pad is held waits until it is let go.
void wait_for_release(LauncherModel* m, int player) {
  // A chosen gamepad instance wins over the controller slot. In both 0 means none; the slot is
  // stored one higher than the instance, so a slot of 2 stands for instance 1.
  const s32 chosen = m->gamepad_instance[player], physical = m->settings.controller_slot[player];
  if (!m->capturing || (chosen == 0 && physical == 0)) return;
  const u32 instance = static_cast<u32>(chosen != 0 ? chosen : physical - 1);
  // Without the wait, a button still held from the click would be taken as the new binding at
  // once.
  if (!launcher_input_gamepad_at_rest(instance)) m->map_all_wait_rest = true;
}

// The 24 bindings in three columns of eight: each cell shows the binding's label, then `cell` draws its
// buttons, `buttons` wide in all, under the binding's id.
template <typename Cell>
void psx_table(const LauncherModel* m, const LauncherTheme& theme, const char* id, float buttons, Cell cell) {
  const float v = label_column(m);
  if (!ImGui::BeginTable(id, 3, ImGuiTableFlags_SizingFixedFit)) return;
  for (int c = 0; c < 3; ++c) ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthFixed, buttons + v + 16);
  for (int r = 0; r < kRows; ++r) {
    ImGui::TableNextRow();
    for (int c = 0; c < 3; ++c) {
      ImGui::TableNextColumn();
      // The order is stored column by column while the table fills row by row: row 2 of the middle
      // column reads index 2 + 8 = 10, which is binding 7.
      const int binding = kOrder[r + c * kRows];
      // Keeps the cells' widget ids apart, since the callback draws the same kind of buttons in
      // each.
      ImGui::PushID(binding);
      ImGui::AlignTextToFramePadding();
      ImGui::TextColored(vec(theme.text_muted), "%s", label_of(m, binding));
      ImGui::SameLine(v);
      cell(binding);
      ImGui::PopID();
    }
  }
  ImGui::EndTable();
}

void draw_pad_grid(LauncherModel* m, const LauncherTheme& theme, int player) {
  ImGui::TextColored(vec(theme.accent2), tr("GAMEPAD BINDINGS - PLAYER %d"), player + 1);
  // The capture state is shared with the keyboard grid and the assist bindings, so all three
  // fields are needed to tell that this grid is listening.
  const bool listening = m->capturing && m->capture_from_pad && !m->assist_capturing;
  psx_table(m, theme, "psx_pad_binds", 140, [&](int binding) {
    const bool mine = listening && m->capture_index == binding;
    char text[96];
    if (mine)
      std::snprintf(text, sizeof text, "%s###pad%d",
                    tr(m->map_all_wait_rest ? "[ release button... ]" : "[ press a button... ]"), binding);
    else
      std::snprintf(text, sizeof text, "%s###pad%d",
                    bound(m->pad_labels[player][binding]) ? m->pad_labels[player][binding] : tr("(unbound)"), binding);
    if (config_capture_button(text, mine, theme, 140)) {
      // A click on one cell ends a running Map All. The wait flag is cleared before the capture
      // starts, and wait_for_release comes last because it needs the capture running and may set
      // the flag again.
      m->map_all = false;
      m->map_all_wait_rest = false;
      launcher_model_begin_pad_capture(m, binding);
      wait_for_release(m, player);
    }
  });
  if (ImGui::Button(tr("Map All Bindings"))) {
    launcher_model_begin_map_all(m);
    wait_for_release(m, player);
  }
  ImGui::SameLine();
  if (ImGui::Button(tr("Reset to Defaults"))) launcher_binds_reset_player(m, player + 1);
  ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 120);
  if (ImGui::Button(tr("Save Profile"), ImVec2(120, 0))) {
    launcher_binds_save_psx_gamepad(m, player + 1);
    s_profile_saved_until = ImGui::GetTime() + 2.5;
  }
  if (listening) {
    const char* map_all = m->map_all ? tr(" — Map All") : "";
    if (m->map_all_wait_rest)
      ImGui::TextColored(vec(theme.warn), tr("Release Button (Esc cancels, Backspace unbinds)%s"), map_all);
    else
      ImGui::TextColored(vec(theme.warn), tr("Map an input to %s (Esc cancels, Backspace unbinds)%s"),
                         label_of(m, m->capture_index), map_all);
  }
  if (ImGui::GetTime() < s_profile_saved_until)
    ImGui::TextColored(vec(theme.accent2), "%s", tr("Input Profile Saved!"));
}

// The other bindings whose slots show `label`, comma-separated.
void others_with(const LauncherModel* m, int player, int binding, int slot, const char* label, char* out,
                 std::size_t size) {
  // Stays empty when no other slot matches, which the caller reads as not bound twice.
  out[0] = '\0';
  std::size_t used = 0;
  for (int b = 0; b < kBindings; ++b)
    for (int s = 0; s < 2; ++s) {
      // Only the slot itself is left out, so one key in both slots of a binding counts as bound
      // twice. Unbound slots match each other as well, so the caller must also test that the slot
      // is bound.
      if ((b == binding && s == slot) || std::strcmp(slot_label(m, player, b, s), label) != 0) continue;
      const int n = std::snprintf(out + used, size - used, "%s%s", used > 0 ? ", " : "", label_of(m, b));
      // snprintf returns the length it wanted, not what it wrote. With 160 bytes, 150 used and 20
      // wanted, the sum of 170 is held to 159, so the size left never drops below 1 and a full
      // buffer stays terminated.
      used = std::min(size - 1, used + static_cast<std::size_t>(std::max(n, 0)));
      break;  // a binding is named once, whichever of its slots holds the key
    }
}

void draw_key_slot(LauncherModel* m, const LauncherTheme& theme, int player, int binding, int slot) {
  const bool mine = m->capturing && !m->capture_from_pad && !m->assist_capturing && m->capture_index == binding &&
                    m->capture_slot == slot;
  const char* label = slot_label(m, player, binding, slot);
  const bool has = bound(label);
  char others[160];
  others_with(m, player, binding, slot, label, others, sizeof others);
  const bool twice = has && others[0] != '\0';
  char text[96];
  std::snprintf(text, sizeof text, "%s###key%d_%d",
                mine        ? tr("[ press... ]")
                : has       ? label
                : slot == 0 ? tr("(unbound)")
                            : "-",
                binding, slot);
  // An empty alternate is normal and shows a muted dash, while an empty primary says that it is
  // unbound.
  const bool muted = !mine && !has && slot == 1;
  if (twice && !mine) ImGui::PushStyleColor(ImGuiCol_Text, vec(theme.warn));
  if (muted) ImGui::PushStyleColor(ImGuiCol_Text, vec(theme.text_muted));
  if (config_capture_button(text, mine, theme, 112)) {
    m->map_all = false;
    launcher_model_begin_capture_slot(m, binding, slot);
  }
  // One pop is enough: a slot bound twice has a key and a muted one has none, so at most one
  // colour was pushed. The condition has to match the two pushes above.
  if ((twice && !mine) || muted) ImGui::PopStyleColor();
  // While this slot listens it shows no tooltip, and a right-click on it does not clear it.
  if (mine || !ImGui::IsItemHovered()) return;
  if (has && ImGui::IsMouseReleased(ImGuiMouseButton_Right))
    launcher_binds_set_button_slot(m, player + 1, binding, slot, 0);
  const char* which = tr(slot == 0 ? "Primary" : "Alternate");
  if (twice)
    focus_tooltip(tr("%s bind: %s\nAlso bound to: %s\nClick to rebind (key or mouse button), right-click to clear"),
                  which, label, others);
  else
    focus_tooltip(tr("%s bind: %s\nClick to rebind (key or mouse button), right-click to clear"), which,
                  has ? label : "-");
}

void draw_key_grid(LauncherModel* m, const LauncherTheme& theme, int player) {
  ImGui::TextColored(vec(theme.accent2), tr("KEYBOARD BINDINGS - PLAYER %d"), player + 1);
  ImGui::SameLine();
  ImGui::TextColored(vec(theme.text_muted), "%s",
                     tr("  (click to rebind, right-click to clear; yellow = bound more than once)"));
  // Two buttons of 112 and the gap of 6 between them, the same gap as the SameLine below.
  psx_table(m, theme, "psx_key_binds", 224 + 6, [&](int binding) {
    draw_key_slot(m, theme, player, binding, 0);
    ImGui::SameLine(0, 6);
    draw_key_slot(m, theme, player, binding, 1);
  });
  if (ImGui::Button(tr("Map All Bindings"))) launcher_model_begin_map_all(m);
  ImGui::SameLine();
  if (ImGui::Button(tr("Reset to Defaults"))) launcher_binds_reset_player(m, player + 1);
  if (launcher_binds_kb_profiles_supported(m, player + 1)) {
    // Follows the Reset button directly, because the row measures the space after the last item to
    // decide whether it fits on that line.
    draw_kb_profile_row(m, &theme, player);
    draw_kb_load_file_button(m, player);
  }
  if (m->capturing && !m->capture_from_pad && !m->assist_capturing)
    ImGui::TextColored(vec(theme.warn), tr("Map %s to %s (Esc cancels, Backspace unbinds)%s"),
                       tr(m->capture_slot == 1 ? "an alternate key / mouse button" : "a key"),
                       label_of(m, m->capture_index), m->map_all ? tr(" — Map All") : "");
  draw_kb_profile_notes(&theme);
}

}  // namespace

void draw_psx_binding_grid(LauncherModel* m, const LauncherTheme& theme, int player) {
  // Comes before either grid, since both draw from the labels held in the model.
  launcher_binds_refresh(m);
  // A player set to gamepad but without a stored identity gets the keyboard grid, like every other
  // source.
  if (m->settings.controller_source[player] == kSourceGamepad && m->settings.controller_guid[player][0] != '\0')
    draw_pad_grid(m, theme, player);
  else
    draw_key_grid(m, theme, player);
}
