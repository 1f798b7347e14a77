// Texts of the mods and settings pages: provider record fields (which may fill their buffer with no
// terminator) as strings, copies into fixed buffers cut at their end, and lines in a theme colour.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "launcher/screens/widgets/widgets.hpp"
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
  begin_focus_tooltip();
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

// Items captioned with a provider's, host's or file's text. Dear ImGui hides whatever follows a "##" in
// a label (and takes a "###" as a new id), so these items get only an id, made from the text and `id`,
// and the text is drawn over them whole. The item hooks hear the text with the id appended, as they would
// from a labelled item.
namespace detail {

inline ImVec2 text_size(const std::string& text) {
  return ImGui::CalcTextSize(text.data(), text.data() + text.size(), false);
}

// The text inside [min, max] (clipped there, and to the item's rectangle), placed by `align`.
inline void draw_caption(const std::string& text, ImVec2 min, ImVec2 max, ImVec2 align) {
  if (!ImGui::IsItemVisible()) return;
  const ImVec2 size = text_size(text);
  const ImVec2 at(min.x + std::max(0.0f, (max.x - min.x - size.x) * align.x),
                  min.y + std::max(0.0f, (max.y - min.y - size.y) * align.y));
  ImGui::PushClipRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), true);
  ImGui::RenderText(at, text.data(), text.data() + text.size(), false);
  ImGui::PopClipRect();
}

inline void report_label(const std::string& text, const char* id) {
#ifdef IMGUI_ENABLE_TEST_ENGINE
  ImGuiContext& g = *GImGui;
  if (!g.TestEngineHookItems || g.CurrentWindow->SkipItems) return;
  const std::string label = text + id;
  IMGUI_TEST_ENGINE_ITEM_INFO(g.LastItemData.ID, label.c_str(), g.LastItemData.StatusFlags);
#else
  (void)text;
  (void)id;
#endif
}

}  // namespace detail

// A selectable showing `text` whole; `id` begins with "##". A zero size is the text's own, spanning the
// row as a labelled selectable does.
inline bool verbatim_selectable(const std::string& text, const char* id, bool selected, ImGuiSelectableFlags flags = 0,
                                ImVec2 size = ImVec2(0, 0)) {
  if (ImGui::GetCurrentWindow()->SkipItems) return false;
  const ImVec2 natural = detail::text_size(text);
  if (size.x == 0) flags |= ImGuiSelectableFlags_SpanAvailWidth;
  const ImVec2 item(size.x != 0 ? size.x : natural.x, size.y != 0 ? size.y : natural.y);
  ImVec2 at = ImGui::GetCursorScreenPos();
  at.y += GImGui->CurrentWindow->DC.CurrLineTextBaseOffset;
  ImGui::PushID(text.data(), text.data() + text.size());
  const bool pressed = ImGui::Selectable(id, selected, flags, item);
  ImGui::PopID();
  const float right = size.x != 0 && (flags & ImGuiSelectableFlags_SpanAvailWidth) == 0
                          ? at.x + size.x
                          : ImGui::GetItemRectMax().x - ImGui::GetStyle().ItemSpacing.x * 0.5f;
  detail::draw_caption(text, at, ImVec2(right, at.y + item.y), ImGui::GetStyle().SelectableTextAlign);
  detail::report_label(text, id);
  return pressed;
}

// A selectable spanning the row, `size` high, showing `text` and under it `note` in the theme's muted
// colour, half an item spacing lower than a second line of text would stand, so that the two read as a
// name and a note on it rather than as two names. Its id and the label the item hooks hear are those of
// verbatim_selectable with the two lines as one text.
inline bool noted_selectable(const std::string& text, const std::string& note, const char* id, bool selected,
                             ImVec2 size, const LauncherTheme* theme) {
  if (ImGui::GetCurrentWindow()->SkipItems) return false;
  const std::string whole = text + "\n" + note;
  ImVec2 at = ImGui::GetCursorScreenPos();
  at.y += GImGui->CurrentWindow->DC.CurrLineTextBaseOffset;
  ImGui::PushID(whole.data(), whole.data() + whole.size());
  const bool pressed = ImGui::Selectable(id, selected, ImGuiSelectableFlags_SpanAvailWidth, size);
  ImGui::PopID();
  const ImVec2 align(ImGui::GetStyle().SelectableTextAlign.x, 0.0f);
  const ImVec2 max(ImGui::GetItemRectMax().x - ImGui::GetStyle().ItemSpacing.x * 0.5f, at.y + size.y);
  detail::draw_caption(text, at, max, align);
  const float below = at.y + detail::text_size(text).y + ImGui::GetStyle().ItemSpacing.y * 0.5f;
  if (theme != nullptr)
    ImGui::PushStyleColor(ImGuiCol_Text,
                          ImVec4(theme->text_muted.r, theme->text_muted.g, theme->text_muted.b, theme->text_muted.a));
  detail::draw_caption(note, ImVec2(at.x, below), max, align);
  if (theme != nullptr) ImGui::PopStyleColor();
  detail::report_label(whole, id);
  return pressed;
}

// A drop-down list's entry captioned so, where the focus starts when it is the current choice (as
// combo_entry's).
inline bool verbatim_combo_entry(const std::string& text, const char* id, bool current) {
  const bool picked = verbatim_selectable(text, id, current);
  combo_entry_focus(current);
  return picked;
}

// A button showing `text` whole; `id` begins with "##". A zero extent is the text's plus the padding.
inline bool verbatim_button(const std::string& text, const char* id, ImVec2 size = ImVec2(0, 0), bool small = false) {
  if (ImGui::GetCurrentWindow()->SkipItems) return false;
  const ImVec2 natural = detail::text_size(text);
  if (small) ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(ImGui::GetStyle().FramePadding.x, 0));
  const ImVec2 pad = ImGui::GetStyle().FramePadding;
  if (size.x == 0) size.x = natural.x + 2 * pad.x;
  if (size.y == 0) size.y = natural.y + 2 * pad.y;
  ImGui::PushID(text.data(), text.data() + text.size());
  const bool pressed =
      ImGui::ButtonEx(id, size, static_cast<ImGuiButtonFlags>(small ? ImGuiButtonFlags_AlignTextBaseLine : 0));
  ImGui::PopID();
  const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
  detail::draw_caption(text, ImVec2(min.x + pad.x, min.y + pad.y), ImVec2(max.x - pad.x, max.y - pad.y),
                       ImGui::GetStyle().ButtonTextAlign);
  if (small) ImGui::PopStyleVar();
  detail::report_label(text, id);
  return pressed;
}

// A collapsing header showing `text` whole after its arrow, where a labelled header puts its label; its
// open state is kept under `id` alone.
inline bool verbatim_header(const std::string& text, const char* id, ImGuiTreeNodeFlags flags = 0) {
  if (ImGui::GetCurrentWindow()->SkipItems) return false;
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 cursor = ImGui::GetCursorScreenPos();
  const ImVec2 at(cursor.x + ImGui::GetFontSize() + style.FramePadding.x * 3,
                  cursor.y + std::max(style.FramePadding.y, GImGui->CurrentWindow->DC.CurrLineTextBaseOffset));
  const bool open = ImGui::CollapsingHeader(id, flags);
  detail::draw_caption(text, at, ImGui::GetItemRectMax(), ImVec2(0, 0));
  detail::report_label(text, id);
  return open;
}

inline void small_space(const LauncherTheme* theme) {
  ImGui::Dummy(ImVec2(0, theme != nullptr ? theme->space_sm : 8.0f));
}

}  // namespace page_text
