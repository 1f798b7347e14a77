// The shared widgets: captions, containers, row labels, left elision, fitted images and the tab rows.
#include "launcher/screens/widgets/widgets.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cstdarg>
#include <cstring>
#include <string>

#include "launcher/model/model_record.hpp"
#include "launcher/screens/widgets/item_hooks.hpp"
#include "launcher/shell/assets.hpp"
#include "launcher/theme/theme.hpp"

// Draws small immediate-mode widgets into Dear ImGui's current window, so a frame must be running
// and a window begun. The hand-painted ones take their place and input from an invisible button or
// a dummy, and paint that rectangle through the window's draw list. Colours come from the theme
// passed in or from `g_th`, which starts null; its readers here have a fallback for that. No
// selection is kept between frames: the caller passes the current one in and takes the new one
// from the return value. Helpers that report a caption or read hover and focus work on the item
// submitted last, so they must directly follow it.
const LauncherTheme* g_th = nullptr;

namespace {

ImVec4 vec(const ZavColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }
// GetColorU32 multiplies in the style's current alpha, so a colour packed between BeginDisabled
// and EndDisabled comes out dimmed.
u32 packed(const ZavColor& c) { return ImGui::GetColorU32(vec(c)); }

// A button whose caption is drawn by hand tells the item hooks its caption with its id, as a labelled
// button would ("PLAY##play").
void report_caption(const char* caption, const char* id) {
#ifdef IMGUI_ENABLE_TEST_ENGINE
  ImGuiContext& g = *GImGui;
  // Without a listener, no label string is built for the frame.
  if (!g.TestEngineHookItems) return;
  const std::string label = std::string(caption) + id;
  IMGUI_TEST_ENGINE_ITEM_INFO(g.LastItemData.ID, label.c_str(), g.LastItemData.StatusFlags);
#else
  (void)caption;
  (void)id;
#endif
}

// Three bytes in UTF-8; `elide_left` copies exactly that many and puts the tail at offset 3.
constexpr const char* kEllipsis = "\xE2\x80\xA6";  // U+2026

}  // namespace

// A null at any step of the chain counts as "not this console"; the id must match exactly, case
// included.
bool is_ps2_host(const LauncherModel* m) {
  return m != nullptr && m->system_profile != nullptr && m->system_profile->console_id != nullptr &&
         std::strcmp(m->system_profile->console_id, "ps2") == 0;
}

void eyebrow_tracked(const char* caption) {
  if (caption == nullptr) caption = "";
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float h = ImGui::GetTextLineHeight();
  const u32 colour = g_th != nullptr ? packed(g_th->accent2) : ImGui::GetColorU32(ImGuiCol_Text);
  draw->AddRectFilled(ImVec2(at.x, at.y + 0.12f * h), ImVec2(at.x + 3, at.y + 0.9f * h), colour, 1.5f);
  // The text starts 10 right of the cursor, clear of the 3-wide bar. Two letters 8 and 6 wide take
  // x from 10 to 20.2 and then 28.4, and that last x is the width reserved below.
  float x = at.x + 10;
  for (const char* p = caption; *p != '\0'; ++p) {
    draw->AddText(ImVec2(x, at.y), colour, p, p + 1);
    x += ImGui::CalcTextSize(p, p + 1).x + 2.2f;
  }
  // Room without an id: several captions share a window, and a shared id would make Dear ImGui warn of a
  // conflict whenever the pointer rests on one.
  ImGui::Dummy(ImVec2(std::max(1.0f, x - at.x), h));
}

// As with any BeginChild, the caller must call EndChild even when this returns false. The child's
// background is painted as it begins, so the transparent colour can be popped at once and does not
// reach children nested in it. NavFlattened lets keyboard and pad moves cross the child's edge as
// if its items lay in the parent.
bool begin_container(const char* name, const ImVec2& size, int child_flags, int window_flags) {
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
  const bool shown = ImGui::BeginChild(name, size, child_flags | ImGuiChildFlags_NavFlattened, window_flags);
  ImGui::PopStyleColor();
  return shown;
}

bool begin_container(const char* name, const ImVec2& size) {
  return begin_container(name, size, ImGuiChildFlags_AutoResizeY, 0);
}

