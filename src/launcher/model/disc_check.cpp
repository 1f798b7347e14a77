// The disc check: what the host's verification says of the chosen disc image.
#include "launcher/model/model.hpp"
#include "launcher/model/model_internal.hpp"

namespace {

// The catalog serial of the disc a build targets, for hosts that check nothing themselves. A
// placeholder of the right shape: no real disc carries it.
constexpr const char* kBuildDiscSerial = "SLUS-00000";

void clear_verification(LauncherModel* m) {
  m->disc_serial[0] = m->disc_region[0] = '\0';
  m->disc_header_ok = false;
  m->disc_verdict = 0;
  m->disc_track_count = m->disc_tracks_ok = 0;
  m->disc_fingerprint[0] = m->disc_check_note[0] = '\0';
  m->disc_sbi_state = 0;
  m->disc_serial_verdict = 0;
  m->disc_needed_serial[0] = '\0';
}

}  // namespace

void lm_run_disc_check(LauncherModel* m) {
  if (m == nullptr) return;
  clear_verification(m);
  if (m->disc_verify != nullptr) {
    // The host's answer is final: a check it could not make leaves the disc not recognized.
    if (!m->rom_loaded) return;
    TrelkLauncherCDiscCheck check{};
    if (m->disc_verify(m->rom_path, &check) == 0) return;
    if (check.close_launcher != 0) {
      m->disc_quit_requested = true;
      m->exit_request = kExitQuit;
    }
    lm_copy(m->disc_serial, sizeof m->disc_serial, check.serial);
    lm_copy(m->disc_region, sizeof m->disc_region, check.region);
    // A verdict outside the four the check knows says nothing of the disc: it stays not recognized.
    m->disc_verdict = check.verdict >= 0 && check.verdict <= 3 ? check.verdict : 0;
    m->disc_sbi_state = check.sbi_state;
    m->disc_header_ok = check.header_ok != 0;
    m->disc_serial_verdict = check.serial_verdict;
    lm_copy(m->disc_needed_serial, sizeof m->disc_needed_serial, check.needed_serial);
    m->disc_track_count = check.track_count;
    m->disc_tracks_ok = check.tracks_ok;
    lm_copy(m->disc_fingerprint, sizeof m->disc_fingerprint, check.fingerprint);
    lm_copy(m->disc_check_note, sizeof m->disc_check_note, check.note);
    return;
  }
  if (m->system_profile != nullptr && m->system_profile->disc_verify != nullptr) {
    m->system_profile->disc_verify(m, m->disc_serial);
    return;
  }
  if (!m->rom_loaded) return;
  lm_copy(m->disc_serial, kBuildDiscSerial);
  lm_copy(m->disc_region, lm_empty(m->region) ? "NTSC-U" : m->region);
  m->disc_header_ok = true;
  m->disc_verdict = 1;
}
