// The first-run setup: the build tools, the BIOS and the game's media, gathered in one modal before the
// first launch; and the progress modal in its place while any preparation job runs.
#include <SDL3/SDL_misc.h>
#include <imgui.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/model/system_profile.hpp"
#include "launcher/screens/game/draw/draw_common.hpp"
#include "launcher/screens/game/draw/verdict.hpp"
#include "launcher/screens/game/game_panels.hpp"
#include "launcher/screens/game/setup_text.hpp"
#include "launcher/screens/game/system_media_text.hpp"
#include "launcher/screens/widgets/console_ids.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/assets.hpp"

// Draws the setup modal afresh each frame from the model, which holds the current step, the
// messages, the chosen paths and the busy flag. The entry function polls first, then shows the
// progress modal for a busy job, the built-in picker for a pick made from setup, or else the
// toolchain or media step. Buttons in the steps call the model to start work, and picks come back
// through callbacks that write to the same model. The steps close their popup once a started job
// is busy, and the progress modal takes over on a later frame.
void launcher_game_draw::draw_text_link(const char* label, const char* address) {
  if (address == nullptr || address[0] == '\0') {
    ImGui::TextUnformatted(label);
    return;
  }
  // Handed to the desktop's opener as an address, never to a shell.
  if (ImGui::TextLink(label)) SDL_OpenURL(address);
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip)) focus_tooltip("%s", address);
}

namespace {

using namespace launcher_game_draw;
namespace st = launcher_setup;
namespace sm = launcher_system_media;

// ImGui finds the popup by this string, so the open test, the opening and the drawing must all use
// it. It has to differ from the progress modal's title.
constexpr const char* kPopup = "First-run setup";

const char* tr(const char* text) { return launcher_i18n_text(text); }
// Returns an owned string. A pointer taken from the temporary result lasts only to the end of the
// full expression, which is enough for the drawing calls here.
std::string tr(const std::string& text) { return launcher_i18n_text(text.c_str()); }

// A disabled ImGui button never reports a press, so callers can act on the result without testing
// the condition again.
bool button(const char* label, float w, float h, bool enabled = true) {
  ImGui::BeginDisabled(!enabled);
  const bool pressed = ImGui::Button(label, ImVec2(w, h));
  ImGui::EndDisabled();
  return pressed;
}

bool padded_button(const char* label, float w, float h) {
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12, 6));
  const bool pressed = ImGui::Button(label, ImVec2(w, h));
  ImGui::PopStyleVar();
  return pressed;
}

// Leaves the cursor on the same line, so the caller's next item stands beside the mark.
void status_mark(const LauncherTheme& th, bool ok) {
  coloured(ok ? th.good : th.warn, tr(ok ? "OK" : "Needed"));
  ImGui::SameLine();
}

void elided(const ZavColor& c, const char* text, float width) {
  char cut[220];
  elide_left(text, width, cut, sizeof cut);
  coloured(c, cut);
}

// Status comes before error and either may be empty. The last spacer is drawn regardless, keeping
// the buttons below apart from the contents.
void messages(const LauncherModel* m, const LauncherTheme& th) {
  if (m->status_text[0] != '\0') {
    spacer(8.0f);
    wrapped(th.good, tr(m->status_text));
  }
  if (m->error_text[0] != '\0') {
    spacer(6.0f);
    wrapped(th.warn, tr(m->error_text));
  }
  spacer(14.0f);
}

// Only records the request. The rest of the frame is still drawn, so the popup calls stay
// balanced.
void quit_button(LauncherModel* m) {
  if (button(tr("Quit"), 100, 34)) m->exit_request = kExitQuit;
}