// Leaves the cursor on the same line, so the control it labels must be submitted next. The text is
// lowered by the frame padding to line up with a framed control; without a theme the gap is the
// style's own item spacing (-1).
void row_label(const char* label, const LauncherTheme* theme) {
  ImGui::AlignTextToFramePadding();
  if (theme != nullptr) ImGui::PushStyleColor(ImGuiCol_Text, vec(theme->text_muted));
  ImGui::TextUnformatted(launcher_i18n_text(label));
  if (theme != nullptr) ImGui::PopStyleColor();
  ImGui::SameLine(0, theme != nullptr ? theme->space_md : -1.0f);
}

// Keeps the end of the text, dropping bytes from the front until the ellipsis and the tail fit
// `width`. `size` counts the terminator: a result longer than size - 1 bytes is cut to that. `out`
// is terminated whenever it is written.
void elide_left(const char* text, float width, char* out, u64 size) {
  // A size of 0 would make size - 1 in `put` wrap round to a huge count.
  if (out == nullptr || size == 0) return;
  if (text == nullptr) text = "";
  const auto put = [&](const char* s) {
    const u64 n = std::min<u64>(std::strlen(s), size - 1);
    std::memcpy(out, s, n);
    out[n] = '\0';
  };
  const u64 length = std::strlen(text);
  if (ImGui::CalcTextSize(text, text + length).x <= width) return put(text);
  char candidate[320];
  for (u64 cut = 1; cut < length; ++cut) {
    // The buffer holds the 3-byte ellipsis, up to 316 bytes of tail and the terminator. For a text
    // of 400 bytes the tail is short of the real one until cut reaches 84 (400 - 84 = 316), so
    // that is the first candidate measured.
    const u64 rest = std::min<u64>(length - cut, sizeof candidate - 4);
    std::memcpy(candidate, kEllipsis, 3);
    std::memcpy(candidate + 3, text + length - rest, rest);
    candidate[3 + rest] = '\0';
    if (rest < length - cut) continue;  // the tail does not fit the working buffer yet
    if (ImGui::CalcTextSize(candidate).x <= width) return put(candidate);
  }
  // Not even the last byte fits beside the ellipsis: the ellipsis goes out alone, even where it is
  // wider than `width`.
  put(kEllipsis);
}

std::string elide_right(const char* text, float width) {
  const std::string whole = text != nullptr ? text : "";
  if (ImGui::CalcTextSize(whole.c_str()).x <= width) return whole;
  // Shortens from the end one whole character at a time, so a multi-byte character is never split.
  // Spaces left at the cut are trimmed before the ellipsis: "Ab cd" is tried as "Ab c…", then
  // "Ab…" (cut after the space), then "A…". If nothing fits, the bare ellipsis is returned
  // whatever its width.
  for (std::size_t keep = whole.size(); keep > 0;) {
    --keep;
    while (keep > 0 && (static_cast<unsigned char>(whole[keep]) & 0xC0) == 0x80) --keep;  // a character's start
    std::string candidate = whole.substr(0, keep);
    while (!candidate.empty() && candidate.back() == ' ') candidate.pop_back();
    candidate += kEllipsis;
    if (ImGui::CalcTextSize(candidate.c_str()).x <= width) return candidate;
  }
  return kEllipsis;
}

// Gives a text just drawn, which has no id of its own, an id and a label for the item hooks. The
// id is hashed on the current ID stack and the rectangle is the last item's, so call it straight
// after the text and inside the same PushID scope.
void report_text_item(const char* text, const char* id) {
#ifdef IMGUI_ENABLE_TEST_ENGINE
  ImGuiContext& g = *GImGui;
  if (!g.TestEngineHookItems) return;
  const ImGuiID item = ImGui::GetID(id);
  const ImRect rect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  // Plain text: Tab never reaches it, and neither may the arrows or the d-pad, which take these items too.
  ImGuiLastItemData data = g.LastItemData;
  // Set on a copy, so the real last item keeps its flags for whatever the caller asks about it
  // next.
  data.ItemFlags |= ImGuiItemFlags_NoNav;
  IMGUI_TEST_ENGINE_ITEM_ADD(item, rect, &data);
  const std::string label = std::string(text) + id;
  IMGUI_TEST_ENGINE_ITEM_INFO(item, label.c_str(), 0);
#else
  (void)text;
  (void)id;
#endif
}

