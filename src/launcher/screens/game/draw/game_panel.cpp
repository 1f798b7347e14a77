// The game panel: which game the launcher starts, its game files and their import. This is the
// system-media layout of hosts that import their own game files.
#include <imgui.h>

#include <algorithm>
#include <string>

#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/frame/window.hpp"
#include "launcher/screens/game/cover_logic.hpp"
#include "launcher/screens/game/draw/draw_common.hpp"
#include "launcher/screens/game/game_panel_text.hpp"
#include "launcher/screens/game/game_panels.hpp"
#include "launcher/shell/assets.hpp"
#include "launcher/shell/platform.hpp"

namespace {

using namespace launcher_game_draw;
namespace gp = launcher_game_panel;

const char* tr(const char* text) { return launcher_i18n_text(text); }

const ZavColor& tone(const LauncherTheme& th, gp::Tone t) {
  switch (t) {
    case gp::Tone::Good: return th.good;
    case gp::Tone::Muted: return th.text_muted;
    case gp::Tone::Text: break;
  }
  return th.text;
}

bool loaded(const LauncherTexture& texture) { return texture.id != 0 && texture.width > 0 && texture.height > 0; }

u32 rgb(int r, int g, int b) { return IM_COL32(r, g, b, 255); }

// The drawn picture of the console's menu: a panel of channel tiles, for the hosted menu without box art.
void menu_picture(float width) {
  const float w = std::min(192.0f, width);
  const float h = w / 1.6f;
  const ImVec2 cursor = ImGui::GetCursorScreenPos();
  const ImVec2 o(cursor.x + (width - w) / 2, cursor.y);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const u32 frame = rgb(207, 221, 228), tile = rgb(239, 246, 249), blue = rgb(54, 183, 221);
  draw->AddRectFilled(o, ImVec2(o.x + w, o.y + h), frame, 0.045f * w);
  const float margin = 0.025f * w;
  const float tw = (w - 5 * margin) / 4, th = 0.22f * h;
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 4; ++column) {
      const ImVec2 a(o.x + margin + column * (margin + tw), o.y + margin + row * (margin + th));
      const ImVec2 b(a.x + tw, a.y + th);
      draw->AddRectFilled(a, b, tile, 0.018f * w);
      draw->AddRect(a, b, blue, 0.018f * w, 0, std::max(1.0f, 0.003f * w));
      if (row == 0 && column == 0) {
        const ImVec2 centre((a.x + b.x) / 2, (a.y + b.y) / 2);
        draw->AddCircle(centre, 0.31f * th, blue, 24, std::max(1.0f, 0.005f * w));
        draw->AddCircleFilled(centre, 0.08f * th, blue, 16);
      } else {
        const float ix = 0.2f * tw, iy = 0.28f * th;
        draw->AddRectFilled(ImVec2(a.x + ix, a.y + iy), ImVec2(b.x - ix, b.y - iy),
                            rgb(126 + 20 * column, 180 + 15 * row, 208 + 8 * column), 0.015f * w);
      }
    }
  }
  const ImVec2 button(o.x + 0.08f * w, o.y + 0.9f * h);
  draw->AddCircleFilled(button, 0.045f * h, tile);
  draw->AddCircle(button, 0.045f * h, blue, 0, 0.003f * w);
  draw->AddRectFilled(ImVec2(o.x + 0.76f * w, o.y + 0.87f * h), ImVec2(o.x + 0.94f * w, o.y + 0.93f * h), tile,
                      0.015f * w);
  ImGui::Dummy(ImVec2(width, h));
}

// A file name with its full path as the hover text.
void file_line(const LauncherTheme& th, const gp::FileLine& line) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour(tone(th, line.tone)));
  ImGui::PushTextWrapPos(0.0f);
  // A file's own name stands as it is; only the words said in its place are translated.
  ImGui::TextUnformatted(line.tooltip.empty() ? tr(line.text.c_str()) : line.text.c_str());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  tooltip(line.tooltip.c_str());
}

void import_failed(LauncherModel* m, const LauncherTheme& th) {
  if (m->error_text[0] == '\0') return;
  coloured(th.warn, tr("Import failed"));
  media_help(m->error_text);
}

void file_details(LauncherModel* m) {
  if (!m->rom_loaded) return;
  if (ImGui::TreeNode(tr("System file details"))) {
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(m->rom_path);
    ImGui::PopTextWrapPos();
    ImGui::TreePop();
  }
}

