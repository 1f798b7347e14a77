// The verdict block of the chosen disc: its headline with an image, the disc selector of a disc set, the
// checklist of what the host's verification found, and the disc note.
#include "launcher/screens/game/draw/verdict.hpp"

#include <imgui.h>

#include <algorithm>

#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/frame/page_frame.hpp"
#include "launcher/screens/frame/window.hpp"
#include "launcher/screens/game/draw/draw_common.hpp"
#include "launcher/screens/game/verdict_text.hpp"
#include "launcher/shell/assets.hpp"

using namespace launcher_game_draw;
namespace vt = launcher_verdict;

namespace {

// A fixed colour that no theme changes: the failure tone, the crosses of failed checklist rows and
// the note of a mismatched disc all take it, so they look alike under each theme.
const ZavColor kFailureRed{0.945f, 0.322f, 0.322f, 1.0f};

const char* tr(const char* text) { return launcher_i18n_text(text); }

// Returns a reference into the theme or to the constant above, so the theme must outlive the
// result. Muted, like a value outside the cases, falls through to the muted text colour.
const ZavColor& tone(const LauncherTheme& th, vt::Tone t) {
  switch (t) {
    case vt::Tone::Good: return th.good;
    case vt::Tone::Warn: return th.warn;
    case vt::Tone::Failure: return kFailureRed;
    case vt::Tone::Muted: break;
  }
  return th.text_muted;
}

// None falls through to g_verdict_none; the caller still checks the texture's id and height before
// it draws it.
const LauncherTexture& image(vt::Image i) {
  switch (i) {
    case vt::Image::Ok: return g_verdict_ok;
    case vt::Image::Warn: return g_verdict_warn;
    case vt::Image::Bad: return g_verdict_bad;
    case vt::Image::None: break;
  }
  return g_verdict_none;
}

}  // namespace

// Draws a tick or a cross from two strokes whose ends are fractions of the line height, so the
// mark grows with the font: at a height of 20 the tick runs from (3.2, 10) through (8, 15.2) to
// (16.8, 4.8). The cross colour counts only when ok is false, and null means the theme's warning
// colour.
void state_mark(bool ok, const LauncherTheme& th, const ZavColor* cross_colour) {
  const float s = ImGui::GetTextLineHeight();
  const ImVec2 p = ImGui::GetCursorScreenPos();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  if (ok) {
    const ImU32 c = ImGui::GetColorU32(colour(th.good));
    draw->AddLine(ImVec2(p.x + 0.16f * s, p.y + 0.5f * s), ImVec2(p.x + 0.4f * s, p.y + 0.76f * s), c, 2.0f);
    draw->AddLine(ImVec2(p.x + 0.4f * s, p.y + 0.76f * s), ImVec2(p.x + 0.84f * s, p.y + 0.24f * s), c, 2.0f);
  } else {
    const ImU32 c = ImGui::GetColorU32(colour(cross_colour != nullptr ? *cross_colour : th.warn));
    draw->AddLine(ImVec2(p.x + 0.22f * s, p.y + 0.26f * s), ImVec2(p.x + 0.78f * s, p.y + 0.74f * s), c, 2.0f);
    draw->AddLine(ImVec2(p.x + 0.78f * s, p.y + 0.26f * s), ImVec2(p.x + 0.22f * s, p.y + 0.74f * s), c, 2.0f);
  }
  // Draw list strokes take no room in the layout; this square does, so that a following SameLine
  // or table cell starts clear of the mark.
  ImGui::Dummy(ImVec2(s, s));
}

// Call it only inside an open table of at least three columns. The key is translated while the
// value is shown as given; ok and the cross colour matter only with show_mark.
void kv_row(const char* key, const char* value, const LauncherTheme& th, bool show_mark, bool ok,
            const ZavColor* cross_colour) {
  ImGui::TableNextRow();
  ImGui::TableSetColumnIndex(0);
  coloured(th.text_muted, tr(key));
  ImGui::TableSetColumnIndex(1);
  ImGui::TextUnformatted(value);
  ImGui::TableSetColumnIndex(2);
  if (show_mark) state_mark(ok, th, cross_colour);
}

namespace {

// A checklist row whose value is a sentence: translated, and wrapped at the table's edge rather than cut
// off by its column.
void sentence_row(const vt::Row& row, const LauncherTheme& th) {
  ImGui::TableNextRow();
  ImGui::TableSetColumnIndex(0);
  coloured(th.text_muted, tr(row.key.c_str()));
  ImGui::TableSetColumnIndex(1);
  // A wrap position of 0 means the right edge of the current column.
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(tr(row.value.c_str()));
  ImGui::PopTextWrapPos();
  ImGui::TableSetColumnIndex(2);
  if (row.show_mark) state_mark(row.ok, th, row.failure ? &kFailureRed : nullptr);
}

}  // namespace

