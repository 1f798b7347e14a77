// The host's two import flows: custom content (start, poll each frame, the review of the details the
// importer asks for, the installed entries) and the import of a save from elsewhere into a game's
// native save (preview, choice, confirmation, and the frame's report when a job ends).
#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include "launcher/model/model.hpp"
#include "launcher/model/model_internal.hpp"

namespace {

// Drives two host-run jobs through callback tables and mirrors their state in the model. A content
// import goes from importing, perhaps through a review and back, to an end state; the poll notices
// each change, loads or frees the review's details and may set the resulting game image. A save
// import passes through preview, file choice and confirmation, for which the model raises a
// request number; the finished call then picks up the result. Text that callbacks write into fixed
// buffers is terminated or checked before use.
constexpr int kMaxReviewItems = 256;

const TrelkLauncherCCustomContentCallbacks* importer(const LauncherModel* m) {
  return m != nullptr ? m->custom_content : nullptr;
}

bool lists_entries(const LauncherModel* m) {
  const auto* c = importer(m);
  return c != nullptr && c->entry_count != nullptr && c->entry_get != nullptr;
}

bool reviews(const LauncherModel* m) {
  const auto* c = importer(m);
  return c != nullptr && c->review_count != nullptr && c->review_get != nullptr && c->review_submit != nullptr &&
         c->review_cancel != nullptr;
}

// Prefers the importer's own error text; without that callback, or with an empty text from it, the
// caller's fallback is stored.
void content_failure(LauncherModel* m, const char* fallback) {
  const auto* c = importer(m);
  const char* error = c != nullptr && c->last_error != nullptr ? c->last_error(c->context) : nullptr;
  lm_copy(m->content_error, lm_empty(error) ? fallback : error);
}

// Leaves null pointers behind, so a second call does no harm, and lowers the ready flag that
// submit depends on. The records come from calloc, hence std::free.
void free_review(LauncherModel* m) {
  std::free(m->content_review_items);
  std::free(m->content_review_answers);
  m->content_review_items = nullptr;
  m->content_review_answers = nullptr;
  m->content_review_count = 0;
  m->content_review_ready = false;
}

// Sets the state locally, ahead of the next poll. The poll acts on changes of state only, so a
// review reported again right after a submit, or a completion right after a start, still counts as
// new.
void set_status(LauncherModel* m, s32 state, const char* message) {
  m->content_status = TrelkLauncherCContentStatus{};
  m->content_status.state = state;
  m->content_status.progress = -1;
  lm_copy(m->content_status.message, message);
}

// Fills one answer beside each item, starting from the item's own value and path. The count and
// the ready flag are set only after the last item passes, so after a failure submit refuses, while
// cancel still works because it does not look at the flag.
void load_review(LauncherModel* m) {
  const auto* c = importer(m);
  const int count = c->review_count(c->context);
  if (count > kMaxReviewItems) {
    lm_copy(m->content_error, "Too many import details to review. Cancel and try again.");
    return;
  }
  auto failed = [&] { lm_copy(m->content_error, "Some import details could not be loaded. Cancel and try again."); };
  if (count < 0) {
    failed();
    return;
  }
  // A review without items still gets one record, because calloc may return null for a size of
  // zero and that would be taken for a failed allocation.
  const u64 records = count == 0 ? 1 : static_cast<u64>(count);
  m->content_review_items =
      static_cast<TrelkLauncherCContentReviewItem*>(std::calloc(records, sizeof(TrelkLauncherCContentReviewItem)));
  m->content_review_answers =
      static_cast<TrelkLauncherCContentReviewAnswer*>(std::calloc(records, sizeof(TrelkLauncherCContentReviewAnswer)));
  if (m->content_review_items == nullptr || m->content_review_answers == nullptr) {
    free_review(m);
    failed();
    return;
  }
  std::set<std::string> ids;
  for (int i = 0; i < count; ++i) {
    TrelkLauncherCContentReviewItem& item = m->content_review_items[i];
    const bool read = c->review_get(c->context, i, &item) != 0;
    // Terminated before the id is tested or copied, since the callback filled these fixed buffers
    // and may have left one without an end.
    item.id[sizeof item.id - 1] = item.label[sizeof item.label - 1] = item.help[sizeof item.help - 1] = '\0';
    item.value[sizeof item.value - 1] = item.path[sizeof item.path - 1] = item.patterns[sizeof item.patterns - 1] =
        '\0';
    item.filter_label[sizeof item.filter_label - 1] = '\0';
    const bool choice_ok = item.kind != kReviewChoice || (item.option_count >= 1 && c->option_get != nullptr);
    // The insert fails on a repeated id: an answer carries its item's id, so two items called "a"
    // could not be told apart.
    if (!read || item.id[0] == '\0' || item.kind < 0 || item.kind > kReviewPath || !choice_ok ||
        !ids.insert(item.id).second) {
      failed();
      return;
    }
    TrelkLauncherCContentReviewAnswer& answer = m->content_review_answers[i];
    lm_copy(answer.id, item.id);
    lm_copy(answer.value, item.value);
    lm_copy(answer.path, item.path);
  }
  m->content_review_count = count;
  m->content_review_ready = true;
}

// ---- Save import ----

bool save_table(const LauncherModel* m) {
  const auto* t = m != nullptr ? m->save_import : nullptr;
  return t != nullptr && t->get != nullptr && t->preview != nullptr && t->import != nullptr;
}

// Expects a model that is not null; both callers test that first. A request still pending counts
// as busy, so a new one cannot overwrite it.
bool busy_for_save(const LauncherModel* m) {
  return m->in_game || m->job_busy || m->launch_state != kLaunchIdle || m->save_import_request != 0;
}

const TrelkLauncherCSaveImportFile* importable_file(const TrelkLauncherCSaveImport& c, int id) {
  for (int i = 0; i < c.file_count; ++i) {
    if (c.files[i].id == id && c.files[i].importable != 0) return &c.files[i];
  }
  return nullptr;
}

}  // namespace

