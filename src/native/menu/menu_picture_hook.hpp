// The menu's layout Picture, Window and TextBox panes and its character writer drawn natively at their
// guest draw functions. The runtime offers every instruction of the two flagged layout pages to
// `wii_menu_picture_hook_call`, which asks the text hook first; the Window draw is reached through the
// frame layer's site. Each hook proves the guest function it replaces before it acts; inside an owned
// frame a refusal prints its line and stops the run, outside one the guest draws.
#pragma once

#include "base/types.hpp"
#include "native/menu/menu_machine.hpp"
#include "native/menu/menu_text_draw.hpp"

// The two guest pages whose every instruction the runtime offers to the hooks, and the page-hook bit.
inline constexpr u32 kWiiMenuLayoutPages[2] = {0x81520000, 0x81521000};
inline constexpr u8 kWiiMenuPageHookBit = 1u << 3;
inline constexpr const char* kWiiMenuGraphicsOwner = "ipl43u-frame";
// The instructions before which the translated pages call `wii_menu_text_hook_call`.
inline constexpr u32 kWiiMenuTextSites[2] = {0x81516E34, 0x81518144};

bool wii_menu_picture_hook_start(const WiiGxHost* host, const GcWiiNativeRenderApi* render,
                                 const GcWiiNativeGuiApi* gui);
void wii_menu_picture_hook_layers(const GcWiiNativeGuiLayersApi* table);
void wii_menu_picture_hook_mask(const GcWiiNativeGuiMaskApi* table);
void wii_menu_picture_hook_effects(const GcWiiNativeGuiEffectsApi* table);
void wii_menu_picture_hook_program(const GcWiiNativeGuiProgramApi* table);
// Stops the text hook, prints the counters and forgets everything.
void wii_menu_picture_hook_stop();
// Guest code in [address, address + length) changed: the frame, text and picture proofs it meets go. A
// page of compiled-in frame or text sites that it meets has lost its translation, and the sites with it:
// that page is flagged from then on, so that the page hook takes its sites to their hooks, which prove
// the changed code and refuse it by name, where the translation did.
void wii_menu_picture_hook_invalidate(u32 address, u32 length);
// The page hook: non-zero when the instruction at `pc` was handled (or the run stopped), 0 lets it run.
// It serves the two layout pages and the flagged pages of compiled-in sites.
u32 wii_menu_picture_hook_call(CPUState* cpu, u32 pc);
// The Window draw at the frame layer's site, after its proof.
u32 wii_menu_picture_hook_window(CPUState* cpu);
// Earlier guest-fed graphics are finished (inside an owned frame: there are none) before a native draw.
bool wii_menu_native_boundary(const WiiGxHost* host);

bool wii_menu_text_hook_start(const WiiGxHost* host, const GcWiiNativeRenderApi* render, const GcWiiNativeGuiApi* gui);
void wii_menu_text_hook_invalidate(u32 address, u32 length);
u32 wii_menu_text_hook_call(CPUState* cpu, u32 pc);
void wii_menu_text_hook_stop();

// The hooks' counters, in the order of their stop lines.
struct WiiMenuPictureHookCounters {
  u64 entries;
  u64 window_entries;
  u64 uncovered;
  u64 failed;
};
struct WiiMenuTextHookCounters {
  u64 entries;
  u64 uncovered;
  u64 failed;
  u64 char_setups;
  u64 char_glyphs;
};
WiiMenuPictureHookCounters wii_menu_picture_hook_counters();
WiiMenuTextHookCounters wii_menu_text_hook_counters();

namespace sablon::menu {
// `length` readable bytes of MEM1 or MEM2 at a guest address, or null.
const u8* guest_bytes(CPUState* cpu, u32 address, u32 length);
// Pads the gather burst out, hands the FIFO's waiting commands to the renderer and lets it finish them.
bool drain_guest_graphics(const WiiGxHost* host, CPUState* cpu);
// Whether [a, a + la) and [b, b + lb) meet, with the mirror bits of both cleared.
bool code_ranges_meet(u32 a, u32 la, u32 b, u32 lb);
// The cycle counter has reached the slice deadline (0: none).
inline bool at_deadline(const CPUState* cpu) { return cpu->deadline != 0 && cpu->deadline <= cpu->cycles; }
}  // namespace sablon::menu
