// The in-game menu drawn with Dear ImGui over the game: the launcher theme scaled to the display, the
// page list and rows in one or two columns, the footer with its hint and status, and the toast. Clicks,
// hovers and text entry turn into the menu's own operations.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "launcher/ingame_menu/menu_record.hpp"
#include "launcher/theme/theme.hpp"

namespace {

// GetColorU32 also multiplies in the style's current alpha. Text drawn with packed() inside
// BeginDisabled is therefore faded once more, on top of the alpha factor given here.
ImVec4 colour(const ZavColor& c, f32 alpha_factor = 1.0f) { return {c.r, c.g, c.b, c.a * alpha_factor}; }
ImU32 packed(const ZavColor& c, f32 alpha_factor = 1.0f) { return ImGui::GetColorU32(colour(c, alpha_factor)); }

struct Metrics {
  f32 space_sm, space_md, space_lg, radius_sm, radius_lg, row_height;
};

// The values fill Metrics by position, so their order has to follow the field order of the struct.
Metrics scaled(const LauncherTheme& th, f32 factor) {
  return {th.space_sm * factor,  th.space_md * factor,  th.space_lg * factor,
          th.radius_sm * factor, th.radius_lg * factor, th.row_height * factor};
}

// The page list: a click enters a page in one column; hovering, and clicking in two columns, previews it.
void draw_sections(TrelkRuntimeUi* ui, const Metrics& m, bool click_enters) {
  for (u64 i = 0; i < ui->pages.size(); ++i) {
    // The index as ID keeps two pages with the same title apart.
    ImGui::PushID(static_cast<int>(i));
    const bool clicked =
        ImGui::Selectable(ui->pages[i].c_str(), i == ui->page, ImGuiSelectableFlags_None, ImVec2(0, m.row_height));
    const bool hovered = ImGui::IsItemHovered();
    ImGui::PopID();
    if (clicked && click_enters) {
      trelk_runtime_ui_enter_section(ui, i);
      continue;
    }
    // The test against the current page keeps a resting pointer from entering the same page again
    // on each frame.
    if ((hovered || clicked) && i != ui->page) {
      // Entering a section may move the focus into its rows. Putting the old in_section back
      // leaves the focus where it was, so the page changes as a mere preview.
      const s32 focus = ui->in_section;
      trelk_runtime_ui_enter_section(ui, i);
      ui->in_section = focus;
    }
  }
}

// Scrolls the last item into view when the selection moved since the last frame.
void reveal_changed_row(bool changed) {
  // Scrolling only after a change leaves the user free to scroll the selected row out of view with
  // the wheel; otherwise each frame would pull it back.
  if (!changed) return;
  // Item rectangles are in screen coordinates, so the visible band is too: the window's position
  // and height, less the padding at both ends. A row wholly inside the band causes no scroll.
  const f32 top = ImGui::GetWindowPos().y + ImGui::GetStyle().WindowPadding.y;
  const f32 bottom = ImGui::GetWindowPos().y + ImGui::GetWindowHeight() - ImGui::GetStyle().WindowPadding.y;
  if (ImGui::GetItemRectMin().y < top) {
    ImGui::SetScrollHereY(0.0f);
  } else if (ImGui::GetItemRectMax().y > bottom) {
    ImGui::SetScrollHereY(1.0f);
  }
}

// Draws the rows of the current page or folder and applies clicks to them at once. The child
// window's storage remembers the selection and page of the previous frame, which is how a move
// made outside this function, by pad or keyboard, is noticed and scrolled to. Hovering also moves
// the selection, so a half-hidden row under the pointer is pulled into view on the next frame.
void draw_items(TrelkRuntimeUi* ui, const LauncherTheme& th, const Metrics& m, bool touch, f32 g) {
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID row_key = ImGui::GetID("last-selected-row"), page_key = ImGui::GetID("last-selected-page");
  ImGui::PushID(static_cast<int>(ui->page));
  // Hashing the folder name under the page index gives equal folder names on two pages different
  // identities, so switching between them counts as a change.
  const int page_identity = static_cast<int>(ImGui::GetID(ui->folder));
  ImGui::PopID();
  // With the focus outside the rows the selection is -1. The default of -2 matches neither that
  // nor a row index, so the first draw always counts as changed.
  const int selected_now = ui->in_section ? static_cast<int>(ui->row) : -1;
  const bool changed = storage->GetInt(row_key, -2) != selected_now || storage->GetInt(page_key, 0) != page_identity;
  storage->SetInt(row_key, selected_now);
  storage->SetInt(page_key, page_identity);
  // Hovering can change ui->row in the middle of the loop. Comparing with the value from the start
  // keeps the reveal on a single row.
  const u64 selected_at_start = ui->row;

  const u64 count = menu_row_count(ui);
  for (u64 i = 0; i < count; ++i) {
    MenuRow row{};
    if (!menu_row_at(ui, i, &row)) break;
    // Rows share fixed widget labels such as "##setting", "-" and "+"; the row index makes their
    // IDs unique.
    ImGui::PushID(static_cast<int>(i));
    const bool selected = ui->in_section && ui->row == i;
    if (row.item == nullptr) {
      char label[200];
      // The folder name is printed by its length, so it needs no terminator. A name too long for
      // the buffer is cut and loses its arrow.
      std::snprintf(label, sizeof label, "%.*s  >", static_cast<int>(row.folder.size()), row.folder.data());
      const bool clicked = ImGui::Selectable(label, selected, ImGuiSelectableFlags_None, ImVec2(0, m.row_height));
      if (i == selected_at_start) reveal_changed_row(changed);
      if (ImGui::IsItemHovered()) ui->row = i, ui->in_section = 1;
      // The ID is popped before the click is handled, so the break below leaves the ID stack
      // balanced.
      ImGui::PopID();
      if (clicked) {
        ui->row = i;
        ui->in_section = 1;
        trelk_runtime_ui_enter_folder(ui, i);
        break;  // the rows below belong to the page left behind
      }
      continue;
    }
    const TrelkRuntimeUiItem* item = row.item;
    const bool enabled = trelk_runtime_ui_item_enabled(ui, item) != 0;
    char value[128];
    menu_detail_value_text(ui, item, value, sizeof value);
    const f32 width = ImGui::GetContentRegionAvail().x;
    const bool has_help = item->help != nullptr && item->help[0] != '\0';
    // ImGui does not wrap at a width of zero or less, hence the floor of 1 for very narrow
    // windows.
    const f32 wrap = std::max(1.0f, width - 2 * m.space_md);
    const f32 line = ImGui::GetTextLineHeight();
    const f32 help_height = has_help ? ImGui::CalcTextSize(item->help, nullptr, false, wrap).y : 0.0f;
    // One line of help costs only space_sm, and further lines add their own height. With a row
    // height of 40, space_sm 8 and 16-pixel lines, two lines of help give 40 + 8 + (32 - 16) = 64.
    const f32 t = has_help ? m.row_height + m.space_sm + std::max(0.0f, help_height - line) : m.row_height;
    const f32 button_w = touch ? std::max(76.0f, 0.9f * t) : 38 * g;
    const f32 gap = touch ? 12.0f : 6 * g;
    // Moves the value text left of the - and + buttons. It depends on the kind alone, so the value
    // stays in place when a range row is disabled and has no buttons.
    const f32 reserved = item->kind == kTrelkUiRange ? 2 * button_w + gap + m.space_sm : 0.0f;

    // ImGui reports neither hover nor click for a disabled item, so the pointer cannot select or
    // change such a row.
    ImGui::BeginDisabled(!enabled);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // Buttons and the text box are laid over the row's Selectable. Without the overlap flag the
    // Selectable, submitted first, would keep the pointer to itself.
    const bool overlap = item->kind == kTrelkUiRange || item->kind == kTrelkUiText;
    const bool clicked = ImGui::Selectable(
        "##setting", selected, overlap ? ImGuiSelectableFlags_AllowOverlap : ImGuiSelectableFlags_None, ImVec2(0, t));
    if (i == selected_at_start) reveal_changed_row(changed);
    if (ImGui::IsItemHovered()) ui->row = i, ui->in_section = 1;
    if (clicked) {
      ui->row = i;
      ui->in_section = 1;
      // On a range row a click only selects, since its two buttons do the stepping.
      if (item->kind != kTrelkUiRange) trelk_runtime_ui_adjust_current(ui, 1, 1, 0);
    }
    // The start of the next row, kept because the widgets placed over this row move the cursor.
    const ImVec2 end = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const f32 right = origin.x + width;
    draw->AddText(ImVec2(origin.x + m.space_md, origin.y + m.space_sm),
                  enabled ? packed(th.text) : packed(th.text_muted, 0.65f), item->label != nullptr ? item->label : "");
    const bool editing_here = ui->editing && selected && item->kind == kTrelkUiText;
    const f32 box_h = touch ? std::max(0.72f * t, ImGui::GetFrameHeight()) : ImGui::GetFrameHeight();
    if (editing_here) {
      const f32 box_w = touch ? std::clamp(0.42f * width, 240.0f, 520.0f) : 200 * g;
      ImGui::SetCursorScreenPos(ImVec2(right - m.space_md - box_w, origin.y + (t - box_h) / 2));
      ImGui::SetNextItemWidth(box_w);
      // The focus request applies to the next widget, so it has to precede InputText. It is made
      // only while nothing is active, so that it does not pull the focus from an item the user is
      // pressing.
      if (!ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
      const bool entered = ImGui::InputText("##edit", ui->edit_text, sizeof ui->edit_text,
                                            ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
      // Enter also deactivates the box, so it is tested first; in the other order the typed text
      // would be dropped instead of committed.
      if (entered) {
        trelk_runtime_ui_commit_text(ui, item, ui->edit_text);
        ui->editing = 0;
      } else if (ImGui::IsItemDeactivated()) {
        ui->editing = 0;  // Escape, or another item took the focus: nothing is stored
      }
    } else {
      const ImVec2 size = ImGui::CalcTextSize(value);
      draw->AddText(ImVec2(right - m.space_md - reserved - size.x, origin.y + m.space_sm),
                    selected && enabled ? packed(th.accent2) : packed(th.text_muted), value);
    }
    if (has_help) {
      // This overload of AddText takes a wrap width. It must be the one used to measure
      // help_height, or the text would not fit the row height worked out from it.
      draw->AddText(ImGui::GetFont(), ImGui::GetFontSize(),
                    ImVec2(origin.x + m.space_md, origin.y + m.space_sm + line + 2 * g), packed(th.text_muted),
                    item->help, nullptr, wrap);
    }
    if (item->kind == kTrelkUiRange && enabled) {
      const f32 y = origin.y + (t - box_h) / 2;
      ImGui::SetCursorScreenPos(ImVec2(right - m.space_sm - 2 * button_w - gap, y));
      if (ImGui::Button("-", ImVec2(button_w, box_h))) {
        // The adjust call is given no row, so the selection has to be set first.
        ui->row = i, ui->in_section = 1;
        trelk_runtime_ui_adjust_current(ui, -1, 1, 0);
      }
      ImGui::SameLine(0, gap);
      if (ImGui::Button("+", ImVec2(button_w, box_h))) {
        ui->row = i, ui->in_section = 1;
        trelk_runtime_ui_adjust_current(ui, 1, 1, 0);
      }
    }
    if (editing_here || (item->kind == kTrelkUiRange && enabled)) {
      // Back below the row through an empty item, so that the window's extent stays the row's.
      ImGui::SetCursorScreenPos(ImVec2(end.x, end.y - ImGui::GetStyle().ItemSpacing.y));
      ImGui::Dummy(ImVec2(0, 0));
    }
    ImGui::EndDisabled();
    ImGui::PopID();
  }
}

// Draws the toast at the top centre in a window sized by its content, which takes neither focus
// nor navigation from the menu. It pushes and pops its own style, so it works with the menu open
// or closed.
void draw_toast(TrelkRuntimeUi* ui, const LauncherTheme& th, const Metrics& m) {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, m.space_lg), ImGuiCond_Always, ImVec2(0.5f, 0.0f));
  // Replaces the alpha of the window background, so the panel colour's own alpha has no effect
  // here.
  ImGui::SetNextWindowBgAlpha(0.92f * ui->menu_opacity);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, m.radius_lg);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(m.space_lg, m.space_md));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, colour(th.panel));
  ImGui::PushStyleColor(ImGuiCol_Border, colour(th.accent2, 0.85f));
  ImGui::PushStyleColor(ImGuiCol_Text, colour(th.text));
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove |
                                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoNav |
                                      ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize |
                                      ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoBringToFrontOnFocus;
  if (ImGui::Begin("##trelk-runtime-ui-toast", nullptr, kFlags)) {
    if (ui->toast_title[0] != '\0') {
      ImGui::PushStyleColor(ImGuiCol_Text, colour(th.accent2));
      ImGui::TextUnformatted(ui->toast_title);
      ImGui::PopStyleColor();
    }
    if (ui->toast_title[0] != '\0' && ui->toast_body[0] != '\0') ImGui::Separator();
    if (ui->toast_body[0] != '\0') ImGui::TextUnformatted(ui->toast_body);
  }
  // End is due even when Begin returns false, so it stands outside the condition.
  ImGui::End();
  ImGui::PopStyleColor(3);
  ImGui::PopStyleVar(3);
}