void toolchain_step(LauncherModel* m, const LauncherTheme& th) {
  const bool update = st::toolchain_update_offered(*m);
  const st::Text heading = st::toolchain_heading(*m);
  coloured(th.accent, tr(heading.heading));
  wrapped(th.text_muted, tr(heading.body));
  spacer(12.0f);
  ImGui::TextUnformatted(tr("1. Portable toolchain"));
  wrapped(th.text_muted, tr("Automatic download pulls the latest cmake-clang-v1 release and caches it for reuse "
                            "across titles (no per-game version pin). Uncheck to browse a local zip instead (for "
                            "offline machines, grab a release asset from the repo below)."));
  // One known version is enough to show the line, and a dash stands for the other. With 1.2
  // installed and no latest version known, it reads "Installed: 1.2   Latest: —".
  if (update || m->toolchain_current_version[0] != '\0' || m->toolchain_available_version[0] != '\0') {
    spacer(4.0f);
    const char* none = "\xE2\x80\x94";
    const std::string versions = std::string(tr("Installed: ")) +
                                 (m->toolchain_current_version[0] != '\0' ? m->toolchain_current_version : none) +
                                 "   " + tr("Latest: ") +
                                 (m->toolchain_available_version[0] != '\0' ? m->toolchain_available_version : none);
    coloured(update ? th.warn : th.good, versions);
  }
  spacer(4.0f);
  coloured(th.text_muted, tr("Source / manual download:"));
  ImGui::SameLine();
  draw_text_link("Brannock/vashel-toolchains", st::kToolchainRepositoryAddress);
  spacer(6.0f);
  // Checkbox returns true only on the frame it changes, and it writes straight to the model. The
  // old error is therefore cleared once, when automatic download is switched on, and not on every
  // frame.
  if (ImGui::Checkbox(update ? tr("Download toolchain update##tc") : tr("Download latest portable toolchain##tc"),
                      &m->toolchain_auto_download) &&
      m->toolchain_auto_download) {
    m->error_text[0] = '\0';
  }
  if (!m->toolchain_auto_download) {
    spacer(8.0f);
    ImGui::TextUnformatted(tr("Toolchain zip"));
    wrapped(th.text_muted, tr("Select a cmake-clang-v1-*.zip from Brannock/vashel-toolchains releases."));
    draw_text_link(tr("Open vashel-toolchains releases"), st::kToolchainReleasesAddress);
    spacer(4.0f);
    const bool chosen = m->toolchain_zip_path[0] != '\0';
    status_mark(th, chosen);
    elided(chosen ? th.text : th.text_muted, chosen ? m->toolchain_zip_path : tr("(none selected)"), 320);
    ImGui::SameLine();
    if (padded_button(tr("Browse zip\xE2\x80\xA6##tc"), 128, 32)) {
      PickRequest request;
      request.title = tr("Select cmake-clang-v1 toolchain zip");
      request.filters = {"*.zip"};
      request.filter_label = tr("Toolchain zip archives");
      request.start_path = m->toolchain_zip_path;
      request.from_setup = true;
      request.on_pick = [m](const char* path) {
        if (path == nullptr) return;
        // The path is copied into the model's fixed array, so a longer one is cut but still
        // terminated. Choosing a zip starts nothing; the button below does that.
        std::snprintf(m->toolchain_zip_path, sizeof m->toolchain_zip_path, "%s", path);
        m->error_text[0] = '\0';
      };
      ui_pick(m, request);
    }
  }
  messages(m, th);
  // Asked after the checkbox and the zip choice are handled, so a change made there in this frame
  // already counts for the button.
  const bool can = launcher_model_can_advance_toolchain(m);
  if (button(update ? tr("Update##tc_next") : tr("Next##tc_next"), 140, 34, can)) {
    launcher_model_start_ensure_toolchain(m);
    // The busy flag is read after the start call. If no job began, the popup stays open and can
    // show the error text.
    if (m->job_busy) ImGui::CloseCurrentPopup();
  }
  if (!can) tooltip(tr("Enable automatic download or select a toolchain zip"));
  if (update) {
    ImGui::SameLine();
    if (button(tr("Skip for now##tc_skip"), 140, 34)) launcher_model_skip_toolchain_update(m);
    tooltip(tr("Keep the installed toolchain for this session."));
  }
  ImGui::SameLine();
  quit_button(m);
}

