// The PlayStation target's start-from scan: its save-state and replay folders turned into the model's
// start list, the build's code-generation hash, and the two environment variables that hand the
// choice to the game run.
#pragma once

#include "base/types.hpp"
#include "launcher/model/model_record.hpp"

struct PsxStartFromVar {
  const char* name;
  char value[520];
};
struct PsxStartFromVars {
  PsxStartFromVar load_slot;    // "PSX_LOAD_SLOT"
  PsxStartFromVar replay_file;  // "PSX_REPLAY_FILE"
};

bool psx_start_codegen_hash(const char* root, u32* out);
int psx_start_scan(const char* saves, const char* root, LauncherStartEntry* out, int capacity,
                   LauncherStartScanSummary* summary);
void psx_start_from_load(LauncherModel* m, const char* root, const char* saves);
void psx_start_from_vars(const LauncherModel* m, bool clear, PsxStartFromVars* out);
void psx_start_from_apply(const LauncherModel* m, bool clear);
