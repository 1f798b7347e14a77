// The dashboard's controller panel: the player strip, the selected player's card or panel with its pad
// picture, type, input source and Configure button, and the card of a controller the host fixes.
#include <SDL3/SDL.h>
#include <imgui.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/model/model.hpp"
#include "launcher/screens/frame/window.hpp"
#include "launcher/screens/players/input_sources.hpp"
#include "launcher/screens/players/player_panels.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/assets.hpp"
#include "launcher/theme/theme.hpp"

namespace {

// One choice of pad type: the value kept in settings.pad_mode and its label, which stays
// untranslated here and goes through tr only when it is drawn.
struct PadModeOpt {
  s32 mode;
  const char* label;
};
// Must cover the most pad_mode_options can write. It copies at most 8 table entries and adds
// NeGcon only to a table shorter than 8, so no call writes more than 8.
constexpr int kPadModeRoom = 9;

const char* tr(const char* text) { return launcher_i18n_text(text); }
ImVec4 vec(const ZavColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// Fills out with the pad types on offer and returns how many there are. A console's own table wins
// over the built-in Analog and D-Pad pair, and NeGcon is appended to either when the model allows
// it: a table of 3 then gives 4 entries. The caller's array needs kPadModeRoom slots. The result
// is never 0, which the button row in draw_player_panel relies on when it divides by it.
int pad_mode_options(const LauncherModel* m, PadModeOpt* out) {
  const LauncherSystemProfile* profile = m->system_profile;
  int n = 0;
  if (profile != nullptr && profile->pad_modes != nullptr && profile->pad_mode_count > 0) {
    const int table = profile->pad_mode_count;
    for (int i = 0; i < table && i < 8; ++i) out[n++] = {profile->pad_modes[i].mode, profile->pad_modes[i].label};
    // A table of 8 or more entries is cut to its first 8 and gets no NeGcon entry, which keeps the
    // write inside the caller's array.
    if (table < 8 && launcher_model_negcon_mode_available(m)) out[n++] = {3, "NeGcon"};
    return n;
  }
  out[n++] = {1, "Analog"};
  out[n++] = {2, "D-Pad"};
  if (launcher_model_negcon_mode_available(m)) out[n++] = {3, "NeGcon"};
  return n;
}

// Tests the same three conditions as pad_mode_options, so keyboard_restricted agrees with the list
// the user is shown. Change both together.
bool has_mode_table(const LauncherModel* m) {
  return m->system_profile != nullptr && m->system_profile->pad_modes != nullptr &&
         m->system_profile->pad_mode_count > 0;
}

// A keyboard player without a console pad-mode table plays digital: Analog reads as D-Pad.
bool keyboard_restricted(const LauncherModel* m, int player) {
  return m->settings.controller_source[player] == kSourceKeyboard && !has_mode_table(m);
}

// Picks the picture for what the player effectively plays with, not just for the stored mode: a
// restricted keyboard player whose stored mode is still Analog gets the digital picture. The
// result refers to a shared global texture, so nothing is owned or freed here, and its id may be
// 0.
const LauncherTexture& pad_texture(const LauncherModel* m, int player) {
  const LauncherSystemProfile* profile = m->system_profile;
  // Without an analog picture in the profile, one generic pad picture serves every mode.
  if (profile == nullptr || profile->pad_image_analog == nullptr) return g_pad;
  if (keyboard_restricted(m, player) || m->settings.pad_mode[player] == 2) return g_pad_digital;
  return g_pad_analog;
}

// Only the first player's header changes when netplay is available. It then shows the guessed
// local seat, counted from 0, instead of the player index: seat 2 gives "PLAYER 3 / NETPLAY".
// Longer translations are cut to the buffer by snprintf.
void header_text(const LauncherModel* m, int player, char* out, std::size_t size) {
  if (player == 0 && m->netplay_available)
    std::snprintf(out, size, "%s %d / %s", tr("PLAYER"), np_guess_local_seat(m) + 1, tr("NETPLAY"));
  else
    std::snprintf(out, size, "%s %d", tr("PLAYER"), player + 1);
}

// Works out the drawn width before drawing, because the cursor has to move first. A 200x100
// texture in a 120x78 box scales by min(0.6, 0.78) = 0.6 and is 120 wide; with 300 available it
// starts 90 in. Without a loaded texture the full max_w is taken as the width.
void image_fit_centered(const LauncherTexture& texture, float max_w, float max_h, float avail_w) {
  float drawn = max_w;
  if (texture.id != 0 && texture.width > 0 && texture.height > 0)
    drawn = std::min(max_w / static_cast<float>(texture.width), max_h / static_cast<float>(texture.height)) *
            static_cast<float>(texture.width);
  const float offset = (avail_w - drawn) * 0.5f;
  // An image wider than the row stays at the left edge instead of moving out of it.
  if (offset > 0) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + offset);
  image_fit(texture, max_w, max_h);
}

// Draws a filled dot for on and a ring for off, then leaves the cursor on the same line for the
// text that follows.
void draw_dot(bool on, const ZavColor& on_color, const ZavColor& off_color) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float line = ImGui::GetTextLineHeight();
  const ImVec2 centre(at.x + 5, at.y + line * 0.5f);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  if (on)
    draw->AddCircleFilled(centre, 5, ImGui::GetColorU32(vec(on_color)));
  else
    draw->AddCircle(centre, 5, ImGui::GetColorU32(vec(off_color)), 0, 1.5f);
  // Shapes added to the draw list take no space in the layout, so a 10 pixel dummy reserves it.
  // With the gap of 8 after it the dot costs 18 pixels, the number status_width adds.
  ImGui::Dummy(ImVec2(10, line));
  ImGui::SameLine(0, 8);
}

