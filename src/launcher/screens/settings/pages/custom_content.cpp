// The Custom Content page: import buttons for the kinds of content the host's importer lists, the
// import's progress, its review questions, and the installed packs with their folders and removal.
// The flow itself lives in the model; this page only draws it and routes the user's choices.
#include "launcher/api/custom_content.hpp"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/api/view.hpp"
#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/settings/mod_rules.hpp"
#include "launcher/screens/settings/pages/mods_page.hpp"
#include "launcher/screens/settings/pages/page_text.hpp"
#include "launcher/screens/settings/settings_pages.hpp"
#include "launcher/screens/widgets/dialog_place.hpp"
#include "launcher/screens/widgets/page_keys.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/assets.hpp"
#include "launcher/theme/theme.hpp"

namespace {

using namespace page_text;

const char* tr(const char* text) { return launcher_i18n_text(text); }

// Tests the item drawn just before the call. Disabled items count as hovered too, so an import
// button greyed out during an import still explains itself.
void tooltip_of(const std::string& text) {
  if (!text.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) focus_tooltip("%s", text.c_str());
}

constexpr std::size_t kPathLimit = 1023;

// Reduces the host's type list to at most two buttons, the first file type and the first folder
// type; later types of either kind get none here.
void import_buttons(LauncherModel* m, const TrelkLauncherCCustomContentCallbacks* c) {
  // The four callbacks are needed together. Without one the count is 0 and no import button
  // appears, but Open folder is still drawn if the host offers it.
  const bool usable = c->import != nullptr && c->poll != nullptr && c->type_count != nullptr && c->type_get != nullptr;
  const int n = usable ? c->type_count(c->context) : 0;
  TrelkLauncherCCustomContentType file{}, folder{};
  bool have_file = false, have_folder = false;
  for (int k = 0; k < n; ++k) {
    TrelkLauncherCCustomContentType type{};
    if (!launcher_model_custom_content_type_get(m, k, &type) || type.id[0] == '\0') continue;
    if (type.folder != 0 && !have_folder) {
      folder = type;
      have_folder = true;
    } else if (type.folder == 0 && !have_file) {
      file = type;
      have_file = true;
    }
  }
  const bool disabled = launcher_model_custom_content_busy(m) || m->content_dialog_open || g_picker.open;
  ImGui::BeginDisabled(disabled);
  if (have_file) {
    if (ImGui::Button(tr("Import..."), ImVec2(140, 34))) content_pick(m, file);
    tooltip_of(field(file.description));
  }
  if (have_folder) {
    if (have_file) ImGui::SameLine();
    if (ImGui::Button(tr("Import folder..."), ImVec2(160, 34))) content_pick(m, folder);
    tooltip_of(field(folder.description));
  }
  ImGui::EndDisabled();
  // Outside the disabled block, so the folder can be opened during an import. The empty id names
  // no entry, where the installed rows pass their own.
  if (c->open_folder != nullptr) {
    if (have_file || have_folder) ImGui::SameLine();
    if (ImGui::Button(tr("Open folder"), ImVec2(140, 34))) launcher_model_custom_content_open_folder(m, "");
  }
}

void status(LauncherModel* m, const LauncherTheme* theme) {
  const TrelkLauncherCContentStatus& s = m->content_status;
  if (s.state == kContentIdle || s.state == kContentReview) return;
  small_space(theme);
  std::string title = field(s.message);
  if (title.empty())
    title = tr(launcher_model_custom_content_busy(m) ? "Importing custom content..."
               : s.state == kContentComplete         ? "Import complete."
                                                     : "Import failed.");
  coloured(theme,
           s.state == kContentFailed     ? &LauncherTheme::warn
           : s.state == kContentComplete ? &LauncherTheme::good
                                         : &LauncherTheme::accent,
           title, true);
  if (s.state == kContentImporting) {
    char overlay[32];
    // overlay is written and read under the same test, so it is never shown unset. Progress 45
    // gives "45%" and a bar at 0.45; a negative value means unknown and gives an empty bar with
    // the working text.
    if (s.progress >= 0) std::snprintf(overlay, sizeof overlay, "%d%%", s.progress);
    ImGui::ProgressBar(s.progress >= 0 ? s.progress / 100.0f : 0.0f, ImVec2(-1, 22),
                       s.progress >= 0 ? overlay : tr("Working..."));
  }
  const std::string detail = field(s.detail);
  if (!detail.empty()) coloured(theme, &LauncherTheme::text, detail, true);
}

void installed(LauncherModel* m, const LauncherTheme* theme, const TrelkLauncherCCustomContentCallbacks* c) {
  const int n = c->entry_count != nullptr ? c->entry_count(c->context) : 0;
  if (n < 1) {
    coloured(theme, &LauncherTheme::text_muted, tr("No custom content installed yet."), true);
    return;
  }
  for (int k = 0; k < n; ++k) {
    TrelkLauncherCContentEntry e{};
    if (!launcher_model_custom_content_entry_get(m, k, &e)) continue;
    const std::string id = field(e.id), name = field(e.name), kind = field(e.type_label);
    // Two ids: the index keeps entries apart when their ids are equal or empty. They also make the
    // "Remove content" popup below belong to one entry, though its title is the same in each row.
    ImGui::PushID(id.c_str());
    ImGui::PushID(k);
    ImGui::TextUnformatted(name.empty() ? id.c_str() : name.c_str());
    if (!kind.empty()) {
      ImGui::SameLine();
      coloured(theme, &LauncherTheme::text_muted, "(" + kind + ")", false);
    }
    const std::string description = field(e.description), state = field(e.status), path = field(e.folder);
    if (!description.empty()) coloured(theme, &LauncherTheme::text, description, true);
    if (!state.empty())
      coloured(theme, e.status_warning != 0 ? &LauncherTheme::warn : &LauncherTheme::text_muted, state, true);
    if (c->open_folder != nullptr && !id.empty() && ImGui::SmallButton(tr("Open folder")))
      launcher_model_custom_content_open_folder(m, id.c_str());
    // The hover test reads the last item drawn, so this line must directly follow the button for
    // the folder path to appear over it.
    if (!path.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip)) focus_tooltip("%s", path.c_str());
    const std::string notice = field(e.notice), details = field(e.notice_details);
    if (!notice.empty()) {
      coloured(theme, &LauncherTheme::warn, notice + (details.empty() ? "" : " (?)"), false);
      if (!details.empty() && ImGui::IsItemHovered()) {
        begin_focus_tooltip();
        ImGui::PushTextWrapPos(ImGui::GetFontSize() * 32);
        ImGui::TextUnformatted(details.c_str());
        ImGui::PopTextWrapPos();
        ImGui::EndTooltip();
      }
    }
    if (e.removable != 0 && c->remove != nullptr) {
      ImGui::BeginDisabled(launcher_model_custom_content_busy(m));
      // OpenPopup and BeginPopupModal must run at the same level of the id stack, or the dialog
      // would never open; keep both inside the two pushed ids.
      if (ImGui::SmallButton(tr("Remove..."))) ImGui::OpenPopup("Remove content");
      ImGui::EndDisabled();
      centre_next_dialog("Remove content");
      if (ImGui::BeginPopupModal("Remove content", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        char question[192];
        // The translated text is the format string, so a translation must keep its single %s. A
        // long name is cut to fit the 192 bytes.
        std::snprintf(question, sizeof question, tr("Remove %s?"), name.c_str());
        ImGui::TextUnformatted(question);
        ImGui::TextUnformatted(tr("The installed copy will be deleted."));
        if (ImGui::Button(tr("Remove"))) {
          // Zero means failure. The host's reason, or a fixed text when it gives none, goes to
          // content_error, which the page draws before this list, so it appears on the next frame.
          // After a removal, entries that can no longer be fetched are skipped by the test at the
          // top of the loop.
          if (c->remove(c->context, &e) == 0) {
            const char* error = c->last_error != nullptr ? c->last_error(c->context) : nullptr;
            put(m->content_error,
                error != nullptr && error[0] != '\0' ? std::string(error) : tr("Could not remove this pack."));
          }
          ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
        if (ImGui::Button(tr("Cancel")) || page_cancel_pressed()) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
      }
    }
    small_space(theme);
    ImGui::Separator();
    small_space(theme);
    ImGui::PopID();
    ImGui::PopID();
  }
}

// The answer of review item `id`, or null when none is left for it.
TrelkLauncherCContentReviewAnswer* answer_of(LauncherModel* m, const std::string& id) {
  for (int k = 0; k < m->content_review_count; ++k)
    if (field(m->content_review_answers[k].id) == id) return &m->content_review_answers[k];
  return nullptr;
}

void review_choice(LauncherModel* m, const TrelkLauncherCContentReviewItem& item,
                   TrelkLauncherCContentReviewAnswer& answer, const std::string& label) {
  const float width = std::min(ImGui::GetContentRegionAvail().x, 620.0f);
  // A false return means no table was begun, so the function leaves before the style push and owes
  // neither a pop nor an EndTable.
  if (!ImGui::BeginTable("##review_choice_row", 2, ImGuiTableFlags_NoSavedSettings, ImVec2(width, 0))) return;
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(0, 2));
  // The label column takes 45% of the width up to 240. With 800 available the width is 620, 45%
  // would be 279, so the label gets 240 and the control the rest; at 400 the label gets 180.
  ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed, std::min(0.45f * width, 240.0f));
  ImGui::TableSetupColumn("control", ImGuiTableColumnFlags_WidthStretch);
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  ImGui::AlignTextToFramePadding();
  ImGui::PushTextWrapPos(0);
  ImGui::TextUnformatted(label.c_str());
  ImGui::PopTextWrapPos();
  ImGui::TableNextColumn();
  const std::string id = field(item.id), current = field(answer.value);
  std::string preview = current;
  for (int k = 0; k < item.option_count; ++k) {
    TrelkLauncherCContentOption option{};
    if (!launcher_model_custom_content_option_get(m, id.c_str(), k, &option) || field(option.value) != current)
      continue;
    preview = option.label[0] != '\0' ? field(option.label) : field(option.value);
    break;
  }
  ImGui::SetNextItemWidth(-1);
  if (ImGui::BeginCombo("##choice", "", kVerbatimPreview)) {
    for (int k = 0; k < item.option_count; ++k) {
      TrelkLauncherCContentOption option{};
      if (!launcher_model_custom_content_option_get(m, id.c_str(), k, &option)) continue;
      const std::string value = field(option.value);
      const bool selected = value == current;
      ImGui::PushID(k);
      // A click writes into the model's answer at once, while current is a copy from before, so
      // the highlight moves on the next frame.
      if (verbatim_combo_entry(option.label[0] != '\0' ? field(option.label) : value, "##entry", selected))
        put(answer.value, value);
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  verbatim_preview(preview);
  ImGui::PopStyleVar();
  ImGui::EndTable();
}

void review_path(LauncherModel* m, const TrelkLauncherCContentReviewItem& item,
                 TrelkLauncherCContentReviewAnswer& answer, const std::string& label) {
  ImGui::PushTextWrapPos(0);
  ImGui::TextUnformatted(label.c_str());
  ImGui::PopTextWrapPos();
  // Keeps 100 for the button and holds the field between 100 and 520: 400 available gives 300, 150
  // gives 100, 900 gives 520.
  ImGui::SetNextItemWidth(std::min(std::max(ImGui::GetContentRegionAvail().x - 100, 100.0f), 520.0f));
  ImGui::InputText("##path", answer.path, sizeof answer.path);
  ImGui::SameLine();
  if (!ImGui::Button(tr("Browse..."))) return;
  const std::string id = field(item.id);
  // The callback keeps the item's id, not a reference to its answer, because the review may have
  // ended or changed by the time a path arrives. answer_of looks it up again, and a path whose
  // question is gone is dropped.
  ui_pick_file(m, field(item.label).c_str(), mod_extension_patterns(field(item.patterns).c_str()),
               field(item.filter_label).c_str(), [m, id](const char* path) {
                 if (path == nullptr) return;
                 TrelkLauncherCContentReviewAnswer* target = answer_of(m, id);
                 if (target == nullptr) return;
                 if (std::strlen(path) > kPathLimit)
                   put(m->content_error, tr("The selected path is too long."));
                 else
                   put(target->path, path);
               });
}

}  // namespace

// Shared by this page and the soundtrack block of the audio panel. A type without a file is
// imported at once, a type of the host's music table as soon as a path is picked, and the rest
// open the content dialog with type, path and name filled in.
void content_pick(LauncherModel* m, const TrelkLauncherCCustomContentType& type) {
  if (m == nullptr) return;
  const std::string id = field(type.id);
  if (type.no_file != 0) {
    m->view = kViewCustomContent;
    launcher_model_custom_content_import(m, id.c_str(), "", "");
    return;
  }
  const bool folder = type.folder != 0;
  PickRequest request;
  request.mode = folder ? kPickFolder : kPickOpenFile;
  request.title = folder ? "Import custom content folder" : "Import custom content";
  request.filter_label = field(type.filter_label);
  request.filters = trimmed_extension_patterns(field(type.patterns).c_str());
  const TrelkLauncherCMusicCallbacks* music = m->audio_extra;
  // Empty ids are refused, otherwise a type without an id would match a music table that leaves
  // its id empty.
  const auto same = [&](const char* music_id) { return music_id != nullptr && music_id[0] != '\0' && id == music_id; };
  const bool direct = music != nullptr && (same(music->pack_type_id) || same(music->folder_type_id));
  if (direct) request.title = folder ? "Import music folder" : "Import music pack";
  // id, folder and direct are copied because the type reference may be gone when the pick arrives;
  // m is only a pointer, so the model must still exist then.
  request.on_pick = [m, id, folder, direct](const char* path) {
    if (path == nullptr || path[0] == '\0') return;
    if (std::strlen(path) > kPathLimit) {
      put(m->content_error, tr("The selected path is too long to import."));
      return;
    }
    put(m->content_pick_type, id);
    put(m->content_pick_path, path);
    put(m->content_name, content_pick_default_name(path, folder));
    m->content_error[0] = '\0';
    if (direct) {
      // Progress and errors are drawn on the Custom Content page, so a pick started in the audio
      // panel moves there.
      m->view = kViewCustomContent;
      launcher_model_custom_content_import(m, id.c_str(), path, m->content_name);
    } else {
      m->content_dialog_open = true;
    }
  };
  ui_pick(m, request);
}

void draw_content_review(LauncherModel* m, const LauncherTheme* theme) {
  small_space(theme);
  ImGui::Separator();
  small_space(theme);
  const TrelkLauncherCContentStatus& s = m->content_status;
  coloured(theme, &LauncherTheme::accent2, s.message[0] != '\0' ? field(s.message) : tr("Review your content"), true);
  coloured(theme, &LauncherTheme::text,
           s.detail[0] != '\0' ? field(s.detail) : tr("Check the details below, then choose Import."), true);
  small_space(theme);
  // Items and answers run in parallel: answer k belongs to item k, and the row edits that answer
  // in place, so both arrays must keep the same order and length.
  for (int k = 0; k < m->content_review_count; ++k) {
    const TrelkLauncherCContentReviewItem& item = m->content_review_items[k];
    TrelkLauncherCContentReviewAnswer& answer = m->content_review_answers[k];
    const std::string id = field(item.id);
    const std::string label = item.label[0] != '\0' ? field(item.label) : id;
    // Rows of one kind share labels such as "##text" and "##path", so the item id is what keeps
    // their fields apart.
    ImGui::PushID(id.c_str());
    if (item.kind == kReviewChoice) {
      review_choice(m, item, answer, label);
    } else if (item.kind == kReviewPath) {
      review_path(m, item, answer, label);
    } else {
      // Other kinds than choice and path, unknown ones included, get a plain text field.
      ImGui::PushTextWrapPos(0);
      ImGui::TextUnformatted(label.c_str());
      ImGui::PopTextWrapPos();
      ImGui::SetNextItemWidth(std::min(ImGui::GetContentRegionAvail().x, 620.0f));
      ImGui::InputText("##text", answer.value, sizeof answer.value);
    }
    const std::string hint = field(item.help);
    if (!hint.empty()) coloured(theme, &LauncherTheme::text_muted, hint, true);
    // Choice rows without a hint get no gap, which keeps a run of them close together like one
    // table.
    if (item.kind != kReviewChoice || !hint.empty()) small_space(theme);
    ImGui::PopID();
  }
  if (m->content_error[0] != '\0') {
    coloured(theme, &LauncherTheme::warn, field(m->content_error), true);
    small_space(theme);
  }
  // Import is open once every question was read: what the model's submit itself asks for.
  if (neon_cta("##review_import", tr("Import"), ImVec2(180, 36), m->content_review_ready, true))
    launcher_model_custom_content_review_submit(m);
  ImGui::SameLine();
  if (ImGui::Button(tr("Cancel"), ImVec2(120, 36)) || page_cancel_pressed())
    launcher_model_custom_content_review_cancel(m);
}

// Draws top to bottom: import buttons, progress, review, error, installed packs. c is used without
// a null check, so the availability test must hold only when custom_content is set.
void draw_custom_content(LauncherModel* m, const LauncherTheme* theme) {
  if (m == nullptr || !launcher_model_custom_content_available(m)) return;
  const TrelkLauncherCCustomContentCallbacks* c = m->custom_content;
  coloured(theme, &LauncherTheme::accent2, tr("Custom Content"), false);
  if (c->description != nullptr && c->description[0] != '\0')
    coloured(theme, &LauncherTheme::text, c->description, true);
  small_space(theme);
  import_buttons(m, c);
  status(m, theme);
  // The review draws content_error itself; this flag keeps the same message from appearing twice.
  bool reviewed = false;
  if (m->content_status.state == kContentReview && launcher_model_custom_content_review_available(m)) {
    draw_content_review(m, theme);
    reviewed = true;
  }
  if (m->content_error[0] != '\0' && !reviewed) {
    small_space(theme);
    coloured(theme, &LauncherTheme::warn, field(m->content_error), true);
  }
  ImGui::Dummy(ImVec2(0, 12));
  ImGui::Separator();
  small_space(theme);
  coloured(theme, &LauncherTheme::accent2, tr("Installed content"), false);
  small_space(theme);
  installed(m, theme, c);
}
