// The system panel's key-first body, the system media key block, the help marker and the system media
// picker, which the game panel shares.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/frame/host_controls.hpp"
#include "launcher/screens/frame/page_frame.hpp"
#include "launcher/screens/game/draw/draw_common.hpp"
#include "launcher/screens/game/game_panels.hpp"
#include "launcher/screens/game/system_media_text.hpp"
#include "launcher/screens/widgets/fitted_child.hpp"
#include "launcher/screens/widgets/item_hooks.hpp"
#include "launcher/screens/widgets/page_keys.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/assets.hpp"
#include "platform/path_text.hpp"

namespace {

// The frame of a visit to the page on which its boxes stand where they stay.
constexpr int kSettledFrame = 2;

using namespace launcher_game_draw;
namespace sm = launcher_system_media;

// The host's system items shown, at most.
constexpr int kMaxHostSystemItems = 16;

// Whether the keyboard and pad focus shows its ring: the person's last input was a key or a pad's button,
// not the mouse.
bool nav_cursor_shown() { return GImGui != nullptr && GImGui->NavCursorVisible; }

const LauncherTheme& theme_or_default(const LauncherTheme* theme) {
  static const LauncherTheme fallback{};
  return theme != nullptr ? *theme : fallback;
}

// A pick request for one of the system section's pickers, answered with a non-null path only. The browser
// starts at `start` when it is given; a request for other than the game's own files passes `game_files`
// false, so that the browser does not start beside the game with the game's file named.
void pick(LauncherModel* m, const sm::PickText& text, std::function<void(LauncherModel*, const char*)> chosen,
          std::string start = {}, bool game_files = true) {
  PickRequest request;
  request.mode = text.mode;
  request.title = text.title;
  request.filters = text.filters;
  request.filter_label = text.filter_label;
  request.start_path = std::move(start);
  request.on_pick = [m, chosen = std::move(chosen)](const char* path) {
    if (path != nullptr) chosen(m, path);
  };
  ui_pick(game_files ? m : nullptr, request);
}

const char* tr(const char* text) { return launcher_i18n_text(text); }

bool console_is(const LauncherModel* m, const char* id) {
  return m->system_profile != nullptr && m->system_profile->console_id != nullptr &&
         std::strcmp(m->system_profile->console_id, id) == 0;
}

// The value of the BIOS row, cut from the left to its width, in the text colour for a chosen file.
void bios_value(const LauncherTheme& th, const char* text, bool chosen, float width, bool hover_full) {
  char shown[512];
  elide_left(text, width, shown, sizeof shown);
  coloured(chosen ? th.text : th.text_muted, shown);
  if (hover_full) tooltip(text);
}

// The row's button at the right edge of the available width.
bool right_button(const char* label, float width, float height) {
  ImGui::SameLine(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - width));
  return ImGui::Button(label, ImVec2(width, height));
}

// A tooltip for the last item, shown also while it is disabled.
void item_tooltip(const char* text) {
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled | ImGuiHoveredFlags_ForTooltip)) {
    focus_tooltip("%s", text);
  }
}

void named_bios(LauncherModel* m, const LauncherTheme& th) {
  const char* path = m->settings.bios_path;
  const bool chosen = path[0] != '\0';
  row_label("BIOS", &th);
  ImGui::SameLine();
  const float width = std::max(50.0f, ImGui::GetContentRegionAvail().x - 120.0f - th.space_sm);
  const char* value = chosen ? path : (m->bios_usable ? tr("Found automatically") : tr("Not selected"));
  bios_value(th, value, chosen, width, false);
  if (right_button(tr("Select BIOS..."), 120, 34)) {
    static char title[160];
    std::snprintf(title, sizeof title, "Select %s", m->named_bios_file);
    request_bios_picker(m, title, false);
  }
  char status[320];
  if (m->bios_status[0] != '\0') {
    std::snprintf(status, sizeof status, "%s", m->bios_status);
  } else {
    std::snprintf(status, sizeof status, "%s %s", m->named_bios_file, m->bios_usable ? tr("OK") : tr("required"));
  }
  wrapped(!m->bios_usable || m->bios_choice_refused ? th.warn : th.good, status);
  if (chosen) {
    if (ImGui::Button(tr("Clear"), ImVec2(0, 34))) launcher_model_request_bios_path(m, "");
    char hint[320];
    std::snprintf(hint, sizeof hint, "Forget this file and look for %s automatically (beside the game, then in bios/).",
                  m->named_bios_file);
    item_tooltip(hint);
  }
}

