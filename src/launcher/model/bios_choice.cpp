// Choosing a BIOS, confirming one that must first be prepared, regenerating the build for it, and the
// first-run setup's gates.
#include <filesystem>
#include <string>

#include "launcher/model/model.hpp"
#include "launcher/model/model_internal.hpp"
#include "platform/path_text.hpp"

namespace {

// The chosen path as a full path, cut to the field; empty for OpenBIOS.
std::string absolute_choice(const char* path) {
  // An empty path is the code for OpenBIOS, so it returns before std::filesystem::absolute could
  // make a real path out of it.
  if (lm_empty(path)) return "";
  std::error_code error;
  const std::string full =
      sablon::platform::path_to_utf8(std::filesystem::absolute(sablon::platform::path_from_utf8(path), error));
  // When the full path cannot be worked out, the path is kept as it was given. The cut leaves 511
  // bytes plus the terminator.
  return (error ? std::string(path) : full).substr(0, 511);
}

// Puts one BIOS question to the host. The hook wins over the plain check and also learns the
// loaded game; an empty `bios` asks about OpenBIOS. At least one of the two callbacks must be set,
// because the plain check is called without a test. A return of 0 means the question itself
// failed.
int ask(const LauncherModel* m, const char* bios, LauncherBiosCheck* out) {
  *out = LauncherBiosCheck{};
  const char* game = m->rom_loaded ? m->rom_path : "";
  const int ok = m->bios_hook != nullptr ? m->bios_hook(m->bios_context, bios, game, out) : m->bios_check(bios, out);
  out->text[sizeof out->text - 1] = '\0';
  return ok;
}

// Ends any open choice once settings.bios_path holds its final value. The callers write the path
// first, because the refresh reads it and the sidecars are stored last. Afterwards
// restore_previous does nothing, as the flag it tests is down.
void settle(LauncherModel* m) {
  m->pending_bios_path[0] = '\0';
  m->bios_restore_pending = false;
  m->bios_previous_path[0] = '\0';
  launcher_model_refresh_bios_status(m);
  lm_persist_setup_sidecars(m);
}

// Undoes a BIOS that was put into the settings before its preparation could start. Without a
// pending restore it leaves the path alone, so the failure branches of regenerate can call it
// freely.
void restore_previous(LauncherModel* m) {
  if (!m->bios_restore_pending) return;
  lm_copy(m->settings.bios_path, m->bios_previous_path);
  settle(m);
}

// Verdicts 0 and 3 hold a disc-based game back; other systems pass whatever the verdict is.
bool disc_accepted(const LauncherModel* m) {
  return !lm_disc_based(m) || (m->disc_verdict != 0 && m->disc_verdict != 3);
}

// A size text of "--" counts as no image, even when a path is set.
bool image_chosen(const LauncherModel* m) {
  return m->rom_loaded && m->rom_path[0] != '\0' && std::strcmp(m->rom_size_text, "--") != 0;
}

bool media_job(const LauncherModel* m) { return m->disc_prepare_progress != nullptr || m->disc_prepare != nullptr; }

// Starts the job that brings the chosen BIOS into use, trying the routes in order: the host's own
// BIOS preparation, then the toolchain gate, then the disc job. When none can start, the earlier
// BIOS is put back, except at the toolchain gate during setup, where the choice is kept while the
// user is sent to that step.
void regenerate(LauncherModel* m) {
  if (!m->cap_setup) {
    restore_previous(m);
    m->setup_regen_running = false;
    return;
  }
  m->setup_open = m->bios_confirm_open = m->bios_play_prompt_open = false;
  // This route comes first because it needs neither a toolchain nor a disc. OpenBIOS, the empty
  // path, has nothing to prepare and falls through.
  if (m->bios_prepare != nullptr && m->settings.bios_path[0] != '\0') {
    launcher_model_begin_bios_prepare(m);
    return;
  }
  if (m->cap_toolchain) {
    // The check can raise toolchain_ready but does not lower it, so a toolchain once found stays
    // accepted here.
    if (m->toolchain_check != nullptr && m->toolchain_check() != 0) m->toolchain_ready = true;
    if (!m->toolchain_ready) {
      // A run that belongs to setup returns to step 0 with the new BIOS still in the settings and
      // its restore still pending. Outside setup there is no such step to return to, so the old
      // path comes back.
      if (m->setup_regen_running || m->setup_toolchain_step) {
        m->setup_open = true;
        m->setup_step = 0;
        m->setup_regen_running = false;
      } else {
        restore_previous(m);
      }
      return;
    }
  }
  if (m->rom_loaded && m->rom_path[0] != '\0' && media_job(m)) {
    lm_persist_setup_sidecars(m);
    char image[1024];
    // The job gets its own copy of the path, so the argument stays intact even if m->rom_path is
    // rewritten while the job starts.
    lm_copy(image, m->rom_path);
    launcher_model_start_prepare_disc(m, image);
    return;
  }
  restore_previous(m);
  m->setup_open = true;
  m->setup_step = 1;
  m->setup_regen_running = false;
}

}  // namespace

