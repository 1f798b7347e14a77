// The room's side panels and its mod dialogs: the chat panel (also the browser's server chat), the
// lobby chat, "Lobby Mods" and "Mod files needed".
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/model/model.hpp"
#include "launcher/moderation/moderation.hpp"
#include "launcher/screens/netplay/netplay_draw.hpp"
#include "launcher/screens/netplay/netplay_pages.hpp"
#include "launcher/screens/netplay/netplay_rules.hpp"
#include "launcher/screens/settings/mod_actions.hpp"
#include "launcher/screens/settings/pages/mod_options.hpp"
#include "launcher/screens/settings/pages/mods_page.hpp"
#include "launcher/screens/widgets/dialog_place.hpp"
#include "launcher/screens/widgets/emoji_text.hpp"
#include "launcher/screens/widgets/page_keys.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/mod_visibility.hpp"

namespace {

// Draws the room's chat and mod dialogs afresh each frame from data fetched through C callback
// tables, so little is kept here beyond the state of the missing-files dialog. Choices such as a
// switched mod, a started download or a sent message go straight back through those tables, and
// the result shows when the next frame reads it again. Messages for the player travel through the
// model: mod_note appears at the foot of "Lobby Mods", and a failed chat send goes to
// netplay_status. Callback results do not share one convention: the getters and
// feature_set_enabled answer 0 for failure, while the send and download calls answer 0 for
// success.
std::string s_lobby_files_seen;
// Both values outlive a frame. The seen key is the missing-file list of the previous call, and the
// flag says whether the player still has the dialog up, so "Later" holds until the list grows.
bool s_lobby_files_open = false;

// A downward arrow in a 20-pixel square button, drawn with the draw list: the text colour when it can
// be pressed, the border colour when it cannot. Answers whether it was pressed.
bool download_arrow(const LauncherTheme* theme, bool enabled) {
  ImGui::BeginDisabled(!enabled);
  // ImGui leaves invisible buttons out of keyboard and gamepad navigation unless EnableNav is
  // given.
  const bool pressed = ImGui::InvisibleButton("##download", ImVec2(20, 20), ImGuiButtonFlags_EnableNav);
  ImGui::EndDisabled();
  // The arrow is painted over the button through the draw list, which adds no item. The button
  // therefore stays the last item, and a caller can test hover or attach a tooltip right after
  // this returns.
  const ImVec2 lo = ImGui::GetItemRectMin();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImU32 c = np_color(enabled ? (ImGui::IsItemHovered() ? theme->accent : theme->text) : theme->border);
  draw->AddLine(ImVec2(lo.x + 10, lo.y + 3), ImVec2(lo.x + 10, lo.y + 12), c, 2.0f);
  draw->AddTriangleFilled(ImVec2(lo.x + 4, lo.y + 10), ImVec2(lo.x + 16, lo.y + 10), ImVec2(lo.x + 10, lo.y + 16), c);
  draw->AddLine(ImVec2(lo.x + 3, lo.y + 18), ImVec2(lo.x + 17, lo.y + 18), c, 1.5f);
  return pressed && enabled;
}

// Shows a tooltip for the item drawn just before the call, even when that item is disabled, so a
// greyed control can explain itself. The format is translated before the arguments are filled in,
// so a translation has to keep the same specifiers in the same order. Text past 511 bytes is cut.
template <typename... A>
void tooltip_f(const char* format, A... args) {
  if (!ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) return;
  char text[512];
  std::snprintf(text, sizeof text, launcher_i18n_text(format), args...);
  // The finished text goes through "%s" so that a percent sign inside a mod's name is not read as
  // a format.
  focus_tooltip("%s", text);
}

// One host mod row: its switch, its warning, its name and its package, and below them the options of an
// enabled feature. Switching a feature on asks at once for the files it still needs.
void host_feature_row(LauncherModel* m, const LauncherTheme* theme, const TrelkLauncherCNetplayCallbacks* t,
                      const TrelkLauncherCModProvider* p, TrelkLauncherCModFeature& f) {
  // The feature was filled in through a C callback, so each text field is terminated here before
  // it is used as a string. That is why the row takes a reference it can change.
  f.package_id[sizeof f.package_id - 1] = f.id[sizeof f.id - 1] = '\0';
  bool on = f.enabled != 0;
  // The box works on a local copy and f.enabled is left as it was fetched. After a click the
  // options below still follow the old state, and they appear or vanish on the next frame, when
  // the feature is read again.
  if (ImGui::Checkbox("##en", &on) && p->feature_set_enabled != nullptr) {
    // Non-zero means the provider accepted the switch. Only then is the lobby told, so a refused
    // change announces nothing and leaves a note instead.
    if (p->feature_set_enabled(p->context, f.package_id, f.id, on ? 1 : 0) != 0) {
      if (t->lobby_mods_changed != nullptr) t->lobby_mods_changed(t->context);
      if (on) prompt_missing_mod_resources(m, f.package_id, f.id, 0);
    } else {
      mod_note_error(m);
    }
  }
  f.status_text[sizeof f.status_text - 1] = '\0';
  if (f.status_warning != 0 && f.status_text[0] != '\0') {
    ImGui::SameLine();
    np_text_colored(theme->warn, "!");
    if (ImGui::IsItemHovered()) focus_tooltip("%s", f.status_text);
  }
  ImGui::SameLine();
  f.name[sizeof f.name - 1] = '\0';
  ImGui::TextUnformatted(f.name);
  f.package_name[sizeof f.package_name - 1] = f.version[sizeof f.version - 1] = '\0';
  if (f.package_name[0] != '\0' || f.version[0] != '\0') {
    char package[176];
    std::snprintf(package, sizeof package, "(%s %s)", f.package_name, f.version);
    ImGui::SameLine();
    np_text_colored(theme->text_muted, package);
  }
  if (f.enabled == 0 || f.option_count <= 0 || p->feature_option_get == nullptr) return;
  ImGui::Indent(24);
  // An option that cannot be read is skipped, but k still advances, so each option keeps its own
  // widget id. The bound of 256 limits the work if the provider reports an absurd count.
  for (int k = 0; k < f.option_count && k < 256; ++k) {
    TrelkLauncherCModOption option{};
    if (p->feature_option_get(p->context, f.package_id, f.id, k, &option) == 0) continue;
    ImGui::PushID(k);
    draw_mod_feature_option(m, f, option);
    ImGui::PopID();
  }
  ImGui::Unindent(24);
}

// One guest plan row: its state, name, version and status, its download control at the right edge and
// the host's notes.
void plan_row(LauncherModel* m, const LauncherTheme* theme, const TrelkLauncherCNetplayCallbacks* t, int index,
              const TrelkLauncherCNetplayPlanEntry& e, bool offered) {
  // The row reads the entry's texts as C strings and searches them with strchr, so the caller has
  // to have terminated each field already.
  np_text_colored(e.installed != 0 ? theme->good : theme->warn, e.installed != 0 ? "OK" : "--");
  ImGui::SameLine();
  ImGui::TextUnformatted(e.name);
  ImGui::SameLine();
  // The index is the entry's place in the host's plan, not its place among the visible rows. The
  // same number is handed to download_plan_entry below. Without a progress callback the value is
  // -1, which counts as no download running.
  const int progress = t->plan_entry_progress != nullptr ? t->plan_entry_progress(t->context, index) : -1;
  // The first match wins: a failed download hides the entry's own status, and that status hides
  // the plain installed or not installed wording. An installed entry without a status shows
  // nothing here.
  const char* status = progress == -2        ? launcher_i18n_text("download failed")
                       : e.status[0] != '\0' ? e.status
                       : e.installed != 0    ? ""
                                             : launcher_i18n_text("not installed");
  char line[320];
  // The dash is added only when there is a status. Version 1.2 with "not installed" gives "1.2  —
  // not installed", while an installed entry without a status gives just "1.2".
  std::snprintf(line, sizeof line, "%s%s%s%s", e.version, status[0] != '\0' ? "  \xE2\x80\x94 " : "", status,
                e.builtin != 0 ? "  [built-in]" : "");
  np_text_colored(theme->text_muted, line);
  // The control column starts 124 pixels before the right edge. The max keeps the offset from
  // going negative in a narrow window.
  ImGui::SameLine(std::max(0.0f, ImGui::GetWindowContentRegionMax().x - 124));
  if (offered && progress >= 0 && progress <= 99) {
    ImGui::ProgressBar(static_cast<float>(progress) / 100.0f, ImVec2(120, 0));
    tooltip_f("Downloading\xE2\x80\xA6 %d%%", progress);
  } else {
    // The progress bar is 120 pixels wide and the arrow 20, so moving 100 to the right makes both
    // end at the same edge.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + 100);
    if (download_arrow(theme, offered) && t->download_plan_entry != nullptr) {
      const int answer = t->download_plan_entry(t->context, index);
      // 0 means the download started, which also clears an older note. -2 means another download
      // is still running, and other values are reported as a failure to start.
      if (answer == 0) {
        m->mod_note[0] = '\0';
      } else {
        std::snprintf(m->mod_note, sizeof m->mod_note,
                      launcher_i18n_text(answer == -2 ? "Already downloading \xE2\x80\x94 let it finish, then get %s."
                                                      : "Could not start the download for %s."),
                      e.name);
      }
    }
    // These tooltips belong to the arrow, which is still the last item here. Drawing another
    // widget between the two would move the tooltip to that widget.
    if (!offered) {
      tooltip_f("%s %s cannot be downloaded from the host in this build", e.name, e.version);
    } else if (e.installed != 0) {
      tooltip_f("Get %s %s from the host again (replaces your copy \xE2\x80\x94 use this if the mod is not working)",
                e.name, e.version);
    } else {
      tooltip_f("Download %s %s from the host", e.name, e.version);
    }
  }
  // The host's notes, one line each.
  const char* note = e.notes;
  // The walk splits the notes at line breaks without changing them. "a\n\nb" gives the rows "a"
  // and "b", since the empty line has length 0 and is passed over, and the last line needs no
  // break after it.
  while (*note != '\0') {
    const char* end = std::strchr(note, '\n');
    const int length = static_cast<int>(end != nullptr ? end - note : std::strlen(note));
    if (length > 0) {
      char shown[240];
      // The piece is not terminated at its own end, so the precision in %.*s limits it to this
      // line. A long note is cut to fit the buffer.
      std::snprintf(shown, sizeof shown, launcher_i18n_text("host runs: %.*s"), length, note);
      ImGui::Indent(24);
      ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 460);
      np_text_colored(theme->text_muted, shown);
      ImGui::PopTextWrapPos();
      ImGui::Unindent(24);
    }
    if (end == nullptr) break;
    note = end + 1;
  }
}

}  // namespace