bool launcher_model_custom_content_available(const LauncherModel* m) { return lists_entries(m); }

bool launcher_model_custom_content_busy(const LauncherModel* m) {
  return importer(m) != nullptr &&
         (m->content_status.state == kContentImporting || m->content_status.state == kContentReview);
}

bool launcher_model_custom_content_review_available(const LauncherModel* m) { return reviews(m); }

bool launcher_model_custom_content_type_get(const LauncherModel* m, int index, TrelkLauncherCCustomContentType* out) {
  if (out == nullptr) return false;
  *out = TrelkLauncherCCustomContentType{};
  const auto* c = importer(m);
  if (c == nullptr || c->type_get == nullptr || c->type_get(c->context, index, out) == 0) return false;
  // The callback may fill a buffer to its last byte; ending each one here keeps later string
  // calls, such as the strcmp in the import, inside it.
  out->id[sizeof out->id - 1] = out->name[sizeof out->name - 1] = '\0';
  out->description[sizeof out->description - 1] = out->patterns[sizeof out->patterns - 1] = '\0';
  out->filter_label[sizeof out->filter_label - 1] = '\0';
  return true;
}

bool launcher_model_custom_content_entry_get(const LauncherModel* m, int index, TrelkLauncherCContentEntry* out) {
  if (out == nullptr) return false;
  *out = TrelkLauncherCContentEntry{};
  const auto* c = importer(m);
  if (c == nullptr || c->entry_get == nullptr || c->entry_get(c->context, index, out) == 0) return false;
  out->id[sizeof out->id - 1] = out->name[sizeof out->name - 1] = out->type_label[sizeof out->type_label - 1] = '\0';
  out->description[sizeof out->description - 1] = out->folder[sizeof out->folder - 1] = '\0';
  out->status[sizeof out->status - 1] = out->notice[sizeof out->notice - 1] = '\0';
  out->notice_details[sizeof out->notice_details - 1] = '\0';
  return true;
}

