// The game panel: which game the launcher starts, its game files and their import. This is the
// system-media layout of hosts that import their own game files.
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/model/system_profile.hpp"
#include "launcher/screens/frame/page_frame.hpp"
#include "launcher/screens/frame/window.hpp"
#include "launcher/screens/game/cover_logic.hpp"
#include "launcher/screens/game/draw/cover.hpp"
#include "launcher/screens/game/draw/draw_common.hpp"
#include "launcher/screens/game/draw/verdict.hpp"
#include "launcher/screens/game/game_panel_text.hpp"
#include "launcher/screens/game/game_panels.hpp"
#include "launcher/screens/game/system_media_text.hpp"
#include "launcher/screens/players/player_panels.hpp"
#include "launcher/screens/settings/mod_jobs.hpp"
#include "launcher/screens/widgets/fitted_child.hpp"
#include "launcher/screens/widgets/item_hooks.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/assets.hpp"
#include "launcher/shell/pickers.hpp"
#include "launcher/shell/platform.hpp"

namespace {

using namespace launcher_game_draw;
namespace gp = launcher_game_panel;

const char* tr(const char* text) { return launcher_i18n_text(text); }

// Text leaves the switch and shares the final return, so a tone without a case of its own also
// gets the plain text colour.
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
  // At the full 192 the picture is 120 high, the height system_media_variant gives real box art,
  // so the panel keeps its shape with either.
  const float h = w / 1.6f;
  const ImVec2 cursor = ImGui::GetCursorScreenPos();
  const ImVec2 o(cursor.x + (width - w) / 2, cursor.y);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const u32 frame = rgb(207, 221, 228), tile = rgb(239, 246, 249), blue = rgb(54, 183, 221);
  draw->AddRectFilled(o, ImVec2(o.x + w, o.y + h), frame, 0.045f * w);
  const float margin = 0.025f * w;
  // Four tiles and five margins fill the width. At 192 the margin is 4.8 and a tile 42 by 26.4;
  // the three rows end at 93.6 of 120, which leaves the strip for the button and the bar below.
  const float tw = (w - 5 * margin) / 4, th = 0.22f * h;
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 4; ++column) {
      const ImVec2 a(o.x + margin + column * (margin + tw), o.y + margin + row * (margin + th));
      const ImVec2 b(a.x + tw, a.y + th);
      draw->AddRectFilled(a, b, tile, 0.018f * w);
      draw->AddRect(a, b, blue, 0.018f * w, 0, std::max(1.0f, 0.003f * w));
      // The first tile gets a drawn disc, the others a coloured inset whose shade shifts with row
      // and column.
      if (row == 0 && column == 0) {
        const ImVec2 centre((a.x + b.x) / 2, (a.y + b.y) / 2);
        draw->AddCircle(centre, 0.31f * th, blue, 24, std::max(1.0f, 0.005f * w));
        draw->AddCircleFilled(centre, 0.08f * th, blue, 16);
      } else {
        const float ix = 0.2f * tw, iy = 0.28f * th;
        // The largest values, at column 3 and row 2, are 186, 210 and 232, so each channel stays
        // within a byte.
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
  // Reserves the whole column width and not just the picture's, since the picture was centred by
  // arithmetic and the cursor never moved.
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

// The failure beside the game it leaves in place: the line, with the host's whole sentence in the "(?)"
// beside it, and under it what a person can do and whether Play still runs the game installed before.
void import_failed(LauncherModel* m, const LauncherTheme& th) {
  // Other errors are left to the places that print error_text themselves; this block speaks for a
  // failed import alone.
  if (!gp::error_is_import(*m)) return;
  coloured(th.warn, gp::import_failure(*m, tr("Import failed")).c_str());
  media_help(m->error_text);
  wrapped(th.text_muted, gp::failure_action(*m, tr).c_str());
  // An empty sentence means there is nothing to say about an earlier install, and no blank line is
  // drawn for it.
  if (const std::string keeps = gp::failure_keeps_game(*m, tr); !keeps.empty()) wrapped(th.text_muted, keeps.c_str());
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

// A host that supplies no flag counts as having the options off.
bool options_on(const LauncherModel* m) { return m->advanced_flag != nullptr && *m->advanced_flag != 0; }

// The count of installs the game panel last showed, so that it knows an import that ended well.
u32 s_installs_shown = 0;
// False until the section has been drawn once. The first frame just records the count, so installs
// made before the panel appeared do not scroll the page.
bool s_installs_known = false;

// Draws the import block for a game that needs a key: heading, file, first steps and problems,
// then the import button with the DLC and system data blocks, and last any failure. The import's
// disabled state spans everything from its button to the system data buttons.
void game_file_section(LauncherModel* m, const LauncherTheme& th, float width) {
  // The heading and the game's name label the import's button, and come into view with it.
  const float heading_top = ImGui::GetCursorScreenPos().y;
  // Opens the label range that is closed right after the import button; items drawn in between
  // count as part of that button's label.
  launcher_frame_items_label_from(heading_top);
  coloured(th.accent, tr(gp::game_file_heading(*m)));
  media_help(tr(gp::game_file_help(*m)));
  file_line(th, gp::game_file_line(*m));
  // An import that ended well names the game it installed: that name is brought into view, wherever the
  // page was left scrolled (the focus goes on to PLAY, below the page's body).
  if (s_installs_known && m->media_installs != s_installs_shown) page_reveal(heading_top, ImGui::GetItemRectMax().y);
  // Recorded on each draw, so a changed count brings the name into view on one frame and leaves
  // the person free to scroll afterwards.
  s_installs_shown = m->media_installs;
  s_installs_known = true;
  if (gp::waiting_for_key(*m)) media_help(tr(gp::waiting_help()));
  // Written on the page, not only in a tooltip: a first run starts here and must read what comes first.
  if (const std::string steps = gp::first_steps(*m, tr); !steps.empty()) wrapped(th.warn, steps.c_str());
  if (const char* problem = gp::game_file_problem(*m)) wrapped(th.warn, tr(problem));

  ImGui::BeginDisabled(!gp::import_enabled(*m));
  // The first flag asks for a folder and the second for a system backup, as the two buttons
  // further down show; with both false it is the ordinary import.
  if (ImGui::Button(tr(gp::import_button(*m)), ImVec2(width, 34))) request_system_media(m, false, false);
  launcher_frame_items_label_end();
  // Dim over a running game: why is written under the button, in the page's own muted colour.
  if (const std::string blocked =
          launcher_system_media::in_game_blocked(*m, launcher_system_media::media_in_sentence(*m).c_str(), tr);
      !blocked.empty()) {
    // The disabled block is closed around the reason so that it is drawn at full strength, then
    // reopened without a condition. That keeps the pair balanced for the EndDisabled below, and
    // the controls after this point stay off while an import is blocked.
    ImGui::EndDisabled();
    wrapped(th.text_muted, blocked.c_str());
    ImGui::BeginDisabled();
  }
  // Drawn inside the import's disabled block, so the DLC button is off whenever the import is,
  // whatever its own rule says.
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
  // Here the details wait for the advanced options, while system_files_section shows them for any
  // loaded file.
  if (options_on(m)) file_details(m);
}

// The layout without a required key: the import brings in the system files themselves, so there is
// no game file line and the status comes from the model's media texts.
void system_files_section(LauncherModel* m, const LauncherTheme& th, float width) {
  coloured(th.accent, tr(m->media_label));
  wrapped(th.text, tr(gp::system_files_status(*m)));
  if (m->media_help_text != nullptr) wrapped(th.text_muted, tr(m->media_help_text));
  ImGui::BeginDisabled(!gp::import_enabled(*m));
  if (ImGui::Button(tr("Import NAND backup..."), ImVec2(width, 34))) request_system_media(m, false, false);
  // The condition is tested first, so the folder button is not drawn at all unless the media
  // stands alone.
  if (m->media_standalone && ImGui::Button(tr("Import extracted folder..."), ImVec2(width, 34))) {
    request_system_media(m, true, false);
  }
  draw_system_media_keys(m, &th);
  ImGui::EndDisabled();
  import_failed(m, th);
  if (m->status_text[0] != '\0') wrapped(th.text, tr(m->status_text));
  file_details(m);
}

// Picks the picture and then the section. A system title session has a picture in either case, box
// art or the drawn menu; otherwise box art appears just with a required key, and its spacer goes
// with it.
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

constexpr ZavColor kRefusedRed{0.95f, 0.28f, 0.30f, 1.0f};

// False when no desktop picker is found and also once one has failed to run. The built-in browser
// buttons appear on this answer, and the artwork's height allows for them.
bool picker_works() { return !g_native_picker_failed && launcher_native_file_picker_available(); }

// A model without a profile, or a profile without a console id, matches no console.
bool console_is(const LauncherModel* m, const char* id) {
  const LauncherSystemProfile* p = m->system_profile;
  return p != nullptr && p->console_id != nullptr && std::strcmp(p->console_id, id) == 0;
}

bool gallery_profile(const LauncherModel* m) {
  return m->system_profile != nullptr && m->system_profile->disc_based != 0;
}

bool password_offered(const LauncherModel* m) {
  return m->password_file != nullptr || m->password_record_path != nullptr;
}

// Measures text as it will be wrapped at this width, for reserving room before it is drawn. Null
// and empty text count as zero so that no room is kept for a line that will not appear.
float wrapped_height(const char* text, float width) {
  return text != nullptr && text[0] != '\0' ? ImGui::CalcTextSize(text, nullptr, false, width).y : 0.0f;
}

// Muted shares the final return, so a tone without its own case is drawn muted and not as good or
// refused.
const ZavColor& source_colour(const LauncherTheme& th, gp::SourceTone t) {
  switch (t) {
    case gp::SourceTone::Good: return th.good;
    case gp::SourceTone::Refused: return kRefusedRed;
    case gp::SourceTone::Muted: break;
  }
  return th.text_muted;
}

// A file's name in the muted colour with its path as the hover text, or `none` without one.
void muted_file(const LauncherTheme& th, const char* path, const char* none, const ZavColor* colour = nullptr) {
  const bool has = path != nullptr && path[0] != '\0';
  const std::string name = has ? std::string(launcher_system_media::file_name(path)) : std::string(tr(none));
  coloured(colour != nullptr ? *colour : th.text_muted, name);
  if (has) tooltip(path);
}

// The patterns of the game-image picker: the host's, else the console profile's, else none.
struct ImagePatterns {
  // Borrowed pointers into the host's or the profile's tables; nothing here owns or frees them.
  const char* const* list = nullptr;
  int count = 0;
  const char* label = nullptr;
};
ImagePatterns image_patterns(const LauncherModel* m) {
  // A list counts when it has both a pointer and at least one entry, so a host that sets an empty
  // list falls back to the profile.
  if (m->image_filters != nullptr && m->image_filter_count > 0) {
    return {m->image_filters, m->image_filter_count, m->image_filter_text};
  }
  const LauncherSystemProfile* p = m->system_profile;
  if (p != nullptr && p->patterns != nullptr && p->pattern_count > 0)
    return {p->patterns, p->pattern_count, p->filter_label};
  return {};
}

// The disc of a drawn PlayStation 2 game without box art.
void drawn_disc(const LauncherTheme& th, float height, float width) {
  // Fitted to the height, but to no more than 0.8 of the width. With both at 300 the square is 240
  // and the disc's radius 115.2, which keeps the outline inside the space reserved.
  const float d = std::min(height, 0.8f * width);
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const ImVec2 c(p.x + width / 2, p.y + d / 2);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->AddCircleFilled(c, 0.48f * d, ImGui::GetColorU32(colour(th.panel_hovered)), 80);
  draw->AddCircle(c, 0.48f * d, ImGui::GetColorU32(colour(th.border)), 80, 2.0f);
  draw->AddCircle(c, 0.4f * d, ImGui::GetColorU32(colour(th.accent_dim)), 80, 1.0f);
  draw->AddCircleFilled(c, 0.07f * d, ImGui::GetColorU32(colour(th.panel)), 32);
  draw->AddCircle(c, 0.07f * d, ImGui::GetColorU32(colour(th.border)), 32, 1.0f);
  ImGui::Dummy(ImVec2(width, d));
}

// Disc artwork with the cover download over it on the console whose covers can be fetched.
void gallery_with_cover(LauncherModel* m, const LauncherTheme& th, float height, float width, ImVec2 origin,
                        float left) {
  // The gallery has to be the last item when the sentence is drawn, because the sentence's box
  // hangs on that item's rectangle. The button submits an item of its own and therefore comes
  // last; a sentence it posts shows from the next frame.
  draw_artwork_gallery(m, height, width);
  if (!console_is(m, "psx")) return;
  draw_cover_line(th, ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), left, left + width);
  draw_cover_buttons(m, th, origin, width);
}

// What the single-image and several-images variants end with.
void tail(LauncherModel* m, const LauncherTheme& th, float width) {
  if (m->dlc_import != nullptr) draw_dlc_import(m, &th, width);
  // Missing firmware is reported when the host names the file it wants; without a name there is
  // nothing to tell the person to select.
  if (m->named_bios_file != nullptr && launcher_model_bios_missing(m)) {
    spacer(10.0f);
    char line[192];
    std::snprintf(line, sizeof line, "%s %s", m->named_bios_file, tr("required"));
    wrapped(th.warn, line);
    if (m->bios_status[0] != '\0') wrapped(th.text_muted, m->bios_status);
    wrapped(th.text_muted, tr("Select it in Settings > System."));
  }
  if (m->error_text[0] != '\0') wrapped(th.warn, m->error_text);
  if (m->msu1_patch_offer) {
    spacer(10.0f);
    ImGui::PushStyleColor(ImGuiCol_ChildBg, colour(th.panel_hovered));
    ImGui::PushStyleColor(ImGuiCol_Border, colour(th.warn));
    // A height of 0 with AutoResizeY lets the block grow with its text, and NavFlattened lets
    // keyboard and gamepad focus move in and out as though it were part of the panel.
    if (ImGui::BeginChild("msu1_patch_block", ImVec2(width, 0),
                          ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY | ImGuiChildFlags_NavFlattened,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse)) {
      coloured(th.warn, tr("MSU-1 patch available"));
      // The host's own prompt wins; null or empty text falls back to the general sentence.
      const char* prompt = m->msu1_prompt != nullptr && m->msu1_prompt[0] != '\0'
                               ? m->msu1_prompt
                               : "An MSU-1 patch exists for this game. Patch a copy beside your ROM (the original is "
                                 "never modified)?";
      wrapped(th.text_muted, tr(prompt));
      spacer(8.0f);
      const float inner = ImGui::GetContentRegionAvail().x;
      if (ImGui::Button(tr("Patch ROM"), ImVec2(inner, 32))) launcher_model_apply_msu1_patch(m);
      spacer(th.space_xs);
      if (ImGui::Button(tr("Skip (Play Unpatched)"), ImVec2(inner, 32))) launcher_model_skip_msu1_patch(m);
    }
    // Needed whatever BeginChild returned, so it stands outside the condition, as does the pop of
    // the two colours pushed before it.
    ImGui::EndChild();
    ImGui::PopStyleColor(2);
  }
  // The battery save and the game password, unless the host imports saves of its own.
  if (m->save_import == nullptr && (m->has_native_save || password_offered(m))) {
    spacer(8.0f);
    ImGui::PushStyleColor(ImGuiCol_Separator, colour(th.border));
    ImGui::Separator();
    ImGui::PopStyleColor();
    spacer(6.0f);
    draw_save_row(m, &th);
  }
}

// The source's box art, reloaded only when the source names another picture.
void source_boxart(const LauncherRomSourceInfo& source) {
  // The length is bounded by the array, so a path that fills it without a terminator is still read
  // within its limits.
  const std::string wanted(source.artwork, strnlen(source.artwork, sizeof source.artwork));
  // Compares the path and not the texture, so a picture that failed to load is not tried again on
  // each frame.
  if (wanted == g_source_boxart_path) return;
  launcher_texture_free(&g_source_boxart);
  // Cleared before the new path is looked at, so a source without artwork does not go on showing
  // the picture of the one before it.
  g_source_boxart = {};
  g_source_boxart_path = wanted;
  if (!wanted.empty()) g_source_boxart = launcher_texture_load(asset(wanted.c_str()));
}

void save_import_block(LauncherModel* m, const LauncherTheme& th, int tab, const LauncherSaveImportInfo& record,
                       float width) {
  ImGui::PushID("native_save_import");
  // Kept for the scroll at the end, which brings this block's top into view when the model asks
  // for attention.
  const float top = ImGui::GetCursorPosY();
  ImGui::Separator();
  // State 1 is drawn as a warning, which goes with the message printed below, and state 3 as good;
  // the other states are muted.
  const ZavColor& tone_colour = record.state == 1 ? th.warn : record.state == 3 ? th.good : th.text_muted;
  muted_file(th, record.path, "No file selected", &tone_colour);
  spacer(10.0f);
  // A running game, a busy job or a save import already under way locks the choice, so that the
  // record cannot change underneath it.
  ImGui::BeginDisabled(m->in_game || m->job_busy || m->save_import_request != 0);
  // Leaves 78 pixels for the gap of 8 and the 70 wide Clear button: in a column of 300 this one is
  // 222 wide. It does not shrink below 80.
  if (ImGui::Button(tr("Choose Save"), ImVec2(std::max(80.0f, width - 78.0f), 34))) {
    request_save_import_picker(m, tab, false);
  }
  ImGui::SameLine(0, 8);
  // Nested in the outer block, so Clear needs both a selected file and a panel that is not locked.
  ImGui::BeginDisabled(record.path[0] == '\0');
  if (ImGui::Button(tr("Clear"), ImVec2(70, 34))) launcher_model_save_import_preview(m, tab, "");
  ImGui::EndDisabled();
  if (!picker_works() && ImGui::Button(tr("Browse (built-in)"), ImVec2(width, 28))) {
    request_save_import_picker(m, tab, true);
  }
  ImGui::EndDisabled();
  if (record.state == 1 && record.message[0] != '\0') wrapped(th.warn, record.message);
  // The status belongs to one tab and is shown there alone. It is dropped when it equals the
  // record's message, which would otherwise be printed twice.
  if (m->save_import_status[0] != '\0' && m->save_import_index == tab &&
      std::strcmp(m->save_import_status, record.message) != 0) {
    wrapped(th.warn, m->save_import_status);
  }
  const bool job_shown =
      (s_launch_commit != nullptr && s_launch_commit->active) || (s_save_import != nullptr && s_save_import->active);
  // The request for attention waits while a launch commit or a save import is active or still
  // pending, and stays set until then.
  if (m->save_import_attention && m->save_import_index == tab && !job_shown && m->save_import_request == 0) {
    // The cursor position counts from the top of the content, while this call wants it as seen in
    // the window, so the scroll is taken off. A top of 900 with a scroll of 200 gives 700; the
    // ratio 0 then puts that spot at the upper edge.
    ImGui::SetScrollFromPosY(top - ImGui::GetScrollY(), 0.0f);
    // Cleared after the one scroll, so the view is not pulled back on later frames.
    m->save_import_attention = false;
  }
  ImGui::PopID();
}

void several_images(LauncherModel* m, const LauncherTheme& th, float width) {
  // The arrays below hold kLauncherMaxRomSources entries, so this count has to stay within that.
  const int n = gp::shown_sources(launcher_model_rom_source_count(m));
  if (n == 0) {
    wrapped(th.text, tr("The required game images could not be listed."));
  } else {
    LauncherRomSourceInfo info[kLauncherMaxRomSources];
    const char* labels[kLauncherMaxRomSources];
    bool done[kLauncherMaxRomSources];
    u32 colours[kLauncherMaxRomSources];
    for (int i = 0; i < n; ++i) {
      if (launcher_model_rom_source_get(m, i, &info[i])) {
        if (info[i].label[0] == '\0') std::snprintf(info[i].label, sizeof info[i].label, "%s", "Game image");
      } else {
        info[i] = {};
        // A source that cannot be read keeps its tab, so the positions of the others do not shift.
        // The second one becomes "Game 2", with state 2 standing in for the missing record.
        std::snprintf(info[i].label, sizeof info[i].label, "Game %d", i + 1);
        info[i].state = 2;
      }
      // Points into info, which therefore has to stay alive and unmoved until the tab row has been
      // drawn.
      labels[i] = info[i].label;
      done[i] = info[i].state != 0;
      colours[i] = ImGui::GetColorU32(colour(source_colour(th, gp::source_tone(info[i].state))));
    }
    // The stored selection may date from a longer list, so it is brought into range before the
    // tabs see it. The answer is clamped again below because it goes on to index info.
    m->rom_source_selected = std::clamp(m->rom_source_selected, 0, n - 1);
    m->rom_source_selected = tkui_tab_rows("game_sources", n, m->rom_source_selected, labels, done, width,
                                           dash_tabs_look(&th), 4, 0, nullptr, colours);
    m->rom_source_selected = std::clamp(m->rom_source_selected, 0, n - 1);
    spacer(10.0f);
    const int tab = m->rom_source_selected;
    const LauncherRomSourceInfo& source = info[tab];
    // Runs before the artwork is chosen, so that g_source_boxart already belongs to the selected
    // tab when it is drawn.
    source_boxart(source);
    LauncherSaveImportInfo record;
    // The record is read further down just when this is true, and the same answer reserves room
    // for the block.
    const bool save = launcher_model_save_import_get(m, tab, &record);
    const float h = gp::sources_artwork(g_game_visible_h, wrapped_height(source.detail, width), save,
                                        m->has_native_save && source.primary != 0, !picker_works());
    // With too little room the picture and its spacer are left out, and the controls keep the
    // space.
    if (h > 0) {
      // A source that is not primary shows its own picture. The primary one uses the gallery on a
      // disc console, and elsewhere its own artwork if it names any, else the game's box art.
      if (source.primary == 0) {
        hero_boxart_centered(g_source_boxart, h, width);
      } else if (gallery_profile(m)) {
        // Taken before the gallery moves the cursor. The button wants window coordinates and the
        // sentence a screen position, hence the two forms.
        const ImVec2 origin = ImGui::GetCursorPos();
        gallery_with_cover(m, th, h, width, origin, ImGui::GetCursorScreenPos().x);
      } else {
        hero_boxart_centered(source.artwork[0] != '\0' ? g_source_boxart : g_boxart, h, width);
      }
      spacer(10.0f);
    }
    const gp::SourceLine line = gp::source_line(source.detail, source.state);
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
    coloured(source_colour(th, line.tone), tr(line.text.c_str()));
    ImGui::PopTextWrapPos();
    muted_file(th, source.path, "No file selected");
    spacer(10.0f);
    ImGui::BeginDisabled(m->in_game || m->job_busy);
    std::string caption = std::string(tr("Browse For")) + " " + tr(gp::noun(*m));
    if (caption.size() > 127) caption.resize(127);
    if (ImGui::Button(caption.c_str(), ImVec2(std::max(80.0f, width - 78.0f), 34))) {
      request_rom_source_picker(m, tab, false);
    }
    ImGui::SameLine(0, 8);
    ImGui::BeginDisabled(source.path[0] == '\0');
    // An empty path is how a source is unset.
    if (ImGui::Button(tr("Clear"), ImVec2(70, 34))) launcher_model_set_rom_source(m, tab, "");
    ImGui::EndDisabled();
    if (!picker_works()) {
      wrapped(th.text, tr("Use the built-in file browser if the desktop picker is unavailable."));
      if (ImGui::Button(tr("Browse (built-in)"), ImVec2(width, 28))) request_rom_source_picker(m, tab, true);
    }
    ImGui::EndDisabled();
    if (!launcher_model_rom_sources_ready(m)) {
      spacer(6.0f);
      wrapped(th.text, tr("Select every required game image to enable Play."));
    }
    if (m->error_text[0] != '\0') wrapped(th.text, m->error_text);
    if (save) save_import_block(m, th, tab, record, width);
  }
  LauncherRomSourceInfo selected;
  // Fetched afresh, since the tabs' records are out of scope here and a button may have changed
  // the source on this frame. What follows belongs to the primary image, so the other tabs end at
  // this point.
  if (n == 0 || !launcher_model_rom_source_get(m, m->rom_source_selected, &selected) || selected.primary == 0) return;
  if (gallery_profile(m)) draw_disc_selector(m, th, width, launcher_model_dashboard_tabbed(m));
  tail(m, th, width);
}

// The short panel of a PlayStation 2 game: title, a few facts and, outside a running game, the way
// to another image. That last button needs patterns from the host; the profile's are not consulted
// here.
void ps2_facts(LauncherModel* m, const LauncherTheme& th, float width) {
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
  ImGui::TextUnformatted(m->title != nullptr ? m->title : "");
  ImGui::PopTextWrapPos();
  spacer(12.0f);
  if (ImGui::BeginTable("ps2_game_facts", 3, ImGuiTableFlags_SizingStretchProp)) {
    ImGui::TableSetupColumn("k", ImGuiTableColumnFlags_WidthFixed, 84);
    ImGui::TableSetupColumn("v", ImGuiTableColumnFlags_WidthStretch, 1.0f);
    ImGui::TableSetupColumn("status", ImGuiTableColumnFlags_WidthFixed, 1);
    kv_row("Platform", m->console_name != nullptr ? m->console_name : "PLAYSTATION 2", th, false, false, nullptr);
    if (m->region != nullptr && m->region[0] != '\0') kv_row("Region", m->region, th, false, false, nullptr);
    if (m->rom_loaded) kv_row("Game ID", m->rom_file_name, th, false, false, nullptr);
    ImGui::EndTable();
  }
  if (!m->in_game && m->image_filters != nullptr && m->image_filter_count > 0) {
    spacer(12.0f);
    if (ImGui::Button(tr("Change Game..."), ImVec2(width, 34))) {
      request_rom_picker(m, "Select game image", m->image_filters, m->image_filter_count, m->image_filter_text, false);
    }
  }
}

void single_image(LauncherModel* m, const LauncherTheme& th, float width) {
  // Both positions are read before anything is drawn, because the cover button and its sentence
  // are placed against the artwork's beginning after the cursor has moved on.
  const ImVec2 origin = ImGui::GetCursorPos();
  const float left = ImGui::GetCursorScreenPos().x;
  const bool gallery = gallery_profile(m);
  const bool ps2 = console_is(m, "ps2");
  const int discs = launcher_model_disc_count(m);
  const bool tabbed = launcher_model_dashboard_tabbed(m);
  const ImGuiStyle& style = ImGui::GetStyle();
  // Lists what will be drawn under the artwork, so that the picture gets the height left over. A
  // row added to this panel needs its place here as well, or the picture will be too tall for the
  // rest.
  gp::SingleImageRoom room;
  room.gallery = gallery;
  room.discs = discs;
  room.tabbed = tabbed;
  room.dlc = m->dlc_import != nullptr;
  room.dlc_file = m->dlc_source[0] != '\0';
  room.dlc_status_height = wrapped_height(m->dlc_status, width);
  room.line_height = ImGui::GetTextLineHeightWithSpacing();
  room.native_save = m->has_native_save;
  room.password = password_offered(m);
  room.bios_missing = m->named_bios_file != nullptr && launcher_model_bios_missing(m);
  room.msu1 = m->msu1_patch_offer;
  room.builtin_picker = !picker_works();
  // The item spacing is added with the text and not apart from it, so an empty error costs no
  // room.
  if (m->error_text[0] != '\0') room.error_height = wrapped_height(m->error_text, width) + style.ItemSpacing.y;
  room.detail_height = wrapped_height(m->rom_message, width);
  const float h = gp::single_image_artwork(g_game_visible_h, style.WindowPadding.y, gp::single_image_reserved(room));
  if (h > 0) {
    // A PlayStation 2 game without box art gets the drawn disc; the other consoles without a
    // gallery get the drawn case from hero_boxart_centered.
    if (ps2 && !loaded(g_boxart)) {
      drawn_disc(th, h, width);
    } else if (!gallery) {
      hero_boxart_centered(g_boxart, h, width);
    } else {
      gallery_with_cover(m, th, h, width, origin, left);
    }
    spacer(10.0f);
  }
  // Leaves before the verdict, the file table and the tail, so none of these appear for this
  // console.
  if (ps2) {
    ps2_facts(m, th, width);
    return;
  }
  if (!gallery) {
    char headline[64];
    launcher_model_rom_headline(m, headline, sizeof headline);
    const bool verified = launcher_model_rom_verified(m);
    // Adds up the mark, taken to be as wide as a line is high, the gap of 6 used below and the
    // headline. With a line of 16, a headline of 120 and a column of 300 that is 142, for an
    // indent of 79.
    const float line = ImGui::GetTextLineHeight() + 6.0f + ImGui::CalcTextSize(headline).x;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (width - line) / 2.0f));
    state_mark(verified, th, nullptr);
    ImGui::SameLine(0, 6);
    coloured(verified ? th.good : th.warn, headline);
    if (m->rom_message[0] != '\0') {
      spacer(4.0f);
      wrapped(th.text_muted, m->rom_message);
      if (ImGui::SmallButton(tr("Copy details"))) {
        // The report is built when the button is pressed and not per frame; its text is limited by
        // this buffer.
        char report[2048];
        launcher_model_rom_report(m, report, sizeof report);
        ImGui::SetClipboardText(report);
      }
      tooltip(tr("Copy this file's checksums and the required ROM"));
    }
    spacer(10.0f);
  } else {
    draw_verdict_block(m, th, width, !tabbed, true);
    spacer(10.0f);
  }
  if (ImGui::BeginTable("meta", 2, ImGuiTableFlags_SizingStretchProp)) {
    ImGui::TableSetupColumn("k", ImGuiTableColumnFlags_WidthFixed, 76);
    ImGui::TableSetupColumn("v", ImGuiTableColumnFlags_WidthStretch, 1.0f);
    // The key is one of the launcher's own words and is translated; the value comes from the model
    // and stands as it is.
    const auto row = [&](const char* key, const char* value) {
      ImGui::TableNextRow();
      ImGui::TableSetColumnIndex(0);
      coloured(th.text_muted, tr(key));
      ImGui::TableSetColumnIndex(1);
      ImGui::TextUnformatted(value);
    };
    // Disc consoles leave the region out of this table.
    if (!gallery && m->region != nullptr && m->region[0] != '\0') row("Region", m->region);
    row("File", m->rom_file_name);
    ImGui::EndTable();
  }
  spacer(12.0f);
  // An image the host fixed before the game started stays until the next start.
  if (m->image_from_host) {
    // Takes the place of all the browse controls, so an image given by the host cannot be changed
    // from here.
    ImGui::TextDisabled("%s", tr("This disc was chosen before the game started. To change it, quit and start again."));
  } else {
    // Zero stands for no disc number, which is what a game on a single disc gets; with two or
    // more, the caption and the title name the selected one.
    const int number = discs >= 2 ? launcher_model_disc_number(m, launcher_model_disc_selected(m)) : 0;
    const bool sbi = m->sbi_lookup != nullptr;
    const std::string caption = gp::browse_caption(tr("Browse For"), tr(gp::noun(*m)), number, sbi);
    const ImagePatterns patterns = image_patterns(m);
    ImGui::BeginDisabled(m->in_game || m->job_busy);
    if (ImGui::Button(caption.c_str(), ImVec2(width, 34))) {
      const std::string title = gp::browse_title(gp::noun(*m), number, sbi);
      request_rom_picker(m, title.c_str(), patterns.list, patterns.count, patterns.label, false);
    }
    // The caption explains why the built-in browser is offered: the desktop picker either failed
    // to run or was not found.
    if (!picker_works()) {
      coloured(th.text_muted, g_native_picker_failed ? tr("The desktop file picker could not run.")
                                                     : tr("No desktop file picker (zenity/kdialog) found."));
      std::string builtin = std::string(tr("Browse For")) + " " + tr(gp::noun(*m)) + " (built-in)";
      if (builtin.size() > 63) builtin.resize(63);
      if (ImGui::Button(builtin.c_str(), ImVec2(width, 28))) {
        const std::string title = std::string("Select ") + gp::noun(*m);
        PickRequest request = rom_pick_request(m, title.c_str(), patterns.list, patterns.count, patterns.label, false);
        // A null path changes nothing, so the image chosen before stays. The closure keeps m as a
        // plain pointer and needs the model alive until the browser closes.
        request.on_pick = [m](const char* path) {
          if (path != nullptr) launcher_model_set_rom(m, path);
        };
        open_builtin_picker(m, std::move(request));
      }
    }
    ImGui::EndDisabled();
  }
  // In the tabbed layout the disc selector comes after the browse controls; otherwise the verdict
  // block is told so through its !tabbed argument.
  if (gallery && tabbed) draw_disc_selector(m, th, width, true);
  tail(m, th, width);
}

}  // namespace

