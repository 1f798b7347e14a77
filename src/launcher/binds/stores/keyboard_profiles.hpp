// Keyboard profiles: named key sets saved as files in a per-system folder.
#pragma once

// 0 valid, 2 "Default" in any letter case, 1 otherwise (empty, too long, bad characters, device names).
int tkui_kbp_check_name(const char* name);
// Drops cached profile lists so the next list reads the folder again.
void tkui_kbp_invalidate();
