// The blank PS1 memory-card writer.
#pragma once

// Creates a new file (it must not exist) holding a blank 131072-byte card; 0 when the whole card reached
// the disk, else -1, and then no file is left behind.
int trelkui_memcard_format_file(const char* path);
