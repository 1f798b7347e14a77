// Caches that hold references to the frame's render targets register here; the swap-chain resize runs every
// hook (the GX path's copy-texture caches among them) before it replaces the targets.
#pragma once

namespace orlith::webgpu {

using TargetResetHook = void (*)();

// Registering the same hook twice keeps one entry.
void add_render_target_reset_hook(TargetResetHook hook);
void remove_render_target_reset_hook(TargetResetHook hook);
void run_render_target_reset_hooks();

}  // namespace orlith::webgpu
