// The hooks a hosting target may register around the launcher's frames, and the drawing backend's name.
#include "launcher/screens/frame/host_controls.hpp"

namespace {
TrelkLauncherCHostFrameHook s_host_frame = nullptr;
void* s_host_frame_context = nullptr;
}  // namespace

void trelk_launcher_set_host_frame_hook(TrelkLauncherCHostFrameHook hook, void* context) {
  s_host_frame = hook;
  s_host_frame_context = hook != nullptr ? context : nullptr;
}

void launcher_host_frame(LauncherModel* m, LauncherPlatform* platform, s32 stage) {
  if (s_host_frame != nullptr) s_host_frame(s_host_frame_context, m, platform, stage);
}

const char* launcher_backend_name() { return "Dear ImGui"; }
