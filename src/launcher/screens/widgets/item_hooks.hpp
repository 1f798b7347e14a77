// Dear ImGui's item hooks: each item's id, rectangle, label and status flags as it is added in a frame.
// Nothing is recorded unless a recorder is installed, which only tests do.
#pragma once

#include "base/types.hpp"

struct ImGuiContext;

struct LauncherItemRecorder {
  // An item was added: its id and screen rectangle (min x, min y, max x, max y) and item flags.
  void (*item_add)(void* user, u32 id, const float* rect, int item_flags);
  // The label and status flags of the last item added with this id.
  void (*item_info)(void* user, u32 id, const char* label, int status_flags);
  void* user;
};

// Installs the recorder on a context (null clears it); the hooks run only while one is installed.
void launcher_item_recorder_install(ImGuiContext* context, const LauncherItemRecorder* recorder);