// EndCombo is due only when this returns true. The reported label joins the value shown with the
// id's hidden part: a preview "Fast" with the id "Speed##s" gives "Fast##s", and with the id
// "speed" gives "Fast##speed".
bool begin_combo(const char* id, const char* preview, int flags) {
  // The list's id is taken first: an open list has begun the window of its entries since.
  const ImGuiID item = ImGui::GetID(id);
  const bool open = ImGui::BeginCombo(id, preview, flags);
#ifdef IMGUI_ENABLE_TEST_ENGINE
  // Dear ImGui tells the item hooks no label of a list. As for its other controls, a list outside the
  // window's view (scrolled away) is told nothing.
  ImGuiContext& g = *GImGui;
  // `open` is tested first because beginning the popup replaces the last item; the visibility test
  // speaks of the list's own box only while it is closed.
  if (g.TestEngineHookItems && (open || ImGui::IsItemVisible())) {
    const char* hidden = std::strstr(id, "##");
    std::string label = preview != nullptr ? preview : "";
    label += hidden != nullptr ? std::string(hidden) : "##" + std::string(id);
    IMGUI_TEST_ENGINE_ITEM_INFO(item, label.c_str(), open ? ImGuiItemStatusFlags_Opened : 0);
  }
#endif
  return open;
}

bool combo_entry(const char* label, bool current) {
  // The entry must be submitted before `combo_entry_focus`, which acts on the last item.
  const bool picked = ImGui::Selectable(label, current);
  combo_entry_focus(current);
  return picked;
}

// Dear ImGui gives a list that opens the focus of its first entry unless an entry asks for it on the
// list's first frame, and scrolls that entry into view. A list opened by the mouse, which hides the focus
// ring, keeps its first entry and its scroll as before. A window that skips its items drew no entry.
void combo_entry_focus(bool current) {
  if (current && GImGui->NavCursorVisible && !ImGui::GetCurrentWindow()->SkipItems) ImGui::SetItemDefaultFocus();
}

// Colours are packed here with the style alpha of this moment, so a look kept after the theme
// changes still shows the old colours. A null theme yields the struct's defaults.
TkuiPlayerTabsLook dash_tabs_look(const LauncherTheme* theme) {
  TkuiPlayerTabsLook look{};
  if (theme == nullptr) return look;
  look.tab = packed(theme->control);
  look.tab_hovered = packed(theme->control_hovered);
  look.tab_selected = packed(theme->panel);
  look.tab_border = packed(theme->border);
  look.text = packed(theme->text_muted);
  look.text_selected = packed(theme->text);
  look.accent = packed(theme->accent);
  look.status_on = packed(theme->good);
  look.status_off = packed(theme->text_muted);
  look.height = 34;
  look.spacing = 4;
  look.rounding = theme->radius_sm;
  return look;
}

namespace {

// The room an icon and its gap take before the label. The values must agree with the text offsets
// in `tkui_tab_rows` (22 after a controller, 16 after a dot); otherwise the content is drawn off
// centre. No icon array means a dot on each tab.
float icon_width(const TkuiTabIcon* icons, int i) {
  if (icons == nullptr) return 16;
  switch (icons[i]) {
    case kTabIconNone: return 0;
    case kTabIconController: return 22;
    default: return 16;
  }
}

// The outline reaches 8 to each side of `gx`. The caller passes x0 + 8, so it starts at x0 and
// leaves 6 of its 22 as the gap before the label.
void draw_controller_glyph(ImDrawList* draw, float gx, float cy, u32 colour) {
  const ImVec2 outline[] = {{gx - 5, cy - 4}, {gx + 5, cy - 4}, {gx + 8, cy + 3}, {gx + 6, cy + 5},
                            {gx + 2, cy + 2}, {gx - 2, cy + 2}, {gx - 6, cy + 5}, {gx - 8, cy + 3}};
  draw->AddPolyline(outline, 8, colour, ImDrawFlags_Closed, 1.5f);
  draw->AddLine(ImVec2(gx - 5.5f, cy), ImVec2(gx - 1.5f, cy), colour, 1.3f);
  draw->AddLine(ImVec2(gx - 3.5f, cy - 2), ImVec2(gx - 3.5f, cy + 2), colour, 1.3f);
  draw->AddCircleFilled(ImVec2(gx + 3, cy - 1), 1.1f, colour);
  draw->AddCircleFilled(ImVec2(gx + 5, cy + 1), 1.1f, colour);
}

}  // namespace