// Stores the path without asking first whether the BIOS is usable; the refresh inside settle then
// reports on it. launcher_model_request_bios_path is the variant that can refuse or postpone a
// choice.
void launcher_model_set_bios_path(LauncherModel* m, const char* path) {
  if (m == nullptr) return;
  lm_copy(m->settings.bios_path, absolute_choice(path).c_str());
  settle(m);
}

// Sorts a choice into four outcomes: unchanged, refused, waiting for preparation, or taken at
// once. A refused choice leaves settings.bios_path as it was.
void launcher_model_request_bios_path(LauncherModel* m, const char* path) {
  if (m == nullptr) return;
  const std::string choice = absolute_choice(path);
  const char* current = m->settings.bios_path;
  // The comparison uses the full path, so a relative name for the current BIOS also counts as no
  // change and asks the host nothing.
  if ((choice.empty() && current[0] == '\0') || (!choice.empty() && lm_equal_nocase(choice.c_str(), current))) return;
  if (m->bios_hook == nullptr && m->bios_check == nullptr) {
    lm_copy(m->settings.bios_path, choice.c_str());
    settle(m);
    return;
  }
  LauncherBiosCheck check;
  const int answer = ask(m, choice.c_str(), &check);
  if (answer == 0) lm_copy(check.text, "BIOS verification failed.");
  // Going back to OpenBIOS is accepted whatever the host answered, so the user can always leave a
  // BIOS that does not work.
  if (choice.empty()) {
    m->settings.bios_path[0] = '\0';
    settle(m);
    return;
  }
  const bool needs_prepare = answer == 0 || check.needs_prepare != 0;
  // Only a host that answered, and said neither usable nor preparable, refuses the file. A failed
  // question (answer 0) goes on to the preparation branch with the failure text as its status.
  if (answer != 0 && check.usable == 0 && check.needs_prepare == 0) {
    lm_copy(m->bios_status, check.text[0] != '\0' ? check.text : "That file is not a usable BIOS.");
    m->bios_choice_refused = true;
    return;
  }
  if (needs_prepare) {
    lm_copy(m->pending_bios_path, choice.c_str());
    const char* text = check.text[0] != '\0' ? check.text
                                             : "This retail BIOS is not compiled into the current build. Generate & "
                                               "rebuild to add it (or Use OpenBIOS).";
    lm_copy(m->bios_status, text);
    if (m->setup_open) {
      // The previous path is saved for the first pending choice only. With A in use, picking B and
      // then C keeps A as the path to restore, not B.
      if (!m->bios_restore_pending) lm_copy(m->bios_previous_path, m->settings.bios_path);
      // settle is not called here, because it would drop the restore that was just set up.
      lm_copy(m->settings.bios_path, choice.c_str());
      m->bios_restore_pending = true;
      char kept[256];
      // The refresh clears bios_status and may leave it empty, so the text is kept aside and put
      // back in that case.
      lm_copy(kept, m->bios_status);
      launcher_model_refresh_bios_status(m);
      if (m->bios_status[0] == '\0') lm_copy(m->bios_status, kept);
    } else {
      // Outside setup the settings stay untouched until the user confirms; the choice waits in
      // pending_bios_path.
      m->bios_confirm_open = true;
    }
    return;
  }
  lm_copy(m->settings.bios_path, choice.c_str());
  settle(m);
}

