// The Settings view: the video and audio panels side by side or stacked, the further panels of the
// console's profile, the hotkeys below; the DISPLAY section.
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/frame/page_frame.hpp"
#include "launcher/screens/players/player_panels.hpp"
#include "launcher/screens/settings/mod_rules.hpp"
#include "launcher/screens/settings/pages/psx_pages.hpp"
#include "launcher/screens/settings/pages/settings_rows.hpp"
#include "launcher/screens/settings/psx_presets.hpp"
#include "launcher/screens/settings/settings_pages.hpp"
#include "launcher/screens/widgets/fitted_child.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/assets.hpp"
#include "launcher/theme/theme.hpp"

namespace {

// Shared height of the cycle, Browse and aspect buttons, in pixels.
constexpr float kButtonHeight = 30;

// `value` is what the setting stores and `label` the English text, translated when it is drawn.
// The two are matched by value, so a table may list its values in any order.
struct Choice {
  int value;
  const char* label;
};
constexpr Choice kScaleChoices[] = {{1, "1x"}, {2, "2x"}, {3, "3x"}, {4, "4x"}, {5, "5x"}, {6, "6x"}};
constexpr Choice kRunAheadChoices[] = {{0, "Off"}, {1, "1 frame"}, {2, "2 frames"}, {3, "3 frames"}, {4, "4 frames"}};
constexpr Choice kFullscreenChoices[] = {{0, "Off"}, {1, "Borderless"}, {2, "Exclusive"}};
// The table order is the order shown, not the numeric one: Off is 2 here, which is why the simple
// list's checkbox tests for `vsync != 2`. Value 4 is left out wherever the model lacks cap_vrr.
constexpr Choice kVsyncChoices[] = {{2, "Off"}, {1, "On"}, {3, "Adaptive"}, {4, "VRR"}};

ImVec4 vec(const ZavColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }
const char* tr(const char* text) { return launcher_i18n_text(text); }
// An unshown label that names the control after its row, so that rows keep apart.
std::string hidden_label(const char* label) { return std::string("##") + label; }
// The spacing helpers fall back to fixed values, so that the page can be laid out without a theme.
float space_sm(const LauncherTheme* theme) { return theme != nullptr ? theme->space_sm : 8.0f; }
float space_lg(const LauncherTheme* theme) { return theme != nullptr ? theme->space_lg : 16.0f; }

// Draws the text unformatted, so a "%" in a path or note shows as it stands. A wrap position of 0
// wraps at the right edge of the window's content.
void muted_text(const LauncherTheme* theme, const char* text, bool wrapped) {
  if (theme != nullptr) ImGui::PushStyleColor(ImGuiCol_Text, vec(theme->text_muted));
  if (wrapped) {
    ImGui::PushTextWrapPos(0);
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
  } else {
    ImGui::TextUnformatted(text);
  }
  if (theme != nullptr) ImGui::PopStyleColor();
}

// A tooltip for the last item after ImGui's normal delay, also while it is disabled.
void item_tooltip(const char* text) {
  // The text is translated here, so callers pass the English one. The test concerns the last item,
  // so a call has to follow its control directly.
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip | ImGuiHoveredFlags_AllowWhenDisabled))
    focus_tooltip("%s", tr(text));
}

// A cycle row: label, then a button of the cycle's widest label that runs the command once.
void cycle_row(LauncherModel* m, const LauncherTheme* theme, const char* label, void (*cycle)(LauncherModel*),
               const char* (*label_of)(const LauncherModel*), const char* tooltip = nullptr) {
  // The width is worked out from the cycle itself rather than from the current label, so the
  // button keeps its size as its text changes.
  const float w = settings_cycle_w(m, label, theme, cycle, label_of);
  row_label_right(label, theme, w);
  if (ImGui::Button((std::string(tr(label_of(m))) + hidden_label(label)).c_str(), ImVec2(w, kButtonHeight))) cycle(m);
  if (tooltip != nullptr) item_tooltip(tooltip);
}

// A checkbox row: label, then an unlabelled right-aligned checkbox; a click runs the toggle.
void checkbox_row(LauncherModel* m, const LauncherTheme* theme, const char* label, bool on,
                  void (*toggle)(LauncherModel*), const char* tooltip = nullptr) {
  row_label_right(label, theme, ImGui::GetFrameHeight());
  // `on` is a copy: ImGui flips only that copy, and the toggle command changes the model. The row
  // shows the model's state again on the next frame, whatever the command did.
  if (ImGui::Checkbox(hidden_label(label).c_str(), &on)) toggle(m);
  if (tooltip != nullptr) item_tooltip(tooltip);
}

// A checkbox row writing a 0/1 setting directly.
void setting_checkbox_row(const LauncherTheme* theme, const char* label, s32* value, const char* tooltip) {
  row_label_right(label, theme, ImGui::GetFrameHeight());
  // Any non-zero value shows as on. The setting is written only on a click, and then as exactly 0
  // or 1.
  bool on = *value != 0;
  if (ImGui::Checkbox(hidden_label(label).c_str(), &on)) *value = on ? 1 : 0;
  item_tooltip(tooltip);
}

// Measures the translated labels, so that the combo fits its widest choice in the language in use.
float widest_label(const Choice* choices, int count) {
  float w = 0;
  for (int i = 0; i < count; ++i) w = std::max(w, ImGui::CalcTextSize(tr(choices[i].label)).x);
  return w;
}