// The host's image filters win over the system profile's. If neither has any, the request goes out
// with null patterns and a count of 0. The final true marks the pick as coming from setup, which
// lets the wizard show the built-in picker inside its own window.
void request_image(LauncherModel* m) {
  const bool ps = st::platform(*m) == st::Platform::PlayStation;
  const std::string title = (ps ? "Select " + st::noun(*m) + " (.cue/.bin/.car/.chd)" : "Select " + st::noun(*m));
  const char* const* patterns = nullptr;
  int count = 0;
  const char* label = nullptr;
  const LauncherSystemProfile* profile = m->system_profile;
  if (m->image_filter_count > 0 && m->image_filters != nullptr) {
    patterns = m->image_filters;
    count = m->image_filter_count;
    label = m->image_filter_text;
  } else if (profile != nullptr && profile->pattern_count > 0) {
    patterns = profile->patterns;
    count = profile->pattern_count;
    label = profile->filter_label;
  }
  // The translated title is a temporary that lives until this call returns, and the callee copies
  // it into its request.
  request_rom_picker(m, tr(title).c_str(), patterns, count, label, true);
}

void bios_block(LauncherModel* m, const LauncherTheme& th) {
  const st::BiosText text = st::bios_text(*m);
  ImGui::TextUnformatted(tr(text.heading.c_str()));
  wrapped(th.text_muted, tr(text.note));
  const bool chosen = m->settings.bios_path[0] != '\0';
  // The mark follows whether the BIOS is usable, not whether a path is set. A chosen file can thus
  // read "Needed", and an empty path can read "OK".
  status_mark(th, m->bios_usable);
  elided(chosen ? th.text : th.text_muted, chosen ? m->settings.bios_path : tr(text.empty_value.c_str()), 300);
  ImGui::SameLine();
  if (padded_button(tr("Browse BIOS##setup"), 120, 32)) request_bios_picker(m, tr(text.picker_title.c_str()), true);
  if (st::platform(*m) == st::Platform::PlayStation && launcher_model_bundled_bios_offered(m)) {
    ImGui::SameLine();
    // An empty path is how the bundled BIOS is requested. The button is disabled when the path is
    // already empty, since the request would change nothing.
    if (button(tr("Use OpenBIOS##setup"), 128, 32, chosen)) launcher_model_request_bios_path(m, "");
    tooltip(chosen ? tr("Switch to bundled OpenBIOS (no rebuild).") : tr("OpenBIOS is already selected."));
  }
  if (m->bios_status[0] != '\0') {
    wrapped(m->bios_warning || m->bios_needs_prepare ? th.warn : th.text_muted, tr(m->bios_status));
  }
  spacer(12.0f);
}

// The caller supplies the number because it depends on whether the BIOS block came first. The mark
// asks if an image is still needed while the path shown depends on rom_loaded, so the two are
// decided separately.
void image_block(LauncherModel* m, const LauncherTheme& th, const char* number) {
  ImGui::TextUnformatted((std::string(number) + ". " + st::noun(*m) + " " + tr("image")).c_str());
  wrapped(th.text_muted, tr(st::image_note(*m)));
  if (st::platform(*m) == st::Platform::PlayStation) draw_text_link(tr("Open redumper"), st::kDumpingToolAddress);
  status_mark(th, !st::image_needed(*m));
  elided(th.text, m->rom_loaded ? m->rom_path : tr("(none selected)"), 360);
  ImGui::SameLine();
  const std::string browse = std::string(tr("Browse ")) + st::noun(*m) + "##setup";
  if (padded_button(browse.c_str(), 128, 32)) request_image(m);
  if (m->system_profile != nullptr && m->system_profile->disc_based == 1) {
    draw_verdict_block(m, th, ImGui::GetContentRegionAvail().x, true, false);
  }
  const std::string warning = st::track_image_warning(*m);
  if (!warning.empty()) wrapped(th.warn, warning);
}