// The settings never received the pending path, so dropping it is enough. The refresh replaces the
// status text that the request had written about it.
void launcher_model_bios_confirm_cancel(LauncherModel* m) {
  if (m == nullptr) return;
  m->bios_confirm_open = false;
  m->pending_bios_path[0] = '\0';
  if (m->setup_regen_running) {
    m->setup_regen_running = false;
    m->setup_open = true;
  }
  launcher_model_refresh_bios_status(m);
}

// Moves the pending path into the settings before regenerate, which reads it from there, and
// remembers the old one so that regenerate can return to it if no job can start.
void launcher_model_bios_confirm_accept(LauncherModel* m) {
  if (m == nullptr || m->job_busy) return;
  m->bios_confirm_open = false;
  lm_copy(m->bios_previous_path, m->settings.bios_path);
  lm_copy(m->settings.bios_path, m->pending_bios_path);
  m->bios_restore_pending = true;
  launcher_model_refresh_bios_status(m);
  regenerate(m);
}

void launcher_model_setup_start_bios_regen(LauncherModel* m) {
  if (!launcher_model_can_start_bios_regen(m) || m->job_busy) return;
  // This must precede regenerate, which closes setup and later reads the flag to decide whether to
  // reopen it or to restore the old BIOS.
  if (m->setup_open) m->setup_regen_running = true;
  regenerate(m);
}

void launcher_model_bios_play_prompt(LauncherModel* m) {
  if (m != nullptr) m->bios_play_prompt_open = true;
}

void launcher_model_bios_play_use_openbios(LauncherModel* m) {
  if (m == nullptr) return;
  m->bios_play_prompt_open = false;
  // The null path becomes an empty choice, which is accepted without a confirmation.
  launcher_model_request_bios_path(m, nullptr);
}

void launcher_model_bios_play_cancel(LauncherModel* m) {
  if (m != nullptr) m->bios_play_prompt_open = false;
}

void launcher_model_bios_play_generate(LauncherModel* m) {
  if (m == nullptr || m->job_busy) return;
  m->bios_play_prompt_open = false;
  regenerate(m);
}

// True when the BIOS is the one thing in the way: image and disc must already be in order and no
// job running. OpenBIOS never blocks here. With a bios_note set, an unusable BIOS does not block
// unless it needs preparing.
bool launcher_model_bios_blocks_play(const LauncherModel* m) {
  return m != nullptr && m->bios_applies && !m->job_busy && image_chosen(m) && disc_accepted(m) &&
         m->settings.bios_path[0] != '\0' && (m->bios_needs_prepare || (m->bios_note == nullptr && !m->bios_usable));
}

// A BIOS that still needs preparing does not block, since generating is what prepares it.
bool launcher_model_setup_bios_blocks_generate(const LauncherModel* m) {
  return m != nullptr && m->bios_applies && !m->openbios_usable && !m->bios_usable && !m->bios_needs_prepare;
}

bool launcher_model_setup_needs_bios_regen(const LauncherModel* m) {
  return m != nullptr && m->cap_setup && m->bios_applies && m->settings.bios_path[0] != '\0' && m->bios_needs_prepare;
}

bool launcher_model_setup_media_confirm_only(const LauncherModel* m) {
  return m != nullptr && m->cap_setup && !m->setup_toolchain_step && media_job(m);
}

