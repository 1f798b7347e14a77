// Drawing routines the game and media panels share.
#pragma once

#include <imgui.h>

#include <string_view>

#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/theme/theme.hpp"

namespace launcher_game_draw {

inline ImVec4 colour(const ZavColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// One line of text in a colour.
inline void coloured(const ZavColor& c, std::string_view text) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour(c));
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
}

// Text wrapped at the window's edge, in a colour.
inline void wrapped(const ZavColor& c, std::string_view text) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour(c));
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

// A tooltip for the last item while it is hovered, also when it is disabled; nothing for an empty text.
inline void tooltip(const char* text) {
  if (text == nullptr || text[0] == '\0') return;
  if (!ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled | ImGuiHoveredFlags_ForTooltip)) return;
  begin_focus_tooltip();
  ImGui::PushTextWrapPos(ImGui::GetFontSize() * 30.0f);
  ImGui::TextUnformatted(text);
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

inline void spacer(float height) { ImGui::Dummy(ImVec2(0.0f, height)); }

// A link to a web page, opened in the desktop's browser and shown on hover; without an address, its text.
void draw_text_link(const char* label, const char* address);

}  // namespace launcher_game_draw