void generic_bios(LauncherModel* m, const LauncherTheme& th) {
  const char* path = m->settings.bios_path;
  const bool chosen = path[0] != '\0';
  const bool gba = console_is(m, "gba");
  const bool psx = console_is(m, "psx");
  const bool bundled = launcher_model_bundled_bios_offered(m);
  row_label("BIOS", &th);
  ImGui::SameLine();
  const float width = std::max(50.0f, ImGui::GetContentRegionAvail().x - 96.0f - th.space_sm);
  const char* value = chosen ? path
                      : gba  ? tr("Retail GBA BIOS required")
                             : (bundled ? "OpenBIOS" : tr("(none selected)"));
  bios_value(th, value, chosen, width, true);
  if (right_button(tr("Browse"), 96, 34)) {
    request_bios_picker(m, gba ? "Select Game Boy Advance BIOS (gba_bios.bin)" : "Select BIOS file", false);
  }
  const float indent = ImGui::CalcTextSize(tr("BIOS")).x + th.space_md;
  if (psx) {
    if (bundled) {
      ImGui::SetCursorPosX(ImGui::GetCursorPosX() + indent);
      ImGui::BeginDisabled(!chosen);
      if (ImGui::Button(tr("Use OpenBIOS"), ImVec2(0, 34))) launcher_model_request_bios_path(m, "");
      ImGui::EndDisabled();
      item_tooltip(chosen ? "Switch to bundled OpenBIOS (no rebuild)." : "OpenBIOS is already selected.");
    }
    if (m->pgo_optimize != nullptr) {
      spacer(14.0f);
      wrapped(th.text_muted,
              "Train this PC on the intro FMV, then rebuild with profile-guided optimization. Safe for rollback "
              "netplay \xE2\x80\x94 each peer may optimize independently.");
      spacer(8.0f);
      const bool no_image = !m->rom_loaded || m->rom_path[0] == '\0' || std::strcmp(m->rom_size_text, "--") == 0;
      ImGui::BeginDisabled(no_image || m->job_busy);
      if (ImGui::Button(tr("Optimize FMV Playback"), ImVec2(0, 34))) launcher_model_request_pgo_optimize(m);
      ImGui::EndDisabled();
      item_tooltip(m->job_busy ? "A build job is already running."
                   : no_image  ? "Select a disc image first."
                               : "Instrument \xE2\x86\x92 play intro (~3 min) \xE2\x86\x92 rebuild with PGO. Uses "
                                 "existing generated C (no setup wizard).");
    }
  } else if (chosen) {
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + indent);
    if (ImGui::Button(tr("Clear"), ImVec2(0, 34))) launcher_model_request_bios_path(m, "");
    item_tooltip(gba ? "Remove this selection. A retail GBA BIOS is required before the game can launch."
                     : "Stop using this BIOS and go back to the one included with this build.");
  }
}

