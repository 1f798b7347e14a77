// The smaller cards of the controller configuration page: the gamepad-profile buttons of the consoles
// that keep one profile per controller (with their rename dialogs), the controller pak, the mouse, the
// motion sensor with its live meter, and the light gun.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "launcher/binds/binds.hpp"
#include "launcher/model/model.hpp"
#include "launcher/screens/frame/window.hpp"
#include "launcher/screens/players/config_page.hpp"
#include "launcher/screens/players/player_panels.hpp"
#include "launcher/screens/widgets/dialog_place.hpp"
#include "launcher/screens/widgets/page_keys.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/assets.hpp"
#include "launcher/theme/theme.hpp"

namespace {

const char* tr(const char* text) { return launcher_i18n_text(text); }
ImVec4 vec(const ZavColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// Gives an empty string when no profile or id is set, so callers can pass the result to strcmp
// unchecked and match no console.
const char* console_of(const LauncherModel* m) {
  return m->system_profile != nullptr && m->system_profile->console_id != nullptr ? m->system_profile->console_id : "";
}

// One rename dialog of a console family: its buffer, whether it is open, and its texts.
struct RenameDialog {
  const char* console;
  const char* title;
  const char* prompt;
  const char* input_id;
  // Takes the player counted from 1, while the drawing code here counts from 0.
  void (*rename)(LauncherModel*, int, const char*);
  char buffer[64];
  // Asks for the dialog to be shown. It is set by the rename button and cleared by the dialog, so
  // the two can be drawn in different places.
  bool open;
};

RenameDialog s_snes_rename{"snes",
                           "Rename Controller",
                           "Display name for this controller:",
                           "##snes_rename_pad",
                           launcher_binds_rename_snes_gamepad,
                           {},
                           false};
RenameDialog s_n64_rename{"n64",
                          "Rename Gamepad",
                          "Display name for this gamepad:",
                          "##n64_rename_pad",
                          launcher_binds_rename_n64_gamepad,
                          {},
                          false};
RenameDialog s_rename{
    "psx", "Rename Gamepad", "Display name for this gamepad:", "##rename_pad", launcher_binds_rename_psx_gamepad, {},
    false};
// The ImGui time at which the "saved" note disappears; one value shared by all players.
double s_n64_saved_until = 0;

// Null for a console without a rename dialog, which makes draw_pad_rename_dialogs draw nothing.
RenameDialog* rename_dialog_of(const LauncherModel* m) {
  for (RenameDialog* dialog : {&s_snes_rename, &s_n64_rename, &s_rename})
    if (std::strcmp(console_of(m), dialog->console) == 0) return dialog;
  return nullptr;
}

// Starts the edit from the current label, cut to the 63 bytes that fit before the terminator. The
// popup itself is opened later by draw_pad_rename_dialogs.
void open_rename(RenameDialog& dialog, const LauncherModel* m, int player) {
  std::snprintf(dialog.buffer, sizeof dialog.buffer, "%s", m->gamepad_label[player]);
  dialog.open = true;
}

// Refers to the item drawn last, so it must directly follow that item.
void tooltip(const char* text) {
  if (ImGui::IsItemHovered()) focus_tooltip("%s", tr(text));
}

// A button of `width` at the right edge of the content, or on the next line when the row is too full.
bool right_aligned_button(const char* label, float width) {
  const float x = ImGui::GetWindowContentRegionMax().x - width;
  // Returns to the row of the previous item so that the cursor shows where that row ends. With a
  // right edge of 600 and a width of 130, x is 470: a row ending at 400 takes the button at 470,
  // one ending at 480 pushes it to the next line.
  ImGui::SameLine();
  if (ImGui::GetCursorPosX() > x) {
    ImGui::NewLine();
    // The max keeps the button from starting left of the content when the window is narrower than
    // `width`.
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), x));
  } else {
    ImGui::SameLine(x);
  }
  return ImGui::Button(label, ImVec2(width, 0));
}

