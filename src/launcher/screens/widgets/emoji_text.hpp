// Emoji in edit fields and labels: display glyphs and back.
#pragma once

#include "base/types.hpp"

struct ImGuiInputTextCallbackData;

void emoji_display(const char* text, char* out, u64 size);
// Back from display form to UTF-8; `out` holds 1024 bytes.
void emoji_restore(const char* display, char* out);
int emoji_input_callback(ImGuiInputTextCallbackData* data);