bool launcher_model_bios_prepare_available(const LauncherModel* m) {
  return m != nullptr && m->cap_setup && m->bios_prepare != nullptr;
}

// The result is the host's text or a literal, so the caller must not free it.
const char* launcher_model_bios_prepare_title(const LauncherModel* m) {
  return m != nullptr && !lm_empty(m->bios_prepare_title) ? m->bios_prepare_title : "Prepare this BIOS";
}

const char* launcher_model_bios_prepare_note(const LauncherModel* m) {
  return m != nullptr && !lm_empty(m->bios_prepare_note)
             ? m->bios_prepare_note
             : "This BIOS is not part of the build yet. Preparing it compiles a backend from your own image on this "
               "machine, once; no disc or rebuild is needed. Or switch back to OpenBIOS to play now.";
}

const char* launcher_model_bios_prepare_button(const LauncherModel* m) {
  return m != nullptr && !lm_empty(m->bios_prepare_button) ? m->bios_prepare_button : "Prepare BIOS";
}

// Null has two meanings: no regeneration is needed, or nothing stands in its way.
// launcher_model_can_start_bios_regen tests the need separately to tell them apart. The first
// obstacle found supplies the text.
const char* launcher_model_setup_bios_regen_blocker(const LauncherModel* m) {
  if (!launcher_model_setup_needs_bios_regen(m)) return nullptr;
  if (m->job_busy) return "Wait for the current job to finish";
  // With a BIOS preparation callback no disc is involved, so the disc tests below must not be
  // reached.
  if (m->bios_prepare != nullptr) return nullptr;
  if (!media_job(m)) return "Generate is unavailable (project/SDK not found)";
  if (!image_chosen(m)) return "Select a disc image first";
  if (m->disc_count > 1 && launcher_model_discs_ready_count(m) < m->disc_count)
    return "Locate every disc of the set first";
  if (!disc_accepted(m)) return "Disc image not accepted";
  return nullptr;
}

bool launcher_model_can_start_bios_regen(const LauncherModel* m) {
  return launcher_model_setup_needs_bios_regen(m) && launcher_model_setup_bios_regen_blocker(m) == nullptr;
}

// Judges by the flags of the last refresh and asks the host nothing, so they must be current.
// Every disc of a set must be ready: with disc_count 3, two ready discs are not enough.
bool launcher_model_can_finish_setup(const LauncherModel* m) {
  if (m == nullptr || m->job_busy || !m->rom_loaded || m->rom_path[0] == '\0') return false;
  if (m->bios_applies && !m->bios_usable) return false;
  if (m->disc_count > 1 && launcher_model_discs_ready_count(m) < m->disc_count) return false;
  if (m->setup_toolchain_step && !m->setup_media_done) return false;
  // A disc game with netplay available must also have disc_tracks_ok set; without netplay an
  // accepted verdict is enough.
  if (lm_disc_based(m) && (!disc_accepted(m) || (m->netplay_available && m->disc_tracks_ok == 0))) return false;
  return true;
}

void launcher_model_finish_setup(LauncherModel* m) {
  if (!launcher_model_can_finish_setup(m)) return;
  lm_persist_setup_sidecars(m);
  m->setup_open = false;
  m->status_text[0] = '\0';
  m->error_text[0] = '\0';
}

bool launcher_model_can_open_mods(const LauncherModel* m) {
  if (m == nullptr || m->disc_quit_requested || m->job_busy) return false;
  if (!lm_disc_based(m)) return true;
  // Stricter than disc_accepted: verdict 2 is enough to finish setup, but mods need exactly 1.
  return m->rom_loaded && m->rom_path[0] != '\0' && m->disc_verdict == 1;
}

// The flag counts only while the verdict is still 3, so one left from an earlier disc has no
// effect.
bool launcher_model_disc_refused_by_setup(const LauncherModel* m) {
  return m != nullptr && m->rom_loaded && m->disc_refused_by_setup && m->disc_verdict == 3;
}