bool launcher_model_custom_content_option_get(const LauncherModel* m, const char* item_id, int index,
                                              TrelkLauncherCContentOption* out) {
  if (out == nullptr) return false;
  *out = TrelkLauncherCContentOption{};
  const auto* c = importer(m);
  if (c == nullptr || c->option_get == nullptr || item_id == nullptr ||
      c->option_get(c->context, item_id, index, out) == 0) {
    return false;
  }
  out->value[sizeof out->value - 1] = out->label[sizeof out->label - 1] = '\0';
  return true;
}

bool launcher_model_music_choice_get(const LauncherModel* m, int index, TrelkLauncherCMusicChoice* out) {
  if (out == nullptr) return false;
  *out = TrelkLauncherCMusicChoice{};
  const auto* music = m != nullptr ? m->audio_extra : nullptr;
  if (music == nullptr || music->get == nullptr || music->get(music->context, index, out) == 0) return false;
  out->id[sizeof out->id - 1] = out->label[sizeof out->label - 1] = '\0';
  return true;
}

int launcher_model_custom_content_import(LauncherModel* m, const char* type_id, const char* path, const char* name) {
  if (!lists_entries(m)) return 0;
  // Polled first, so a job that has already ended is not mistaken for one still running. The poll
  // can also bring in a new game image before rom_path is passed on below.
  launcher_model_custom_content_poll(m);
  if (m->content_status.state == kContentImporting) {
    lm_copy(m->content_error, "Wait for the current import to finish.");
    return 0;
  }
  if (m->content_status.state == kContentReview) {
    lm_copy(m->content_error, "Complete or cancel the content review first.");
    return 0;
  }
  const auto* c = importer(m);
  bool known = false;
  bool no_file = false;
  const int types = c->type_count != nullptr ? c->type_count(c->context) : 0;
  // The list matters for an import without a path: only a listed type marked no_file may start
  // that way. With a path, any non-empty type id goes to the importer, which can refuse it.
  for (int i = 0; i < types && !known && !lm_empty(type_id); ++i) {
    TrelkLauncherCCustomContentType type;
    if (launcher_model_custom_content_type_get(m, i, &type) && std::strcmp(type.id, type_id) == 0) {
      known = true;
      no_file = type.no_file != 0;
    }
  }
  const bool can =
      c->import != nullptr && c->poll != nullptr && !lm_empty(type_id) && (!lm_empty(path) || (known && no_file));
  if (!can) {
    lm_copy(m->content_error, "Choose a supported file or folder to import.");
    return 0;
  }
  m->content_error[0] = '\0';
  free_review(m);
  if (c->import(c->context, type_id, path != nullptr ? path : "", m->rom_path, name != nullptr ? name : "") == 0) {
    content_failure(m, "The importer could not start.");
    return 0;
  }
  set_status(m, kContentImporting, "Importing custom content...");
  return 1;
}

void launcher_model_custom_content_poll(LauncherModel* m) {
  const auto* c = importer(m);
  if (c == nullptr || c->poll == nullptr) return;
  TrelkLauncherCContentStatus status{};
  status.progress = -1;
  // A failed read keeps the last known state, so an import in progress still blocks a new one.
  if (c->poll(c->context, &status) == 0) {
    content_failure(m, "Could not read import status.");
    return;
  }
  status.message[sizeof status.message - 1] = status.detail[sizeof status.detail - 1] = '\0';
  // For example, 140 becomes 100 and -7 becomes -1.
  status.progress = std::clamp(status.progress, -1, 100);
  // A state outside the importer's range, below as above, is not taken.
  if (status.state < kContentIdle || status.state > kContentReview) {
    content_failure(m, "The importer returned an unknown status.");
    return;
  }
  // Compared with the state stored before, so the steps below run once per change and not on each
  // poll, while progress and message are refreshed each time. A review therefore loads once and
  // keeps its answers across polls.
  const s32 previous = m->content_status.state;
  m->content_status = status;
  if (status.state == previous) return;
  // Any change of state ends the old review. This has to come before a new one is loaded, since
  // load_review overwrites the two pointers.
  free_review(m);
  if (status.state == kContentReview && reviews(m)) load_review(m);
  if (status.state == kContentComplete && c->result_path != nullptr) {
    char path[1024] = {};
    if (c->result_path(c->context, path, sizeof path) != 0 || path[0] != '\0') {
      path[sizeof path - 1] = '\0';
      if (path[0] != '\0') {
        const bool fixed = m->image_from_host;
        m->image_from_host = false;
        launcher_model_set_rom(m, path);
        m->image_from_host = fixed;
      }
    }
  }
}

