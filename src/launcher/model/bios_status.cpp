// The model's view of the chosen BIOS, refreshed by asking the host's BIOS callbacks.
#include "launcher/model/model.hpp"
#include "launcher/model/model_internal.hpp"

namespace {

// Callers must make sure that the hook or the plain check is set. Clearing `out` first keeps an
// earlier answer from showing through when the same struct is used again.
int ask(const LauncherModel* m, const char* bios, LauncherBiosCheck* out) {
  *out = LauncherBiosCheck{};
  const char* game = m->rom_loaded ? m->rom_path : "";
  const int ok = m->bios_hook != nullptr ? m->bios_hook(m->bios_context, bios, game, out) : m->bios_check(bios, out);
  out->text[sizeof out->text - 1] = '\0';
  return ok;
}

}  // namespace

// Rebuilds every BIOS flag and the status text from settings.bios_path, which it does not change.
// The flags are reset first, so each early return leaves a complete state.
void launcher_model_refresh_bios_status(LauncherModel* m) {
  if (m == nullptr) return;
  m->bios_status[0] = '\0';
  m->bios_usable = m->bios_warning = m->bios_needs_prepare = m->bios_builtin = m->bios_choice_refused = false;
  // Stays true unless the host answers otherwise, so a failed question about OpenBIOS does not
  // withdraw the offer.
  m->openbios_usable = true;
  if (!m->bios_applies) {
    // Systems without a BIOS count as usable, which lets the gates that test this flag pass.
    m->bios_usable = true;
    return;
  }
  const char* path = m->settings.bios_path;
  const bool openbios = path[0] == '\0';
  // With no host to ask, a chosen file only has to be readable. The status then stays empty, which
  // is not an error.
  if (m->bios_hook == nullptr && m->bios_check == nullptr) {
    if (openbios) {
      m->bios_usable = true;
      lm_copy(m->bios_status, "Using OpenBIOS.");
    } else if (lm_file_readable(path)) {
      m->bios_usable = true;
    } else {
      lm_copy(m->bios_status, "BIOS file not found.");
    }
    return;
  }
  LauncherBiosCheck check;
  // OpenBIOS is asked about even when a file is chosen, because openbios_usable must be known in
  // both cases. If this question fails with a file chosen, the file is still checked below.
  if (ask(m, "", &check) == 0) {
    if (openbios) {
      lm_copy(m->bios_status, "BIOS verification failed.");
      return;
    }
  } else {
    m->openbios_usable = check.builtin != 0 || check.usable != 0;
    if (openbios) {
      m->bios_usable = check.builtin != 0 || check.usable != 0;
      m->bios_builtin = check.builtin != 0;
      m->bios_needs_prepare = false;
      m->bios_warning = check.warning != 0;
      if (check.text[0] != '\0') {
        lm_copy(m->bios_status, check.text);
      } else if (m->openbios_usable && m->bios_note == nullptr) {
        lm_copy(m->bios_status, "Using OpenBIOS.");
      }
      return;
    }
  }
  if (ask(m, path, &check) == 0) {
    lm_copy(m->bios_status, "BIOS verification failed.");
    return;
  }
  m->bios_builtin = check.builtin != 0;
  // A built-in BIOS is usable even if the host leaves `usable` at 0: builtin 1 with usable 0 gives
  // true.
  m->bios_usable = check.builtin != 0 || check.usable != 0;
  m->bios_warning = check.warning != 0;
  m->bios_needs_prepare = check.needs_prepare != 0;
  // An empty host text leaves the status empty; launcher_model_request_bios_path tests for that to
  // put its own text back.
  lm_copy(m->bios_status, check.text);
}

// Also false once the host reports the BIOS as built in, unlike the plain bios_applies field.
bool launcher_model_bios_applies(const LauncherModel* m) { return m != nullptr && m->bios_applies && !m->bios_builtin; }

bool launcher_model_bundled_bios_offered(const LauncherModel* m) { return m != nullptr && m->openbios_usable; }

bool launcher_model_bios_missing(const LauncherModel* m) {
  return m != nullptr && m->bios_applies && !m->bios_builtin && !m->bios_usable;
}
