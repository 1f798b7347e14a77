// The Assist Tools page (the host's assist switch, fast-forward speed and assist bindings), the assist
// binding editor it shares with the controller page, and the hotkeys panel of the Settings page.
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/binds/binds.hpp"
#include "launcher/model/model.hpp"
#include "launcher/screens/frame/window.hpp"
#include "launcher/screens/players/binding_labels.hpp"
#include "launcher/screens/players/player_panels.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/assets.hpp"
#include "launcher/theme/theme.hpp"

namespace {

// Draws the assist and hotkey bindings straight from the model and writes simple settings, such as
// the assist switch and the fast-forward speed, straight back to it. Binding buttons do not read
// input themselves: a click starts a capture in the model, and later frames recognise the waiting
// row by the model's capture flags and index and show a prompt in it. The assist page embeds the
// binding editor, which in turn decides whether a controller column makes sense and explains its
// absence when it does not.
const char* tr(const char* text) { return launcher_i18n_text(text); }
ImVec4 vec(const ZavColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// A missing profile or console id counts as "not this console", so callers need no test of their
// own for those.
bool is_psx(const LauncherModel* m) {
  return m->system_profile != nullptr && m->system_profile->console_id != nullptr &&
         std::strcmp(m->system_profile->console_id, "psx") == 0;
}

// The index has to be below host_shortcut_count and the table must exist, which the editor checks
// before its loop. A null name becomes empty text, so it can be passed on to ImGui.
const char* action_name(const LauncherModel* m, int i) {
  const char* name = m->host_shortcuts[i].name;
  return name != nullptr ? name : "";
}

bool host_text(const char* text) { return text != nullptr && text[0] != '\0'; }

void muted_wrapped(const LauncherTheme& theme, const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, vec(theme.text_muted));
  ImGui::TextWrapped("%s", text);
  ImGui::PopStyleColor();
}

// The hotkeys the console and host offer, bit i for hotkey i.
u32 offered_hotkeys(const LauncherModel* m) {
  // Without a profile bits 0 to 10 are offered. The capabilities add bits 11 to 13, 16 and 20 on
  // top of either mask.
  u32 mask = m->system_profile != nullptr ? m->system_profile->hotkey_mask : 0x7FFu;
  if (m->cap_solar) mask |= 0x7u << 11;
  if (m->cap_open_launcher_hotkey) mask |= 1u << 16;
  if (m->cap_screenshot_hotkey) mask |= 1u << 20;
  // Bits at or above the number of known hotkeys are dropped, so no caller looks up a name that
  // does not exist. The shift is only defined while kLauncherHotkeys is below 32.
  return mask & ((1u << kLauncherHotkeys) - 1);
}

}  // namespace

// Consoles other than "psx" always get the controller column. On "psx" it depends on player 1
// using a gamepad that is found in the current pad list.
bool assist_pad_column_available(const LauncherModel* m) {
  if (m == nullptr || m->system_profile == nullptr || m->system_profile->console_id == nullptr || !is_psx(m))
    return true;
  if (m->settings.controller_source[0] != kSourceGamepad) return false;
  const s32 instance = m->gamepad_instance[0];
  const char* guid = m->settings.controller_guid[0];
  for (int i = 0; i < g_pad_count; ++i) {
    // Either match is enough. The instance number identifies the connected device, with 0 meaning
    // none is known, and the GUID finds the pad when the number does not match. An empty GUID is
    // never compared, so it cannot match a pad without one.
    if (instance != 0 && g_pads[i].instance_id == static_cast<u32>(instance)) return true;
    if (guid[0] != '\0' && std::strncmp(g_pads[i].guid, guid, sizeof g_pads[i].guid) == 0) return true;
  }
  return false;
}

void draw_assist_pad_chord_hint(const LauncherModel* m, const LauncherTheme* theme) {
  if (m == nullptr || theme == nullptr || !is_psx(m)) return;
  for (int i = 0; i < m->host_shortcut_count; ++i) {
    const s32 pad = m->settings.host_shortcut_pad[i];
    // One binding in this range is enough for the hint, and the return keeps it from being
    // repeated for each further one.
    if (pad >= 1 && pad <= 999) {
      muted_wrapped(*theme,
                    tr("Single-button shortcuts fire with Select held; capture two buttons together for a chord "
                       "without Select."));
      return;
    }
  }
}