// A combo over a choice table; answers the chosen value or -1.
int choice_combo(const char* label, const LauncherTheme* theme, const Choice* choices, int count, int current,
                 const char* preview, bool (*offered)(const LauncherModel*, int) = nullptr,
                 const LauncherModel* m = nullptr) {
  // The width counts every choice of the table, including those that `offered` refuses below.
  // Without an `offered` callback all choices are listed.
  const float w = settings_fit_w(label, theme, widest_label(choices, count), true);
  row_label_right(label, theme, w);
  ImGui::SetNextItemWidth(w);
  int chosen = -1;
  if (begin_combo(hidden_label(label).c_str(), preview)) {
    for (int i = 0; i < count; ++i) {
      if (offered != nullptr && !offered(m, choices[i].value)) continue;
      // The index scopes the entry, so two labels that translate to the same text still get
      // different ids.
      ImGui::PushID(i);
      if (combo_entry(tr(choices[i].label), choices[i].value == current)) chosen = choices[i].value;
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  // Stays -1 on every frame without a pick, so callers can tell "nothing chosen" from the valid
  // value 0.
  return chosen;
}

// A value that isn't in the table gives an empty text: a run-ahead of 7 shows a blank preview,
// with no entry marked as current.
const char* choice_label(const Choice* choices, int count, int value) {
  for (int i = 0; i < count; ++i)
    if (choices[i].value == value) return tr(choices[i].label);
  return "";
}

// Says whether the video panel has optional rows and so needs a box that grows with its content.
// It includes every condition of full_display_list, so the full list is always tall. A new
// optional row needs its condition here too, or it could be cut off in the fixed 240 pixel box,
// which doesn't scroll.
bool video_tall(const LauncherModel* m) {
  return m->cap_window_size || launcher_model_renderer_offered(m) || m->cap_internal_resolution ||
         m->cap_automatic_quality || m->cap_display_extras || m->cap_texture_filter || m->cap_screen_kind ||
         m->cap_scanlines || m->cap_fmv_filter || m->cap_interp_fps || m->cap_display_option || m->cap_rewind ||
         m->view_mode_count > 0 || m->aspect_mask != 0 || m->cap_shader || m->cap_scaling_filter ||
         m->cap_affine_filter || m->cap_frame_blend || m->cap_vsync || m->cap_run_ahead ||
         m->display_layout_count > 0 || m->cap_integer_scale || m->cap_hdpack;
}

// The same question for the audio panel: any extra section, pack, language or output list makes
// its box follow the content.
bool audio_tall(const LauncherModel* m) {
  return m->audio_extra != nullptr || m->msu1_pack_count > 0 || m->cap_audio_extra || m->language_count > 0 ||
         m->audio_output_count > 0;
}

// One of these capabilities is enough to choose the full list over the simple one. A target with
// only cap_rewind, for example, gets the full list, with the other optional rows left out by their
// own tests.
bool full_display_list(const LauncherModel* m) {
  return m->cap_window_size || launcher_model_renderer_offered(m) || m->cap_internal_resolution ||
         m->cap_automatic_quality || m->cap_display_extras || m->cap_texture_filter || m->cap_screen_kind ||
         m->cap_scanlines || m->cap_fmv_filter || m->cap_interp_fps || m->cap_display_option || m->cap_rewind;
}

// The plain on/off filter gives way to the scaling filter cycle, and a system profile can rule it
// out altogether.
bool linear_filter_shown(const LauncherModel* m) {
  return !m->cap_scaling_filter && !m->system_profile->no_linear_filter;
}

constexpr const char* kFrameBlendTip =
    "Average each frame with the previous one.\nSteadies alternate-frame flicker transparency\n(thrusters, "
    "explosions) as a CRT would; costs a\nlittle motion ghosting.";

void hdpack_simple_row(LauncherModel* m, const LauncherTheme* theme) {
  bool on = m->settings.hdpack_enabled != 0;
  if (ImGui::Checkbox(tr("HD texture pack"), &on)) launcher_model_toggle_hdpack(m);
  ImGui::SameLine(0, 14);
  const float browse = 78;
  // Space left for the path once the button and a gap are taken off, but at least 50 pixels. With
  // 400 available and a gap of 8 that is 400 - 78 - 8 = 314.
  const float room = std::max(50.0f, ImGui::GetContentRegionAvail().x - browse - space_sm(theme));
  char shown[512];
  elide_left(m->settings.hdpack_dir[0] != 0 ? m->settings.hdpack_dir : "(not set)", room, shown, sizeof shown);
  ImGui::AlignTextToFramePadding();
  muted_text(theme, shown, false);
  ImGui::SameLine();
  // Moves the button to the right edge by the space left beyond its own width. The lower bound of
  // 0 keeps it from sliding back over the path in a narrow panel.
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, ImGui::GetContentRegionAvail().x - browse));
  // The callback holds the model pointer, so the model must still exist when the picker calls it.
  if (ImGui::Button(tr("Browse##hdpack"), ImVec2(browse, kButtonHeight)))
    ui_pick_folder(m, tr("Select HD pack folder (contains hires.txt)"),
                   [m](const char* path) { launcher_model_set_hdpack_dir(m, path); });
}

// The last component of the folder: the text after the last separator followed by more text.
const char* last_component(const char* path) {
  // A separator at the very end doesn't move the start, so a trailing one stays in the result:
  // "/packs/hires/" gives "hires/". A path without separators comes back whole, and the result
  // points into `path` rather than to a copy.
  const char* start = path;
  for (const char* p = path; *p != 0; ++p)
    if ((*p == '/' || *p == '\\') && p[1] != 0) start = p + 1;
  return start;
}