// The host's own optimisation under the key block, offered only when the host gives it with its words:
// disabled without a game image, and while a job runs (the whole body is then).
void host_optimize(LauncherModel* m, const LauncherTheme& th) {
  const TrelkLauncherCJobWords& words = m->pgo_words;
  if (m->pgo_optimize == nullptr || words.title == nullptr) return;
  // A section of its own under the key's, with its own heading: it is about the game's speed, not the key.
  spacer(16.0f);
  ImGui::Separator();
  // The heading names the job; the button only starts it, after its question. It stands at the heading's
  // right, where it fits, so that the section takes no line of its own for it: beside the Display and
  // Audio boxes of a window of the usual size, the key's lines above (the import the key began, its
  // reason) then still fit without a scroll bar.
  constexpr const char* kButton = "Optimize...";
  constexpr float kButtonHeight = 34.0f;
  const ImGuiStyle& style = ImGui::GetStyle();
  const float button_width = ImGui::CalcTextSize(kButton).x + style.FramePadding.x * 2.0f;
  const bool beside = ImGui::CalcTextSize(words.title).x + style.ItemSpacing.x * 2.0f + button_width <=
                      ImGui::GetContentRegionAvail().x;
  const float top = ImGui::GetCursorPosY();
  if (beside) ImGui::SetCursorPosY(top + (kButtonHeight - ImGui::GetTextLineHeight()) * 0.5f);
  coloured(th.accent, words.title);
  // A dim button is passed by the keys and the pad: why it is dim is written under it, for everyone.
  const std::string blocked = sm::optimize_blocked(*m, tr);
  const bool no_image = !blocked.empty();
  const auto button = [&] {
    ImGui::BeginDisabled(no_image);
    if (ImGui::Button(kButton, ImVec2(button_width, kButtonHeight))) launcher_model_request_pgo_optimize(m);
    ImGui::EndDisabled();
    if (no_image) item_tooltip(blocked.c_str());
  };
  if (beside) {
    ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - button_width);
    ImGui::SetCursorPosY(top);
    button();
  }
  if (words.note != nullptr) wrapped(th.text_muted, words.note);
  if (!beside) {
    spacer(8.0f);
    button();
  }
  if (no_image) wrapped(th.text_muted, blocked.c_str());
  // How the last optimisation ended, said here where it was started: the host's done sentence, or its
  // reason for failing, until another job starts.
  if (m->build_outcome == LauncherBuild::kOptimize && m->build_outcome_text[0] != '\0') {
    if (!m->build_outcome_ok) coloured(th.warn, tr("Not optimized"));
    wrapped(m->build_outcome_ok ? th.good : th.text, tr(m->build_outcome_text));
  }
}

// The hosting target's own system items: a text field each, with a folder choice beside it. An item whose
// text the host takes in may answer a game image to use.
void draw_host_system(LauncherModel* m, const TrelkLauncherCHostControls& host) {
  if (host.system_title != nullptr) ImGui::TextUnformatted(host.system_title);
  if (host.system_description != nullptr) ImGui::TextWrapped("%s", host.system_description);
  const auto changed = [m, &host](int i) {
    if (host.system_item_changed == nullptr) return;
    const char* game = host.system_item_changed(host.context, i);
    if (game != nullptr && game[0] != '\0') launcher_model_set_rom(m, game);
  };
  for (int i = 0; i < host.system_item_count && i < kMaxHostSystemItems; ++i) {
    const TrelkLauncherCHostSystemItem& item = host.system_items[i];
    if (item.label == nullptr || item.buffer == nullptr || item.buffer_size < 2 || item.buffer_size > 65536) continue;
    ImGui::PushID(i);
    if (item.description != nullptr) ImGui::TextWrapped("%s", item.description);
    ImGui::BeginDisabled(item.read_only != 0);
    if (ImGui::InputText(item.label, item.buffer, static_cast<std::size_t>(item.buffer_size),
                         ImGuiInputTextFlags_EnterReturnsTrue)) {
      changed(i);
    }
    ImGui::SameLine();
    if (ImGui::Button("Choose folder")) {
      PickRequest request;
      request.mode = kPickFolder;
      request.title = item.label;
      request.start_path = std::string(item.buffer, strnlen(item.buffer, static_cast<std::size_t>(item.buffer_size)));
      const TrelkLauncherCHostSystemItem* chosen_item = &item;
      request.on_pick = [chosen_item, changed, i](const char* path) {
        if (path == nullptr) return;
        const std::size_t length = std::strlen(path);
        // A folder that does not fit the host's field is dropped rather than cut to another folder.
        if (length >= chosen_item->buffer_size) return;
        std::memcpy(chosen_item->buffer, path, length + 1);
        changed(i);
      };
      ui_pick(m, request);
    }
    ImGui::EndDisabled();
    ImGui::PopID();
  }
}

}  // namespace

void request_bios_picker(LauncherModel* m, const char* title, bool from_setup) {
  if (m == nullptr) return;
  PickRequest request;
  request.mode = kPickOpenFile;
  request.title = title != nullptr && title[0] != '\0' ? title : "Select BIOS file";
  request.filters = sm::patterns(m->bios_filters, m->bios_filter_count);
  if (m->bios_filter_count > 0 && m->bios_filters != nullptr) {
    request.filter_label = m->bios_filter_text != nullptr ? m->bios_filter_text : "BIOS image";
  } else {
    request.filters = {"*.bin", "*.rom"};
    request.filter_label = "BIOS image (.bin .rom)";
  }
  request.start_path = m->settings.bios_path;
  request.from_setup = from_setup;
  request.on_pick = [m](const char* path) {
    if (path != nullptr) launcher_model_request_bios_path(m, path);
  };
  ui_pick(m, request);
}

