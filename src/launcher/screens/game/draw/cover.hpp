// The cover download button and its outcome line, drawn over the game's artwork.
#pragma once

#include <imgui.h>

struct LauncherModel;
struct LauncherTheme;

// The 30 by 30 download button over the top-right corner of artwork that began at `origin` (window
// coordinates) and is `width` wide; the cursor is left where it was.
void draw_cover_buttons(LauncherModel* m, const LauncherTheme& th, ImVec2 origin, float width);
// The last download's sentence for a few seconds, in a box along the bottom of the last item.
void draw_cover_line(const LauncherTheme& th, ImVec2 item_min, ImVec2 item_max, float left, float right);
