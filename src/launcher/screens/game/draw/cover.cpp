// The box art, the downloaded cover that replaces it, and the button that fetches one, with the sentence
// its download leaves over the artwork for a few seconds.
#include "launcher/net/cover.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/frame/window.hpp"
#include "launcher/screens/game/cover_logic.hpp"
#include "launcher/screens/game/draw/cover.hpp"
#include "launcher/screens/game/draw/draw_common.hpp"
#include "launcher/screens/game/game_panels.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/assets.hpp"
#include "launcher/shell/platform.hpp"

using namespace launcher_game_draw;

namespace {

// Joined straight onto the user directory by cover_path, with no separator added, so the directory
// text has to end in one. The button's tooltip spells this name out as well, so the two change
// together.
constexpr const char* kCoverFile = "launcher-cover.jpg";
constexpr double kLineSeconds = 8.0;

std::string g_cover_path;
int g_cover_tool = -1;  // -1 not looked for yet, 0 absent, 1 present
// Holds the sentence already translated, and an empty first byte means there is nothing to show.
// Longer text is cut to 199 bytes by snprintf in post.
char g_cover_line[200] = {};
double g_cover_line_until = 0;

const char* tr(const char* text) { return launcher_i18n_text(text); }

// Puts the cursor back where it stood before the overlay was drawn. It was there already, so this does not
// grow the window, and no item need follow.
void restore_cursor(ImVec2 saved) {
  ImGui::SetCursorPos(saved);
  // SetCursorPos marks the cursor as moved by hand, and ImGui complains when a window ends on such
  // a move with no item after it. Clearing the mark lifts that demand.
  ImGui::GetCurrentWindow()->DC.IsSetPos = false;
}

bool loaded(const LauncherTexture& texture) { return texture.id != 0 && texture.width > 0 && texture.height > 0; }

// GetColorU32 also multiplies in the style's current alpha, so a colour packed inside a disabled
// block comes out dimmed by ImGui on top of alpha_scale.
ImU32 packed(const ZavColor& c, float alpha_scale = 1.0f) {
  return ImGui::GetColorU32(ImVec4(c.r, c.g, c.b, c.a * alpha_scale));
}

// A new sentence replaces the one still showing and starts the eight seconds afresh. Translation
// happens here, so callers pass the English text.
void post(const char* sentence) {
  std::snprintf(g_cover_line, sizeof g_cover_line, "%s", tr(sentence));
  g_cover_line_until = ImGui::GetTime() + kLineSeconds;
}

// An empty result stands for an unknown user directory, whether the model gave null or an empty
// text; cover_show and draw_cover_buttons both test for it.
std::string cover_path(const LauncherModel* m) {
  const char* dir = launcher_model_user_dir(m);
  return dir != nullptr && dir[0] != '\0' ? std::string(dir) + kCoverFile : std::string();
}

// A game case drawn in the theme's colours, for a game without box art.
void drawn_case(float max_height, float width) {
  const LauncherTheme& th = *g_th;
  // The case keeps a width of 0.72 of its height unless the column is narrower. At a height of 200
  // in a column of 300 it is 144 wide, and the next line indents it by 78 to centre it.
  const float cw = std::min(width, 0.72f * max_height);
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (width - cw) / 2.0f);
  const ImVec2 p = ImGui::GetCursorScreenPos();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->AddRectFilled(p, ImVec2(p.x + cw, p.y + max_height), packed(th.panel_hovered), 6.0f);
  draw->AddRect(p, ImVec2(p.x + cw, p.y + max_height), packed(th.border), 6.0f, 0, 1.0f);
  const float k = 0.52f * cw, kh = 1.04f * k;
  const float left = p.x + (cw - k) / 2.0f, top = p.y + (max_height - kh) / 2.0f;
  draw->AddRectFilled(ImVec2(left, top), ImVec2(left + k, top + kh), packed(th.accent_dim), 0.1f * k);
  for (int i = 0; i < 3; ++i) {
    // The three tabs start at 0.2, 0.44 and 0.68 of the inner picture's width and are 0.12 wide,
    // so the last ends at 0.8 and the margins on both sides match.
    const float x = left + (0.2f + 0.24f * static_cast<float>(i)) * k;
    draw->AddRectFilled(ImVec2(x, top - 0.05f * kh), ImVec2(x + 0.12f * k, top + 0.1f * kh), packed(th.accent),
                        0.03f * k);
  }
  draw->AddRectFilled(ImVec2(left + 0.16f * k, top + 0.3f * kh), ImVec2(left + k - 0.16f * k, top + kh - 0.16f * kh),
                      packed(th.panel), 0.04f * k);
  // Draw list calls take no room in the layout; this item reserves it, so what follows lands below
  // the case.
  ImGui::Dummy(ImVec2(cw, max_height));
}