void media_help(const char* help) {
  ImGui::SameLine();
  // A text-like item rather than plain text, so that the pointer and the keyboard can both reach it; the
  // help text tells the markers of one window apart.
  const std::string label = std::string("(?)##") + (help != nullptr ? help : "");
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  ImGui::PushStyleColor(ImGuiCol_Header, ImVec4(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_HeaderHovered, ImVec4(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_HeaderActive, ImVec4(0, 0, 0, 0));
  ImGui::Selectable(label.c_str(), false, ImGuiSelectableFlags_None, ImGui::CalcTextSize("(?)"));
  ImGui::PopStyleColor(4);
  const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip | ImGuiHoveredFlags_AllowWhenDisabled) ||
                       ImGui::IsItemFocused();
  if (hovered && help != nullptr && help[0] != '\0') {
    begin_focus_tooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 30.0f);
    ImGui::TextUnformatted(help);
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
  }
}

void draw_system_media_keys(LauncherModel* m, const LauncherTheme* theme) {
  if (m == nullptr || !sm::key_block_shown(*m)) return;
  const LauncherTheme& th = theme_or_default(theme);
  const bool required = m->media_key_required;
  if (!required && !ImGui::TreeNode(sm::key_heading(*m))) return;
  ImGui::PushID("system_media_keys");
  const float top = ImGui::GetCursorScreenPos().y;
  // The key's heading and file name label the block's buttons.
  launcher_frame_items_label_from(top);
  coloured(th.accent, sm::key_heading(*m));
  media_help(sm::key_help(*m));

  const std::string name = sm::key_file_text(*m);
  const bool has_path = m->media_key_path[0] != '\0';
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(name.c_str());
  ImGui::PopTextWrapPos();
  if (has_path && ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip)) {
    focus_tooltip("%.*s", static_cast<int>(m->media_key_path_size), m->media_key_path);
  }

  // Nothing can be imported until the key is chosen: a person who arrives at the page without it (or with
  // one the WAD refused) by keys or a pad, whose focus ring shows, finds the page opened with the focus on
  // its button, from the first frame the focus shows, so that their first press, Tab or move goes on from
  // it. Someone who came by the mouse keeps the page's own first focus: a move they cannot see would send
  // their first Tab on from the key. Once the page's boxes have their sizes (a box that fits its content
  // takes its size on its second frame), the key's row (its button, where that has the focus) is brought
  // into view, unless the person has done anything on the page by then (a key, a button, a click, the
  // wheel), a dialog or list is open, or an item is held. Only on a visit the page frame counts: a panel
  // drawn beside others outside it leaves their focus alone. A key that does not open the chosen WAD is one to choose
  // again, as a missing one is.
  const int frames = page_visit_frames();
  const bool key_missing = !m->media_key_present || m->media_key_refused;
  const bool key_wanted =
      required && key_missing && frames == kSettledFrame && !page_visit_touched() && !ImGui::IsAnyItemActive();
  const bool key_pressed = ImGui::Button(sm::key_button(*m));
  const ImRect key_button = GImGui->LastItemData.Rect;
  const bool key_focused = ImGui::IsItemFocused() && nav_cursor_shown();
  if (required && key_missing && frames == 0 && nav_cursor_shown()) page_default_focus_last_item();
  if (key_pressed) {
    // The key is looked for where the key chosen before lies.
    pick(
        m, sm::key_picker(*m),
        [](LauncherModel* model, const char* path) { launcher_model_set_system_media_key_path(model, path); },
        std::string(m->media_key_path, ::strnlen(m->media_key_path, m->media_key_path_size)), false);
  }
  if (has_path) {
    ImGui::SameLine();
    if (ImGui::Button("Clear")) launcher_model_set_system_media_key_path(m, "");
  }
  if (required) {
    const sm::KeyState state = sm::key_state(*m);
    // A longer state goes under the buttons when it does not fit beside them.
    ImGui::SameLine();
    if (ImGui::CalcTextSize(state.word.c_str()).x + (state.help.empty() ? 0.0f : ImGui::CalcTextSize(" (?)").x) >
        ImGui::GetContentRegionAvail().x)
      ImGui::NewLine();
    coloured(state.ready ? th.good : th.warn, state.word.c_str());
    if (!state.help.empty()) media_help(state.help.c_str());
  }
  if (m->media_key_error[0] != '\0') {
    coloured(th.warn, "File rejected");
    media_help(m->media_key_error);
    // Written on the page as well: what to do is read without finding the "(?)".
    wrapped(th.text_muted, sm::key_refusal_action(*m, tr).c_str());
  }
  // The import the key began by itself is told here, where the key was chosen.
  const sm::KeyImport import = sm::key_import(*m);
  if (import.state != sm::KeyImport::None) {
    wrapped(import.state == sm::KeyImport::Done     ? th.good
            : import.state == sm::KeyImport::Failed ? th.warn
                                                    : th.text_muted,
            import.line.c_str());
    if (!import.reason.empty()) wrapped(th.text_muted, import.reason.c_str());
  }
  // A state that changed while the person is on the page (a key chosen, refused, or an import it led to)
  // is brought into view, with the whole row, so that its answer is seen.
  std::string now = name + '\n' + m->media_key_error + '\n' + import.line;
  if (required) now += '\n' + sm::key_state(*m).word;
  const bool changed = frames >= 0 && page_visit_state_changed(now);
  // Brought into view for the focus the page opened with, the key's button is scrolled to no further than
  // it needs to show whole with its ring and the key's lines above it, so that the page's first items stay
  // in sight as far as they can.
  if (changed || (key_wanted && !key_focused))
    page_reveal(top, ImGui::GetItemRectMax().y);
  else if (key_wanted)
    page_reveal_whole(top, key_button.Min.y, key_button.Max.y);
  launcher_frame_items_label_end();
  ImGui::PopID();
  if (!required) ImGui::TreePop();
}

