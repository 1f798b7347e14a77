// File picks: native dialogs when available, else the built-in browser. Each calls its completion once,
// with the chosen path or null when cancelled.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct LauncherModel;
struct PickRequest;
struct BuiltinPickerState;

// The built-in browser; its first byte is non-zero while it is open.
extern BuiltinPickerState g_picker;

void ui_pick(LauncherModel* m, const PickRequest& request);
void ui_pick_file(LauncherModel* m, const char* title, std::vector<std::string> filters, const char* filter_label,
                  std::function<void(const char*)> on_pick);
void ui_pick_folder(LauncherModel* m, const char* title, std::function<void(const char*)> on_pick);