bool launcher_model_custom_content_review_submit(LauncherModel* m) {
  if (!reviews(m) || m->content_status.state != kContentReview || !m->content_review_ready) return false;
  const auto* c = importer(m);
  // A refused submit keeps the records and the review state, so the answers can be corrected and
  // sent again. Freeing waits until the callback has returned, because it is given the answers
  // array itself.
  if (c->review_submit(c->context, m->content_review_answers, m->content_review_count) == 0) {
    content_failure(m, "Check the details below and try again.");
    return false;
  }
  m->content_error[0] = '\0';
  free_review(m);
  set_status(m, kContentImporting, "Importing...");
  return true;
}

bool launcher_model_custom_content_review_cancel(LauncherModel* m) {
  if (!reviews(m) || m->content_status.state != kContentReview) return false;
  const auto* c = importer(m);
  if (c->review_cancel(c->context) == 0) {
    content_failure(m, "This import could not be cancelled. Please try again.");
    return false;
  }
  free_review(m);
  m->content_error[0] = '\0';
  set_status(m, kContentIdle, "");
  return true;
}

bool launcher_model_custom_content_open_folder(LauncherModel* m, const char* entry_id) {
  if (!lists_entries(m) || m->custom_content->open_folder == nullptr) return false;
  if (m->custom_content->open_folder(m->custom_content->context, entry_id != nullptr ? entry_id : "") == 0) {
    content_failure(m, "The content folder could not be opened.");
    return false;
  }
  m->content_error[0] = '\0';
  return true;
}

// Returns false for a record that breaks the rules the other save functions lean on: a state from
// 0 to 3, a path in state 2, and file ids that are positive and unique. Zero is kept out because
// save_import_choice uses it for no file chosen. The output may hold data even when the result is
// false.
bool launcher_model_save_import_get(const LauncherModel* m, int index, TrelkLauncherCSaveImport* out) {
  if (out == nullptr || !save_table(m) || index < 0 || index >= launcher_model_rom_source_count(m)) return false;
  *out = TrelkLauncherCSaveImport{};
  const bool read = m->save_import->get(m->save_import->context, index, out, m->save_import) != 0;
  out->path[sizeof out->path - 1] = out->message[sizeof out->message - 1] = '\0';
  if (!read || out->available == 0 || out->file_count < 0 || out->state < 0 || out->state > 3 ||
      (out->state == 2 && out->path[0] == '\0') || (out->file_count > 0 && out->files == nullptr)) {
    return false;
  }
  std::set<s32> ids;
  for (int i = 0; i < out->file_count; ++i) {
    const TrelkLauncherCSaveImportFile& f = out->files[i];
    if (f.id <= 0 || !ids.insert(f.id).second || std::memchr(f.name, '\0', sizeof f.name) == nullptr ||
        std::memchr(f.detail, '\0', sizeof f.detail) == nullptr) {
      return false;
    }
  }
  return true;
}

void launcher_model_save_import_preview(LauncherModel* m, int index, const char* path) {
  TrelkLauncherCSaveImport candidate;
  if (m == nullptr || path == nullptr || busy_for_save(m) || !launcher_model_save_import_get(m, index, &candidate)) {
    return;
  }
  if (std::strlen(path) > 1023) {
    m->save_import_index = index;
    lm_copy(m->save_import_status, "The save path is too long.");
    return;
  }
  lm_copy(m->save_import_path, path);
  m->save_import_index = index;
  m->save_import_choice[index] = 0;
  m->save_import_confirm_open = false;
  m->save_import_status[0] = '\0';
  // Request 1 is raised by a preview, 2 by a confirmed import; while either stands, busy_for_save
  // holds off another.
  m->save_import_request = 1;
  // A non-empty path lets the finished call open the confirmation by itself.
  m->save_import_attention = path[0] != '\0';
}