// Lays out up to 8 tabs in as many rows as they need and returns the selected index: a clicked
// tab, else the one `step` leads to, else `selected` clamped into range. Arrays that are not null
// need an entry for each tab shown. A count of 0 or less draws nothing and returns 0, the same
// value as the first tab. A click changes the result but not this frame's picture; the tab looks
// selected once the caller passes the result back in.
int tkui_tab_rows(const char* id, int count, int selected, const char* const* labels, const bool* flags, float width,
                  const TkuiPlayerTabsLook& look, int max_per_row, int step, const TkuiTabIcon* icons,
                  const u32* colours) {
  if (count <= 0) return 0;
  const int n = std::min(count, 8);
  int sel = std::clamp(selected, 0, n - 1);
  // Wraps at both ends. With 4 tabs, a step of -1 from tab 0 gives ((4 + 0 - 1) % 4 + 4) % 4 = 3;
  // the second + 4 covers steps below -n, where the first remainder is negative.
  if (step != 0) sel = ((n + sel + step) % n + n) % n;
  const auto label_of = [&](int i) { return labels != nullptr && labels[i] != nullptr ? labels[i] : ""; };

  float need = 0;
  for (int i = 0; i < n; ++i) {
    const float text = ImGui::CalcTextSize(label_of(i)).x;
    need = std::max(need, icons != nullptr ? icon_width(icons, i) + text + 16 : text + 32);
  }
  // Tabs per row: the most allowed, then two, then one, with no counts tried between. With width
  // 400, spacing 4 and four tabs a tab gets (400 - 12) / 4 = 97; if the widest needs 120, two per
  // row give 198 and fit. At width 200 two give 98, so each tab takes a full row, even if its
  // label is wider still.
  int k = std::max(1, std::min(max_per_row, n));
  float tab_w = width;
  if (k <= 1) {
    k = 1;
  } else {
    tab_w = (width - (k - 1) * look.spacing) / k;
    if (tab_w < need) {
      k = 2;
      tab_w = (width - look.spacing) / 2;
      if (tab_w < need) {
        k = 1;
        tab_w = width;
      }
    }
  }

  int result = sel;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // The list's id and the tab's index together keep the repeated "##tab" ids apart.
  ImGui::PushID(id);
  // Sets the vertical gap between rows; the gap along a row is passed to SameLine.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(look.spacing, look.spacing));
  for (int i = 0; i < n; ++i) {
    ImGui::PushID(i);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // An invisible button is left out of keyboard and pad navigation unless EnableNav is given.
    const bool clicked = ImGui::InvisibleButton("##tab", ImVec2(tab_w, look.height), ImGuiButtonFlags_EnableNav);
    const bool hovered = ImGui::IsItemHovered();
    if (clicked) result = i;
    // -1 means the item just submitted, so this must come after the button. It runs only on a
    // frame with a step; otherwise the tabs would take the focus every frame.
    if (step != 0 && i == sel) ImGui::SetKeyboardFocusHere(-1);
    const ImVec2 end(at.x + tab_w, at.y + look.height);
    const bool is_sel = i == sel;
    if (is_sel) {
      draw->AddRectFilled(at, end, look.tab_selected, look.rounding);
      draw->AddRect(at, end, look.tab_border, look.rounding, 0, 1.0f);
      draw->AddRectFilled(ImVec2(at.x + look.rounding, end.y - 3), ImVec2(end.x - look.rounding, end.y), look.accent,
                          1.5f);
    } else {
      draw->AddRectFilled(at, end, hovered ? look.tab_hovered : look.tab, look.rounding);
    }
    const char* label = label_of(i);
    const float text_w = ImGui::CalcTextSize(label).x;
    const TkuiTabIcon icon = icons != nullptr ? icons[i] : kTabIconDot;
    const float content = icon_width(icons, i) + text_w;
    // Icon and label are centred as one block. In a tab 100 wide, a dot (16) and a 40-wide label
    // make 56, so the block starts at 22 and the label at 38.
    const float x0 = at.x + (tab_w - content) / 2;
    const float cy = at.y + look.height / 2;
    const bool on = flags != nullptr && flags[i];
    float text_x = x0;
    if (icon == kTabIconController) {
      draw_controller_glyph(draw, x0 + 8, cy, on ? look.status_on : look.status_off);
      text_x = x0 + 22;
    } else if (icon != kTabIconNone) {
      // `colours` replaces the status colour for dots only; on or off still shows as a filled dot
      // or a ring.
      const u32 dot = colours != nullptr ? colours[i] : (on ? look.status_on : look.status_off);
      if (on) {
        draw->AddCircleFilled(ImVec2(x0 + 5, cy), 5, dot);
      } else {
        draw->AddCircle(ImVec2(x0 + 5, cy), 5, dot, 0, 1.5f);
      }
      text_x = x0 + 16;
    }
    draw->AddText(ImVec2(text_x, at.y + (look.height - ImGui::GetTextLineHeight()) / 2),
                  is_sel ? look.text_selected : look.text, label);
    // With k = 2 and 5 tabs, tabs 0 and 2 are followed by SameLine. The last tab never is, or the
    // caller's next widget would land beside it.
    if ((i + 1) % k != 0 && i + 1 < n) ImGui::SameLine(0, look.spacing);
    ImGui::PopID();
  }
  ImGui::PopStyleVar();
  ImGui::PopID();
  return result;
}