void draw_assist_binding_editor(LauncherModel* m, const LauncherTheme* theme_ptr, const char* table_id) {
  if (m == nullptr || theme_ptr == nullptr || m->host_shortcuts == nullptr) return;
  const LauncherTheme& theme = *theme_ptr;
  const bool global = m->host_shortcuts_global;
  const bool pad_only = m->host_shortcut_keys_locked;
  ImGui::TextColored(vec(theme.accent2), "%s",
                     tr(global     ? "ASSIST CONTROLS"
                        : pad_only ? "CONTROLLER SHORTCUTS"
                                   : "HOST SHORTCUTS"));
  muted_wrapped(theme, global ? tr("Global controls; they only operate while Assist Tools is enabled.")
                       : host_text(m->host_shortcut_note) ? m->host_shortcut_note
                                                          : tr("Press a controller button or chord."));
  // The answer is kept in a local, so the column count, the headers and the cells of this frame
  // all agree.
  const bool pad_column = assist_pad_column_available(m);
  // The count runs from 1, with only the action names, to 3. It has to match the TableSetupColumn
  // calls and the cells below, which repeat the same two conditions.
  const int columns = 1 + (pad_only ? 0 : 1) + (pad_column ? 1 : 0);
  if (ImGui::BeginTable(table_id, columns, ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_RowBg)) {
    ImGui::TableSetupColumn(tr("Action"), ImGuiTableColumnFlags_WidthFixed, 150);
    if (!pad_only) ImGui::TableSetupColumn(tr("Keyboard"), ImGuiTableColumnFlags_WidthFixed, 180);
    if (pad_column) ImGui::TableSetupColumn(tr("Controller"), ImGuiTableColumnFlags_WidthFixed, 180);
    ImGui::TableHeadersRow();
    for (int i = 0; i < m->host_shortcut_count; ++i) {
      ImGui::PushID(i);
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      ImGui::AlignTextToFramePadding();
      ImGui::TextUnformatted(tr(action_name(m, i)));
      if (!pad_only) {
        ImGui::TableNextColumn();
        // A set bit i means shortcut i cannot be rebound here; the row points to the hotkeys panel
        // instead of offering a button.
        if ((m->host_shortcut_lock_mask >> i & 1u) != 0) {
          ImGui::AlignTextToFramePadding();
          ImGui::TextUnformatted(tr("See Hotkeys"));
        } else {
          // Both buttons of a row share the index i, so capture_from_pad decides which of them
          // shows the prompt.
          const bool listening = m->capturing && m->assist_capturing && !m->capture_from_pad && m->capture_index == i;
          char text[112];
          // ImGui takes the id from the part starting at "###", so the button remains the same
          // widget while its visible text switches between key name and prompt.
          std::snprintf(text, sizeof text, "%s###assist_key",
                        listening ? tr("[ press a key... ]") : settings_key_label(m->settings.host_shortcut_key[i]));
          if (ImGui::Button(text, ImVec2(170, 0))) launcher_model_begin_assist_capture(m, i, false);
        }
      }
      if (pad_column) {
        ImGui::TableNextColumn();
        const bool listening = m->capturing && m->assist_capturing && m->capture_from_pad && m->capture_index == i;
        char label[96];
        char text[128];
        if (listening) {
          std::snprintf(text, sizeof text, "%s###assist_pad", tr("[ press a button... ]"));
        } else {
          const s32 pad = m->settings.host_shortcut_pad[i];
          settings_pad_label(pad, label, sizeof label);
          // On "psx" a pad value from 1 to 999 is shown with "select + " in front, in line with
          // the hint below the table. Other values show their label alone.
          if (is_psx(m) && pad >= 1 && pad <= 999)
            std::snprintf(text, sizeof text, "select + %s###assist_pad", label);
          else
            std::snprintf(text, sizeof text, "%s###assist_pad", label);
        }
        if (ImGui::Button(text, ImVec2(170, 0))) launcher_model_begin_assist_capture(m, i, true);
      }
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  if (pad_column) {
    draw_assist_pad_chord_hint(m, theme_ptr);
  } else {
    // This is reached only when the column is hidden. A gamepad source then means the pad was not
    // found; otherwise the source itself has to be changed first.
    muted_wrapped(theme, m->settings.controller_source[0] == kSourceGamepad
                             ? tr("Controller shortcuts hidden: Player 1's gamepad is not connected.")
                             : tr("Controller shortcuts hidden: set Player 1's input source to a gamepad."));
  }
  if (ImGui::Button(tr(global ? "Reset Assist Controls" : "Reset Host Shortcuts"))) {
    // The reset comes first because the loop below hands the restored keys to the binding code one
    // by one. Run the other way round, it would pass on the old keys. With locked keys there is
    // nothing to pass on.
    launcher_model_reset_assist_bindings(m);
    if (!pad_only)
      for (int i = 0; i < m->host_shortcut_count; ++i)
        launcher_binds_set_assist_key(m, i, m->settings.host_shortcut_key[i]);
  }
  if (m->capturing && m->assist_capturing)
    ImGui::TextColored(vec(theme.warn), "%s", tr("Listening... (Esc cancels, Backspace unbinds)"));
}

void draw_assist_tools(LauncherModel* m, const LauncherTheme* theme_ptr) {
  if (m == nullptr || theme_ptr == nullptr) return;
  const LauncherTheme& theme = *theme_ptr;
  if (ImGui::BeginChild("assist_tools_page", ImVec2(0, 0),
                        ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY | ImGuiChildFlags_NavFlattened)) {
    eyebrow_tracked(tr("ASSIST TOOLS / CHEATS"));
    bool enabled = m->settings.assist_enabled != 0;
    if (ImGui::Checkbox(tr("Enable Assist Tools / Cheats"), &enabled)) m->settings.assist_enabled = enabled ? 1 : 0;
    ImGui::Dummy(ImVec2(0, 6));
    const char* note = m->host_shortcut_hint;
    muted_wrapped(theme, host_text(note) ? note
                                         : tr("This optional host mode enables game-specific convenience features. "
                                              "The game window should disclose when it is active."));
    // A range with min below max is also what std::clamp needs below, so the test guards more than
    // an empty slider.
    if (m->fast_forward_step < 2 && m->fast_forward_min < m->fast_forward_max) {
      ImGui::Dummy(ImVec2(0, 8));
      ImGui::TextColored(vec(theme.accent2), "%s", tr("FAST-FORWARD SPEED"));
      ImGui::TextColored(vec(theme.text_muted), "%s",
                         tr("Target emulation speed while Fast-forward is held or latched."));
      // The clamped value is only a local. A stored speed of 12 with a range of 2 to 8 is shown as
      // 8, but the setting changes only when the player moves the slider.
      int speed = std::clamp(m->settings.fast_forward_speed, m->fast_forward_min, m->fast_forward_max);
      ImGui::SetNextItemWidth(360);
      if (ImGui::SliderInt("##assist_fast_forward_speed", &speed, m->fast_forward_min, m->fast_forward_max, "%dx"))
        m->settings.fast_forward_speed = speed;
      value_slider_tip(nullptr);
    }
    if (m->cap_host_bindings) {
      ImGui::Dummy(ImVec2(0, 8));
      if (m->host_shortcut_count > 0 && m->host_shortcuts != nullptr)
        draw_assist_binding_editor(m, theme_ptr, "assist_binds");
    }
  }
  ImGui::EndChild();
}

void panel_hotkeys_draw(LauncherModel* m, const LauncherTheme* theme_ptr) {
  if (m == nullptr || theme_ptr == nullptr) return;
  const LauncherTheme& theme = *theme_ptr;
  if (ImGui::BeginChild("hotkeys", ImVec2(0, 0),
                        ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY | ImGuiChildFlags_NavFlattened)) {
    eyebrow_tracked(tr("HOTKEYS"));
    const u32 offered = offered_hotkeys(m);
    // One column for each 280 pixels, between 1 and 3: a width of 700 gives 2, 200 would give 0
    // and becomes 1, and 1200 would give 4 and becomes 3.
    const int columns = std::clamp(static_cast<int>(ImGui::GetContentRegionAvail().x / 280), 1, 3);
    // The widest translated name among the offered hotkeys sets one common offset, so the buttons
    // line up within every column.
    float name_width = 0;
    for (int i = 0; i < kLauncherHotkeys; ++i)
      if ((offered >> i & 1u) != 0)
        name_width = std::max(name_width, ImGui::CalcTextSize(tr(launcher_hotkey_name(i))).x);
    if (ImGui::BeginTable("hk", columns)) {
      for (int i = 0; i < kLauncherHotkeys; ++i) {
        // Skipping before TableNextColumn means a hotkey that is not offered leaves no empty cell.
        if ((offered >> i & 1u) == 0) continue;
        ImGui::TableNextColumn();
        ImGui::PushID(i);
        const float start = ImGui::GetCursorPosX();
        ImGui::AlignTextToFramePadding();
        ImGui::TextColored(vec(theme.text_muted), "%s", tr(launcher_hotkey_name(i)));
        // SameLine's offset counts from the table's first column, not from this cell.
        ImGui::SameLine();
        ImGui::SetCursorPosX(start + name_width + 16);
        const bool listening = m->hotkey_capturing && m->hotkey_capture_index == i;
        const char* text = m->hotkey_labels[i];
        // A row that is waiting for input shows no clash, since its old binding is about to be
        // replaced. The offered mask is passed along for the comparison with the other hotkeys.
        const int clash = listening ? -1 : launcher_binds_hotkey_clash(m, i, offered);
        char label[kLauncherBindingLabelSize + 16];
        std::snprintf(label, sizeof label, "%s###hk",
                      listening         ? tr("[ press... ]")
                      : text[0] != '\0' ? text
                                        : tr("(unbound)"));
        // The pushes and pops both test locals taken before the button. The click may change the
        // capture state in the model, and reading it again for the pop could leave ImGui's style
        // stack unbalanced.
        if (listening) ImGui::PushStyleColor(ImGuiCol_Button, vec(theme.accent));
        if (clash >= 0) ImGui::PushStyleColor(ImGuiCol_Text, vec(theme.warn));
        if (ImGui::Button(label, ImVec2(130, 0))) launcher_model_begin_hk_capture(m, i);
        if (clash >= 0) ImGui::PopStyleColor();
        if (listening) ImGui::PopStyleColor();
        // The hover test refers to the last item, so it has to stay directly behind the button.
        if (clash >= 0 && ImGui::IsItemHovered())
          focus_tooltip(tr("Also assigned to %s"), tr(launcher_hotkey_name(clash)));
        ImGui::PopID();
      }
      ImGui::EndTable();
    }
  }
  ImGui::EndChild();
}