// The form for the full list: it shows only the folder's last component and has no Browse button.
// The whole path appears as a tooltip on that text, which works because the text is the last item
// drawn.
void hdpack_full_row(LauncherModel* m, const LauncherTheme* theme) {
  bool on = m->settings.hdpack_enabled != 0;
  if (ImGui::Checkbox(tr("HD textures"), &on)) launcher_model_toggle_hdpack(m);
  ImGui::SameLine(0, 14);
  const char* dir = m->settings.hdpack_dir;
  char shown[512];
  elide_left(dir[0] != 0 ? last_component(dir) : "(none selected)", ImGui::GetContentRegionAvail().x, shown,
             sizeof shown);
  ImGui::AlignTextToFramePadding();
  muted_text(theme, shown, false);
  if (dir[0] != 0 && ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip)) focus_tooltip("%s", dir);
}

// A combo over a model list read by index: empty labels are skipped; answers the chosen index or -1.
int indexed_combo(const LauncherModel* m, const LauncherTheme* theme, const char* label, int count,
                  const char* (*label_at)(const LauncherModel*, int), const char* preview, int current) {
  // Null labels are passed over when measuring and again when listing, so `label_at` may answer
  // null for an index.
  float widest = 0;
  for (int i = 0; i < count; ++i) {
    const char* text = label_at(m, i);
    if (text != nullptr) widest = std::max(widest, ImGui::CalcTextSize(text).x);
  }
  const float w = settings_fit_w(label, theme, widest, true);
  row_label_right(label, theme, w);
  ImGui::SetNextItemWidth(w);
  int chosen = -1;
  if (begin_combo(hidden_label(label).c_str(), preview)) {
    for (int i = 0; i < count; ++i) {
      const char* text = label_at(m, i);
      // Skipped entries keep their place in the numbering, so the answer is an index into the
      // model's list. With labels "A", "", "C", picking C answers 2.
      if (text == nullptr || text[0] == 0) continue;
      ImGui::PushID(i);
      if (combo_entry(text, i == current)) chosen = i;
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  return chosen;
}

void renderer_row(LauncherModel* m, const LauncherTheme* theme) {
  const int chosen =
      indexed_combo(m, theme, "Renderer", launcher_model_renderer_count(m), launcher_model_renderer_label_at,
                    launcher_model_renderer_label(m), m->settings.renderer_index);
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip)) focus_tooltip("%s", launcher_model_renderer_label(m));
  if (chosen >= 0) launcher_model_set_renderer(m, chosen);
  // Read after a new choice has been handed to the model, so the note is asked for with that
  // choice already passed on.
  const char* note = launcher_model_renderer_note(m);
  if (note != nullptr && note[0] != 0) muted_text(theme, tr(note), false);
}

void internal_resolution_row(LauncherModel* m, const LauncherTheme* theme) {
  const int chosen =
      indexed_combo(m, theme, "Internal resolution", launcher_model_internal_resolution_count(m),
                    launcher_model_internal_resolution_label_at, launcher_model_internal_resolution_label(m),
                    launcher_model_internal_resolution_index(m));
  // Has to come before the note below: the tooltip belongs to the last item, and after the note it
  // would hang on that text instead of on the combo.
  item_tooltip(
      "Renders the game at this height, not an upscale.\nCost grows with the square of the scale.\nMatch display "
      "uses your monitor's full resolution.\nApplies when the game starts.\nAuto renders at your monitor's "
      "resolution and steps down\nwhen the game would miss frames, then back up.\nNetplay: your view only; other "
      "players are unaffected.");
  if (chosen >= 0) launcher_model_set_internal_resolution(m, chosen);
  const char* note = launcher_model_internal_resolution_note(m);
  if (note != nullptr && note[0] != 0) muted_text(theme, tr(note), true);
}

// The VSync row's label and its combo width: the widest choice offered, with the arrow.
float vsync_row_label(const LauncherModel* m, const LauncherTheme* theme) {
  // VRR counts towards the width only if it is offered. draw_vsync_overridden_row uses this
  // function too, so the forced row and the normal combo get the same label and width.
  float widest = 0;
  for (const Choice& c : kVsyncChoices)
    if (c.value != 4 || m->cap_vrr) widest = std::max(widest, ImGui::CalcTextSize(tr(c.label)).x);
  const float w = settings_fit_w("VSync", theme, widest, true);
  row_label_right("VSync", theme, w);
  return w;
}

void vsync_combo_row(LauncherModel* m, const LauncherTheme* theme) {
  const float w = vsync_row_label(m, theme);
  ImGui::SetNextItemWidth(w);
  if (begin_combo("##vsync", tr(launcher_model_vsync_label(m)))) {
    for (const Choice& c : kVsyncChoices) {
      // Left out of the list under the same condition as in the width measurement above; the two
      // tests have to stay alike.
      if (c.value == 4 && !m->cap_vrr) continue;
      if (combo_entry(tr(c.label), c.value == m->settings.vsync)) launcher_model_set_vsync(m, c.value);
    }
    ImGui::EndCombo();
  }
  item_tooltip(
      "VRR: software-paced presentation for variable-refresh displays.\nOn: the swap waits for the panel — no "
      "tearing.\nOff: swap immediately — lowest display latency, may tear.\nAdaptive: vsync while the game keeps "
      "up, immediate when it drops below the refresh rate.\n\nThe runtime still paces frames to the console's own "
      "rate either way, so Off does not run the game fast.");
}