// Draws a horizontal bar filled from its centre towards `fraction`, which runs from -1 at the left
// end to 1 at the right. `gyro` only picks the marker's colour.
void draw_meter(const LauncherTheme& theme, float fraction, bool gyro) {
  const float width = std::min(ImGui::GetContentRegionAvail().x, 360.0f);
  const ImVec2 size(width, 26);
  const ImVec2 a = ImGui::GetCursorScreenPos();
  // Reserves the bar's area in the layout. The position has to be read before this, because the
  // item moves the cursor below itself.
  ImGui::InvisibleButton("##gyro_meter", size);
  const ImVec2 b(a.x + size.x, a.y + size.y);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const float rounding = ImGui::GetStyle().FrameRounding;
  draw->AddRectFilled(a, b, ImGui::GetColorU32(vec(theme.control)), rounding);
  draw->AddRect(a, b, ImGui::GetColorU32(vec(theme.border)), rounding, 0, 1);
  const float centre = a.x + width * 0.5f;
  // Five ticks a fifth of the width apart: at 360 pixels they stand 72 and 144 pixels either side
  // of the centre, which has the heavier line.
  for (int i = -2; i <= 2; ++i) {
    const float x = centre + static_cast<float>(i) * width * 0.2f;
    draw->AddLine(ImVec2(x, a.y + 7), ImVec2(x, b.y - 7),
                  ImGui::GetColorU32(vec(i == 0 ? theme.text_muted : theme.border)), i == 0 ? 2.0f : 1.0f);
  }
  // At a width of 360, a fraction of 0.5 puts the marker 90 pixels right of the centre. min and
  // max below order the corners for negative fractions.
  const float at = centre + width * fraction * 0.5f;
  if (fraction != 0)
    draw->AddRectFilled(ImVec2(std::min(centre, at), a.y + 9), ImVec2(std::max(centre, at), b.y - 9),
                        ImGui::GetColorU32(vec(theme.accent)), 3);
  draw->AddLine(ImVec2(at, a.y + 3), ImVec2(at, b.y - 3), ImGui::GetColorU32(vec(gyro ? theme.good : theme.warn)), 3);
}

}  // namespace

// The card grows with its contents, and keyboard or gamepad navigation passes through its border.
// ImGui needs EndChild even when this returns false, so callers put it outside the `if`.
bool config_begin_card(const char* id) {
  return ImGui::BeginChild(id, ImVec2(0, 0),
                           ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY | ImGuiChildFlags_NavFlattened);
}

bool config_capture_button(const char* text, bool listening, const LauncherTheme& theme, float width) {
  if (listening) {
    ImGui::PushStyleColor(ImGuiCol_Button, vec(theme.accent));
    ImGui::PushStyleColor(ImGuiCol_Text, vec(theme.accent_text));
  }
  const bool pressed = ImGui::Button(text, ImVec2(width, 0));
  // Must pop exactly the two colours pushed above, under the same condition, or ImGui's style
  // stack goes out of balance.
  if (listening) ImGui::PopStyleColor(2);
  return pressed;
}