// Compares the whole console id without regard to case, so "Wii" matches but a longer id that
// merely contains it does not.
bool source_console_shows_disconnected(const LauncherModel* m) {
  const char* id =
      m->system_profile != nullptr && m->system_profile->console_id != nullptr ? m->system_profile->console_id : "";
  for (const char* c : {"saturn", "sega saturn", "wii", "nintendowii", "gamecube", "gcn"}) {
    if (strcasecmp(id, c) == 0) return true;
  }
  return false;
}

// The connection line beside Configure; the panel also tells a gamepad player whose pad is gone.
const char* connection_status(const LauncherModel* m, int player, bool panel, bool* connected) {
  // With host controls present the host alone answers for the first player, and neither the stored
  // source nor the pad instance is looked at.
  if (player == 0 && host_controls_present()) {
    *connected = host_selected_pad_live();
  } else {
    *connected = m->settings.controller_source[player] != kSourceNone;
    // Only the panel looks past the setting to the device: a gamepad source with instance 0 has no
    // open pad, since SDL never gives 0 to a real one. The card passes panel as false and goes on
    // reporting such a player as connected.
    if (panel && *connected && source_console_shows_disconnected(m) &&
        m->settings.controller_source[player] == kSourceGamepad && m->gamepad_instance[player] == 0) {
      *connected = false;
      return tr("disconnected");
    }
  }
  return *connected ? tr("connected") : tr("not assigned");
}

// Dot and text take their colour from the same flag, so they cannot disagree.
void draw_status(const LauncherModel* m, const LauncherTheme& theme, int player, bool panel) {
  bool connected = false;
  const char* text = connection_status(m, player, panel, &connected);
  draw_dot(connected, theme.good, theme.text_muted);
  ImGui::TextColored(vec(connected ? theme.good : theme.text_muted), "%s", text);
}

// Measures what draw_status will draw, so that callers can centre it beforehand. Pass the same
// panel value to both, or the width may belong to a different text. The 18 is the dot's 10 plus
// its gap of 8; a text 60 wide gives 78.
float status_width(const LauncherModel* m, int player, bool panel) {
  bool connected = false;
  return ImGui::CalcTextSize(connection_status(m, player, panel, &connected)).x + 18;
}

const char* source_preview(const LauncherModel* m, int player) {
  if (player == 0 && host_controls_present()) return host_source_label();
  return tr(launcher_model_player_src_label(m, player));
}