void disc_set_block(LauncherModel* m, const LauncherTheme& th, const char* number, int count) {
  // The count is read once, before the rows, so the summary and the search button agree within a
  // frame. A disc set later in this frame shows on the next one.
  const int ready = launcher_model_discs_ready_count(m);
  ImGui::TextUnformatted((std::string(number) + ". " + tr("Disc images") + " (" + std::to_string(count) + ")").c_str());
  coloured(ready == count ? th.good : th.warn,
           std::to_string(ready) + " " + tr("of") + " " + std::to_string(count) + " " + tr("located"));
  ImGui::SameLine();
  coloured(th.text_muted, tr("- all discs are required."));
  ImGui::SameLine();
  coloured(th.text_muted, "(?)");
  if (ImGui::IsItemHovered()) {
    begin_focus_tooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 32.0f);
    ImGui::TextUnformatted(tr(st::disc_set_help()).c_str());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
  }
  const ImGuiStyle& style = ImGui::GetStyle();
  // One framed row per disc plus the padding above and below. Three discs with 27-pixel rows and 8
  // of padding need 97, so the box fits its rows without a scrollbar.
  const float height = count * ImGui::GetFrameHeightWithSpacing() + style.WindowPadding.y * 2.0f;
  if (ImGui::BeginChild("##setup_discs", ImVec2(0, height), ImGuiChildFlags_Borders | ImGuiChildFlags_NavFlattened,
                        ImGuiWindowFlags_NoScrollbar)) {
    for (int i = 0; i < count; ++i) {
      // Each row has a button with the same caption, so the row index keeps their ImGui ids apart.
      // The matching PopID must run on each pass.
      ImGui::PushID(i);
      const char* label = launcher_model_disc_label(m, i);
      ImGui::AlignTextToFramePadding();
      coloured(th.text, label);
      ImGui::SameLine();
      // What is left after the label, less the 88-wide button and a gap of 12, so a long path does
      // not run under the button.
      const float room = ImGui::GetContentRegionAvail().x - 88.0f - 12.0f;
      char cut[260];
      if (launcher_model_disc_ready(m, i)) {
        const char* path = launcher_model_disc_path(m, i);
        elide_left(path, room, cut, sizeof cut);
        coloured(th.text, cut);
        tooltip(path);
      } else {
        // A disc not yet located shows the file name to look for, in the muted colour, so it is
        // not taken for a chosen path.
        const char* suggested = launcher_model_disc_suggested_name(m, i);
        if (suggested != nullptr && suggested[0] != '\0') {
          elide_left(suggested, room, cut, sizeof cut);
          coloured(th.text_muted, cut);
          tooltip((std::string(tr("Look for a file named:\n")) + suggested).c_str());
        } else {
          coloured(th.text_muted, tr("(not selected)"));
        }
      }
      ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 88.0f);
      if (ImGui::Button(tr("Browse"), ImVec2(88, 0))) {
        PickRequest request;
        request.title = std::string(tr("Select ")) + label + " (.cue/.bin/.car/.chd)";
        request.filters = st::kDiscPatterns;
        request.filter_label = tr("Disc image (.cue .bin .img .iso .car .chd)");
        request.from_setup = true;
        // The row index is captured by value, because the loop has moved on by the time a pick
        // arrives.
        request.on_pick = [m, i](const char* path) {
          if (path != nullptr) launcher_model_set_disc_path(m, i, path);
        };
        ui_pick(m, request);
      }
      ImGui::PopID();
    }
  }
  ImGui::EndChild();
  // The search needs a located disc to start from and a missing one to find. With three discs it
  // is enabled at one or two located, but not at none or all three.
  if (button(tr("Find other discs"), 150, 28, ready > 0 && ready < count)) {
    const std::string sentence = st::autofill_sentence(launcher_model_autofill_sibling_discs(m));
    // The result goes into the status text, which media_step draws after this block, so it appears
    // in the same frame.
    std::snprintf(m->status_text, sizeof m->status_text, "%s", tr(sentence.c_str()));
  }
  if (ready == 0) tooltip(tr("Pick one disc first, then this looks for the rest."));
}