// Continues the row of the item drawn before it, hence the SameLine ahead of the first button.
// `player` counts from 0 and the binds calls from 1, so player 0 is passed on as 1. Rename only
// raises a dialog's flag; draw_pad_rename_dialogs has to run as well for the dialog to appear.
void draw_pad_profile_buttons(LauncherModel* m, const LauncherTheme& theme, int player) {
  const char* console = console_of(m);
  const bool snes = std::strcmp(console, "snes") == 0, n64 = std::strcmp(console, "n64") == 0,
             psx = std::strcmp(console, "psx") == 0;
  if (!snes && !n64 && !psx) return;
  // Profiles belong to a particular controller, so the buttons need a gamepad source and a
  // non-empty GUID.
  const bool usable =
      m->settings.controller_source[player] == kSourceGamepad && m->settings.controller_guid[player][0] != '\0';
  const auto tip = [usable](const char* text) {
    if (usable) tooltip(text);
  };
  ImGui::BeginDisabled(!usable);
  constexpr const char* kSaveTip =
      "Store this controller's mapping, name and deadzone so it comes back next time it is selected";
  if (snes) {
    ImGui::SameLine();
    if (ImGui::Button(tr("Save Profile"))) launcher_binds_save_snes_gamepad(m, player + 1);
    tip(kSaveTip);
    ImGui::SameLine();
    if (ImGui::Button(tr("Rename"))) open_rename(s_snes_rename, m, player);
    if (right_aligned_button(tr("Delete Profile"), 130)) launcher_binds_delete_snes_gamepad(m, player + 1);
    tip("Forget this controller's saved profile. The mapping in use is not changed.");
  } else if (n64) {
    ImGui::SameLine();
    if (ImGui::Button(tr("Save Profile"))) {
      launcher_binds_save_n64_gamepad(m, player + 1);
      // A save at 10.0 seconds keeps the note up until 12.5.
      s_n64_saved_until = ImGui::GetTime() + 2.5;
    }
    tip(kSaveTip);
    ImGui::SameLine();
    if (ImGui::Button(tr("Rename Gamepad"))) open_rename(s_n64_rename, m, player);
    if (right_aligned_button(tr("Delete Gamepad"), 130)) launcher_binds_delete_n64_gamepad(m, player + 1);
    tip("Forget this controller's saved mapping, name and deadzone.");
  } else {
    ImGui::SameLine();
    if (ImGui::Button(tr("Rename Gamepad"))) open_rename(s_rename, m, player);
    if (right_aligned_button(tr("Delete Gamepad"), 130)) launcher_binds_delete_psx_gamepad(m, player + 1);
  }
  ImGui::EndDisabled();
  // Drawn after EndDisabled so the note is not dimmed if the controller becomes unusable while it
  // shows.
  if (n64 && ImGui::GetTime() < s_n64_saved_until)
    ImGui::TextColored(vec(theme.accent2), "%s", tr("Input Profile Saved!"));
}

