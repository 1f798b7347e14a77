// The system-media key: the file the host needs before it can import the game's media.
#include "launcher/model/model.hpp"
#include "launcher/model/model_internal.hpp"

bool launcher_model_set_system_media_key_path(LauncherModel* m, const char* path) {
  if (m == nullptr || m->job_busy || m->media_key_path == nullptr) return false;
  if (path == nullptr) path = "";
  m->media_key_error[0] = '\0';
  m->media_key_error_path[0] = '\0';
  if (m->media_key_set != nullptr) {
    const int ok = m->media_key_set(path, m->media_key_error, sizeof m->media_key_error, m);
    m->media_key_error[sizeof m->media_key_error - 1] = '\0';
    if (ok == 0) {
      lm_copy(m->media_key_error_path, path);
      return false;
    }
  } else {
    const u64 n = std::strlen(path);
    if (n >= m->media_key_path_size) return false;
    std::memcpy(m->media_key_path, path, n + 1);
  }
  m->media_key_present = m->media_key_path_size > 0 && m->media_key_path[0] != '\0';
  // Another key, or none: whether it opens the media is known again once a preparation has ended.
  m->media_key_refused = false;
  m->key_started_path[0] = '\0';
  m->key_import = LauncherKeyImport::kNone;
  if (!m->media_key_present) {
    // A file the key before refused waits for a key as one chosen before any key does: its failure spoke
    // of a key that is gone.
    if (m->failed_disc_wants_key) {
      lm_copy(m->pending_disc_path, m->failed_disc_path);
      if (std::strncmp(m->error_text, m->failed_disc_error, sizeof m->error_text) == 0) m->error_text[0] = '\0';
      m->failed_disc_path[0] = '\0';
      m->failed_disc_error[0] = '\0';
      m->failed_disc_wants_key = false;
    }
    return true;
  }
  // The file chosen before the key, else the one the key that was there refused: with the new key it is
  // tried (again). A file that failed for another reason (damaged, unreadable) is not read once more.
  char waiting[512];
  lm_copy(waiting, m->pending_disc_path[0] != '\0' ? m->pending_disc_path
                   : m->failed_disc_wants_key      ? m->failed_disc_path
                                                   : "");
  if (waiting[0] != '\0') {
    launcher_model_start_prepare_disc(m, waiting);
    if (m->job_busy) {
      lm_copy(m->key_started_path, waiting);
      m->key_import = LauncherKeyImport::kRunning;
    }
  }
  return true;
}