// The id "##src" is the same for every player; the PushID in begin_player_child keeps the combos
// apart, so call this between begin_player_child and end_player_child.
void source_combo(LauncherModel* m, int player, float width) {
  ImGui::SetNextItemWidth(width);
  if (begin_combo("##src", source_preview(m, player))) {
    draw_source_selectables(m, player);
    ImGui::EndCombo();
  }
}

// Shows the pad type as a combo. When editable is false the current type is still shown, but
// greyed and closed to input.
void type_combo(LauncherModel* m, int player, float width, bool editable) {
  PadModeOpt options[kPadModeRoom];
  const int n = pad_mode_options(m, options);
  const bool restricted = keyboard_restricted(m, player);
  s32 current = m->settings.pad_mode[player];
  // Changes only the local copy. The stored mode stays Analog, so the player gets it back on
  // switching from the keyboard to a gamepad.
  if (restricted && current == 1) current = 2;
  // A dash, kept as the preview when the stored mode matches none of the options.
  const char* preview = "\xE2\x80\x94";
  for (int i = 0; i < n; ++i) {
    if (options[i].mode == current) preview = tr(options[i].label);
  }
  ImGui::SetNextItemWidth(width);
  ImGui::BeginDisabled(!editable);
  if (begin_combo("##padtype", preview)) {
    for (int i = 0; i < n; ++i) {
      const bool disabled = restricted && options[i].mode == 1;
      ImGui::BeginDisabled(disabled);
      const bool selected = options[i].mode == current;
      if (combo_entry(tr(options[i].label), selected) && !disabled)
        launcher_model_set_pad_mode(m, player, options[i].mode);
      ImGui::EndDisabled();
    }
    ImGui::EndCombo();
  }
  ImGui::EndDisabled();
}

// Draws the tabs and returns the controller port behind the chosen one, not the tab index. The two
// can differ, as launcher_model_controller_port maps one to the other, and the labels number the
// port.
int draw_player_strip(LauncherModel* m, const LauncherTheme& theme) {
  const int n = std::min(launcher_model_player_tabs(m), kLauncherMaxPlayers);
  // With no tabs to draw, the panel still needs a port, so the one of tab 0 is used.
  if (n <= 0) return launcher_model_controller_port(m, 0);
  char labels[kLauncherMaxPlayers][48];
  const char* label_ptrs[kLauncherMaxPlayers];
  bool active[kLauncherMaxPlayers];
  for (int i = 0; i < n; ++i) {
    const int port = launcher_model_controller_port(m, i);
    // A controller the host fixes counts as active without any source setting. The range check
    // must come before controller_source is indexed with the port.
    active[i] = launcher_model_fixed_controller(m, port) != nullptr ||
                (port >= 0 && port < kLauncherMaxPlayers && m->settings.controller_source[port] != kSourceNone);
    std::snprintf(labels[i], sizeof labels[i], "%s %d", tr("Player"), port + 1);
    label_ptrs[i] = labels[i];
  }
  int step = 0;
  const ImGuiIO& io = ImGui::GetIO();
  // The shoulder buttons change tabs only when nothing else could want them: no text entry, no
  // item in use, no open popup. Face Left is excluded because ImGui uses it, held together with L1
  // or R1, to switch windows. Pressing both shoulders in one frame adds up to no step.
  if (!io.WantTextInput && !ImGui::IsAnyItemActive() &&
      !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel) &&
      !ImGui::IsKeyDown(ImGuiKey_GamepadFaceLeft)) {
    if (ImGui::IsKeyPressed(ImGuiKey_GamepadR1, false)) step += 1;
    if (ImGui::IsKeyPressed(ImGuiKey_GamepadL1, false)) step -= 1;
  }
  const int current = launcher_model_player_tab(m);
  const int chosen = tkui_tab_rows("player_tabs", n, current, label_ptrs, active, ImGui::GetContentRegionAvail().x,
                                   dash_tabs_look(&theme), 4, step, nullptr, nullptr);
  // The model is told only about a real change, not on every frame.
  if (chosen != current) launcher_model_set_player_tab(m, chosen);
  return launcher_model_controller_port(m, std::clamp(chosen, 0, n - 1));
}