// Draws the rows from top to bottom in the order shown on the page; the optional ones test their
// own capability. `s` refers to the live settings, so a row further down sees what a command above
// it changed in the same frame.
void simple_display_list(LauncherModel* m, const LauncherTheme* theme) {
  const LauncherSettings& s = m->settings;
  row_window_scale(m, theme);
  draw_render_pipeline_controls(m, theme);
  row_fullscreen(m, theme);
  if (m->display_layout_count > 0)
    cycle_row(m, theme, "Screen layout", launcher_model_cycle_display_layout, launcher_model_display_layout_label);
  draw_aspect_row(m, theme);
  if (m->cap_integer_scale)
    checkbox_row(m, theme, "Integer scaling", s.integer_scale != 0, launcher_model_toggle_integer_scale);
  // One filter row at most: the scaling filter cycle if the model has it, otherwise the linear
  // filter checkbox where the profile allows it.
  if (m->cap_scaling_filter)
    cycle_row(m, theme, "Scaling filter", launcher_model_cycle_scaling_filter, launcher_model_scaling_filter_label);
  else if (linear_filter_shown(m))
    checkbox_row(m, theme, "Linear filtering", s.linear_filtering != 0, launcher_model_toggle_filter);
  if (m->cap_affine_filter)
    checkbox_row(m, theme, "Affine background smoothing", s.affine_filter != 0, launcher_model_toggle_affine_filter);
  if (m->cap_frame_blend)
    checkbox_row(m, theme, "Frame blending", s.frame_blend != 0, launcher_model_toggle_frame_blend, kFrameBlendTip);
  if (m->cap_run_ahead) row_run_ahead(m, theme);
  // draw_vsync_overridden_row draws its own row and answers true when a mod forces VSync off, and
  // the checkbox is then skipped. The box is on for every value but 2, so Adaptive (3) and VRR (4)
  // also show as on.
  if (m->cap_vsync && !draw_vsync_overridden_row(m, theme))
    checkbox_row(m, theme, "VSync", s.vsync != 2, launcher_model_toggle_vsync,
                 "On: the swap waits for the panel — no tearing.\nOff: swap immediately — lowest display latency, "
                 "may tear.\n\nThe runtime still paces frames to the console's own rate either way, so Off does not "
                 "run the game fast.");
  draw_shader_row(m, theme);
  if (m->cap_hdpack) hdpack_simple_row(m, theme);
}