// Scales the picture up or down to touch the nearer limit, keeping its proportions: 640x480 in a
// 200x100 box takes the scale 100/480 and shows about 133x100. It then takes only that size in the
// layout, while a missing or empty texture reserves the full box.
void image_fit(const LauncherTexture& texture, float max_width, float max_height) {
  if (texture.id == 0 || texture.width <= 0 || texture.height <= 0) {
    ImGui::Dummy(ImVec2(max_width, max_height));
    return;
  }
  const float scale = std::min(max_width / texture.width, max_height / texture.height);
  ImGui::Image(ImTextureRef(static_cast<ImTextureID>(texture.id)),
               ImVec2(texture.width * scale, texture.height * scale), ImVec2(0, 0), ImVec2(1, 1));
}

// Returns true only on the frame an enabled button is pressed. The glow and the focus ring are
// painted outside `size`, which is all the layout reserves, so neighbours need some room.
bool neon_cta(const char* id, const char* label, const ImVec2& size, bool enabled, bool arrow) {
  const LauncherTheme fallback{};
  const LauncherTheme& th = g_th != nullptr ? *g_th : fallback;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const ImVec2 q(p.x + size.x, p.y + size.y);
  const float r = th.radius_sm;
  if (!enabled) ImGui::BeginDisabled();
  const bool pressed = ImGui::InvisibleButton(id, size, ImGuiButtonFlags_EnableNav);
  const char* caption = label != nullptr ? label : "";
  // Must directly follow the button: it reports under the last item's id.
  report_caption(caption, id);
  const bool hovered = enabled && ImGui::IsItemHovered();
  const bool focused = ImGui::IsItemFocused();
  ZavColor top = th.panel_hovered, bottom = th.panel;
  if (enabled) {
    const float g = hovered ? 0.16f : 0.10f;
    // Painted from the outside in, before the body covers the middle. The layer k = 6 reaches 12
    // out at a sixth of the strength and k = 1 reaches 2 out at full strength; as they overlap,
    // the glow thickens toward the edge.
    for (int k = 6; k >= 1; --k) {
      ZavColor glow = th.accent;
      glow.a = th.accent.a * (7 - k) * g / 6;
      draw->AddRectFilled(ImVec2(p.x - 2 * k, p.y - 2 * k), ImVec2(q.x + 2 * k, q.y + 2 * k), packed(glow), r + 2 * k);
    }
    top = th.accent;
    bottom = th.accent_dim;
  }
  draw->AddRectFilled(p, q, packed(bottom), r);
  draw->PushClipRect(p, q, true);
  draw->AddRectFilledMultiColor(p, q, packed(top), packed(top), packed(bottom), packed(bottom));
  draw->PopClipRect();
  ZavColor border = th.border;
  if (enabled) {
    border = th.accent;
    border.a *= hovered ? 0.9f : 0.5f;
  }
  draw->AddRect(p, q, packed(border), r, 0, 1.0f);
  if (focused) {
    draw->AddRect(ImVec2(p.x - 2, p.y - 2), ImVec2(q.x + 2, q.y + 2), packed(th.focus_ring), r + 2, 0,
                  th.focus_ring_width);
  }
  const u32 text = packed(enabled ? th.accent_text : th.text_muted);
  const float text_w = ImGui::CalcTextSize(caption).x;
  // 21 is the arrow's 11 plus a gap of 10. In a button 200 wide with a 79-wide caption the content
  // is 100, so the arrow starts at 50 and the text at 71.
  const float content = text_w + (arrow ? 21 : 0);
  const float x0 = p.x + (size.x - content) / 2;
  const float cy = p.y + size.y / 2;
  float text_x = x0;
  if (arrow) {
    draw->AddTriangleFilled(ImVec2(x0, cy - 6.05f), ImVec2(x0, cy + 6.05f), ImVec2(x0 + 11, cy), text);
    text_x = x0 + 21;
  }
  const ImVec2 text_pos(text_x, cy - ImGui::GetTextLineHeight() / 2);
  draw->AddText(text_pos, text, caption);
  // Drawn by hand, the caption still reaches Dear ImGui's text log as a button's label does.
  if (GImGui->LogEnabled) ImGui::LogRenderedText(&text_pos, caption);
  if (!enabled) ImGui::EndDisabled();
  return pressed && enabled;
}