// Runs each frame and keeps the popup in step with the dialog's `open` flag. The translated title
// doubles as the popup's id, so the same string must go to the open check, OpenPopup and
// BeginPopupModal.
void draw_pad_rename_dialogs(LauncherModel* m, int player) {
  RenameDialog* dialog = rename_dialog_of(m);
  if (dialog == nullptr) return;
  const char* title = tr(dialog->title);
  if (dialog->open && !ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
  centre_next_dialog(title);
  // ImGui clears `open` through this pointer when the title bar's close button is used. On false
  // there is no popup to end, so EndPopup must not be called.
  if (!ImGui::BeginPopupModal(title, &dialog->open, ImGuiWindowFlags_AlwaysAutoResize)) return;
  ImGui::TextUnformatted(tr(dialog->prompt));
  // Focuses the name field, the next item, on the first frame only; doing so every frame would
  // keep pulling focus back from the buttons.
  if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
  ImGui::SetNextItemWidth(320);
  const bool entered =
      ImGui::InputText(dialog->input_id, dialog->buffer, sizeof dialog->buffer, ImGuiInputTextFlags_EnterReturnsTrue);
  // Read after the field, so it reflects this frame's typing.
  const bool named = dialog->buffer[0] != '\0';
  bool close = false;
  if (ImGui::Button(tr("Cancel"), ImVec2(120, 0)) || page_cancel_pressed()) close = true;
  ImGui::SameLine();
  ImGui::BeginDisabled(!named);
  const bool ok = ImGui::Button(tr("OK"), ImVec2(120, 0));
  ImGui::EndDisabled();
  // Enter in the field bypasses the disabled OK button, so the name is tested here again.
  if ((ok || entered) && named) {
    dialog->rename(m, player + 1, dialog->buffer);
    close = true;
  }
  if (close) {
    // Both steps are needed: with the flag left set, the next frame would open the popup again.
    dialog->open = false;
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

void draw_pak_config_card(LauncherModel* m, const LauncherTheme& theme, int player) {
  if (config_begin_card("cfg_pak")) {
    eyebrow_tracked(tr("CONTROLLER PAK"));
    pak_kind_picker(m, player, ImGui::GetContentRegionAvail().x);
    // The transfer part belongs to pak kind 1 alone; for other kinds the card ends after the
    // picker.
    if (launcher_model_n64_pak_kind(m, player) == 1) {
      ImGui::Dummy(ImVec2(0, 8));
      pak_body_transfer(m, &theme, player);
    }
  }
  ImGui::EndChild();
}

// The widgets edit local copies, and a change reaches the settings only through the model's
// functions.
void draw_mouse_card(LauncherModel* m, const LauncherTheme& theme) {
  if (config_begin_card("cfg_mouse")) {
    eyebrow_tracked(tr("MOUSE"));
    row_label("Sensitivity", &theme);
    float sensitivity = m->settings.mouse_sensitivity;
    ImGui::SetNextItemWidth(200);
    if (ImGui::SliderFloat("##msens", &sensitivity, 0.01f, 0.5f, "%.2f"))
      launcher_model_set_mouse_sensitivity(m, sensitivity);
    value_slider_tip(nullptr);
    bool invert_x = m->settings.mouse_invert_x != 0, invert_y = m->settings.mouse_invert_y != 0;
    // The model flips its own value, so the edited copy is dropped. The call must stay tied to the
    // click, or the setting would flip every frame.
    if (ImGui::Checkbox(tr("Invert X"), &invert_x)) launcher_model_toggle_mouse_invert_x(m);
    ImGui::SameLine();
    if (ImGui::Checkbox(tr("Invert Y"), &invert_y)) launcher_model_toggle_mouse_invert_y(m);
    static constexpr const char* kRows[3] = {"Left click", "Right click", "Middle click"};
    const LauncherSystemProfile* profile = m->system_profile;
    // Without a profile the count is 0, which leaves "None" as the sole choice and keeps `profile`
    // from being dereferenced below.
    const int buttons = profile != nullptr && profile->buttons != nullptr ? profile->button_count : 0;
    for (int row = 0; row < 3; ++row) {
      // The three rows share the "##mbtn" id, so the row number is needed to tell their combos
      // apart.
      ImGui::PushID(row);
      row_label(kRows[row], &theme);
      const s32 current = m->settings.mouse_bind[row];
      // A stored button outside this console's list is shown as "None" but not rewritten: with 10
      // buttons, a stored 12 stays 12 until the user picks something.
      const bool listed = current >= 0 && current < buttons;
      ImGui::SetNextItemWidth(200);
      if (begin_combo("##mbtn", listed ? tr(profile->buttons[current].label) : tr("None"))) {
        if (combo_entry(tr("None"), !listed)) launcher_model_set_mouse_bind(m, row, -1);
        for (int i = 0; i < buttons; ++i) {
          // Keeps entries apart even if two buttons have the same label.
          ImGui::PushID(i);
          if (combo_entry(tr(profile->buttons[i].label), i == current)) launcher_model_set_mouse_bind(m, row, i);
          ImGui::PopID();
        }
        ImGui::EndCombo();
      }
      ImGui::PopID();
    }
  }
  ImGui::EndChild();
}

// Finds the first player's gamepad among the connected pads and turns its turn rate into a motion
// output. The early returns leave rate and output at 0 with a line saying why; the search stops at
// the first pad that matches.
GyroReading gyro_reading(const LauncherModel* m) {
  GyroReading reading{0, 0, false, false, "No gyro controller detected"};
  if (m->settings.controller_source[0] != kSourceGamepad) return reading;
  const s32 instance = m->gamepad_instance[0];
  const char* guid = m->settings.controller_guid[0];
  for (int i = 0; i < std::clamp(g_pad_count, 0, kLauncherMaxPads); ++i) {
    const LauncherInputDevice& pad = g_pads[i];
    // An instance of 0 counts as not set and matches no pad, leaving the GUID to decide.
    const bool by_instance = instance != 0 && pad.instance_id == static_cast<u32>(instance);
    // Both GUIDs must be non-empty, since two empty ones would compare equal.
    const bool by_guid = guid[0] != '\0' && pad.guid[0] != '\0' && std::strncmp(pad.guid, guid, sizeof pad.guid) == 0;
    if (!by_instance && !by_guid) continue;
    reading.found = true;
    reading.gyro = pad.gyro_valid != 0;
    // Points at the pad record's own name rather than a copy, so the reading is meant for use
    // within the frame.
    reading.line = reading.gyro ? pad.name : "Selected controller has no gyro sensor";
    // A NaN or infinite rate leaves rate and output at 0 while the sensor still counts as present.
    if (reading.gyro && std::isfinite(pad.gyro_z)) {
      reading.rate = pad.gyro_z;
      // The sign is reversed: 2 rad/s at sensitivity 1.5 gives -384. At sensitivity 1 the limit is
      // reached at 12 rad/s.
      reading.output = std::clamp(-128.0f * pad.gyro_z * m->settings.gyro_sensitivity, -1536.0f, 1536.0f);
    }
    break;
  }
  return reading;
}

void draw_motion_card(LauncherModel* m, const LauncherTheme& theme) {
  if (config_begin_card("cfg_motion")) {
    eyebrow_tracked(tr("MOTION"));
    row_label("Gyro sensitivity", &theme);
    float sensitivity = m->settings.gyro_sensitivity;
    ImGui::SetNextItemWidth(200);
    if (ImGui::SliderFloat("##gyrosens", &sensitivity, 0.25f, 4.0f, "%.2fx"))
      launcher_model_set_gyro_sensitivity(m, sensitivity);
    value_slider_tip(nullptr);
    const GyroReading reading = gyro_reading(m);
    // A device name is printed as it is; only the fixed status texts go through translation.
    ImGui::TextUnformatted(reading.gyro ? reading.line : tr(reading.line));
    // Divides by the same 1536 that gyro_reading clamps to, so the fraction stays within -1 and 1.
    // An output of -384 gives -0.25, a marker 45 pixels left of centre on a 360 pixel bar.
    draw_meter(theme, reading.output / 1536.0f, reading.gyro);
    // The translated text is the format string itself, so a translation must keep both float
    // fields in this order.
    ImGui::Text(tr("Output %+.0f / 1536   Sensor %+.2f rad/s"), reading.output, reading.rate);
    ImGui::PushStyleColor(ImGuiCol_Text, vec(theme.text_muted));
    ImGui::TextWrapped("%s", tr("A compatible controller motion sensor is used automatically. Mouse drag remains "
                                "available as a fallback."));
    ImGui::PopStyleColor();
  }
  ImGui::EndChild();
}

void draw_zapper_card(LauncherModel* m, const LauncherTheme& theme) {
  if (config_begin_card("cfg_zapper")) {
    ImGui::TextColored(vec(theme.accent), "%s", tr("ZAPPER (LIGHT GUN)"));
    ImGui::TextColored(vec(theme.text_muted), "%s", tr("The mouse is the Zapper: move to aim, left-click to fire."));
    ImGui::Dummy(ImVec2(0, 4));
    // Copies for the checkboxes to draw and edit; the toggle calls below change the model's own
    // flags.
    bool mouse = m->zapper_mouse, crosshair = m->zapper_crosshair;
    if (ImGui::Checkbox(tr("Mouse acts as the Zapper"), &mouse)) launcher_model_toggle_zapper_mouse(m);
    if (ImGui::Checkbox(tr("Show crosshair (hides the OS cursor)"), &crosshair))
      launcher_model_toggle_zapper_crosshair(m);
  }
  ImGui::EndChild();
}