// The longer list, for targets with at least one of the capabilities in full_display_list. The
// order of the calls is the order on the page, and `s` refers to the live settings here too.
void full_display_list_rows(LauncherModel* m, const LauncherTheme* theme) {
  const LauncherSettings& s = m->settings;
  // The two size rows exclude each other: targets with named window sizes cycle through those, the
  // others choose a scale.
  if (m->cap_window_size)
    cycle_row(m, theme, "Window size", launcher_model_cycle_window_size, launcher_model_window_size_label);
  else
    row_window_scale(m, theme);
  if (m->cap_integer_scale)
    checkbox_row(m, theme, "Integer scaling", s.integer_scale != 0, launcher_model_toggle_integer_scale);
  if (launcher_model_renderer_offered(m)) renderer_row(m, theme);
  draw_render_pipeline_controls(m, theme);
  if (m->cap_automatic_quality) {
    checkbox_row(m, theme, "Automatic quality", s.automatic_quality != 0, launcher_model_toggle_automatic_quality);
    muted_text(theme,
               tr("When enabled, resolution and SSAA are targets. The game may lower them to keep up. Gameplay "
                  "Graphics settings show the current quality."),
               true);
  }
  // A combo of resolutions where the model offers one; otherwise a target with
  // cap_internal_resolution gets the supersampling cycle, so the two don't appear together.
  if (launcher_model_internal_resolution_offered(m))
    internal_resolution_row(m, theme);
  else if (m->cap_internal_resolution)
    cycle_row(m, theme, "Supersampling", launcher_model_cycle_supersampling, launcher_model_supersampling_label,
              "Internal-resolution SSAA.\nOffline: full software/GL supersampling.\nNetplay (OpenGL): present quality "
              "via GPU FBO;\nCPU VRAM authority stays at 1x for snaps/digests.");
  row_fullscreen(m, theme);
  if (m->display_layout_count > 0)
    cycle_row(m, theme, "Screen layout", launcher_model_cycle_display_layout, launcher_model_display_layout_label);
  draw_aspect_row(m, theme);
  // The first match wins: scaling filter, then texture filter, then the linear checkbox. The
  // simple list needs no texture filter branch, since cap_texture_filter alone already selects
  // this list.
  if (m->cap_scaling_filter)
    cycle_row(m, theme, "Scaling filter", launcher_model_cycle_scaling_filter, launcher_model_scaling_filter_label);
  else if (m->cap_texture_filter)
    cycle_row(m, theme, "Texture filtering", launcher_model_toggle_texture_filter, launcher_model_texture_filter_label);
  else if (linear_filter_shown(m))
    checkbox_row(m, theme, "Linear filtering", s.linear_filtering != 0, launcher_model_toggle_filter);
  if (m->cap_frame_blend)
    checkbox_row(m, theme, "Frame blending", s.frame_blend != 0, launcher_model_toggle_frame_blend, kFrameBlendTip);
  if (m->cap_display_extras) cycle_row(m, theme, "Antialiasing", launcher_model_cycle_aa, launcher_model_aa_label);
  if (m->cap_fmv_filter) {
    // The FMV filter can be changed if the target has no antialiasing setting or if that setting
    // is on. Otherwise the row stays in place with a greyed "Nearest" button of the same width, so
    // the rows below don't move when antialiasing is switched.
    if (!m->cap_display_extras || s.antialiasing != 0) {
      cycle_row(m, theme, "FMV filtering", launcher_model_cycle_fmv_filter, launcher_model_fmv_filter_label);
    } else {
      const float w =
          settings_cycle_w(m, "FMV filtering", theme, launcher_model_cycle_fmv_filter, launcher_model_fmv_filter_label);
      row_label_right("FMV filtering", theme, w);
      ImGui::BeginDisabled();
      ImGui::Button(tr("Nearest##fmv"), ImVec2(w, kButtonHeight));
      ImGui::EndDisabled();
      // A disabled item doesn't report hovering unless AllowWhenDisabled is given, and the reason
      // for the greyed button would then not be shown.
      if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        focus_tooltip("%s", tr("Antialiasing is off, so video is presented with hard pixels."));
    }
  }
  if (m->cap_affine_filter)
    checkbox_row(m, theme, "Affine background smoothing", s.affine_filter != 0, launcher_model_toggle_affine_filter);
  draw_shader_row(m, theme);
  if (m->cap_screen_kind)
    cycle_row(m, theme, "Screen model", launcher_model_cycle_screen_kind, launcher_model_screen_kind_label);
  if (m->cap_scanlines) {
    row_label("Scanlines", theme);
    bool on = s.scanlines != 0;
    if (ImGui::Checkbox("##scanlines", &on)) launcher_model_toggle_scanlines(m);
    item_tooltip(
        "Darkens the gaps between display lines for a CRT look.\nApplied at the console's own scanline pitch; "
        "cleanest when the\nwindow is at least twice the console's line count tall.");
    // Tests the setting and not the local `on`, so the strength row follows what the toggle
    // command actually stored, in the same frame.
    if (m->settings.scanlines != 0) {
      row_label("Scanline strength", theme);
      int pct = launcher_model_scanline_strength_pct(m);
      ImGui::SetNextItemWidth(150);
      // The model is asked for a percentage on each frame and given one back only when the slider
      // moves, within 1 to 100 for a drag.
      if (ImGui::SliderInt("##scanline_strength", &pct, 1, 100, "%d%%"))
        launcher_model_set_scanline_strength_pct(m, pct);
      value_slider_tip(nullptr);
    }
  }
  // Where the renderer can be chosen, renderer index 0 hides the interpolation rows; where it
  // can't, the capability alone decides.
  if (m->cap_interp_fps && (!m->cap_renderer || s.renderer_index != 0)) {
    checkbox_row(m, theme, "Frame interpolation", s.frame_interpolation != 0, launcher_model_toggle_frame_interp);
    if (m->settings.frame_interpolation != 0)
      cycle_row(m, theme, "Presentation target", launcher_model_cycle_interp_fps, launcher_model_interp_fps_label);
  }
  if (m->cap_vsync && !draw_vsync_overridden_row(m, theme)) vsync_combo_row(m, theme);
  if (m->cap_display_option) checkbox_row(m, theme, "Skip FMVs", s.skip_fmv != 0, launcher_model_toggle_skip_fmv);
  if (m->cap_rewind) {
    checkbox_row(m, theme, "Rewind", s.rewind_enabled != 0, launcher_model_toggle_rewind_enabled,
                 "Preview earlier moments and continue from one (F8, or Select+R3).\nTurning rewind off clears the "
                 "stored history.");
    // Depth and interval are greyed out while rewind is off, but keep their places and values. The
    // Rewind checkbox stands before this scope, so that it can be switched back on.
    ImGui::BeginDisabled(m->settings.rewind_enabled == 0);
    cycle_row(m, theme, "Rewind buffer", launcher_model_cycle_rewind_depth, launcher_model_rewind_depth_label,
              "How many local rewind snapshots to keep (50 / 100 / 150 / 200).\nKeeping more history uses more "
              "memory.\nTakes effect on the next launch.");
    cycle_row(m, theme, "Rewind interval", launcher_model_cycle_rewind_interval, launcher_model_rewind_interval_label,
              "Frames between rewind snapshots (1 / 4 / 8 / 12 / 15 / 30).\nSmaller intervals give finer control "
              "when choosing a moment.\nTakes effect on the next launch.");
    ImGui::EndDisabled();
  }
  if (m->cap_run_ahead) row_run_ahead(m, theme);
  if (m->cap_hdpack) hdpack_full_row(m, theme);
}

}  // namespace

void row_window_scale(LauncherModel* m, const LauncherTheme* theme) {
  // The scale as it was before this frame's choice; it supplies the preview and, raised to at
  // least 1, the marked entry.
  const int scale = m->settings.window_scale;
  // In fullscreen the combo is greyed out. The tooltip test below allows disabled items, so the
  // reason can still be read then.
  ImGui::BeginDisabled(m->settings.fullscreen != 0);
  const char* preview = window_scale_preview(scale);
  const int chosen = choice_combo("Window scale", theme, kScaleChoices, 6, std::max(scale, 1), preview);
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip | ImGuiHoveredFlags_AllowWhenDisabled))
    focus_tooltip("%s", tr("Window scale applies to windowed mode only."));
  ImGui::EndDisabled();
  // The setter runs on every draw, not only after a choice, and is passed at least 1: a stored 0
  // is handed over as 1, a stored 4 as 4. This holds while the row is greyed out as well.
  launcher_model_set_scale(m, chosen >= 0 ? chosen : std::max(scale, 1));
}

