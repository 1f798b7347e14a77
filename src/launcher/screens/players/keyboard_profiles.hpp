// The keyboard profiles block of the controller page and the outcome lines under its binding grid.
// Players are 0-based here; the bindings' profile commands take them 1-based.
#pragma once

#include "base/types.hpp"

struct LauncherModel;
struct LauncherTheme;

void draw_kb_profile_row(LauncherModel* m, const LauncherTheme* theme, int player);
void draw_kb_profile_notes(const LauncherTheme* theme);
// Reads the profile list and the profile in use for the player again.
void kb_profile_read(LauncherModel* m, int player);
// Writes the outcome line of a profile command and marks the list for reading again.
void kb_profile_note(int code, const char* verb, const char* name);
// The name input of the save and rename dialogs over `buffer` (33 bytes) and the line under it; true
// when the trimmed name may be used.
bool kb_profile_name_box(const LauncherTheme* theme, const char* id, char* buffer, const char* taken_text,
                         bool replace_allowed);
// How often the block has read its folder, and a fresh start of its state.
u64 kb_profile_reads();
// The text of the open save or rename dialog's name input.
const char* kb_profile_editing();
void kb_profile_reset();

// Set by the page's "Load from file": whether the file held keys, and until when its line shows.
extern bool s_kb_profile_load_ok;
extern double s_kb_profile_loaded_until;
