// The settings row layout: a muted label on the left and its control right-aligned, in the wide form or
// in the compact form of the card pages. Kept apart from the Settings page so that the screens drawing
// mod options (the lobby room among them) take the rows without the page.
#include "launcher/screens/settings/pages/settings_rows.hpp"

#include <imgui.h>

#include <algorithm>

#include "launcher/model/model.hpp"
#include "launcher/screens/settings/mod_rules.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/assets.hpp"
#include "launcher/theme/theme.hpp"

bool g_settings_two_col = false;
bool g_psx_compact_settings = false;

namespace {

const char* tr(const char* text) { return launcher_i18n_text(text); }
float space_lg(const LauncherTheme* theme) { return theme != nullptr ? theme->space_lg : 16.0f; }

// A row's label in the theme's muted colour.
void row_label(const LauncherTheme* theme, const char* label) {
  if (theme != nullptr) {
    const ZavColor& c = theme->text_muted;
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(c.r, c.g, c.b, c.a));
  }
  ImGui::TextUnformatted(tr(label));
  if (theme != nullptr) ImGui::PopStyleColor();
}

}  // namespace

void row_label_right(const char* label, const LauncherTheme* theme, float control_width) {
  if (g_psx_compact_settings) {
    const float start_x = ImGui::GetCursorPosX();
    const float start_y = ImGui::GetCursorPosY();
    const float lw = std::min(0.48f * ImGui::GetContentRegionAvail().x, 190.0f);
    ImGui::AlignTextToFramePadding();
    ImGui::PushTextWrapPos(start_x + lw - (theme != nullptr ? theme->space_sm : 8.0f));
    row_label(theme, label);
    ImGui::PopTextWrapPos();
    ImGui::SameLine();
    ImGui::SetCursorPos(ImVec2(start_x + lw, start_y));
    return;
  }
  ImGui::AlignTextToFramePadding();
  row_label(theme, label);
  const char* tip = settings_label_tooltip(label);
  if (tip != nullptr && ImGui::IsItemHovered()) focus_tooltip("%s", tr(tip));
  ImGui::SameLine(0, 0);
  const float advance = std::max(space_lg(theme), ImGui::GetContentRegionAvail().x - control_width);
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + advance);
}

float settings_fit_w(const char* label, const LauncherTheme* theme, float content_width, bool with_arrow) {
  const float aw = ImGui::GetContentRegionAvail().x;
  if (g_psx_compact_settings) return std::min(aw - std::min(0.48f * aw, 190.0f), 230.0f);
  const ImGuiStyle& style = ImGui::GetStyle();
  float w = content_width + 2 * style.FramePadding.x + (with_arrow ? ImGui::GetFrameHeight() : 0.0f);
  w = std::max(150.0f, w);
  const float room = aw - ImGui::CalcTextSize(tr(label)).x - space_lg(theme);
  if (w > room) return room > 150 ? room : 150;
  return w;
}

void settings_measure_label(void* widest, const char* text) {
  float* w = static_cast<float*>(widest);
  if (text != nullptr) *w = std::max(*w, ImGui::CalcTextSize(tr(text)).x);
}

float settings_cycle_w(const LauncherModel* m, const char* label, const LauncherTheme* theme,
                       void (*cycle)(LauncherModel*), const char* (*label_of)(const LauncherModel*)) {
  float widest = 0;
  if (!g_psx_compact_settings) launcher_model_each_cycle_label(m, cycle, label_of, settings_measure_label, &widest);
  return settings_fit_w(label, theme, widest, false);
}
