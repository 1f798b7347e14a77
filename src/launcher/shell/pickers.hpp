// The desktop's file and folder dialogs. Each answers -1 for a missing buffer, 0 when cancelled and 1
// with the chosen path in the buffer.
#pragma once

#include "base/types.hpp"

bool launcher_native_file_picker_available();
int launcher_try_pick_file(const char* title, const char* const* patterns, int pattern_count, const char* filter_label,
                           char* out, u64 size);
int launcher_try_pick_folder_in(const char* title, const char* start_folder, char* out, u64 size);
int launcher_try_pick_save_file(const char* title, const char* const* patterns, int pattern_count,
                                const char* filter_label, char* out, u64 size);
int launcher_try_pick_folder(const char* title, char* out, u64 size);
// The same dialogs answering true for a choice.
bool launcher_pick_file(const char* title, const char* const* patterns, int pattern_count, const char* filter_label,
                        char* out, u64 size);
bool launcher_pick_rom(char* out, u64 size);
bool launcher_pick_folder(const char* title, char* out, u64 size);
bool launcher_pick_save_file(const char* title, const char* const* patterns, int pattern_count,
                             const char* filter_label, char* out, u64 size);
// With TRELK_UI_PICKER_SELFTEST set, runs one open-file dialog and reports it on standard output.
bool launcher_file_picker_selftest();
