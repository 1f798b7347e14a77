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