void row_run_ahead(LauncherModel* m, const LauncherTheme* theme) {
  const int current = m->settings.run_ahead;
  const int chosen =
      choice_combo("Run-ahead", theme, kRunAheadChoices, 5, current, choice_label(kRunAheadChoices, 5, current));
  item_tooltip(
      "Emulate ahead and show a frame from the future, so\nthe game's own input lag is hidden. Each frame of "
      "depth\ncosts one extra emulated frame -- start at 1.\n\nLocal only: the runtime turns it off during "
      "netplay,\nwhere a peer's input cannot be predicted.");
  // Like the window scale, the value goes through the setter on every draw; without a choice it is
  // the current one.
  launcher_model_set_run_ahead(m, chosen >= 0 ? chosen : current);
}

void row_fullscreen(LauncherModel* m, const LauncherTheme* theme) {
  const int chosen = choice_combo("Fullscreen", theme, kFullscreenChoices, 3, m->settings.fullscreen,
                                  tr(launcher_model_fullscreen_label(m)));
  // The setting is the game window's: the launcher's own stays as it is when it changes, and the tip says so.
  item_tooltip(
      "The game's window: applies when the game starts. This window stays as it is; F11 makes it "
      "fullscreen.");
  if (chosen >= 0) launcher_model_set_fullscreen(m, chosen);
}

// Answers whether it drew the row. Callers show their normal VSync control only on false, so
// exactly one of the two appears. A null or empty mod name means that nothing forces the setting.
bool draw_vsync_overridden_row(LauncherModel* m, const LauncherTheme* theme) {
  const char* mod = launcher_model_vsync_forced_off_by(m);
  if (mod == nullptr || mod[0] == 0) return false;
  // The argument is evaluated first, so the row's label is already drawn when the width is set.
  // The width applies to the next item alone, which is the combo below.
  ImGui::SetNextItemWidth(vsync_row_label(m, theme));
  ImGui::BeginDisabled();
  // The combo is disabled and serves as a display of "Off". EndCombo may be called only if the
  // combo reports itself open, hence the condition.
  if (begin_combo("##vsync_forced", tr("Off"))) ImGui::EndCombo();
  ImGui::EndDisabled();
  if (theme != nullptr) ImGui::PushStyleColor(ImGuiCol_Text, vec(theme->text_muted));
  ImGui::PushTextWrapPos(0);
  // The mod's name is passed as an argument and not as part of the format, so a "%" in it is
  // harmless to the formatting.
  ImGui::Text("%s %s", tr("Off while this mod is on:"), mod);
  ImGui::PopTextWrapPos();
  if (theme != nullptr) ImGui::PopStyleColor();
  return true;
}

void draw_aspect_row(LauncherModel* m, const LauncherTheme* theme) {
  // With neither view modes nor an aspect mask there is nothing to cycle through, and the row is
  // left out.
  if (m->view_mode_count <= 0 && m->aspect_mask == 0) return;
  const char* label = m->view_mode_title != nullptr && m->view_mode_title[0] != 0 ? m->view_mode_title : "Aspect ratio";
  const float w = settings_cycle_w(m, label, theme, launcher_model_cycle_aspect, launcher_model_aspect_label);
  // The tag's width is its text plus 8 pixels, the same 8 that SameLine puts before it below.
  // Added to the button's width, it makes button and tag end together at the right edge.
  const float tag = m->aspect_experimental ? ImGui::CalcTextSize("EXPERIMENTAL").x + 8 : 0.0f;
  row_label_right(label, theme, w + tag);
  // The button's caption is the plain aspect label without a hidden part, so the pushed id keeps
  // it apart from other buttons with the same text.
  ImGui::PushID("aspect");
  if (ImGui::Button(launcher_model_aspect_label(m), ImVec2(w, kButtonHeight))) launcher_model_cycle_aspect(m);
  ImGui::PopID();
  if (m->aspect_experimental) {
    ImGui::SameLine(0, 8);
    ImGui::AlignTextToFramePadding();
    if (theme != nullptr) ImGui::PushStyleColor(ImGuiCol_Text, vec(theme->warn));
    ImGui::TextUnformatted("EXPERIMENTAL");
    if (theme != nullptr) ImGui::PopStyleColor();
  }
  if (m->view_mode_tooltip != nullptr && m->view_mode_tooltip[0] != 0 &&
      ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip))
    focus_tooltip("%s", m->view_mode_tooltip);
}

