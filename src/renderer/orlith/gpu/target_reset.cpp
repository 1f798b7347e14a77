#include "renderer/orlith/gpu/target_reset.hpp"

#include <algorithm>
#include <vector>

namespace orlith::webgpu {

namespace {
// Changed and run on the main thread only, with the render worker parked for the runs.
std::vector<TargetResetHook> g_hooks;
}  // namespace

void add_render_target_reset_hook(TargetResetHook hook) {
  if (std::find(g_hooks.begin(), g_hooks.end(), hook) == g_hooks.end()) g_hooks.push_back(hook);
}

void remove_render_target_reset_hook(TargetResetHook hook) { std::erase(g_hooks, hook); }

void run_render_target_reset_hooks() {
  for (const TargetResetHook hook : g_hooks) hook();
}

}  // namespace orlith::webgpu