void text_coloured(const ZavColor& c, const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour(c));
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
}

}  // namespace

// Draws one frame and has to run between ImGui's NewFrame and Render. Sizes come first, then the
// style, then the window from top to bottom: title, body, footer. The footer is measured before
// the body is drawn, as the body gets the height that is left. Input is applied while drawing, so
// state read early in the frame may have changed further down.
void trelk_runtime_ui_render_imgui(TrelkRuntimeUi* ui) {
  if (ui == nullptr || ImGui::GetCurrentContext() == nullptr) return;
  LauncherTheme th{};
  launcher_theme_for_game(&th, ui->config.theme_id);
  const ImGuiIO& io = ImGui::GetIO();
  const ImVec2 display = io.DisplaySize;
  if (display.x <= 0 || display.y <= 0) return;
  // A closed menu returns before the status timer below, so a status message does not run down
  // while the menu is hidden.
  if (!ui->open) {
    if (trelk_runtime_ui_toast_visible(ui)) draw_toast(ui, th, scaled(th, 1.0f));
    return;
  }
  ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), display,
                                                IM_COL32(0, 0, 0, static_cast<int>(255.0f * ui->backdrop_dim + 0.5f)));

  const bool touch = (ui->config.layout_flags & kTrelkUiTouchLayout) != 0;
  // Scaling by the shorter side gives the same sizes in portrait and landscape.
  const f32 shorter = std::min(display.x, display.y);
  const ImGuiStyle& style = ImGui::GetStyle();
  f32 g = 1.0f, style_factor = 1.0f, threshold = 0;
  Metrics m{};
  ImVec2 size;
  if (touch) {
    // Makes a touch row 92 to 124 pixels high whatever the theme says. With a shorter side of 1200
    // and a theme row of 40, the factor is 102 / 40 = 2.55 and the row becomes 102.
    const f32 q = std::clamp(0.085f * shorter, 92.0f, 124.0f) / th.row_height;
    m = scaled(th, q);
    threshold = 900;
    const f32 margin = std::max(20.0f, 0.025f * shorter);
    size = ImVec2(std::max(1.0f, display.x - 2 * margin), std::max(1.0f, display.y - 2 * margin));
  } else {
    // A shorter side of 1440 gives 2; 720 and below give 1, and 2160 and above give 3.
    g = std::clamp(shorter / 720.0f, 1.0f, 3.0f);
    style_factor = g;
    m = scaled(th, g);
    threshold = 640 * g;
    // At 2560 x 1440 g is 2, so the width is 2464 held to 1560. That is above the threshold of
    // 1280, and the menu gets two columns.
    size = ImVec2(std::clamp(display.x - 48 * g, 1.0f, 780 * g), std::clamp(display.y - 48 * g, 1.0f, 680 * g));
  }
  // style refers to the live ImGui style, which the pushes below alter. These sizes are taken
  // beforehand, from the unscaled values.
  const f32 bar = touch ? std::max(30.0f, 1.5f * m.space_lg) : style.ScrollbarSize * g;
  const f32 grab = touch ? std::max(30.0f, 1.5f * m.space_lg) : style.GrabMinSize * g;
  const ImVec2 frame_padding(style.FramePadding.x * style_factor, style.FramePadding.y * style_factor);

  ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(size, ImGuiCond_Always);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, m.radius_lg);
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, m.radius_sm);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, m.radius_sm);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(m.space_lg, m.space_lg));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(m.space_sm, m.space_sm));
  ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, bar);
  ImGui::PushStyleVar(ImGuiStyleVar_GrabMinSize, grab);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, frame_padding);
  // Must equal the number of PushStyleVar calls above, as the pop at the end relies on it.
  constexpr int kStyleVars = 8;
  const std::pair<ImGuiCol, ImVec4> colours[] = {
      {ImGuiCol_WindowBg, colour(th.background, 0.98f * ui->menu_opacity)},
      {ImGuiCol_ChildBg, colour(th.panel, 0.96f * ui->menu_opacity)},
      {ImGuiCol_Border, colour(th.border)},
      {ImGuiCol_Text, colour(th.text)},
      {ImGuiCol_TextDisabled, colour(th.text_muted)},
      {ImGuiCol_Header, colour(th.control_hovered)},
      {ImGuiCol_HeaderHovered, colour(th.panel_hovered)},
      {ImGuiCol_HeaderActive, colour(th.accent_dim)},
      {ImGuiCol_Button, colour(th.control)},
      {ImGuiCol_ButtonHovered, colour(th.control_hovered)},
      {ImGuiCol_ButtonActive, colour(th.accent_dim)},
  };
  for (const auto& [slot, value] : colours) ImGui::PushStyleColor(slot, value);

  ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                           ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                           ImGuiWindowFlags_NoSavedSettings;
  // ImGui's own keyboard and pad navigation is on only during text entry; otherwise the selection
  // is the menu's own ui->row.
  if (!ui->editing) flags |= ImGuiWindowFlags_NoNav;
  ImGui::Begin("##trelk-runtime-ui", nullptr, flags);
  const f32 global = style.FontScaleMain;
  f32 font_factor = 1.0f;
  if (touch) {
    const f32 target = std::clamp(0.036f * shorter, 34.0f, 48.0f);
    // ImGui multiplies the pushed size by FontScaleMain, so the target is divided by it first. A
    // target of 43.2 over a base size of 16 and a scale of 1 gives a factor of 2.7.
    font_factor = std::clamp(target / (style.FontSizeBase * (global > 0 ? global : 1.0f)), 1.0f, 4.0f);
  } else {
    // Only the part of g that the global scale does not already supply is added: g 2 with a global
    // scale of 1.5 gives 1.33, and 1.33 x 1.5 is 2 again.
    font_factor = global > 0 ? std::max(1.0f, g / global) : g;
  }
  ImGui::PushFont(nullptr, style.FontSizeBase * font_factor);

  text_coloured(th.accent2, menu_title(ui));
  if (ui->config.subtitle != nullptr && ui->config.subtitle[0] != '\0') {
    // Starting at the right edge less the text width sets the subtitle flush right on the title's
    // line.
    ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - ImGui::CalcTextSize(ui->config.subtitle).x);
    ImGui::TextDisabled("%s", ui->config.subtitle);
  }
  ImGui::Separator();

  const f32 avail_w = ImGui::GetContentRegionAvail().x;
  const f32 resume_text = ImGui::CalcTextSize("Resume").x;
  const f32 button_w = touch ? std::min(0.4f * avail_w, std::max(320.0f, 2 * m.space_lg + resume_text))
                             : std::min(0.4f * avail_w, 2 * m.space_lg + resume_text);
  const f32 button_h = touch ? std::max(0.82f * m.row_height, ImGui::GetFrameHeight()) : ImGui::GetFrameHeight();
  char hint[160];
  if (touch) {
    menu_copy(hint, sizeof hint, "Tap a section or setting");
  } else {
    std::snprintf(hint, sizeof hint, "%s  Select    %s  Back    D-pad / Arrows  Navigate",
                  ui->config.accept_name != nullptr ? ui->config.accept_name : "Select",
                  ui->config.back_name != nullptr ? ui->config.back_name : "Back");
  }
  // style.ItemSpacing is the pushed value here, so hint and button together fill the width
  // exactly.
  const f32 hint_w = std::max(1.0f, avail_w - button_w - style.ItemSpacing.x);
  f32 footer_h = ImGui::CalcTextSize(hint, nullptr, false, hint_w).y;
  // A status makes the footer taller and the body shorter for as long as it is shown.
  if (ui->status_ticks > 0) footer_h += m.space_sm + ImGui::CalcTextSize(ui->status, nullptr, false, hint_w).y;
  footer_h = std::max(footer_h, touch ? button_h : ImGui::GetFrameHeight());
  // With 600 pixels left, space_lg 24 and a footer of 40, the body gets 600 - 66 = 534. The extra
  // space_lg + 2 is for the separator and the gaps around it.
  const f32 body_h = std::max(1.0f, ImGui::GetContentRegionAvail().y - (m.space_lg + footer_h + 2));

  char page_title[192];
  // Taken once, before the Back button or the page list can change the page; such a change reaches
  // the title on the next frame.
  trelk_runtime_ui_page_title(ui, page_title, sizeof page_title);
  if (ImGui::GetWindowWidth() >= threshold) {
    const f32 sections_w = touch ? std::clamp(0.2f * ImGui::GetWindowWidth(), 280.0f, 520.0f) : 190 * g;
    ImGui::BeginChild("##sections", ImVec2(sections_w, body_h), ImGuiChildFlags_Borders);
    draw_sections(ui, m, false);
    ImGui::EndChild();
    ImGui::SameLine();
    ImGui::BeginChild("##items", ImVec2(0, body_h), ImGuiChildFlags_Borders);
    if (ui->folder[0] != '\0') {
      if (ImGui::SmallButton("< Back")) trelk_runtime_ui_leave_folder(ui);
      ImGui::SameLine();
    }
    text_coloured(th.accent2, page_title);
    ImGui::Separator();
    draw_items(ui, th, m, touch, g);
    ImGui::EndChild();
  } else {
    ImGui::BeginChild("##content", ImVec2(0, body_h), ImGuiChildFlags_Borders);
    // In one column in_section decides what is drawn, the rows or the page list. Back leaves a
    // folder first, and the section only from its top level.
    if (ui->in_section) {
      if (ImGui::SmallButton("< Back")) {
        if (ui->folder[0] != '\0') {
          trelk_runtime_ui_leave_folder(ui);
        } else {
          trelk_runtime_ui_leave_section(ui);
        }
      }
      ImGui::SameLine();
      text_coloured(th.accent2, page_title);
      ImGui::Separator();
      // Tested again because Back may have left the section a few lines above.
      if (ui->in_section) draw_items(ui, th, m, touch, g);
    } else {
      draw_sections(ui, m, true);
    }
    ImGui::EndChild();
  }

  ImGui::Separator();
  ImGui::BeginChild("##footer", ImVec2(hint_w, footer_h), ImGuiChildFlags_None,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  // A wrap position of 0 wraps at the child's right edge, matching the hint_w used for measuring.
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextDisabled("%s", hint);
  if (ui->status_ticks > 0) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour(th.accent2));
    ImGui::TextWrapped("%s", ui->status);
    ImGui::PopStyleColor();
  }
  ImGui::PopTextWrapPos();
  ImGui::EndChild();
  // The status runs on real time here: 60 ticks a second.
  const f32 ticks = 60.0f * io.DeltaTime + ui->status_fraction;
  // At 144 frames a second each frame adds about 0.42 ticks; the third reaches 1.25, takes off one
  // tick and carries 0.25 over. Ending the status here when ticks reach the count also keeps the
  // subtraction below from passing zero. The timer runs after the drawing, so even a very long
  // frame shows the status once.
  if (ticks >= static_cast<f32>(ui->status_ticks)) {
    ui->status_ticks = 0;
    ui->status_fraction = 0;
  } else {
    const u32 whole = static_cast<u32>(std::max(0.0f, ticks));
    ui->status_ticks -= whole;
    ui->status_fraction = ticks - static_cast<f32>(whole);
  }
  ImGui::SameLine();
  // Closing does not return early: the window is finished and the stacks below are popped in the
  // same frame.
  if (ImGui::Button("Resume", ImVec2(button_w, touch ? button_h : 0))) trelk_runtime_ui_close(ui);
  // The font was pushed inside the window, so it is popped before End.
  ImGui::PopFont();
  ImGui::End();
  ImGui::PopStyleColor(static_cast<int>(std::size(colours)));
  ImGui::PopStyleVar(kStyleVars);

  // With the menu's style and font popped, the toast has the normal font but takes its spacing
  // from the menu's scaled metrics.
  if (trelk_runtime_ui_toast_visible(ui)) draw_toast(ui, th, m);
}
