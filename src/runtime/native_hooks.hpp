// The native layers' functions that translated pages call at fixed guest instructions. The layers define
// them; while a layer is not bound to the processor its gate hooks return 0 (the guest instruction runs),
// its marker does nothing and its value hooks are not consulted (`wii_zarn_value_hooks_bound`).
#pragma once

#include "runtime/cpu_state.hpp"

// System Menu gate hooks.
u32 wii_menu_frame_entry(CPUState* cpu, u32 pc);
u32 wii_menu_grid_entry(CPUState* cpu, u32 pc);
u32 wii_menu_text_hook_call(CPUState* cpu, u32 pc);
// Game gate and marker hooks.
u32 wii_zarn_renderer_hook_call(CPUState* cpu, u32 pc);
void wii_zarn_renderer_frame_marker(CPUState* cpu, u32 pc);
// Game value hooks.
u8 wii_zarn_mods_skip_remote_warning(CPUState* cpu);
u8 wii_zarn_mods_stage_frozen(CPUState* cpu);
u32 wii_zarn_renderer_bird_spawn_x(CPUState* cpu, u32 position, u32 offset);
u32 wii_zarn_renderer_bird_cull_distance(CPUState* cpu, u32 r29, u32 r3);
u32 wii_zarn_renderer_spawn_radius();
u32 wii_zarn_renderer_spawn_lower(CPUState* cpu, u32 r4, u32 r17);
u32 wii_zarn_renderer_spawn_upper(CPUState* cpu, u32 r4, u32 r17);
// True while the game layer is bound to this processor and answers its value hooks.
bool wii_zarn_value_hooks_bound(CPUState* cpu);