void draw_render_pipeline_controls(LauncherModel* m, const LauncherTheme* theme) {
  if (!launcher_model_render_pipeline_offered(m)) return;
  // A mutable reference, because the rows below write their 0 or 1 straight into the settings
  // without a model command.
  LauncherSettings& s = m->settings;
  setting_checkbox_row(theme, "Render thread", &s.render_thread,
                       "Draws on a separate thread so the game keeps running while a frame renders.\nTurn off if you "
                       "see stutter or glitches. Applies at next launch.");
  // Asked after the Render thread row, so the two dependent rows already take a click on it into
  // account. They are greyed out and not hidden, and their stored values stay.
  ImGui::BeginDisabled(!launcher_model_render_pipeline_children_enabled(m));
  setting_checkbox_row(theme, "Present thread", &s.present_thread,
                       "Shows finished frames from another thread so waiting for the display never stalls "
                       "drawing.\nNeeds Render thread. Applies at next launch.");
  if (!m->hide_smooth_motion)
    setting_checkbox_row(theme, "Smooth motion", &s.smooth_motion,
                         "Adds extra in-between frames up to your display's refresh rate, made from the camera.\nAdds "
                         "up to one frame of delay. Needs Render thread. Applies at next launch.");
  ImGui::EndDisabled();
}

// Serves both the ordinary video panel and the Display card of the PlayStation pages. The compact
// flag, set by draw_psx_settings_page, adds that target's packages above the common rows.
void draw_display_controls(LauncherModel* m, const LauncherTheme* theme) {
  eyebrow_tracked(tr("DISPLAY"));
  if (g_psx_compact_settings) {
    // The package appears only if the launcher offers no internal resolution row of its own, so
    // that there aren't two controls for the same thing.
    if (!launcher_model_internal_resolution_offered(m)) psx_package_group(m, "psx.enhancement.internal-resolution");
    psx_runtime_rows(m, "display", "Picture", nullptr, true);
    // Without a PGXP page the package has its place here; with one, the "PGXP CPU" card shows it
    // and it would otherwise appear twice.
    if (!psx_has_pgxp_page(m)) psx_package_group(m, "psx.enhancement.pgxp");
  }
  // On this host the fullscreen row is the whole list; neither of the two display lists is drawn.
  if (is_ps2_host(m)) {
    row_fullscreen(m, theme);
    return;
  }
  if (full_display_list(m))
    full_display_list_rows(m, theme);
  else
    simple_display_list(m, theme);
}

// With `follow` the bordered box grows with its content. Without it the zero height takes what the
// enclosing box has left, and scrolling is switched off, so content that is taller is cut.
void settings_panel_region(const char* name, bool follow, LauncherModel* m, const LauncherTheme* theme,
                           void (*draw)(LauncherModel*, const LauncherTheme*)) {
  const ImGuiChildFlags flags = ImGuiChildFlags_Borders | (follow ? ImGuiChildFlags_AutoResizeY : 0);
  const ImGuiWindowFlags window_flags =
      follow ? ImGuiWindowFlags_None : ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
  if (ImGui::BeginChild(name, ImVec2(0, 0), flags | ImGuiChildFlags_NavFlattened, window_flags)) draw(m, theme);
  ImGui::EndChild();
}

void panel_video_draw(LauncherModel* m, const LauncherTheme* theme) {
  // Fixed height only for a short panel in two columns, which is the same case in which
  // draw_settings gives the outer box its 240 pixels. g_settings_two_col must therefore be up to
  // date before the panel is drawn.
  settings_panel_region("disp", video_tall(m) || !g_settings_two_col, m, theme, draw_display_controls);
}

namespace {

// The PlayStation target's tabs in place of the panel columns; General is chosen again whenever the
// page comes back after frames without it.
void draw_psx_settings_tabs(LauncherModel* m, const LauncherTheme* theme) {
  // Starts at -2 so that the first draw counts as a return: frame 0 isn't -1. Later, frames 10 and
  // 11 follow each other, while coming back at frame 40 after 11 differs from 12 and selects
  // General.
  static int last_settings_frame = -2;
  const int now = ImGui::GetFrameCount();
  const bool returning = now != last_settings_frame + 1;
  // Stored before the tab bar can decline to draw, so a frame with a clipped bar still counts as
  // one with the page.
  last_settings_frame = now;
  if (!ImGui::BeginTabBar("Settings tabs")) return;
  // SetSelected is passed for the returning frame alone. Passed on every frame it would pull the
  // user back from any other tab.
  if (ImGui::BeginTabItem(tr("General"), nullptr, returning ? ImGuiTabItemFlags_SetSelected : 0)) {
    draw_psx_settings_page(m, theme, 0);
    ImGui::EndTabItem();
  }
  if (ImGui::BeginTabItem(tr("Display"))) {
    draw_psx_settings_page(m, theme, 1);
    ImGui::EndTabItem();
  }
  // The page test comes first, so no PGXP tab is submitted on targets without that page.
  if (psx_has_pgxp_page(m) && ImGui::BeginTabItem(tr("PGXP"))) {
    draw_psx_settings_page(m, theme, 2);
    ImGui::EndTabItem();
  }
  // The hotkeys get a tab here because draw_settings returns right after the tabs and doesn't
  // reach its own hotkeys panel.
  if (ImGui::BeginTabItem(tr("Hotkeys"))) {
    panel_hotkeys_draw(m, theme);
    ImGui::EndTabItem();
  }
  ImGui::EndTabBar();
}

}  // namespace