// Takes printf-style arguments. OverridePrevious makes this tip replace one already submitted in
// the frame. When the tooltip does not begin, it returns before the argument list is opened and
// without EndTooltip.
void focus_tooltip(const char* format, ...) {
  place_focus_tooltip();
  if (!ImGui::BeginTooltipEx(ImGuiTooltipFlags_OverridePrevious, ImGuiWindowFlags_None)) return;
  // As wide as its longest line, up to the window's width less the tip's margins there: a longer line
  // wraps, where Dear ImGui would cut the tip at the window's edge.
  const ImGuiStyle& style = ImGui::GetStyle();
  const float widest = ImGui::GetMainViewport()->WorkSize.x - 2 * (4.0f + style.WindowPadding.x);
  // The wrap position is a window-local x, not a width, hence the cursor's x added. With a work
  // area 1280 wide and padding 8 the text may be 1280 - 2 * 12 = 1256 wide; the floor of 8 font
  // sizes keeps it readable in a very narrow window.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + std::max(widest, ImGui::GetFontSize() * 8));
  va_list args;
  va_start(args, format);
  ImGui::TextV(format, args);
  va_end(args);
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

// Measures only what shows, leaving out anything from "##" on. A caption 90 wide with padding 8
// needs 106, so a `width` of 100 grows to 106 and one of 120 stays.
float fitted_button_width(const char* caption, float width) {
  return std::max(width, ImGui::CalcTextSize(caption, nullptr, true).x + 2 * ImGui::GetStyle().FramePadding.x);
}

// The caller calls EndTooltip only when this returns true.
bool begin_focus_tooltip() {
  place_focus_tooltip();
  return ImGui::BeginTooltip();
}

void value_slider_tip(const char* tip) {
  const ImGuiContext& g = *GImGui;
  // While the focus ring leads, Dear ImGui reports the focused item as hovered, so this one test
  // lets both mouse and keys through.
  if (!ImGui::IsItemHovered()) return;
  // The mouse types a value with a Ctrl+click; the keys, which reach the slider as a slider, with Ctrl+Enter.
  const bool by_keys = ImGui::IsItemFocused() && g.NavCursorVisible && g.NavHighlightItemUnderNav &&
                       (g.LastItemData.ItemFlags & ImGuiItemFlags_Inputable) != 0 &&
                       !ImGui::TempInputIsActive(g.LastItemData.ID);
  const bool has_tip = tip != nullptr && tip[0] != '\0';
  // The tooltip is begun last, once there is a line to show, so an empty one never opens.
  if ((!has_tip && !by_keys) || !begin_focus_tooltip()) return;
  if (has_tip) ImGui::TextUnformatted(tip);
  if (by_keys) ImGui::TextUnformatted(launcher_i18n_text("Ctrl+Enter types a value."));
  ImGui::EndTooltip();
}