bool options_on(const LauncherModel* m) { return m->advanced_flag != nullptr && *m->advanced_flag != 0; }

void game_file_section(LauncherModel* m, const LauncherTheme& th, float width) {
  coloured(th.accent, tr(gp::game_file_heading(*m)));
  media_help(tr(gp::game_file_help(*m)));
  file_line(th, gp::game_file_line(*m));
  if (gp::waiting_for_key(*m)) media_help("Select the common key in Settings to finish importing this WAD.");

  ImGui::BeginDisabled(!gp::import_enabled(*m));
  if (ImGui::Button(tr(gp::import_button(*m)), ImVec2(width, 34))) request_system_media(m, false, false);
  if (m->dlc_import != nullptr) draw_dlc_import(m, &th, width);
  if (gp::system_data_shown(*m)) {
    spacer(16.0f);
    ImGui::Separator();
    coloured(th.accent, tr("Original system data"));
    media_help(
        "Use an original console backup or extracted system folder. Matching console keys must be beside "
        "nand.bin or in its footer. Existing profiles and saves are preserved.");
    if (ImGui::Button(tr("Import system backup..."), ImVec2(width, 34))) request_system_media(m, false, true);
    if (ImGui::Button(tr("Import extracted folder..."), ImVec2(width, 34))) request_system_media(m, true, false);
    if (m->media_status_text != nullptr) wrapped(th.text, tr(m->media_status_text));
  }
  ImGui::EndDisabled();

  import_failed(m, th);
  if (options_on(m)) file_details(m);
}

void system_files_section(LauncherModel* m, const LauncherTheme& th, float width) {
  coloured(th.accent, tr(m->media_label));
  wrapped(th.text, tr(gp::system_files_status(*m)));
  if (m->media_help_text != nullptr) wrapped(th.text_muted, tr(m->media_help_text));
  ImGui::BeginDisabled(!gp::import_enabled(*m));
  if (ImGui::Button(tr("Import NAND backup..."), ImVec2(width, 34))) request_system_media(m, false, false);
  if (m->media_standalone && ImGui::Button(tr("Import extracted folder..."), ImVec2(width, 34))) {
    request_system_media(m, true, false);
  }
  draw_system_media_keys(m, &th);
  ImGui::EndDisabled();
  import_failed(m, th);
  if (m->status_text[0] != '\0') wrapped(th.text, tr(m->status_text));
  file_details(m);
}

void system_media_variant(LauncherModel* m, const LauncherTheme& th, float width) {
  const bool key = m->media_key_required;
  if (m->system_title_session) {
    if (loaded(g_boxart)) {
      hero_boxart_centered(g_boxart, 120, width);
    } else {
      menu_picture(width);
    }
    spacer(16.0f);
  } else if (key && loaded(g_boxart)) {
    hero_boxart_centered(g_boxart, 120, width);
    spacer(16.0f);
  }
  if (key) {
    game_file_section(m, th, width);
  } else {
    system_files_section(m, th, width);
  }
}

}  // namespace

void hero_boxart_centered(const LauncherTexture& texture, float height, float width) {
  const auto fit =
      launcher_cover::fit(static_cast<float>(texture.width), static_cast<float>(texture.height), height, width);
  if (texture.id == 0 || !fit) {
    ImGui::Dummy(ImVec2(width, height));
    return;
  }
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + fit->indent);
  ImGui::Image(ImTextureRef(static_cast<ImTextureID>(texture.id)), ImVec2(fit->width, fit->height));
}

void draw_game_panel(LauncherModel* m, const LauncherTheme& theme, bool fill) {
  if (m == nullptr) return;
  const ImGuiChildFlags flags = ImGuiChildFlags_Borders | (fill ? 0 : ImGuiChildFlags_AutoResizeY);
  if (ImGui::BeginChild("game", ImVec2(0, 0), flags)) {
    const float inner = ImGui::GetContentRegionAvail().x;
    switch (gp::variant(*m)) {
      case gp::Variant::SystemMedia: system_media_variant(m, theme, inner); break;
      case gp::Variant::SeveralImages:
      case gp::Variant::SingleImage:
      case gp::Variant::Ps2Facts: break;
    }
  }
  ImGui::EndChild();
}

void panel_game_draw(LauncherModel* m, const LauncherTheme* theme) {
  if (theme == nullptr) return;
  draw_game_panel(m, *theme, g_game_fill_h);
}