void draw_settings(LauncherModel* m, const LauncherTheme* theme) {
  if (m == nullptr || m->system_profile == nullptr) return;
  const LauncherSystemProfile* profile = m->system_profile;
  // The PlayStation target leaves here with its tabs; the panel columns below are for the other
  // profiles.
  if (profile->console_id != nullptr && std::string(profile->console_id) == "psx") {
    draw_psx_settings_tabs(m, theme);
    return;
  }
  const float gap = space_lg(theme);
  const float avail = ImGui::GetContentRegionAvail().x;
  // Half of what remains after the gap between the columns: 1000 wide with a gap of 16 gives 492
  // for each.
  const float half = (avail - gap) * 0.5f;
  // Has to be set before any panel is drawn, since panel_video_draw reads it to choose its box.
  // The width of a long row label is handed over as the measure for whether two columns fit.
  g_settings_two_col = settings_two_columns(avail, gap, ImGui::CalcTextSize("Affine background smoothing").x);
  const float col = g_settings_two_col ? half : avail;
  const char* const* ids = profile->settings_panels;
  const LauncherPanel* video = find_composed(ids, "video", m);
  const LauncherPanel* audio = find_composed(ids, "audio", m);
  const LauncherPanel* hotkeys = find_composed(ids, "hotkeys", m);

  // Makes the child boxes' backgrounds transparent. It stays in force for the panels drawn inside
  // them and is popped before the hotkeys panel.
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
  const ImVec2 origin = ImGui::GetCursorPos();
  // A short panel in two columns gets a fixed box; otherwise the box follows its content.
  const auto column_box = [&](const char* name, bool tall, const LauncherPanel* panel) {
    if (g_settings_two_col && !tall)
      ImGui::BeginChild(name, ImVec2(col, 240), ImGuiChildFlags_NavFlattened);
    else
      ImGui::BeginChild(name, ImVec2(col, 0), ImGuiChildFlags_AutoResizeY | ImGuiChildFlags_NavFlattened);
    panel->draw(m, theme);
    ImGui::EndChild();
  };
  // Both bottoms start at the origin, so a panel that is absent adds no height when the next one
  // is placed.
  float video_bottom = origin.y;
  if (video != nullptr) {
    column_box("set_l", video_tall(m), video);
    // Turns a screen position into the coordinates SetCursorPos uses, which start at the window's
    // corner and include the scroll. An item ending at 700 in a window at 100, scrolled by 50,
    // gives 700 - 100 + 50 = 650.
    video_bottom = ImGui::GetItemRectMax().y - ImGui::GetWindowPos().y + ImGui::GetScrollY();
  }
  float right_x = origin.x;
  float right_bottom = origin.y;
  if (audio != nullptr) {
    // Audio goes beside the video panel or, in one column, a gap below it. Without a video panel
    // the cursor isn't moved, so audio takes the left position even when there are two columns.
    if (video != nullptr) {
      if (g_settings_two_col) {
        right_x = origin.x + col + gap;
        ImGui::SetCursorPos(ImVec2(right_x, origin.y));
      } else {
        ImGui::SetCursorPos(ImVec2(origin.x, video_bottom + gap));
      }
    }
    const ImVec2 start = ImGui::GetCursorPos();
    // Remembered so that the further panels below line up under the audio panel, wherever it ended
    // up.
    right_x = start.x;
    column_box("set_r", audio_tall(m), audio);
    right_bottom = ImGui::GetItemRectMax().y - ImGui::GetWindowPos().y + ImGui::GetScrollY();
  }
  bool further = false;
  // The id list ends with a null entry, and the list itself may be null.
  for (int i = 0; ids != nullptr && ids[i] != nullptr; ++i) {
    const char* id = ids[i];
    // The three panels named here have places of their own and would otherwise be drawn twice;
    // empty ids are skipped as well.
    if (id[0] == 0 || std::strcmp(id, "video") == 0 || std::strcmp(id, "audio") == 0 || std::strcmp(id, "hotkeys") == 0)
      continue;
    const LauncherPanel* panel = find_composed(ids, id, m);
    // Ids that yield no panel for this model are passed over, and so are panels that aren't
    // assigned to column 1.
    if (panel == nullptr || panel->column != 1) continue;
    // With no audio panel to stack under, the panel is drawn at the current cursor and takes the
    // normal flow of the page.
    if (audio == nullptr) {
      panel->draw(m, theme);
      continue;
    }
    further = true;
    // Each further panel starts a gap below the one before it, since right_bottom is moved down
    // after every panel.
    ImGui::SetCursorPos(ImVec2(right_x, right_bottom + gap));
    char name[80];
    // The id in the name gives each panel its own child window. An id too long for the buffer is
    // cut, so the ids must differ within their first 73 characters.
    std::snprintf(name, sizeof name, "set_r_%s", id);
    // Its height is its panel's on this frame, so that a panel whose text grew is not cut by it.
    begin_fitted_child(name, col, ImGuiChildFlags_AutoResizeY | ImGuiChildFlags_NavFlattened);
    panel->draw(m, theme);
    end_fitted_child();
    right_bottom = ImGui::GetItemRectMax().y - ImGui::GetWindowPos().y + ImGui::GetScrollY();
  }
  if (audio != nullptr && (further || g_settings_two_col)) {
    // Continues below the taller of the two columns, so that the hotkeys don't overlap the other
    // one. In one column without further panels the cursor already stands below the audio box.
    ImGui::SetCursorPos(ImVec2(origin.x, std::max(video_bottom, right_bottom) + gap));
    // Moving the cursor alone doesn't enlarge the window's content; the empty item makes the new
    // position count for the scroll range.
    ImGui::Dummy(ImVec2(0, 0));
  }
  ImGui::PopStyleColor();
  // The lookup only decides whether the profile has the panel. It is drawn directly, over the full
  // width below both columns, rather than through the panel's own draw pointer.
  if (hotkeys != nullptr) panel_hotkeys_draw(m, theme);
}
