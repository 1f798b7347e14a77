// The game layer's page hooks while it is not built: they answer as a layer that is not bound to the
// processor does, so the guest's own instructions run.
#include "runtime/native_hooks.hpp"

u32 wii_zarn_renderer_hook_call(CPUState*, u32) { return 0; }
void wii_zarn_renderer_frame_marker(CPUState*, u32) {}
u8 wii_zarn_mods_skip_remote_warning(CPUState*) { return 0; }
u8 wii_zarn_mods_stage_frozen(CPUState*) { return 0; }
bool wii_zarn_value_hooks_bound(CPUState*) { return false; }
// Never consulted while unbound; they hand back the guest's own operand.
u32 wii_zarn_renderer_bird_spawn_x(CPUState*, u32 position, u32 offset) { return position + offset; }
u32 wii_zarn_renderer_bird_cull_distance(CPUState*, u32, u32 r3) { return r3; }
u32 wii_zarn_renderer_spawn_radius() { return 0; }
u32 wii_zarn_renderer_spawn_lower(CPUState*, u32 r4, u32) { return r4; }
u32 wii_zarn_renderer_spawn_upper(CPUState*, u32 r4, u32) { return r4; }
