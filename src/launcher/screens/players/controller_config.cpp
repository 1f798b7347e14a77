// The controller configuration page of one player, a column of cards: its input source and deadzone,
// the controller pak, mouse and motion sensor, the 3D camera keys of an enabled mod, the binding grid
// that arms the captures and runs "Auto Map All" (the PS1 has grids of its own), the light gun and the
// host's shortcuts.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/api/mod_provider.hpp"
#include "launcher/binds/binds.hpp"
#include "launcher/model/model.hpp"
#include "launcher/screens/frame/host_controls.hpp"
#include "launcher/screens/frame/window.hpp"
#include "launcher/screens/players/binding_labels.hpp"
#include "launcher/screens/players/config_page.hpp"
#include "launcher/screens/players/input_sources.hpp"
#include "launcher/screens/players/keyboard_profiles.hpp"
#include "launcher/screens/players/player_panels.hpp"
#include "launcher/screens/widgets/page_keys.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/assets.hpp"
#include "launcher/shell/input.hpp"
#include "launcher/theme/theme.hpp"

namespace {

// Builds the page afresh on each frame, choosing its cards from the console, the player's input
// source and the host's capabilities. A binding button only arms a capture in the model; later
// frames draw that row as listening until the model's capture flags change. Shortcut captures
// share capture_index with the grid and are told apart by assist_capturing, while camera captures
// have flags of their own. Auto Map is a walk kept in s_automap_i and s_automap_player, moved on
// once per frame before the grid is drawn. Labels are refreshed before they are read, and the
// input source is read after the card that can change it.
const char* tr(const char* text) { return launcher_i18n_text(text); }
ImVec4 vec(const ZavColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// A missing profile or console id gives an empty string, so console_is can compare without a null
// check.
const char* console_of(const LauncherModel* m) {
  return m->system_profile != nullptr && m->system_profile->console_id != nullptr ? m->system_profile->console_id : "";
}
bool console_is(const LauncherModel* m, const char* id) { return std::strcmp(console_of(m), id) == 0; }

// The position is the camera action's index, used for its label and its capture, so the order must
// match the model's.
constexpr const char* kCameraActions[kLauncherCameraActions] = {
    "Look up", "Look down", "Look left",       "Look right",     "Roll left",  "Roll right",
    "Zoom in", "Zoom out",  "Sprites smaller", "Sprites larger", "Reset view", "Toggle Voxel 3D"};
// Covers the first four actions; the table shows "-" for the rest.
constexpr const char* kCameraPadDefaults[4] = {"Right stick up", "Right stick down", "Right stick left",
                                               "Right stick right"};

void draw_source_card(LauncherModel* m, const LauncherTheme& theme, int player) {
  if (!config_begin_card("cfg_src")) {
    ImGui::EndChild();
    return;
  }
  ImGui::TextColored(vec(theme.accent2), "%s %d", tr("CONTROLLER - PLAYER"), player + 1);
  row_label("Input source", &theme);
  // Wide enough for the longest choice, so that no source's name is cut, within the card.
  const ImGuiStyle& style = ImGui::GetStyle();
  // Adds the padding on both sides and a square for the combo's arrow. A longest text of 230 with
  // padding 8 and frame height 28 needs 274; a text of 100 needs 144 and gets the minimum of 200.
  const float fitted = source_choices_width(m, player) + style.FramePadding.x * 2 + ImGui::GetFrameHeight();
  ImGui::SetNextItemWidth(std::min(std::max(200.0f, fitted), ImGui::GetContentRegionAvail().x));
  if (begin_combo("##csrc", tr(launcher_model_player_src_label(m, player)))) {
    draw_source_selectables(m, player);
    ImGui::EndCombo();
  }
  draw_pad_profile_buttons(m, theme, player);
  draw_pad_rename_dialogs(m, player);
  row_label("Deadzone", &theme);
  int deadzone = m->settings.gamepad_deadzone[player];
  ImGui::SetNextItemWidth(240);
  // The range normally ends at 50, but a stored value above that widens it to 100 so the value can
  // be shown. A stored 70 gives 0 to 100; once dragged to 40, the next frame is back to 0 to 50.
  if (ImGui::SliderInt("##dz", &deadzone, 0, deadzone > 50 ? 100 : 50, "%d%%", ImGuiSliderFlags_AlwaysClamp))
    launcher_model_set_deadzone(m, player, deadzone);
  value_slider_tip(nullptr);
  ImGui::EndChild();
}

// The four face-button symbols in their colours, for a host whose pad shows them.
void draw_face_button_legend() {
  // Shapes put straight on the draw list take no room in the layout, so the Dummy at the end
  // reserves 140 by 28 for them. Keep them inside that box, or the next widget overlaps them.
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 o = ImGui::GetCursorScreenPos();
  const auto at = [&](float x, float y) { return ImVec2(o.x + x, o.y + y); };
  draw->AddTriangle(at(10, 3), at(1, 20), at(19, 20), IM_COL32(110, 230, 210, 255), 2);
  draw->AddCircle(at(48, 12), 9, IM_COL32(255, 150, 170, 255), 0, 2);
  draw->AddLine(at(77, 4), at(93, 20), IM_COL32(140, 190, 255, 255), 2);
  draw->AddLine(at(93, 4), at(77, 20), IM_COL32(140, 190, 255, 255), 2);
  draw->AddRect(at(113, 4), at(129, 20), IM_COL32(220, 160, 235, 255), 0, 0, 2);
  ImGui::Dummy(ImVec2(140, 28));
}

// The host-controls variant: the host selects the one gameplay device itself.
void draw_host_controller_card(LauncherModel* m, const LauncherTheme& theme) {
  if (!config_begin_card("host_controller")) {
    ImGui::EndChild();
    return;
  }
  ImGui::TextUnformatted(tr("Gameplay controller"));
  ImGui::SetNextItemWidth(320);
  if (begin_combo("##host_controller_source", host_source_label())) {
    draw_host_sources(m);
    ImGui::EndCombo();
  }
  if (host_input().kind == 4 && !host_selected_pad_live())
    ImGui::TextWrapped("%s", tr("Selected controller is disconnected. Another controller will not replace it."));
  ImGui::TextWrapped(
      "%s",
      tr("Choose None, Keyboard, or a connected controller by name. Only the selected device controls gameplay."));
  // The note is optional, so the controls, the pointer and the text are checked in that order.
  const TrelkLauncherCHostControls* controls = launcher_host_controls();
  if (controls != nullptr && controls->controller_note != nullptr && controls->controller_note[0] != '\0')
    ImGui::TextWrapped("%s", tr(controls->controller_note));
  if (console_is(m, "psp")) draw_face_button_legend();
  (void)theme;
  ImGui::EndChild();
}

// Every binding button keeps one id whatever it shows, named after its row.
void append_id(const LauncherModel* m, char* text, std::size_t size, int binding, int slot) {
  // After "###" ImGui takes the id from the rest of the text alone, so the button keeps its
  // identity when its caption turns into the listening text. The row's untranslated name is used,
  // which keeps the id independent of the language.
  const std::size_t used = std::strlen(text);
  if (used < size)
    std::snprintf(text + used, size - used, "###%s##bind%d_%d", launcher_model_button_label(m, binding), binding, slot);
}

// The other rows of the player's grid bound to the same key (or pad input) as `binding`, their names
// comma-separated; empty when none is, or the binding is unbound.
std::string rows_sharing(const LauncherModel* m, int player, int binding, int count, bool pad) {
  // Bit b of the mask stands for row b: binary 101 lists the names of rows 0 and 2. A u32 has room
  // for 32 rows, so count must not exceed that.
  const u32 sharing = launcher_model_rows_sharing(m, player, binding, count, pad);
  std::string rows;
  for (int b = 0; b < count; ++b)
    if ((sharing >> b & 1u) != 0)
      rows += (rows.empty() ? "" : ", ") + std::string(tr(launcher_model_button_label(m, b)));
  return rows;
}

// Every button of a pad can be bound, so a pad capture is left by pressing the button the row has now,
// which keeps it; a key capture takes nothing from a pad, and a pad's B ends it.
void draw_pad_listening_note(const LauncherModel* m, const LauncherTheme& theme, int player, bool host) {
  // A shortcut capture counts shortcuts, not grid rows, so its index must not be looked up in
  // binding_pad below.
  if (m->assist_capturing) return;
  if (!m->capture_from_pad) {
    ImGui::TextColored(vec(theme.text_muted), "%s", tr("On a controller, B cancels."));
    return;
  }
  // The stored codes are consulted only for a host with binding arrays, and the index is checked
  // before it is used on them.
  if (!host || m->capture_index < 0 || m->capture_index >= kLauncherBindingRows) return;
  const s32 code = m->settings.binding_pad[player][m->capture_index];
  // An unbound row has no button that could be pressed to keep it.
  if (code <= 0) return;
  // In words a person reads, not only the stored input's name: a stick is pushed, a trigger pulled.
  const std::string gesture = settings_pad_gesture(code);
  if (gesture.empty()) return;
  // The translation is the format string, so it must keep exactly one %s.
  ImGui::TextColored(vec(theme.text_muted), tr("On the controller, %s to keep it."), gesture.c_str());
}

// Made anew on each frame by draw_general_grid and shared with the Auto Map walk, so that the walk
// follows the order seen on screen.
struct Grid {
  bool pad;     // the buttons show and capture gamepad inputs
  int slots;    // buttons per binding
  int count;    // bindings
  bool layout;  // the profile's fixed order applies
};

// Positions run row by row on screen, while the layout array is stored column by column. With 2
// columns and 3 rows, position 3 is row 1 of column 1 and reads layout[1 + 1 * 3], entry 4. The
// grid's layout flag vouches that the table covers exactly count entries.
int binding_at(const LauncherModel* m, const Grid& grid, int k) {
  if (!grid.layout) return k;
  const LauncherSystemProfile* p = m->system_profile;
  return p->layout[k / p->layout_columns + (k % p->layout_columns) * p->layout_rows];
}

// The page's Auto Map walk: one capture per grid position in turn, each started once the last ended.
void automap_step(LauncherModel* m, const Grid& grid, int player) {
  // A negative index means no walk is running. The walk belongs to one player and rests while
  // another player's page is shown.
  if (s_automap_i < 0 || s_automap_player != player) return;
  if (page_cancel_taken_by_page()) {
    s_automap_i = s_automap_player = -1;
    return;
  }
  if (m->capturing) return;
  const s32 instance = m->gamepad_instance[player];
  // Waits until the pad is let go, so that a button still held from the last row is not taken for
  // the next. An instance of 0 is not asked about and does not hold up the walk.
  if (grid.pad && instance != 0 && !launcher_input_gamepad_at_rest(static_cast<u32>(instance))) return;
  // Tested after the wait for the capture, so the walk ends only when its last row has finished.
  if (s_automap_i >= grid.count) {
    s_automap_i = s_automap_player = -1;
    return;
  }
  const int binding = binding_at(m, grid, s_automap_i);
  if (grid.pad)
    launcher_model_begin_pad_capture(m, binding);
  else
    launcher_model_begin_capture(m, binding);
  // Moves on as soon as the capture is armed, so while a row listens the index is one past its
  // position. The status line below counts on this.
  ++s_automap_i;
}

void draw_general_grid(LauncherModel* m, const LauncherTheme& theme, int player) {
  const LauncherSystemProfile* profile = m->system_profile;
  const bool host = m->cap_host_bindings;
  const bool gamepad = m->settings.controller_source[player] == kSourceGamepad;
  Grid grid{};
  // Host arrays hold one binding per row; otherwise the profile sets the number of columns, with
  // at least one even if it reports zero.
  grid.slots = host ? 1 : std::max(1, profile != nullptr ? profile->binding_columns : 1);
  const bool pad_bindings = profile != nullptr && profile->pad_bindings != 0;
  grid.pad = host ? gamepad : pad_bindings && gamepad;
  // Must run before the label arrays are read for the buttons below.
  launcher_binds_refresh(m);
  ImGui::TextColored(vec(theme.accent2),
                     host || pad_bindings ? tr("INPUT BINDINGS - PLAYER %d") : tr("KEYBOARD BINDINGS - PLAYER %d"),
                     player + 1);
  grid.count = launcher_model_active_button_count(m, player);
  // The fixed order is used only if its rows and columns multiply to the count exactly. Otherwise
  // bindings appear in index order, as binding_at could read past the table or leave bindings out.
  grid.layout = profile != nullptr && profile->layout != nullptr && profile->layout_columns > 0 &&
                profile->layout_rows > 0 && profile->layout_columns * profile->layout_rows == grid.count;
  // Comes before the buttons, so a row armed on this frame is already drawn as listening.
  automap_step(m, grid, player);

  // Measures the translated labels, so one column width fits whichever language is in use.
  float label_width = 0;
  for (int i = 0; i < grid.count; ++i)
    label_width = std::max(label_width, ImGui::CalcTextSize(tr(launcher_model_button_label(m, i))).x);
  const float u = std::max(70.0f, label_width + 20);
  const bool two_pad = grid.pad && !host && console_is(m, "gba");
  // Pad grids show one button, or two on the GBA without host bindings; key grids show the
  // profile's number of slots.
  const int buttons = two_pad ? 2 : grid.pad ? 1 : grid.slots;
  // A lone button is wide enough for the text it shows while it listens.
  const char* listening_text = grid.pad                    ? "[ press a button... ]"
                               : launcher_mouse_binding(m) ? "Press key or click"
                                                           : "[ press a key... ]";
  const float listening_w = ImGui::CalcTextSize(tr(listening_text)).x + 2 * ImGui::GetStyle().FramePadding.x;
  const float w = buttons >= 2 ? 118 : std::max(160.0f, std::ceil(listening_w));
  // The column holds the label, the buttons with 6 between them, and 16 of space. A label part of
  // 84 gives 84 + 118 + 6 + 118 + 16 = 342 for a pair, or 84 + 160 + 16 = 260 for one button of
  // the minimum width.
  const float v = buttons >= 2 ? u + 118 + 6 + 118 + 16 : u + w + 16;
  // A fixed layout dictates its columns; otherwise as many as fit, from 1 to 4. A width of 900
  // with columns of 260 gives 3.
  const int columns =
      grid.layout ? profile->layout_columns : std::clamp(static_cast<int>(ImGui::GetContentRegionAvail().x / v), 1, 4);
  if (ImGui::BeginTable("binds", columns, ImGuiTableFlags_SizingFixedFit)) {
    for (int c = 0; c < columns; ++c) ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthFixed, v);
    for (int k = 0; k < grid.count; ++k) {
      ImGui::TableNextColumn();
      // k is the place on screen, and binding is the index into the model. Ids, labels and
      // captures must use the binding, or a laid-out grid would change the wrong row.
      const int binding = binding_at(m, grid, k);
      ImGui::PushID(binding);
      const char* label = tr(launcher_model_button_label(m, binding));
      ImGui::AlignTextToFramePadding();
      ImGui::TextColored(vec(theme.text_muted), "%s", label);
      // Fills the label out to u so the buttons line up: a label 40 wide with u at 84 is followed
      // by a gap of 44.
      ImGui::SameLine(0, std::max(6.0f, u - ImGui::CalcTextSize(label).x));
      for (int slot = 0; slot < buttons; ++slot) {
        if (slot > 0) ImGui::SameLine(0, 6);
        ImGui::PushID(slot);
        char text[128];
        bool listening = false;
        if (grid.pad) {
          if (host) {
            // Host bindings are stored as codes and turned into text here; the others come as
            // label strings from the model.
            settings_pad_label(m->settings.binding_pad[player][binding], text, sizeof text);
          } else {
            const char* shown = slot == 0 ? m->pad_labels[player][binding] : m->alt_pad_labels[player][binding];
            std::snprintf(text, sizeof text, "%s", shown[0] != '\0' ? shown : "(unbound)");
          }
          // Without the assist test, listening for shortcut 3 would also light up row 3 here,
          // because both use capture_index. The slot matters only when the row has two buttons.
          listening = m->capturing && m->capture_from_pad && !m->assist_capturing && m->capture_index == binding &&
                      (buttons < 2 || m->capture_slot == slot);
          if (listening) std::snprintf(text, sizeof text, "%s", tr("[ press a button... ]"));
          // Has to follow the listening text, which rewrites the whole buffer and would wipe out
          // the id.
          append_id(m, text, sizeof text, binding, slot);
          // Kept in a local so the colour's push and pop test the same string, even if the click
          // between them changes the model.
          const std::string sharing = host && !listening ? rows_sharing(m, player, binding, grid.count, true) : "";
          if (!sharing.empty()) ImGui::PushStyleColor(ImGuiCol_Text, vec(theme.warn));
          if (config_capture_button(text, listening, theme, w)) {
            launcher_model_begin_pad_capture(m, binding);
            // The call takes no slot, so the slot is set after it and replaces whatever the call
            // left there.
            m->capture_slot = slot;
          }
          if (!sharing.empty()) {
            ImGui::PopStyleColor();
            if (ImGui::IsItemHovered()) focus_tooltip(tr("Also bound to: %s"), sharing.c_str());
          }
          // Two pad buttons occur only without host bindings and a shared-input warning only with
          // them, so a button does not get both tooltips.
          if (buttons >= 2 && ImGui::IsItemHovered())
            focus_tooltip(tr("%s binding. Both inputs can be used independently."),
                          tr(slot == 0 ? "Primary" : "Alternate"));
        } else {
          if (host) {
            std::snprintf(text, sizeof text, "%s", settings_key_label(m->settings.binding_key[player][binding]));
          } else {
            const char* shown = slot == 0 ? m->key_labels[player][binding] : m->alt_key_labels[player][binding];
            std::snprintf(text, sizeof text, "%s", shown);
          }
          listening = m->capturing && !m->capture_from_pad && !m->assist_capturing && m->capture_index == binding &&
                      (buttons < 2 || m->capture_slot == slot);
          if (listening)
            std::snprintf(text, sizeof text, "%s",
                          tr(buttons < 2 && launcher_mouse_binding(m) ? "Press key or click" : "[ press a key... ]"));
          append_id(m, text, sizeof text, binding, slot);
          // A key that drives several rows shows in the warning colour and names them, as the PS1
          // grid marks a key bound twice.
          const std::string sharing = host && !listening ? rows_sharing(m, player, binding, grid.count, false) : "";
          if (!sharing.empty()) ImGui::PushStyleColor(ImGuiCol_Text, vec(theme.warn));
          if (config_capture_button(text, listening, theme, w)) {
            // With several keys per row the slot must be passed on, or the capture would not know
            // which of them to replace.
            if (buttons >= 2)
              launcher_model_begin_capture_slot(m, binding, slot);
            else
              launcher_model_begin_capture(m, binding);
          }
          if (!sharing.empty()) {
            ImGui::PopStyleColor();
            if (ImGui::IsItemHovered()) focus_tooltip(tr("Also bound to: %s"), sharing.c_str());
          }
        }
        ImGui::PopID();
      }
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  const bool running = s_automap_i >= 0 && s_automap_player == player;
  if (!running) {
    if (ImGui::Button(tr("Auto Map All"))) {
      // Only sets the start; automap_step arms the first capture when the grid is next drawn.
      s_automap_i = 0;
      s_automap_player = player;
    }
  } else if (ImGui::Button(tr("Cancel Auto Map"))) {
    s_automap_i = s_automap_player = -1;
  }
  ImGui::SameLine();
  if (ImGui::Button(tr("Reset to Defaults"))) {
    // Host bindings live in the model's settings and take the player from 0; the launcher_binds
    // functions that take a player count from 1. Mixing the two would change another player's
    // bindings.
    if (host)
      launcher_model_reset_player_bindings(m, player);
    else
      launcher_binds_reset_player(m, player + 1);
  }
  // Keyboard profiles belong to the key grid, so they are hidden while the grid shows pad inputs.
  const bool profiles = !grid.pad && launcher_binds_kb_profiles_supported(m, player + 1);
  if (profiles) {
    draw_kb_profile_row(m, &theme, player);
    draw_kb_load_file_button(m, player);
  }
  // Tests the variables again instead of using running, because the buttons above may just have
  // started or stopped the walk.
  if (s_automap_i >= 0 && s_automap_player == player) {
    const s32 instance = m->gamepad_instance[player];
    // Repeats the condition on which automap_step waits, so a pause is explained to the user
    // instead of looking stuck.
    if (grid.pad && !m->capturing && instance != 0 && !launcher_input_gamepad_at_rest(static_cast<u32>(instance))) {
      ImGui::TextColored(vec(theme.warn), "%s", tr("Auto Map - release the controller to continue"));
    } else {
      // The row being listened for is one behind the index: at 5 of 12 the label comes from
      // position 4. Before the first capture the index is 0, and position 0 is named.
      const int position = s_automap_i - 1 >= 0 && s_automap_i - 1 < grid.count ? s_automap_i - 1 : 0;
      const char* label = grid.count > 0 ? tr(launcher_model_button_label(m, binding_at(m, grid, position))) : "";
      ImGui::TextColored(vec(theme.accent), tr("Auto Map %d/%d - press %s%s"), s_automap_i, grid.count, label,
                         grid.pad ? tr(" on the controller") : "");
    }
  } else if (m->capturing) {
    ImGui::TextColored(vec(theme.warn), "%s", tr("Listening... (Esc cancels, Backspace unbinds)"));
    draw_pad_listening_note(m, theme, player, host);
  }
  if (profiles) draw_kb_profile_notes(&theme);
}

// One and the same feature must be enabled and offer camera controls. An enabled feature without
// them beside a disabled one that has them gives false. Without a provider, or with either of its
// callbacks absent, the answer is also false, and a feature that cannot be read is skipped.
bool camera_feature_enabled(const LauncherModel* m) {
  const TrelkLauncherCModProvider* provider = m->mod_provider;
  if (provider == nullptr || provider->feature_count == nullptr || provider->feature_get == nullptr) return false;
  const int count = provider->feature_count(provider->context);
  for (int i = 0; i < count; ++i) {
    // Declared inside the loop so that the flags of one feature cannot carry over to the next.
    TrelkLauncherCModFeature feature{};
    if (provider->feature_get(provider->context, i, &feature) == 0) continue;
    if (feature.enabled != 0 && feature.camera_controls != 0) return true;
  }
  return false;
}

void draw_camera_card(LauncherModel* m, const LauncherTheme& theme) {
  // Refreshes the key names first, since the table reads them from camera_labels.
  launcher_binds_refresh_camera(m);
  if (!config_begin_card("cfg_camera")) {
    ImGui::EndChild();
    return;
  }
  eyebrow_tracked(tr("3D CAMERA"));
  ImGui::TextColored(vec(theme.text_muted), "%s",
                     tr("Active while the enabled Voxel mod is running. Right-stick look is the gamepad default; "
                        "keyboard actions use the numpad."));
  if (ImGui::BeginTable("camera_binds", 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp)) {
    ImGui::TableSetupColumn(tr("Action"), ImGuiTableColumnFlags_WidthStretch, 1.2f);
    ImGui::TableSetupColumn(tr("Keyboard"), ImGuiTableColumnFlags_WidthStretch, 1.0f);
    ImGui::TableSetupColumn(tr("Gamepad default"), ImGuiTableColumnFlags_WidthStretch, 1.0f);
    ImGui::TableHeadersRow();
    for (int row = 0; row < kLauncherCameraActions; ++row) {
      // Separates the rows' ids, since two actions can show the same key text.
      ImGui::PushID(row);
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      ImGui::AlignTextToFramePadding();
      ImGui::TextUnformatted(tr(kCameraActions[row]));
      ImGui::TableNextColumn();
      const bool listening = m->camera_capturing && m->camera_capture_index == row;
      const char* text = listening ? tr("[ press a key... ]") : m->camera_labels[row];
      // A width of -FLT_MIN is ImGui's way of asking for the rest of the cell.
      if (config_capture_button(text, listening, theme, -FLT_MIN)) launcher_model_begin_camera_capture(m, row);
      ImGui::TableNextColumn();
      ImGui::TextColored(vec(theme.text_muted), "%s", tr(row < 4 ? kCameraPadDefaults[row] : "-"));
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  if (ImGui::Button(tr("Reset Camera Bindings"))) launcher_binds_reset_camera(m);
  if (m->camera_capturing)
    ImGui::TextColored(vec(theme.warn), "%s", tr("Listening... (Esc cancels, Backspace unbinds)"));
  ImGui::EndChild();
}

// The fast-forward speed in the host's finer units: a slider and an input in tenths, and presets.
void draw_fast_forward(LauncherModel* m, const LauncherTheme& theme) {
  // The setting counts this many units to 1.0x: with a step of 10, a stored 15 is 1.5x. The caller
  // draws this part only for a step above 1, so the divisions are valid.
  const float scale = static_cast<float>(m->fast_forward_step);
  const float low = static_cast<float>(m->fast_forward_min) / scale,
              high = static_cast<float>(m->fast_forward_max) / scale;
  ImGui::SeparatorText(tr("FAST FORWARD"));
  float speed = static_cast<float>(m->settings.fast_forward_speed) / scale;
  const auto store = [&](float value) {
    // A typed value can be infinite or not a number, which neither the clamp nor the rounding can
    // turn into a usable speed, so it is dropped. Rounding instead of cutting keeps 2.3x at 23
    // units when the product lands just below it.
    if (!std::isfinite(value)) return;
    m->settings.fast_forward_speed = static_cast<s32>(std::lround(std::clamp(value, low, high) * scale));
  };
  ImGui::SetNextItemWidth(220);
  if (ImGui::SliderFloat("##ff_slider", &speed, low, high, "%.1fx")) store(speed);
  value_slider_tip(
      tr("Set fast-forward speed in 0.1 steps. Music and sound also speed up. Normal play "
         "remains at the original speed."));
  ImGui::SameLine();
  ImGui::SetNextItemWidth(120);
  // Shares speed with the slider, so a drag shows in both on the same frame.
  if (ImGui::InputFloat(tr("Speed"), &speed, 0.1f, 1.0f, "%.1f")) store(speed);
  if (ImGui::IsItemHovered())
    focus_tooltip("%s", tr("Enter a target speed from 1.0x to 5.0x. Actual speed depends on your PC."));
  for (int n = 2; n <= 5; ++n) {
    char label[8];
    std::snprintf(label, sizeof label, "%dx", n);
    if (n > 2) ImGui::SameLine();
    if (ImGui::Button(label)) m->settings.fast_forward_speed = static_cast<s32>(static_cast<float>(n) * scale);
    if (ImGui::IsItemHovered()) focus_tooltip("%s", tr("Select this fast-forward speed preset."));
  }
  static constexpr const char* kModes[] = {"Hold", "Toggle"};
  // Any nonzero mode is treated as Toggle, which keeps the index within the two names.
  const int mode = m->settings.fast_forward_shortcut_mode != 0 ? 1 : 0;
  ImGui::SetNextItemWidth(160);
  if (begin_combo(tr("Shortcut mode"), tr(kModes[mode]))) {
    for (int i = 0; i < 2; ++i)
      if (combo_entry(tr(kModes[i]), i == mode)) m->settings.fast_forward_shortcut_mode = i;
    ImGui::EndCombo();
  }
  if (ImGui::IsItemHovered())
    focus_tooltip("%s", tr("Hold: fast-forward while pressed. Toggle: press once to start and again to stop."));
  ImGui::TextColored(vec(theme.text_muted), "%s",
                     tr("Target speed: 1.0x to 5.0x in 0.1 steps. Actual speed depends on hardware. Fast-forward "
                        "Toggle always switches on/off independently."));
}

void draw_shortcut_card(LauncherModel* m, const LauncherTheme& theme) {
  // Any lock hands the whole card to the shared editor, so neither the table nor the fast-forward
  // part below is drawn.
  if (m->host_shortcut_keys_locked || m->host_shortcut_lock_mask != 0) {
    draw_assist_binding_editor(m, &theme, "controller_shortcuts");
    return;
  }
  ImGui::TextColored(vec(theme.accent2), "%s", tr(m->host_shortcuts_global ? "ASSIST SHORTCUTS" : "HOST SHORTCUTS"));
  ImGui::SameLine();
  ImGui::TextColored(vec(theme.text_muted), "%s",
                     tr(m->host_shortcuts_global ? "(global; requires Assist Tools)" : "(keyboard and controller)"));
  if (m->fast_forward_step > 1) draw_fast_forward(m, theme);
  // Read once, because the column count, the column setup and the cells of each row must agree
  // within the table.
  const bool pad_column = assist_pad_column_available(m);
  if (ImGui::BeginTable("controller_assist_binds", pad_column ? 3 : 2, ImGuiTableFlags_SizingStretchProp)) {
    ImGui::TableSetupColumn(tr("Action"), ImGuiTableColumnFlags_WidthStretch, 1.1f);
    ImGui::TableSetupColumn(tr("Keyboard"), ImGuiTableColumnFlags_WidthStretch, 1.0f);
    if (pad_column) ImGui::TableSetupColumn(tr("Controller"), ImGuiTableColumnFlags_WidthStretch, 1.0f);
    for (int i = 0; i < m->host_shortcut_count; ++i) {
      ImGui::PushID(i);
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      ImGui::AlignTextToFramePadding();
      const char* name = m->host_shortcuts[i].name;
      ImGui::TextUnformatted(tr(name != nullptr ? name : ""));
      ImGui::TableNextColumn();
      // assist_capturing marks the index as a shortcut's; without it, a grid capture of the same
      // number would light up this row.
      const bool key_listening = m->capturing && m->assist_capturing && !m->capture_from_pad && m->capture_index == i;
      char text[128];
      // The id after "###" is the same in each row and differs only through PushID(i), so the
      // caption can change freely. The last argument of the capture call chooses between key and
      // pad.
      std::snprintf(text, sizeof text, "%s###shortcut_key",
                    key_listening ? tr("[ key... ]") : settings_key_label(m->settings.host_shortcut_key[i]));
      if (config_capture_button(text, key_listening, theme, -FLT_MIN)) launcher_model_begin_assist_capture(m, i, false);
      if (pad_column) {
        ImGui::TableNextColumn();
        const bool pad_listening = m->capturing && m->assist_capturing && m->capture_from_pad && m->capture_index == i;
        char label[96];
        const s32 pad = m->settings.host_shortcut_pad[i];
        settings_pad_label(pad, label, sizeof label);
        if (pad_listening)
          std::snprintf(text, sizeof text, "%s###shortcut_pad", tr("[ button... ]"));
        else if (console_is(m, "psx") && pad >= 1 && pad <= 999)
          std::snprintf(text, sizeof text, "select + %s###shortcut_pad", label);
        else
          std::snprintf(text, sizeof text, "%s###shortcut_pad", label);
        if (config_capture_button(text, pad_listening, theme, -FLT_MIN))
          launcher_model_begin_assist_capture(m, i, true);
      }
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  if (pad_column) {
    draw_assist_pad_chord_hint(m, &theme);
  } else {
    // Player 1's source decides which reason is given: a gamepad that is chosen but not available,
    // or another source altogether.
    ImGui::TextColored(vec(theme.text_muted), "%s",
                       tr(m->settings.controller_source[0] == kSourceGamepad
                              ? "Controller shortcuts hidden: Player 1's gamepad is not connected."
                              : "Controller shortcuts hidden: set Player 1's input source to a gamepad."));
  }
  if (m->capturing && m->assist_capturing)
    ImGui::TextColored(vec(theme.warn), "%s", tr("Listening... (Esc cancels, Backspace unbinds)"));
}

// The stored player is clamped before it indexes the per-player arrays. Host controls replace the
// whole page, so none of the cards further down appear with them.
void draw_controller_config_view(LauncherModel* m, const LauncherTheme& theme) {
  const int player = std::clamp(m->config_player, 0, kLauncherMaxPlayers - 1);
  if (host_controls_present()) {
    draw_host_controller_card(m, theme);
    return;
  }
  // Applies to a chosen pad that has a stored id but no name, and comes before the source card so
  // that the name can be there when it is drawn.
  if (console_is(m, "psx") && m->settings.controller_source[player] == kSourceGamepad &&
      m->settings.controller_guid[player][0] != '\0' && m->gamepad_label[player][0] == '\0')
    launcher_binds_hydrate_psx_pad_names(m);
  draw_source_card(m, theme, player);
  // Read after the source card, whose combo may have changed it on this frame, so the cards below
  // follow the new choice at once.
  const s32 source = m->settings.controller_source[player];
  if (player < launcher_model_pak_ports(m)) draw_pak_config_card(m, theme, player);
  // With host arrays the mouse buttons bind as keys on the grid itself.
  if (m->cap_keyboard_mouse && !m->cap_host_bindings && source == kSourceKeyboard) draw_mouse_card(m, theme);
  // Motion and camera settings are shown for player 1 alone, who has index 0.
  if (m->cap_gyro && player == 0) draw_motion_card(m, theme);
  if (player == 0 && camera_feature_enabled(m)) draw_camera_card(m, theme);
  const bool pad_bindings = m->system_profile != nullptr && m->system_profile->pad_bindings != 0;
  // Leaves the page altogether: the zapper and shortcut cards are skipped along with the grid. A
  // PS2 gamepad without pad bindings in the profile has nothing to bind here.
  if (m->hide_bindings || (console_is(m, "ps2") && !pad_bindings && source == kSourceGamepad)) return;
  if (config_begin_card("cfg_binds")) {
    if (console_is(m, "ps2"))
      ImGui::TextWrapped(
          "%s", tr("Escape opens settings. While rebinding, Escape cancels and Backspace clears the binding."));
    // The PS2 shares the PS1 grids once its profile has pad bindings; without them it uses the
    // general grid for its keys.
    if (console_is(m, "psx") || (console_is(m, "ps2") && pad_bindings))
      draw_psx_binding_grid(m, theme, player);
    else
      draw_general_grid(m, theme, player);
  }
  ImGui::EndChild();
  if (m->cap_zapper) draw_zapper_card(m, theme);
  // Both are checked because the table indexes the array up to the count.
  if (m->host_shortcut_count >= 1 && m->host_shortcuts != nullptr) {
    if (config_begin_card("cfg_assist_binds")) draw_shortcut_card(m, theme);
    ImGui::EndChild();
  }
}

}  // namespace

// "Load from file": a keybinds profile file put on the player's keys.
void draw_kb_load_file_button(LauncherModel* m, int player) {
  const float x = ImGui::GetWindowContentRegionMax().x - 140;
  // The item's edge is in screen coordinates; subtracting the window's position and adding the
  // scroll makes it comparable with x.
  const float last_right = ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x + ImGui::GetScrollX();
  // Joins the line of the last item only if the right-aligned button clears it. With x at 460 and
  // a spacing of 8, an item ending at 440 shares the line, while one ending at 455 pushes the
  // button to a line of its own. It must therefore be called right after the row it should join.
  if (last_right + ImGui::GetStyle().ItemSpacing.x <= x) ImGui::SameLine(x);
  if (ImGui::Button(tr("Load from file"), ImVec2(140, 0)))
    ui_pick_file(m, "Load keyboard profile", {"*.ini"}, "Keybinds profile (*.ini)", [m, player](const char* path) {
      // No file chosen leaves the keys and the previous result as they were.
      if (path == nullptr) return;
      s_kb_profile_load_ok = launcher_binds_load_keyboard_file(m, player + 1, path) != 0;
      // Success and failure both start the three seconds, measured on ImGui's clock;
      // s_kb_profile_load_ok tells them apart.
      s_kb_profile_loaded_until = ImGui::GetTime() + 3;
    });
}

// The null checks happen here once, and the drawing functions below it rely on them.
void panel_controller_config_draw(LauncherModel* m, const LauncherTheme* theme) {
  if (m == nullptr || theme == nullptr) return;
  draw_controller_config_view(m, *theme);
}