void start_fetch(LauncherModel* m) {
  const launcher_cover::DiscChoice discs{launcher_model_disc_count(m), launcher_model_disc_selected(m),
                                         launcher_model_disc_path(m, 0)};
  // Stays an empty function when the host has no serial reader; serials() is still asked, with the
  // model's own disc_serial to go on.
  launcher_cover::SerialReader reader;
  if (m->disc_serial_reader != nullptr) {
    // The host's reader answers with an integer, where nonzero means a serial was read.
    reader = [m](const char* path, char* out) { return m->disc_serial_reader(path, out) != 0; };
  }
  const std::vector<std::string> found = launcher_cover::serials(m->disc_serial, discs, reader);
  if (found.empty()) {
    post("This disc has no serial to look up.");
    return;
  }
  // At most two serials are handed over, and the second slot is null when one was found. The
  // pointers borrow the strings in found, which live until this function returns.
  const char* list[2] = {found[0].c_str(), found.size() > 1 ? found[1].c_str() : nullptr};
  const int count = found.size() > 1 ? 2 : 1;
  // The sentence changes just when a job really started; a start that is turned down leaves the
  // previous line alone.
  if (launcher_cover_job_start(m->cover_id, list, count, g_cover_path.c_str(), launcher_cover_fetch_curl, nullptr)) {
    post("Fetching the cover...");
  }
}

// An arrow above an open tray, laid out from the centre c and reaching 8 pixels from it in each
// direction, so it fits the 30 pixel button with a margin.
void download_icon(ImDrawList* draw, ImVec2 c, ImU32 colour) {
  const float t = 2.0f;
  draw->AddLine(ImVec2(c.x, c.y - 8), ImVec2(c.x, c.y + 3), colour, t);
  draw->AddLine(ImVec2(c.x - 5, c.y - 2), ImVec2(c.x, c.y + 3.5f), colour, t);
  draw->AddLine(ImVec2(c.x + 5, c.y - 2), ImVec2(c.x, c.y + 3.5f), colour, t);
  draw->AddLine(ImVec2(c.x - 8, c.y + 4), ImVec2(c.x - 8, c.y + 8), colour, t);
  draw->AddLine(ImVec2(c.x - 8, c.y + 8), ImVec2(c.x + 8, c.y + 8), colour, t);
  draw->AddLine(ImVec2(c.x + 8, c.y + 8), ImVec2(c.x + 8, c.y + 4), colour, t);
}

}  // namespace

// Draws the texture when it has an id and fit() finds a size for it. Otherwise the same height is
// filled with the drawn case, or with plain empty space while no theme is set, so the layout below
// stays put.
void hero_boxart_centered(const LauncherTexture& texture, float max_height, float width) {
  const auto fit = texture.id != 0 ? launcher_cover::fit(static_cast<float>(texture.width),
                                                         static_cast<float>(texture.height), max_height, width)
                                   : std::nullopt;
  if (!fit) {
    if (g_th != nullptr) {
      drawn_case(max_height, width);
    } else {
      ImGui::Dummy(ImVec2(width, max_height));
    }
    return;
  }
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + fit->indent);
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const ImVec2 end(p.x + fit->width, p.y + fit->height);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->AddImageRounded(ImTextureRef(static_cast<ImTextureID>(texture.id)), p, end, ImVec2(0, 0), ImVec2(1, 1),
                        IM_COL32_WHITE, 4.0f);
  if (g_th != nullptr) draw->AddRect(p, end, packed(g_th->border), 4.0f, 0, 1.0f);
  ImGui::Dummy(ImVec2(fit->width, fit->height));
}

// Replaces the shown box art with the saved cover. The file is checked and loaded before the old
// texture is given up, so a missing or unreadable cover leaves the present picture in place.
void cover_show(LauncherModel* m) {
  if (m == nullptr) return;
  g_cover_path = cover_path(m);
  if (g_cover_path.empty()) return;
  int width = 0, height = 0;
  if (!launcher_cover_check_file(g_cover_path.c_str(), &width, &height)) return;
  const LauncherTexture texture = launcher_texture_load(g_cover_path.c_str());
  if (!loaded(texture)) return;
  // g_boxart owns its texture, so the old one is released before the handle is overwritten.
  launcher_texture_free(&g_boxart);
  g_boxart = texture;
}