// The bordered child of one player with its header; closed by end_player_child.
void begin_player_child(const LauncherModel* m, int player, float width) {
  // The player number goes into both the child's id and the id stack, so widgets with equal labels
  // stay distinct between players. A height of 0 with AutoResizeY lets the child grow to its
  // content, and NavFlattened lets gamepad navigation move in and out of it as if it were part of
  // the parent.
  char id[16];
  std::snprintf(id, sizeof id, "player%d", player);
  ImGui::BeginChild(id, ImVec2(width, 0),
                    ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY | ImGuiChildFlags_NavFlattened);
  ImGui::PushID(player);
  char header[40];
  header_text(m, player, header, sizeof header);
  eyebrow_tracked(header);
}

// Undoes begin_player_child in reverse order. ImGui wants EndChild even when BeginChild returned
// false, which is why that result is not checked.
void end_player_child() {
  ImGui::PopID();
  ImGui::EndChild();
}

// The form used on the tabbed dashboard. From 480 pixels up the picture stands left of the
// controls; below that it is centred above them and the controls share the full width.
void draw_player_card(LauncherModel* m, const LauncherTheme& theme, int player, float width) {
  begin_player_child(m, player, width);
  const float avail = ImGui::GetContentRegionAvail().x;
  const bool wide = avail >= 480;
  const float pad_y = theme.space_sm;
  const float start_y = ImGui::GetCursorPosY();
  float inner = avail;
  if (wide) {
    const float x = ImGui::GetCursorPosX();
    image_fit(pad_texture(m, player), 132, 86);
    // Starts the controls after the full 132 pixel slot and a gap of 18, not after the image as
    // drawn, so they stay in place when the picture changes shape.
    ImGui::SameLine(x + 132 + 18);
    ImGui::BeginGroup();
    inner = avail - 150;
  } else {
    image_fit_centered(pad_texture(m, player), 120, 78, avail);
    ImGui::Dummy(ImVec2(0, 6));
  }
  const bool types = m->cap_pad_modes;
  // The row without the gap between its two combos. With 308 available and a gap of 8 it is 300,
  // split into 120 for the type and 180 for the input, which together with the gap fill the row
  // exactly.
  const float narrow_row = avail - pad_y;
  const float type_width = wide ? 150 : narrow_row * 0.4f;
  if (types) {
    ImGui::TextColored(vec(theme.text_muted), "%s", tr("Type"));
    ImGui::SameLine(type_width + pad_y + (wide ? 132 + 18 : 0) + ImGui::GetStyle().WindowPadding.x);
    ImGui::TextColored(vec(theme.text_muted), "%s", tr("Input"));
    type_combo(m, player, type_width, m->cap_pad_mode_buttons);
    ImGui::SameLine(0, pad_y);
  } else {
    ImGui::TextColored(vec(theme.text_muted), "%s", tr("Input"));
  }
  // In the wide form the input combo is at most 300 and gives way to the type combo: at 480
  // available, inner is 330, and 330 - 8 - 150 leaves 172 for a gap of 8.
  float source_width =
      wide ? (types ? std::min(300.0f, inner - pad_y - 150) : 300.0f) : (types ? narrow_row * 0.6f : avail);
  source_combo(m, player, source_width);
  ImGui::Dummy(ImVec2(0, 6));
  const float half = narrow_row * 0.5f;
  if (ImGui::Button(tr("Configure"), ImVec2(wide ? 150 : half, 32))) launcher_model_open_config(m, player);
  ImGui::SameLine(0, pad_y);
  const float line = ImGui::GetTextLineHeight();
  // Centres the text line against the 32 pixel button beside it: a line of 16 moves down by 8.
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (32 - line) * 0.5f);
  if (!wide) {
    const float offset = (half - status_width(m, player, false)) * 0.5f;
    if (offset > 0) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + offset);
  }
  draw_status(m, theme, player, false);
  if (player < launcher_model_pak_ports(m)) {
    ImGui::Dummy(ImVec2(0, 6));
    pak_kind_picker(m, player, inner);
  }
  if (wide) {
    ImGui::EndGroup();
    // When the controls are shorter than the picture, the cursor moves on to the end of its 86
    // pixel slot.
    if (ImGui::GetCursorPosY() < start_y + 86) ImGui::SetCursorPosY(start_y + 86);
  }
  end_player_child();
}