void draw_game_panel(LauncherModel* m, const LauncherTheme& theme, bool fill) {
  if (m == nullptr) return;
  // Following its content, its height is that content's on this frame, so that a line it gains (an import's
  // end, a refusal's reason) is not cut for a frame.
  const ImGuiChildFlags flags = ImGuiChildFlags_Borders | ImGuiChildFlags_NavFlattened;
  // Filling uses a plain child over the whole remaining area, and the other form one that follows
  // its content. Each has its own closing call, chosen by the same flag below and made even when
  // nothing was shown.
  const bool shown = fill ? ImGui::BeginChild("game", ImVec2(0, 0), flags)
                          : begin_fitted_child("game", 0.0f, flags | ImGuiChildFlags_AutoResizeY);
  if (shown) {
    const float inner = ImGui::GetContentRegionAvail().x;
    // Ps2Facts shares single_image, which tells the console by its profile and branches off after
    // the artwork.
    switch (gp::variant(*m)) {
      case gp::Variant::SystemMedia: system_media_variant(m, theme, inner); break;
      case gp::Variant::SeveralImages: several_images(m, theme, inner); break;
      case gp::Variant::SingleImage:
      case gp::Variant::Ps2Facts: single_image(m, theme, inner); break;
    }
  }
  if (fill)
    ImGui::EndChild();
  else
    end_fitted_child();
}

// The entry point that works from a theme pointer: without a theme nothing is drawn, and
// g_game_fill_h decides whether the panel fills its area or follows its content.
void panel_game_draw(LauncherModel* m, const LauncherTheme* theme) {
  if (theme == nullptr) return;
  draw_game_panel(m, *theme, g_game_fill_h);
}