void prepare_block(LauncherModel* m, const LauncherTheme& th) {
  spacer(12.0f);
  const st::Text text = st::prepare_text(*m);
  ImGui::TextUnformatted(tr(text.heading.c_str()));
  wrapped(th.text_muted, tr(text.body));
  const std::string caption = tr(st::prepare_caption(*m));
  if (m->prepare_picks_file) {
    // The step takes a disc file of its own; the job starts once it is chosen.
    if (button(caption.c_str(), 240, 32)) {
      const st::PreparePick pick = st::prepare_pick(*m);
      PickRequest request;
      request.title = tr(pick.title);
      request.filters = pick.filters;
      request.filter_label = tr(pick.filter_label);
      request.from_setup = true;
      request.on_pick = [m](const char* path) {
        if (path != nullptr) launcher_model_start_prepare_disc(m, path);
      };
      ui_pick(m, request);
      // Covers a pick whose callback has already started the job when ui_pick returns. A pick made
      // later in the built-in picker is covered by the same test in draw_setup_wizard_modal.
      if (m->job_busy) ImGui::CloseCurrentPopup();
    }
    return;
  }
  // An empty blocker means the job may start; otherwise its text explains the disabled button.
  const std::string blocker = st::prepare_blocker(*m);
  if (button(caption.c_str(), 240, 32, blocker.empty())) {
    // Without a file of its own, the step works on the image already chosen in the model.
    launcher_model_start_prepare_disc(m, m->rom_path);
    if (m->job_busy) ImGui::CloseCurrentPopup();
  }
  if (!blocker.empty()) tooltip(tr(blocker.c_str()));
}

// Must be called while the wizard's popup is being drawn, as the close applies to the current
// popup.
void finish(LauncherModel* m) {
  launcher_model_finish_setup(m);
  ImGui::CloseCurrentPopup();
}

void media_step(LauncherModel* m, const LauncherTheme& th) {
  const st::MediaHeading heading = st::media_heading(*m);
  coloured(th.accent, tr(heading.text.heading));
  wrapped(th.text_muted, tr(heading.text.body));
  spacer(10.0f);
  if (m->bios_applies) bios_block(m, th);
  // The image block is numbered 2 only when a BIOS block stands above it.
  const char* number = m->bios_applies ? "2" : "1";
  const int discs = launcher_model_disc_count(m);
  // Counts of 0 and 1 both use the single-image block, so the disc list is drawn for two discs or
  // more.
  if (discs < 2) {
    image_block(m, th, number);
  } else {
    disc_set_block(m, th, number, discs);
  }
  // A rebuild has its own button further down, so the preparation block is left out then.
  if (!heading.rebuild && st::prepare_offered(*m)) prepare_block(m, th);
  messages(m, th);

  if (m->setup_toolchain_step) {
    if (button(tr("Back"), 100, 34)) {
      // Going back also clears the skipped update and both messages, so nothing from this step
      // carries over to the toolchain page.
      m->setup_step = 0;
      m->toolchain_update_skipped = false;
      m->error_text[0] = '\0';
      m->status_text[0] = '\0';
    }
    ImGui::SameLine();
  }
  if (heading.rebuild) {
    // Here a null pointer means nothing blocks the rebuild, unlike the string blockers above,
    // where empty means that.
    const char* blocker = launcher_model_setup_bios_regen_blocker(m);
    const char* caption =
        launcher_model_bios_prepare_available(m) ? launcher_model_bios_prepare_button(m) : tr("Generate & rebuild");
    if (button(caption, 220, 34, blocker == nullptr)) launcher_model_setup_start_bios_regen(m);
    if (blocker != nullptr) tooltip(tr(blocker));
    if (launcher_model_bundled_bios_offered(m)) {
      ImGui::SameLine();
      if (button(tr("Use OpenBIOS"), 130, 34)) launcher_model_request_bios_path(m, "");
      tooltip(tr("Play now with the bundled OpenBIOS (no rebuild)."));
    }
    ImGui::SameLine();
  } else {
    const char* id = m->system_profile != nullptr ? m->system_profile->console_id : nullptr;
    const bool built_console = launcher_console_is_gamecube(id) || launcher_console_is_wii(id);
    // With automatic continuation on, the setup normally finishes by itself and draws no button.
    // The exception is a GameCube or Wii profile whose media step is already done: that case falls
    // to the branch below and waits for a press.
    if (m->setup_auto_continue && !(m->setup_media_done && built_console)) {
      // A pending restart holds back the automatic finish, even when the setup could otherwise
      // complete.
      if (launcher_model_can_finish_setup(m) && m->exit_request != kExitRestart) finish(m);
    } else {
      // Held back whenever the setup cannot finish, also when none of the reasons it names applies.
      const bool can = launcher_model_can_finish_setup(m);
      if (button(tr(st::finish_caption(*m)).c_str(), 220, 34, can)) finish(m);
      if (!can) tooltip(tr(st::finish_blocker(*m).c_str()));
      ImGui::SameLine();
    }
  }
  quit_button(m);
  // Scrolls so that the last row drawn, the one with the quit button, sits at the bottom. It must
  // come after all the contents for that position to be right.
  if (launcher_model_setup_error_reveal(m)) ImGui::SetScrollHereY(1.0f);
}

}  // namespace