// The form used when the dashboard is not tabbed. Unlike the card it offers the pad types as a row
// of buttons, and its status line can report a lost gamepad.
void draw_player_panel(LauncherModel* m, const LauncherTheme& theme, int player, float width) {
  begin_player_child(m, player, width);
  // A host that brings its own game files shows no empty picture box where its pad has none.
  const LauncherTexture& texture = pad_texture(m, player);
  if (m->media_label == nullptr || texture.id != 0) {
    image_fit_centered(texture, 120, 78, ImGui::GetContentRegionAvail().x);
    ImGui::Dummy(ImVec2(0, 6));
  }
  // The row appears only where the type can really be changed, and a pointer source such as a
  // mouse has no pad type to choose.
  if (m->cap_pad_modes && m->cap_pad_mode_buttons &&
      !launcher_model_source_is_pointer(m->settings.controller_source[player])) {
    PadModeOpt options[kPadModeRoom];
    const int n = pad_mode_options(m, options);
    const bool restricted = keyboard_restricted(m, player);
    // Shares the row equally after taking out the gaps of 4 between buttons: 308 pixels and 3
    // options give (308 - 8) / 3 = 100 each.
    const float w = (ImGui::GetContentRegionAvail().x - static_cast<float>(n - 1) * 4) / static_cast<float>(n);
    for (int i = 0; i < n; ++i) {
      if (i > 0) ImGui::SameLine(0, 4);
      const bool current = options[i].mode == m->settings.pad_mode[player];
      const bool disabled = restricted && options[i].mode == 1;
      const ZavColor& button = current && !disabled ? theme.accent : theme.control;
      ImGui::PushStyleColor(ImGuiCol_Button, vec(button));
      ImGui::PushStyleColor(ImGuiCol_ButtonHovered, vec(current && !disabled ? theme.accent : theme.control_hovered));
      ImGui::PushStyleColor(ImGuiCol_ButtonActive, vec(theme.accent));
      ImGui::PushStyleColor(ImGuiCol_Text, vec(disabled ? theme.text_muted : current ? theme.accent_text : theme.text));
      ImGui::BeginDisabled(disabled);
      if (ImGui::Button(tr(options[i].label), ImVec2(w, 28))) launcher_model_set_pad_mode(m, player, options[i].mode);
      ImGui::EndDisabled();
      // Must match the four pushes above. Popping before the tooltip keeps the button colours out
      // of it.
      ImGui::PopStyleColor(4);
      // IsItemHovered refers to the last item submitted, which is still the button, as ending the
      // disabled state and popping colours submit nothing.
      if (options[i].mode == 3 && ImGui::IsItemHovered())
        focus_tooltip("%s", tr("Namco neGcon for racing games. Twist: left stick. I / II: right / left trigger (or "
                               "Cross / Square). A: Circle. B: Triangle. R: R1. L: L1."));
    }
    ImGui::Dummy(ImVec2(0, 6));
  }
  source_combo(m, player, ImGui::GetContentRegionAvail().x);
  // A port of 0 means there is no mouse pair to place, and the choice is offered on the first
  // player's panel only.
  if (player == 0 && launcher_model_mouse_pair_port(m) != 0) {
    static constexpr const char* kPorts[] = {"Mouse in port 1", "Mouse in port 2"};
    const int port = launcher_model_mouse_pair_port(m);
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
    // Ports count from 1 and the labels from 0, so port 2 reads entry 1, and picking entry i below
    // stores i + 1.
    if (begin_combo("##mouse_port", tr(kPorts[port == 2 ? 1 : 0]))) {
      for (int i = 0; i < 2; ++i) {
        if (combo_entry(tr(kPorts[i]), port == i + 1)) launcher_model_set_mouse_pair_port(m, i + 1);
      }
      ImGui::EndCombo();
    }
  }
  ImGui::Dummy(ImVec2(0, 4));
  const float half = (ImGui::GetContentRegionAvail().x - theme.space_sm) * 0.5f;
  if (ImGui::Button(tr("Configure"), ImVec2(half, 32))) launcher_model_open_config(m, player);
  ImGui::SameLine(0, theme.space_sm);
  // Centres the status in the right half, measured with panel as true to match the draw_status
  // call below.
  const float offset = (half - status_width(m, player, true)) * 0.5f;
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (32 - ImGui::GetTextLineHeight()) * 0.5f);
  if (offset > 0) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + offset);
  draw_status(m, theme, player, true);
  if (player < launcher_model_pak_ports(m)) {
    ImGui::Dummy(ImVec2(0, 6));
    pak_kind_picker(m, player, ImGui::GetContentRegionAvail().x);
  }
  end_player_child();
}