void request_system_media(LauncherModel* m, bool folder, bool system_backup) {
  if (m == nullptr) return;
  pick(m, sm::media_picker(*m, folder, system_backup),
       [](LauncherModel* model, const char* path) { launcher_model_start_prepare_disc(model, path); });
}

void draw_system_controls(LauncherModel* m, const LauncherTheme* theme) {
  if (m == nullptr) return;
  const LauncherTheme& th = theme_or_default(theme);
  const TrelkLauncherCHostControls* host = launcher_host_controls();
  if (!m->media_key_required && host != nullptr && host->system_item_count >= 1 && host->system_items != nullptr) {
    draw_host_system(m, *host);
    return;
  }
  if (!m->media_key_required) {
    eyebrow_tracked(tr("SYSTEM"));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(14, 8));
    if (m->named_bios_file != nullptr) {
      named_bios(m, th);
    } else {
      generic_bios(m, th);
    }
    ImGui::PopStyleVar();
    return;
  }
  const bool locked = m->job_busy || m->in_game;
  if (locked) ImGui::BeginDisabled();
  draw_system_media_keys(m, theme);
  host_optimize(m, th);
  if (m->advanced_flag != nullptr) {
    spacer(12.0f);
    bool on = *m->advanced_flag != 0;
    if (ImGui::Checkbox("Show original system options", &on)) sm::set_system_options(m, on);
    media_help(
        "Show the original system-data import controls and file details. This is optional; a standalone game "
        "needs only its WAD and common key.");
    if (m->advanced_save_failed) coloured(th.warn, "This setting could not be saved.");
  }
  if (locked) ImGui::EndDisabled();
  // Dim over a running game: why is written under the controls, in the page's own muted colour.
  if (sm::key_block_shown(*m)) {
    const std::string blocked =
        sm::in_game_blocked(*m, m->media_key_title != nullptr ? m->media_key_title : "keys", tr);
    if (!blocked.empty()) wrapped(th.text_muted, blocked.c_str());
  }
}

// The box is whole from the frame its text changes: the key's state, drawn under the buttons when it does not
// fit beside them, adds a line that a box sized by the frame before would cut.
void panel_system_draw(LauncherModel* m, const LauncherTheme* theme) {
  if (begin_fitted_child("system", 0.0f,
                         ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY | ImGuiChildFlags_NavFlattened)) {
    draw_system_controls(m, theme);
  }
  end_fitted_child();
}