void draw_cover_buttons(LauncherModel* m, const LauncherTheme& th, ImVec2 origin, float width) {
  const ImVec2 saved = ImGui::GetCursorPos();
  // Looked up on the first draw and remembered, so the search for the tool is not repeated per
  // frame.
  if (g_cover_tool < 0) g_cover_tool = launcher_cover_tool_available() ? 1 : 0;
  // The finished mark first: a job that ends between the two reads is then seen as finished on the next
  // frame, with its outcome, rather than taken for a running one and its sentence lost.
  const launcher_cover::JobRead job = launcher_cover::read_job([] { return launcher_cover_job_take_finished(); },
                                                               [] { return launcher_cover_job_poll(nullptr); });
  if (job.finished && job.state != kCoverRunning) {
    // The new picture is put in place before its sentence is posted. This step stands ahead of the
    // early return below, so a finished job is collected even when the button is no longer
    // offered.
    if (job.state == kCoverSaved) cover_show(m);
    post(launcher_cover_state_text(job.state));
  }
  const bool known = launcher_model_user_dir(m)[0] != '\0';
  if (known && g_cover_path.empty()) g_cover_path = cover_path(m);
  // The second argument tells whether there is a picture already, be it box art or a gallery
  // image.
  if (!launcher_cover_fetch_offered(m->cover_id, loaded(g_boxart) || artwork_gallery_has_pictures())) {
    restore_cursor(saved);
    return;
  }
  const bool enabled = g_cover_tool == 1 && known && job.state != kCoverRunning;
  // The button's right edge meets the artwork's: an origin of 16 and a width of 300 put its left
  // side at 286.
  ImGui::SetCursorPos(ImVec2(origin.x + width - 30.0f, origin.y));
  ImGui::BeginDisabled(!enabled);
  // An invisible button is skipped by keyboard and gamepad navigation unless this flag is given.
  const bool clicked = ImGui::InvisibleButton("##cover_fetch", ImVec2(30, 30), ImGuiButtonFlags_EnableNav);
  ImGui::EndDisabled();
  // Without the flag for disabled items this is false on a disabled button, so the hover colours
  // show just while it can be pressed.
  const bool hovered = ImGui::IsItemHovered();
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const float rounding = th.radius_sm;
  draw->AddRectFilled(a, b, packed(hovered && enabled ? th.control_hovered : th.control), rounding);
  draw->AddRect(a, b, packed(th.border), rounding, 0, 1.0f);
  const ImU32 icon = !enabled ? packed(th.text_muted, 0.45f) : packed(hovered ? th.accent : th.text);
  download_icon(draw, ImVec2((a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f), icon);
  if (clicked && enabled) start_fetch(m);
  // Asked again with disabled items allowed, because the tooltip is what explains why the button
  // is off. An unknown folder is named before a missing curl.
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled | ImGuiHoveredFlags_DelayShort)) {
    focus_tooltip("%s", !known              ? tr("The game folder is not known, so a cover cannot be saved.")
                        : g_cover_tool == 1 ? tr("Downloads this game's cover and saves it in the\ngame folder "
                                                 "(launcher-cover.jpg).")
                                            : tr("This system has no curl to fetch the cover with."));
  }
  restore_cursor(saved);
}

void draw_cover_line(const LauncherTheme& th, ImVec2, ImVec2 item_max, float left, float right) {
  if (g_cover_line[0] == '\0' || ImGui::GetTime() > g_cover_line_until) return;
  // The 12 pixels are the 6 of padding on either side. For a box from 100 to 400 the text wraps at
  // 288 and runs from 106 to 394.
  const float wrap = right - left - 12.0f;
  const float h = ImGui::CalcTextSize(g_cover_line, nullptr, false, wrap).y;
  const float bottom = item_max.y;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // The box grows upward from the item's bottom edge by the text height plus 5 pixels above and
  // below.
  draw->AddRectFilled(ImVec2(left, bottom - h - 10.0f), ImVec2(right, bottom), packed(th.panel, 0.92f), 4.0f);
  draw->AddRect(ImVec2(left, bottom - h - 10.0f), ImVec2(right, bottom), packed(th.border), 4.0f, 0, 1.0f);
  // Drawn as text over the artwork, the cursor then put back, so that the panel's layout is untouched.
  const ImVec2 saved = ImGui::GetCursorPos();
  ImGui::SetCursorScreenPos(ImVec2(left + 6.0f, bottom - h - 5.0f));
  ImGui::PushStyleColor(ImGuiCol_Text, colour(th.text));
  // The wrap position is in window coordinates, so it is built from the cursor after the move and
  // not from the screen position `left`.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
  ImGui::TextUnformatted(g_cover_line);
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  restore_cursor(saved);
}