// Draws the card from the host's description. The chosen device and the microphone boost live in
// the host's memory and are written straight through its pointers, so those must stay valid while
// the card is drawn. Parts whose pointer is null are left out.
void draw_fixed_controller(const TrelkLauncherCFixedController& fixed, const LauncherTheme& theme, float width) {
  ImGui::BeginChild("fixed_controller", ImVec2(width, 0),
                    ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY | ImGuiChildFlags_NavFlattened);
  eyebrow_tracked(tr(fixed.title));
  if (g_fixed_controller.id != 0) {
    image_fit_centered(g_fixed_controller, 120, 78, ImGui::GetContentRegionAvail().x);
    ImGui::Dummy(ImVec2(0, 6));
  }
  // The device index handed to mic_test; it stays 0 when the host supplies no choice_index.
  int device = 0;
  if (fixed.choices != nullptr && fixed.choice_count > 0 && fixed.choice_index != nullptr) {
    if (fixed.choice_label != nullptr && fixed.choice_label[0] != '\0')
      ImGui::TextColored(vec(theme.text_muted), "%s", tr(fixed.choice_label));
    *fixed.choice_index = std::clamp(*fixed.choice_index, 0, fixed.choice_count - 1);
    // Read after the clamp, which also corrects the host's own value: with 3 choices an index of 7
    // becomes 2. That keeps the lookup in choices in range.
    device = *fixed.choice_index;
    const char* preview = fixed.choices[device] != nullptr ? fixed.choices[device] : "";
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
    if (begin_combo("##fixed_device_choice", preview)) {
      for (int i = 0; i < fixed.choice_count; ++i) {
        ImGui::PushID(i);
        const bool selected = i == device;
        // Goes directly to the host. The local device keeps the earlier pick until the next frame
        // reads the index again.
        if (combo_entry(fixed.choices[i] != nullptr ? fixed.choices[i] : "", selected)) *fixed.choice_index = i;
        ImGui::PopID();
      }
      ImGui::EndCombo();
    }
  } else if (fixed.choice_index != nullptr) {
    device = *fixed.choice_index;
  }
  if (fixed.label != nullptr) ImGui::TextColored(vec(theme.text_muted), "%s", tr(fixed.label));
  if (fixed.description != nullptr && fixed.description[0] != '\0') ImGui::TextWrapped("%s", tr(fixed.description));
  if (fixed.mic_boost_db != nullptr) {
    ImGui::TextColored(vec(theme.text_muted), "%s", tr("Microphone boost"));
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
    // ImGui lets a user type a value into a slider by Ctrl+click, beyond the given limits, so the
    // result is clamped again afterwards.
    ImGui::SliderInt("##fixed_input_gain", fixed.mic_boost_db, 0, 30, "+%d dB");
    value_slider_tip(nullptr);
    *fixed.mic_boost_db = std::clamp(*fixed.mic_boost_db, 0, 30);
  }
  if (fixed.mic_test != nullptr) {
    // Zeroed first, so fields the host leaves alone read as inactive and empty. The call with
    // command 0 is made on every frame the card is drawn and serves to read the current state.
    TrelkLauncherCMicStatus status{};
    fixed.mic_test(fixed.context, 0, device, &status);
    // The host's texts end inside their buffers whatever it wrote.
    status.message[sizeof status.message - 1] = '\0';
    status.status[sizeof status.status - 1] = '\0';
    const bool active = status.active != 0;
    if (ImGui::Button(tr(active ? "Stop microphone test" : "Test microphone"))) {
      TrelkLauncherCMicStatus after{};
      // Sends 2 to stop a running test and 1 to start one. The answer is not used; the next
      // frame's status call shows the effect.
      fixed.mic_test(fixed.context, active ? 2 : 1, device, &after);
    }
    if (active) {
      // A level that is not a number shows as silence.
      const float level = status.level > 0.0f ? std::min(status.level, 1.0f) : 0.0f;
      ImGui::ProgressBar(level, ImVec2(ImGui::GetContentRegionAvail().x, 10), "");
    }
    if (status.status[0] != '\0') ImGui::TextColored(vec(theme.text_muted), "%s", status.status);
    if (status.message[0] != '\0') ImGui::TextWrapped("%s", status.message);
  }
  ImGui::EndChild();
}