void draw_lobby_mods(LauncherModel* m, const LauncherTheme* theme, const TrelkLauncherCNetplayCallbacks* t,
                     bool is_host) {
  const TrelkLauncherCModProvider* p = m->mod_provider;
  // While a picker is open the dialog is not drawn. lobby_mods_open stays set, so the dialog comes
  // back once the picker has closed.
  if (!m->lobby_mods_open || p == nullptr || g_picker.open) return;
  if (!ImGui::IsPopupOpen("Lobby Mods")) ImGui::OpenPopup("Lobby Mods");
  centre_next_dialog("Lobby Mods");
  // The title bar's close button clears lobby_mods_open through the pointer. EndPopup may only
  // follow a true answer, hence the plain return.
  if (!ImGui::BeginPopupModal("Lobby Mods", &m->lobby_mods_open, ImGuiWindowFlags_AlwaysAutoResize)) return;
  // The window sizes itself to its content, so wrapped text needs an explicit limit. Without one,
  // the long sentences would stretch the dialog.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 520);
  if (is_host) {
    ImGui::TextUnformatted(launcher_i18n_text("Everyone in this lobby runs the mods you pick here."));
    if (ImGui::BeginChild("##lobby_mod_list", ImVec2(520, 300),
                          ImGuiChildFlags_Borders | ImGuiChildFlags_NavFlattened)) {
      const int n = p->feature_count != nullptr ? p->feature_count(p->context) : 0;
      int listed = 0;
      // The provider's index serves as the widget id, so a row keeps its identity when others
      // before it are hidden. Features that cannot be read or are not listed do not count towards
      // listed.
      for (int i = 0; i < n && i < 4096 && p->feature_get != nullptr; ++i) {
        TrelkLauncherCModFeature f{};
        if (p->feature_get(p->context, i, &f) == 0 || !launcher_mod_feature_listed(p, &f)) continue;
        ++listed;
        ImGui::PushID(i);
        host_feature_row(m, theme, t, p, f);
        ImGui::Separator();
        ImGui::PopID();
      }
      if (listed == 0)
        np_text_colored(theme->text_muted,
                        n > 0 ? "No mods enabled \xE2\x80\x94 vanilla match." : "No mod features installed.");
    }
    // ImGui requires EndChild whatever BeginChild answered, so it stands outside the if, unlike
    // EndPopup.
    ImGui::EndChild();
  } else {
    ImGui::TextUnformatted(
        launcher_i18n_text("The host picks this lobby's mods. You will run this set when the match starts."));
    const int entries = t->plan_count != nullptr ? t->plan_count(t->context) : 0;
    const int missing = t->plan_missing != nullptr ? t->plan_missing(t->context) : 0;
    // Only 0 to 99 counts as a running download. Both the -1 used without a callback and a
    // finished 100 bring the download button back.
    const int progress = t->plan_progress != nullptr ? t->plan_progress(t->context) : -1;
    const bool offered = t->download_offered != nullptr && t->download_offered(t->context) != 0;
    bool image_mismatch = false;
    if (ImGui::BeginChild("##lobby_plan_list", ImVec2(520, 260),
                          ImGuiChildFlags_Borders | ImGuiChildFlags_NavFlattened)) {
      for (int i = 0; i < entries && i < 256 && t->get_plan_entry != nullptr; ++i) {
        TrelkLauncherCNetplayPlanEntry e{};
        if (t->get_plan_entry(t->context, i, &e) == 0) continue;
        e.id[sizeof e.id - 1] = e.name[sizeof e.name - 1] = e.version[sizeof e.version - 1] = '\0';
        e.status[sizeof e.status - 1] = e.notes[sizeof e.notes - 1] = '\0';
        // Only installed packages can be hidden by the listing rule. A missing one is always
        // shown, because it is what keeps the match from starting.
        if (e.installed != 0 && !launcher_mod_package_listed(p, e.id)) continue;
        // The mismatch is recognised by the lower-case word "image" in the status text, so
        // rewording or translating that status where it is produced would drop the warning below.
        if (e.installed == 0 && std::strstr(e.status, "image") != nullptr) image_mismatch = true;
        ImGui::PushID(i);
        plan_row(m, theme, t, i, e, offered);
        ImGui::PopID();
      }
      if (entries <= 0)
        np_text_colored(theme->text_muted, "The host has not enabled any mods \xE2\x80\x94 vanilla match.");
    }
    ImGui::EndChild();
    // The text and the button follow the plan's own count of missing mods rather than the rows
    // drawn above, so hidden rows do not affect them.
    if (missing <= 0) {
      np_text_colored(theme->good, "You have every mod this lobby needs.");
    } else {
      ImGui::PushStyleColor(ImGuiCol_Text, np_vec(theme->warn));
      ImGui::Text(launcher_i18n_text("%d mod(s) unavailable. The match cannot start until they are."), missing);
      if (image_mismatch)
        ImGui::TextUnformatted(launcher_i18n_text(
            "One or more mods target a different dump of this game than yours. Downloading will not help \xE2\x80\x94 "
            "the host and you need the same disc image."));
      ImGui::PopStyleColor();
      if (offered) {
        ImGui::Text(
            launcher_i18n_text("Download All fetches the %d missing mod(s) one after another; the arrow beside a "
                               "row fetches just that one. Downloading runs the host's code on your machine "
                               "\xE2\x80\x94 only accept mods from a host you trust."),
            missing);
        if (progress >= 0 && progress <= 99) {
          ImGui::ProgressBar(static_cast<float>(progress) / 100.0f, ImVec2(320, 0));
          ImGui::SameLine();
          if (ImGui::Button(launcher_i18n_text("Cancel"), ImVec2(100, 0)) && t->cancel_downloads != nullptr)
            t->cancel_downloads(t->context);
        } else if (ImGui::Button(launcher_i18n_text(missing == 1 ? "Download" : "Download All"), ImVec2(200, 0))) {
          // A missing callback is treated like a refused start, so the player gets an answer to
          // the click either way.
          if (t->download_all == nullptr || t->download_all(t->context) != 0)
            np_put(m->mod_note, launcher_i18n_text("The download did not start. Leave and re-join to be offered these "
                                                   "mods, or install them yourself."));
        }
      } else {
        ImGui::TextUnformatted(launcher_i18n_text(
            "This build cannot download mods from the host yet. Install them yourself to play. You can stay in the "
            "lobby \xE2\x80\x94 the match simply will not start until every player has them."));
      }
    }
  }
  // Only guests are shown transfer errors. The buffer is terminated after the call, and an empty
  // message is not shown even if the callback reports one.
  char transfer[256] = {};
  if (!is_host && t->transfer_error != nullptr && t->transfer_error(t->context, transfer, sizeof transfer) != 0) {
    transfer[sizeof transfer - 1] = '\0';
    if (transfer[0] != '\0') {
      ImGui::PushStyleColor(ImGuiCol_Text, np_vec(theme->warn));
      ImGui::Text(launcher_i18n_text("Transfer failed: %s"), transfer);
      ImGui::PopStyleColor();
    }
  }
  // This is where the notes written by the rows and by the download button above become visible.
  // The note stays until something clears or replaces it, for example a row's download that
  // starts.
  if (m->mod_note[0] != '\0') {
    ImGui::PushStyleColor(ImGuiCol_Text, np_vec(theme->warn));
    ImGui::TextUnformatted(m->mod_note);
    ImGui::PopStyleColor();
  }
  ImGui::PopTextWrapPos();
  ImGui::Spacing();
  if (ImGui::Button(launcher_i18n_text("Close"), ImVec2(120, 0)) || page_cancel_pressed()) {
    // Both steps are needed: if the flag stayed set, the next frame would find the popup closed
    // and open it again.
    m->lobby_mods_open = false;
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

void draw_mod_files_popup(LauncherModel* m, const LauncherTheme* theme, const TrelkLauncherCNetplayCallbacks* t,
                          bool is_host) {
  // The list is gathered on every call, even while the dialog is closed, because comparing it with
  // the previous one is what opens the dialog.
  const std::vector<LobbyMissingFile> files = lobby_local_missing_files(m, t);
  const std::string key = lobby_missing_files_key(files);
  // The dialog opens by itself when files first go missing or when the key grows longer. Going
  // from 20 to 40 characters opens it; going from 40 to 20, as when one file has been chosen, does
  // not bring back a dialog the player had put off.
  if (key != s_lobby_files_seen && (key.size() > s_lobby_files_seen.size() || s_lobby_files_seen.empty()))
    s_lobby_files_open = true;
  if (files.empty()) s_lobby_files_open = false;
  // The key is stored before the early return, so a change is judged once, even if a picker hides
  // the dialog during that frame.
  s_lobby_files_seen = key;
  if (!s_lobby_files_open || g_picker.open) return;
  if (!ImGui::IsPopupOpen("Mod files needed")) ImGui::OpenPopup("Mod files needed");
  centre_next_dialog("Mod files needed");
  if (!ImGui::BeginPopupModal("Mod files needed", &s_lobby_files_open, ImGuiWindowFlags_AlwaysAutoResize)) return;
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 520);
  ImGui::TextUnformatted(launcher_i18n_text(
      is_host ? "Mods enabled for this lobby use files from your own copy of other games. Select them before you "
                "start the match."
              : "The host enabled mods that use files from your own copy of other games. Select them so the match can "
                "start."));
  ImGui::Spacing();
  for (const LobbyMissingFile& f : files) {
    // The id is built from the names rather than the position, so the remaining rows keep their
    // widget identity when a file is selected and the list gets shorter.
    const std::string id = f.package_id + "/" + f.feature_id + "/" + f.resource.id;
    ImGui::PushID(id.c_str());
    ImGui::Separator();
    ImGui::TextUnformatted(f.resource.name);
    ImGui::SameLine();
    ImGui::PushStyleColor(ImGuiCol_Text, np_vec(theme->text_muted));
    ImGui::Text("(%s)", f.mod_name.c_str());
    // The length is bounded by the field size, so a description that fills its whole array without
    // a terminator is still read within it.
    const std::string description(f.resource.description,
                                  strnlen(f.resource.description, sizeof f.resource.description));
    if (!description.empty()) ImGui::TextUnformatted(description.c_str());
    ImGui::PopStyleColor();
    const std::string path(f.resource.current_path, strnlen(f.resource.current_path, sizeof f.resource.current_path));
    ImGui::PushStyleColor(ImGuiCol_Text, np_vec(theme->warn));
    // A file can be listed here although a path is set. The old path is then shown in the warning
    // colour and the button offers to change it.
    ImGui::TextUnformatted(path.empty() ? launcher_i18n_text("Not selected") : path.c_str());
    ImGui::PopStyleColor();
    if (ImGui::Button(launcher_i18n_text(path.empty() ? "Select file" : "Change file")))
      pick_mod_feature_resource(m, f.package_id.c_str(), f.feature_id.c_str(), f.resource, nullptr);
    ImGui::PopID();
  }
  ImGui::Separator();
  ImGui::PopTextWrapPos();
  ImGui::Spacing();
  // Putting it off only clears the flag. The key has been stored, so the dialog stays away until
  // the list becomes empty and fills again, or grows.
  if (ImGui::Button(launcher_i18n_text("Later"), ImVec2(120, 0))) {
    s_lobby_files_open = false;
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

void draw_lobby_chat(LauncherModel* m, const LauncherTheme* theme, const TrelkLauncherCNetplayCallbacks* t,
                     bool embedded) {
  // np_chat_panel calls these three without testing them, so the room needs all of them before the
  // panel may be drawn.
  if (t->lobby_chat_send == nullptr || t->lobby_chat_count == nullptr || t->lobby_chat_get == nullptr) {
    np_text_colored(theme->accent2, "CHAT");
    ImGui::PushTextWrapPos(0);
    np_text_colored(theme->text_muted, "This build does not have lobby chat.");
    ImGui::PopTextWrapPos();
    return;
  }
  // The values are matched to the fields of NpChatPanel by position, so their order has to follow
  // that struct. The input, the last seen number and the focus flag point into the model, because
  // the panel itself is rebuilt each frame.
  const NpChatPanel panel{"lobby_chat",
                          embedded ? nullptr : "CHAT",
                          "Say hello \xE2\x80\x94 everyone in the room sees this.",
                          "Message the lobby\xE2\x80\xA6",
                          "Chat is not available in this room.",
                          t->lobby_chat_send,
                          t->lobby_chat_count,
                          t->lobby_chat_get,
                          m->lobby_chat_input,
                          sizeof m->lobby_chat_input,
                          &m->lobby_chat_seen,
                          &m->lobby_chat_focus};
  np_chat_panel(m, theme, t, panel);
}

void np_chat_panel(LauncherModel* m, const LauncherTheme* theme, const TrelkLauncherCNetplayCallbacks* t,
                   const NpChatPanel& panel) {
  // The panel's id keeps the fixed names "##chat_log" and "##chat_edit" apart when more than one
  // chat uses this code.
  ImGui::PushID(panel.id);
  if (panel.title != nullptr) {
    np_text_colored(theme->accent2, panel.title);
    ImGui::Spacing();
  }
  // The log takes the height left over by the input line and a gap of 10. With 400 available and a
  // frame height of 24 it gets 366; with 100 it would get 66, so the minimum of 80 applies.
  const float log_h = std::max(80.0f, ImGui::GetContentRegionAvail().y - ImGui::GetFrameHeight() - 10);
  if (ImGui::BeginChild("##chat_log", ImVec2(0, log_h), ImGuiChildFlags_Borders | ImGuiChildFlags_NavFlattened)) {
    const int count = std::min(panel.count(t->context), 4096);
    int last_sequence = 0;
    if (count <= 0) np_text_colored(theme->text_muted, panel.empty_text);
    for (int i = 0; i < count; ++i) {
      TrelkLauncherCNetplayChatMessage msg{};
      if (panel.read(t->context, i, &msg) == 0) continue;
      msg.sender[sizeof msg.sender - 1] = msg.message_id[sizeof msg.message_id - 1] = '\0';
      msg.sender_id[sizeof msg.sender_id - 1] = msg.text[sizeof msg.text - 1] = '\0';
      // The number is noted before the ignore test, so it follows the last message that could be
      // read, whether or not it is displayed.
      last_sequence = msg.sequence;
      ImGui::PushID(i);
      if (msg.system != 0) {
        ImGui::PushStyleColor(ImGuiCol_Text, np_vec(theme->text_muted));
        ImGui::TextWrapped("%s", msg.text);
        ImGui::PopStyleColor();
      } else if (msg.own != 0 || !trelk_moderation_is_ignored(msg.sender_id)) {
        char name[128], text[640];
        emoji_display(msg.sender[0] != '\0' ? msg.sender : "?", name, sizeof name);
        emoji_display(msg.text, text, sizeof text);
        ImGui::PushStyleColor(ImGuiCol_Text, np_vec(msg.own != 0 ? theme->good : theme->accent));
        ImGui::TextUnformatted(name);
        ImGui::PopStyleColor();
        // The menu follows the name directly and receives the sender as it arrived, not the
        // converted display name. Own messages get no menu.
        if (msg.own == 0) np_player_menu(m, theme, msg.sender_id, msg.sender, msg.message_id);
        ImGui::SameLine(0, 6);
        ImGui::PushTextWrapPos(0);
        ImGui::TextUnformatted(text);
        ImGui::PopTextWrapPos();
      }
      ImGui::PopID();
    }
    // The log jumps to the end only when the last number differs, so a player reading older
    // messages is not pulled down every frame. Testing for a difference rather than an increase
    // also covers numbering that starts again lower.
    if (last_sequence != *panel.last_seen) {
      ImGui::SetScrollHereY(1.0f);
      *panel.last_seen = last_sequence;
    }
  }
  ImGui::EndChild();
  // SetKeyboardFocusHere acts on the next widget, so it has to come before the input field. Enter
  // ends editing of a single-line field, and the flag set below returns the cursor there on the
  // next frame.
  if (*panel.focus) {
    ImGui::SetKeyboardFocusHere();
    *panel.focus = false;
  }
  // The 80 pixels left free are the Send button's 72 and the gap of 8 before it.
  ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - 80);
  const bool enter = ImGui::InputTextWithHint(
      "##chat_edit", launcher_i18n_text(panel.hint), panel.input, panel.input_size,
      ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackEdit, emoji_input_callback);
  if (enter) *panel.focus = true;
  ImGui::SameLine(0, 8);
  const bool send = ImGui::Button(launcher_i18n_text("Send"), ImVec2(72, 0));
  if (enter || send) {
    std::string text(panel.input, strnlen(panel.input, panel.input_size));
    // Only spaces are trimmed. For "  hi  " the first kept index is 2 and the last is 3, so 3 - 2
    // + 1 = 2 characters remain. A text of spaces alone becomes empty and is discarded without
    // being sent.
    const u64 first = text.find_first_not_of(' ');
    text = first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
    if (text.empty()) {
      panel.input[0] = '\0';
    } else {
      char restored[1024];
      emoji_restore(text.c_str(), restored);
      // After a failed send the input is left as it is, so the player can try again without
      // retyping.
      if (panel.send(t->context, restored) != 0) {
        np_put(m->netplay_status, launcher_i18n_text(panel.failure_text));
      } else {
        panel.input[0] = '\0';
      }
    }
  }
  ImGui::PopID();
}
