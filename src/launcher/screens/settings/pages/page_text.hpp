// Texts of the mods and settings pages: provider record fields (which may fill their buffer with no
// terminator) as strings, copies into fixed buffers cut at their end, and lines in a theme colour.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "launcher/theme/theme.hpp"

namespace page_text {

template <std::size_t N>
std::string field(const char (&text)[N]) {
  return std::string(text, strnlen(text, N));
}

template <std::size_t N>
void put(char (&out)[N], const std::string& text) {
  const std::size_t n = std::min(text.size(), N - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// A line in one of the theme's colours (the style's text colour without a theme), drawn unformatted.
inline void coloured(const LauncherTheme* theme, ZavColor LauncherTheme::* member, const std::string& text,
                     bool wrapped = false) {
  if (theme != nullptr) {
    const ZavColor& c = theme->*member;
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(c.r, c.g, c.b, c.a));
  }
  if (wrapped) ImGui::PushTextWrapPos(0);
  ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
  if (wrapped) ImGui::PopTextWrapPos();
  if (theme != nullptr) ImGui::PopStyleColor();
}

// An option's description as its tooltip, wrapped at 420 pixels.
inline void wrapped_tooltip(const std::string& text) {
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(420);
  ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

// Combos whose preview is a provider's, host's or file's text open with kVerbatimPreview and draw the
// preview after the combo with verbatim_preview, so that a "##" or "%" in it shows as it stands.
inline constexpr ImGuiComboFlags kVerbatimPreview = ImGuiComboFlags_CustomPreview;
// The combo stays the last item, for the hover and edit tests that follow it.
inline void verbatim_preview(const std::string& text) {
  if (!ImGui::BeginComboPreview()) return;
  const ImGuiLastItemData combo = GImGui->LastItemData;
  ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
  ImGui::EndComboPreview();
  GImGui->LastItemData = combo;
}

inline void small_space(const LauncherTheme* theme) {
  ImGui::Dummy(ImVec2(0, theme != nullptr ? theme->space_sm : 8.0f));
}

}  // namespace page_text