// Chooses the layout for the selected port. A fixed controller comes first and replaces the
// player's own controls, then the tabbed card, then the panel. The port is clamped because it
// indexes the per-player settings arrays further down.
void draw_players(LauncherModel* m, const LauncherTheme& theme) {
  const int port = std::clamp(draw_player_strip(m, theme), 0, kLauncherMaxPlayers - 1);
  if (const TrelkLauncherCFixedController* fixed = launcher_model_fixed_controller(m, port)) {
    ImGui::Dummy(ImVec2(0, theme.space_sm));
    float width = ImGui::GetContentRegionAvail().x;
    // Uses the same threshold and split as the player panel of a port with a pak, so the card
    // keeps that width when the user moves between such ports. With space_md at 16, a width of
    // 1016 becomes 500.
    if (!launcher_model_dashboard_tabbed(m) && port < launcher_model_pak_ports(m) && width >= 600 + theme.space_md)
      width = (width - theme.space_md) * 0.5f;
    draw_fixed_controller(*fixed, theme, width);
    return;
  }
  if (launcher_model_dashboard_tabbed(m)) {
    if (begin_container("pc_tab", ImGui::GetContentRegionAvail()))
      draw_player_card(m, theme, port, ImGui::GetContentRegionAvail().x);
    // Stands outside the condition because the child has to be ended even when begin_container
    // returns false and nothing is drawn in it.
    ImGui::EndChild();
    return;
  }
  // The gap separates the panel from the strip, so it is left out when no tabs were drawn.
  if (launcher_model_player_tabs(m) > 0) ImGui::Dummy(ImVec2(0, theme.space_sm));
  const float available = ImGui::GetContentRegionAvail().x;
  if (port >= launcher_model_pak_ports(m)) {
    if (begin_container("pc", ImVec2(available, 0))) draw_player_panel(m, theme, port, available);
    ImGui::EndChild();
    return;
  }
  // A port with a pak: the panel takes half a wide row, and a Transfer Pak's card the other half.
  const bool wide = available >= 600 + theme.space_md;
  // Too narrow for two columns, the panel takes the full width and the pak card goes below it at
  // that same width.
  const float half = wide ? (available - theme.space_md) * 0.5f : available;
  if (begin_container("pc", ImVec2(half, 0))) draw_player_panel(m, theme, port, half);
  ImGui::EndChild();
  if (launcher_model_n64_pak_kind(m, port) != 1) return;
  if (wide)
    ImGui::SameLine(0, theme.space_md);
  else
    ImGui::Dummy(ImVec2(0, theme.space_md));
  draw_pak_card(m, &theme, port, half);
}

}  // namespace

// Entry point, called with the model and theme to draw one frame; if either is null nothing is
// drawn. Setting hide_player_tabs drops the whole player part, card or panel included, and leaves
// only the peripherals.
void panel_controller_draw(LauncherModel* m, const LauncherTheme* theme_ptr) {
  if (m == nullptr || theme_ptr == nullptr) return;
  const LauncherTheme& theme = *theme_ptr;
  if (!m->hide_player_tabs) draw_players(m, theme);
  draw_peripherals(m, theme_ptr);
}
