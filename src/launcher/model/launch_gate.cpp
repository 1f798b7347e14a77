// Whether Play may be pressed, and restoring the host's default settings.
#include <algorithm>

#include "launcher/model/model.hpp"
#include "launcher/model/model_internal.hpp"

namespace {

bool content_busy(const LauncherModel* m) {
  const s32 state = m->content_status.state;
  return state == 1 || state == 4;  // importing, or waiting for the user's review
}

// Asks the session's launch check only while a session is running; otherwise the session has no
// say. The live result is also used by the caller to skip the T-Pak test.
bool session_allows(const LauncherModel* m, bool* live) {
  *live = false;
  if (m->netplay_session == nullptr || m->netplay == nullptr || m->netplay->in_session == nullptr) return true;
  *live = m->netplay->in_session(m->netplay->context) != 0;
  if (!*live || m->netplay_session->launch_check == nullptr) return true;
  return m->netplay_session->launch_check(m->netplay_session->context) != 0;
}

}  // namespace

// Each condition can only refuse. The session's callbacks are asked after the record's own image,
// BIOS and job tests have passed.
bool launcher_model_can_launch(const LauncherModel* m) {
  if (m == nullptr) return false;
  if (m->media_key_required && !m->media_key_present) return false;
  if (m->rom_sources != nullptr && !launcher_model_rom_sources_ready(m)) return false;
  if (m->custom_content != nullptr && content_busy(m)) return false;
  if (!m->rom_loaded || std::strcmp(m->rom_size_text, "--") == 0) return false;
  if (m->cap_rom_patch && m->settings.rom_patch_enabled != 0 && m->settings.rom_patch_path[0] == '\0') return false;
  if (lm_disc_based(m)) {
    // Disc games are refused on verdicts 0 and 3. Cartridge games must be verified only when a
    // fingerprint exists, so an image without one passes.
    if (m->disc_verdict == 0 || m->disc_verdict == 3) return false;
  } else if (launcher_model_rom_has_fingerprint(m) && m->rom_verdict != kRomVerified) {
    return false;
  }
  if (m->bios_applies && !m->bios_usable) return false;
  if (m->job_busy) return false;
  bool live = false;
  if (!session_allows(m, &live)) return false;
  // A running session lifts the T-Pak block but not the host card block below. Both functions
  // return a negative number when nothing blocks.
  if (!live && launcher_model_tpak_blocking_port(m) >= 0) return false;
  if (launcher_model_host_card_blocking_slot(m) >= 0) return false;
  for (int i = 0; i < m->peripheral_count; ++i) {
    if (m->peripherals[i].applied == 0) return false;
  }
  return true;
}

// Wider than launcher_model_can_launch: a BIOS that blocks play leaves the button enabled. An
// enabled button therefore does not prove that a launch is possible.
bool launcher_model_play_enabled(const LauncherModel* m) {
  return m != nullptr && (launcher_model_can_launch(m) || launcher_model_bios_blocks_play(m)) &&
         launcher_model_rom_sources_ready(m) && !launcher_model_custom_content_busy(m);
}

bool launcher_model_can_restore_defaults(const LauncherModel* m) { return m != nullptr && m->has_defaults; }

// Only raises the confirmation; the settings change in launcher_model_restore_defaults, which
// lowers it again.
void launcher_model_request_restore_defaults(LauncherModel* m) {
  if (m != nullptr && m->has_defaults) m->restore_defaults_confirm = true;
}

void launcher_model_cancel_restore_defaults(LauncherModel* m) {
  if (m != nullptr) m->restore_defaults_confirm = false;
}

void launcher_model_restore_defaults(LauncherModel* m) {
  if (m == nullptr || !m->has_defaults) return;
  // The recording choice belongs to the current run, so it is saved across the overwrite.
  const s32 record_replay = m->settings.record_replay;
  m->settings = m->defaults;
  m->settings.record_replay = record_replay;
  // The stored defaults were never normalized, so rewind and run-ahead are brought into range
  // again here.
  lm_normalize_rewind(&m->settings);
  m->settings.run_ahead = std::clamp(m->settings.run_ahead, 0, 4);
  if (m->system_profile != nullptr && m->system_profile->card_kind == kCardHost && m->host_cards != nullptr) {
    for (auto& enabled : m->settings.memcard_enabled) enabled = enabled >= 0 ? 1 : 0;
  }
  launcher_model_refresh_host_cards(m);
  // The defaults may name another BIOS; the gate must judge the one now chosen.
  launcher_model_refresh_bios_status(m);
  m->restore_defaults_confirm = false;
}
