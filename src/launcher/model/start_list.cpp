// The start-from list: the save-state slots and replays a game run may start from, and the choice.
#include <algorithm>

#include "launcher/model/model.hpp"
#include "launcher/model/model_internal.hpp"

namespace {

bool offered(const LauncherModel* m) { return m != nullptr && m->start_from_available; }
// The index is checked against the current count at each use, so a selection outside the list
// counts as none.
bool chosen(const LauncherModel* m) {
  return offered(m) && m->start_selected >= 0 && m->start_selected < m->start_entry_count;
}

}  // namespace

bool launcher_model_start_from_available(const LauncherModel* m) { return offered(m); }

// Replaces the whole list with copies, so the caller may reuse its array. The selection is dropped
// because its index could now mean another entry.
void launcher_model_set_start_entries(LauncherModel* m, const LauncherStartEntry* entries, int count,
                                      const LauncherStartScanSummary* summary) {
  if (m == nullptr) return;
  // Null entries or a negative count give an empty list; a count of 60 is cut to 48.
  const int n = entries == nullptr || count < 0 ? 0 : std::min(count, kLauncherStartEntries);
  for (int i = 0; i < n; ++i) {
    m->start_entries[i] = entries[i];
    LauncherStartEntry& e = m->start_entries[i];
    e.label[sizeof e.label - 1] = '\0';
    e.path[sizeof e.path - 1] = '\0';
    e.image_path[sizeof e.image_path - 1] = '\0';
  }
  m->start_entry_count = n;
  m->start_selected = -1;
  m->start_summary = summary != nullptr ? *summary : LauncherStartScanSummary{};
}

int launcher_model_start_count(const LauncherModel* m) { return offered(m) ? m->start_entry_count : 0; }

// The pointer leads into the model, and the next launcher_model_set_start_entries may overwrite
// what it shows.
const LauncherStartEntry* launcher_model_start_entry(const LauncherModel* m, int index) {
  return offered(m) && index >= 0 && index < m->start_entry_count ? &m->start_entries[index] : nullptr;
}

int launcher_model_start_selected(const LauncherModel* m) { return chosen(m) ? m->start_selected : -1; }

// Recording a replay and starting from an entry exclude each other. The handover does not look at
// the setting itself, so this has to run first.
void launcher_model_start_sync(LauncherModel* m) {
  if (m != nullptr && m->settings.record_replay != 0) m->start_selected = -1;
}

// Returns 1 with a slot, 2 with a path owned by the model, or 0 for a normal start. Both outputs
// are reset first, so no old value survives a 0.
int launcher_model_start_handover(const LauncherModel* m, s32* slot, const char** path) {
  if (slot != nullptr) *slot = -1;
  if (path != nullptr) *path = nullptr;
  if (!chosen(m)) return 0;
  const LauncherStartEntry& e = m->start_entries[m->start_selected];
  if (e.kind == kStartReplay) {
    if (e.path[0] == '\0') return 0;
    if (path != nullptr) *path = e.path;
    return 2;
  }
  if (e.kind == kStartState) {
    if (e.slot < 0) return 0;
    if (slot != nullptr) *slot = e.slot;
    return 1;
  }
  return 0;
}