void draw_disc_selector(LauncherModel* m, const LauncherTheme& th, float width, bool boxed) {
  // A disc the host fixed before the game started cannot be switched.
  if (m == nullptr || m->image_from_host || launcher_model_disc_count(m) < 2) return;
  // Negative when no disc is selected: the preview is then empty and no entry is marked.
  const int sel = launcher_model_disc_selected(m);
  const auto combo = [&](float w) {
    ImGui::SetNextItemWidth(w);
    if (ImGui::BeginCombo("##disc_selection", sel >= 0 ? launcher_model_disc_label(m, sel) : "")) {
      for (int i = 0; i < launcher_model_disc_count(m); ++i) {
        // The index keeps entries apart when two discs carry the same label.
        ImGui::PushID(i);
        const bool selected = i == sel;
        if (ImGui::Selectable(launcher_model_disc_label(m, i), selected)) launcher_model_select_disc(m, i);
        if (selected) ImGui::SetItemDefaultFocus();
        ImGui::PopID();
      }
      ImGui::EndCombo();
    }
  };
  if (!boxed) {
    coloured(th.text_muted, tr("Disc Selection"));
    spacer(4.0f);
    combo(width);
    spacer(10.0f);
    return;
  }
  spacer(10.0f);
  const ImVec2 p = ImGui::GetCursorScreenPos();
  // Eight pixels above and below the combo: a frame height of 24 gives a box of 40, with the combo
  // from 8 to 32.
  const float h = ImGui::GetFrameHeight() + 16.0f;
  const float rounding = ImGui::GetStyle().ChildRounding;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // The box is painted before the label and combo, which would otherwise lie under it. It takes
  // screen coordinates (p), while the cursor moves below use window coordinates (start).
  draw->AddRectFilled(p, ImVec2(p.x + width, p.y + h), ImGui::GetColorU32(colour(th.panel_hovered)), rounding);
  draw->AddRect(p, ImVec2(p.x + width, p.y + h), ImGui::GetColorU32(colour(th.border)), rounding, 0, 1.0f);
  const ImVec2 start = ImGui::GetCursorPos();
  ImGui::SetCursorPos(ImVec2(start.x + 12.0f, start.y + 8.0f));
  ImGui::AlignTextToFramePadding();
  coloured(th.text_muted, tr("Disc to boot"));
  ImGui::SameLine(0.0f, 12.0f);
  // What is left up to 12 pixels from the box's right edge: with start.x 0, width 300 and the
  // cursor at 112, the combo gets 176. The floor of 1 matters because ImGui reads zero or a
  // negative width in another way.
  combo(std::max(1.0f, start.x + width - 12.0f - ImGui::GetCursorPosX()));
  ImGui::SetCursorPos(ImVec2(start.x, start.y + h));
  ImGui::Dummy(ImVec2(width, 0));
}

void draw_verdict_block(LauncherModel* m, const LauncherTheme& th, float width, bool with_selector, bool reveal) {
  if (m == nullptr) return;
  const vt::Headline head = vt::headline(*m);
  const char* text = tr(head.text);
  const LauncherTexture& picture = image(head.image);
  const float h = 1.35f * ImGui::GetTextLineHeight();
  const bool has_picture = picture.id != 0 && picture.height >= 1;
  // Keeps the picture's proportions at the fixed height: a 200 by 100 picture at height 27 becomes
  // 54 wide. The height check in has_picture also prevents a division by zero.
  const float w = has_picture ? h * static_cast<float>(picture.width) / static_cast<float>(picture.height) : h;
  const float line = w + 6.0f + ImGui::CalcTextSize(text).x;
  // Centres picture and text as one line: a line of 300 in a width of 400 moves right by 50. A
  // line wider than the block starts at its left edge.
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (width - line) / 2.0f));
  if (has_picture) {
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddImage(ImTextureRef(static_cast<ImTextureID>(picture.id)), p,
                                         ImVec2(p.x + w, p.y + h));
    ImGui::Dummy(ImVec2(w, h));
  } else if (m->rom_loaded) {
    // Only a verdict of exactly 1 earns the tick; any other value for a loaded image shows the
    // cross.
    state_mark(m->disc_verdict == 1, th, nullptr);
  } else {
    ImGui::Dummy(ImVec2(w, h));
  }
  ImGui::SameLine(0.0f, 6.0f);
  coloured(tone(th, head.tone), text);
  spacer(8.0f);
  if (with_selector) draw_disc_selector(m, th, width, false);

  if (ImGui::BeginTable("verdict_checklist", 3, ImGuiTableFlags_SizingStretchProp, ImVec2(width, 0))) {
    // The key column is at least 96 wide and grows with the translated label: a text 90 wide gives
    // 108.
    ImGui::TableSetupColumn("k", ImGuiTableColumnFlags_WidthFixed,
                            std::max(96.0f, ImGui::CalcTextSize(tr("ISO header")).x + 18.0f));
    ImGui::TableSetupColumn("v", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("m", ImGuiTableColumnFlags_WidthFixed, 28.0f);
    for (const vt::Row& row : vt::checklist(*m)) {
      if (row.sentence) {
        sentence_row(row, th);
      } else {
        kv_row(row.key.c_str(), row.value.c_str(), th, row.show_mark, row.ok, row.failure ? &kFailureRed : nullptr);
      }
    }
    ImGui::EndTable();
  }

  char note[256];
  bool mismatch = false;
  launcher_model_disc_note(m, note, sizeof note, &mismatch);
  // The model is asked only when the caller wants revealing, and before the return for an empty
  // note, so the call happens with or without a note to show.
  const bool fresh = reveal && launcher_model_disc_note_reveal(m);
  if (note[0] == '\0') return;
  spacer(4.0f);
  const float top = ImGui::GetCursorScreenPos().y;
  ImGui::PushStyleColor(ImGuiCol_Text, colour(mismatch ? kFailureRed : th.warn));
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
  ImGui::TextUnformatted(note);
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  // The last item must still be the note here, since its rectangle gives the bottom of the span to
  // reveal.
  if (fresh) page_reveal(top, ImGui::GetItemRectMax().y);
}
