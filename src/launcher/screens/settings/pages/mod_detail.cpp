// The selected feature's pane: its name, package and version, its state, its description and its
// project page.
#include <SDL3/SDL.h>
#include <imgui.h>

#include <cstring>
#include <string>

#include "launcher/model/model_record.hpp"
#include "launcher/screens/settings/mod_rules.hpp"
#include "launcher/screens/settings/pages/mods_page.hpp"
#include "launcher/shell/assets.hpp"
#include "launcher/theme/theme.hpp"

namespace {

template <std::size_t N>
std::string field(const char (&text)[N]) {
  return std::string(text, strnlen(text, N));
}

void line(const LauncherTheme* theme, ZavColor LauncherTheme::* member, const std::string& text, bool wrapped) {
  if (theme != nullptr) {
    const ZavColor& c = theme->*member;
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(c.r, c.g, c.b, c.a));
  }
  if (wrapped) ImGui::PushTextWrapPos(0);
  ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
  if (wrapped) ImGui::PopTextWrapPos();
  if (theme != nullptr) ImGui::PopStyleColor();
}

}  // namespace

void draw_mod_feature_detail(LauncherModel*, const LauncherTheme* theme, int index,
                             const TrelkLauncherCModFeature& feature) {
  ImGui::PushID(index);
  line(theme, &LauncherTheme::accent2, field(feature.name), true);
  std::string package = field(feature.package_name);
  const std::string version = field(feature.version);
  if (!version.empty()) package += (package.empty() ? "" : " ") + version;
  if (!package.empty()) line(theme, &LauncherTheme::text_muted, package, true);
  const std::string status = field(feature.status_text);
  if (!status.empty())
    line(theme, feature.status_warning != 0 ? &LauncherTheme::warn : &LauncherTheme::text_muted, status, true);
  const std::string description = field(feature.description);
  if (!description.empty()) {
    ImGui::Spacing();
    line(theme, &LauncherTheme::text, description, true);
  }
  const std::string url = field(feature.source_url);
  if (!url.empty()) {
    std::string label = field(feature.source_label);
    if (label.empty()) label = launcher_i18n_text("Project page");
    ImGui::Spacing();
    // Only web links open; anything else a record names is shown as text.
    if (mod_link_openable(url.c_str())) {
      if (ImGui::SmallButton((label + "##source").c_str())) SDL_OpenURL(url.c_str());
      if (ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip)) ImGui::SetTooltip("%s", url.c_str());
    } else {
      line(theme, &LauncherTheme::text_muted, label + ": " + url, true);
    }
  }
  ImGui::PopID();
}