int launcher_model_save_import_select_file(LauncherModel* m, int index, int file_id) {
  if (m == nullptr || m->save_import_request != 0) return 0;
  TrelkLauncherCSaveImport c;
  if (!launcher_model_save_import_get(m, index, &c) || c.state != 2 || c.file_count < 1 ||
      importable_file(c, file_id) == nullptr) {
    return 0;
  }
  m->save_import_choice[index] = file_id;
  // An open confirmation follows the new choice, because confirm refuses when the two differ.
  if (m->save_import_confirm_open) m->save_import_file = file_id;
  return 1;
}

void launcher_model_save_import_request_confirm(LauncherModel* m, int index) {
  TrelkLauncherCSaveImport c;
  if (m == nullptr || busy_for_save(m) || !launcher_model_save_import_get(m, index, &c) || c.state != 2 ||
      c.file_count < 1) {
    return;
  }
  // A stored choice must still be importable, or nothing opens. With no choice, the confirmation
  // opens with file 0 if at least one file can be imported, and confirm then refuses until a file
  // is selected.
  const int chosen = m->save_import_choice[index];
  if (chosen != 0 && importable_file(c, chosen) != nullptr) {
    m->save_import_file = chosen;
  } else {
    bool any = false;
    for (int i = 0; i < c.file_count && !any; ++i) any = c.files[i].importable != 0;
    if (chosen != 0 || !any) return;
    m->save_import_file = 0;
  }
  m->save_import_index = index;
  lm_copy(m->save_import_path, c.path);
  m->save_import_status[0] = '\0';
  m->save_import_confirm_open = true;
}

int launcher_model_save_import_confirm(LauncherModel* m, int index) {
  if (m == nullptr || !m->save_import_confirm_open || index < 0 || index > 7 || index != m->save_import_index ||
      m->save_import_file == 0 || m->save_import_file != m->save_import_choice[index]) {
    return 0;
  }
  TrelkLauncherCSaveImport c;
  // The record is read afresh and its path compared with the one stored when the confirmation
  // opened, so a confirmation given for one save cannot start the import of another.
  if (!launcher_model_save_import_get(m, index, &c) || std::strcmp(c.path, m->save_import_path) != 0) return 0;
  // Lowered first, so that the flag, once request_confirm returns, tells whether that function's
  // checks passed. The request number has to follow: set earlier, it would make request_confirm
  // see a busy model and refuse.
  m->save_import_confirm_open = false;
  launcher_model_save_import_request_confirm(m, index);
  if (!m->save_import_confirm_open) return 0;
  m->save_import_request = 2;
  m->save_import_confirm_open = false;
  m->save_import_attention = true;
  return 1;
}

void launcher_model_save_import_cancel(LauncherModel* m) {
  if (m != nullptr) m->save_import_confirm_open = false;
}

void launcher_model_save_import_finished(LauncherModel* m, int index, bool ok) {
  if (m == nullptr || !ok) return;
  TrelkLauncherCSaveImport c;
  if (!launcher_model_save_import_get(m, index, &c) || c.state != 2) return;
  int importable = 0;
  int only = 0;
  // Counts the importable files and remembers the last. Files 3 and 5 with only 5 importable give
  // a count of 1, so 5 can become the choice without a selection; with both importable the count
  // is 2 and the choice is left as it was.
  for (int i = 0; i < c.file_count; ++i) {
    if (c.files[i].importable != 0) {
      ++importable;
      only = c.files[i].id;
    }
  }
  if (importable == 1 && m->save_import_request == 0 && index >= 0 && index < kLauncherMaxRomSources) {
    m->save_import_choice[index] = only;
    if (m->save_import_confirm_open) m->save_import_file = only;
  }
  // Comes after the choice is set, since request_confirm reads it.
  if (m->save_import_attention && index == m->save_import_index) launcher_model_save_import_request_confirm(m, index);
}