void draw_setup_wizard_modal(LauncherModel* m, const LauncherTheme* theme) {
  if (m == nullptr || theme == nullptr) return;
  // Polled before the early return, so identification is still followed while the wizard is
  // closed.
  launcher_model_poll_rom_identification(m);
  // A busy job passes even if the wizard is closed or the host has no setup, because the progress
  // modal is drawn from here too.
  if (!((m->cap_setup && m->setup_open) || m->job_busy)) return;
  // The busy flag is tested after this poll, so a change it makes takes effect in the same frame.
  launcher_model_poll_prepare_disc(m);
  if (m->job_busy) {
    draw_setup_progress_modal(m, theme);
    return;
  }
  // Needed again because the test above also lets a busy job through, and that job may have ended
  // in the poll.
  if (!m->setup_open) return;

  // A picker opened from elsewhere does not count, so only picks made from setup replace the
  // wizard's contents.
  const bool browsing = g_picker.open && g_picker.from_setup;
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(browsing ? 720.0f : 640.0f, 0));
  // The height stops at 92 percent of the viewport, 920 on one 1000 high, and longer contents
  // scroll. The width has a lower limit only, which leaves room for the wider picker.
  ImGui::SetNextWindowSizeConstraints(ImVec2(520, 0), ImVec2(FLT_MAX, viewport->Size.y * 0.92f));
  // Runs each frame, so closing the popup alone does not end the setup. It opens again unless the
  // setup flag is cleared or a job takes over.
  if (!ImGui::IsPopupOpen(kPopup)) ImGui::OpenPopup(kPopup);
  if (ImGui::BeginPopupModal(kPopup, nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize)) {
    if (browsing) {
      draw_builtin_rom_picker_contents(m, *theme, true);
      // A pick that started a job (the generate step's own disc) hands the window to the progress modal.
      if (m->job_busy) ImGui::CloseCurrentPopup();
    } else if (m->setup_toolchain_step && m->setup_step == 0) {
      // The toolchain page needs both the flag and step 0. A host without that step goes straight
      // to the media page, even with the step still at 0.
      toolchain_step(m, *theme);
    } else {
      media_step(m, *theme);
    }
    ImGui::EndPopup();
  }
}
