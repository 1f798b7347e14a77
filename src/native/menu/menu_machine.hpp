// What the menu layer needs of the console machine: its renderer host record, the graphics owner claim,
// the gather pipe's burst and the command processor's FIFO. The machine defines these; the layer sees
// the machine only through them.
#pragma once

#include "base/types.hpp"
#include "renderer_api/frame_api.hpp"
#include "renderer_api/gui_api.hpp"
#include "renderer_api/native_gx_api.hpp"
#include "renderer_api/render_api.hpp"
#include "renderer_api/session_api.hpp"
#include "runtime/cpu_state.hpp"

struct WiiMachine;
struct WiiMenuCodeDigests;

inline constexpr u64 kWiiMenuTitle = 0x0000000100000002ull;

// The machine's renderer host: made when the renderer starts, it names the library's tables, the
// machine and processor they serve and the booted title. The menu layer keeps it as its owner.
struct WiiGxHost {
  void* library;
  void* output;  // the renderer-owned output record; null while output ownership is off
  const MorvikNativeGxApi* main;
  const GcWiiNativeRenderApi* render;
  const GcWiiNativeGuiApi* gui;
  const GcWiiNativeFrameApi* frame;
  const GcWiiNativeCaptureApi* capture;
  const GcWiiNativeDisplayApi* display;
  const GcWiiNativeGuiLayersApi* gui_layers;
  const GcWiiNativeGuiMaskApi* gui_mask;
  const GcWiiNativeGuiEffectsApi* gui_effects;
  const GcWiiNativeGuiProgramApi* gui_program;
  WiiMachine* machine;
  CPUState* cpu;
  u64 boot_title;
  const WiiMenuCodeDigests* menu_digests;  // null: the menu layer is not bound
};

// The command processor's FIFO as the layer sees it.
struct WiiMenuFifo {
  u32 read_pointer;
  u32 rw_distance;
  u8 read_enabled;
  u8 at_breakpoint;
};

// Records `owner` as the machine's graphics owner (see the machine for when it may).
int wii_menu_machine_claim_graphics(WiiMachine* machine, const char* owner);
// Whether the machine's graphics are claimed by `owner`.
bool wii_menu_machine_graphics_owned_by(const WiiMachine* machine, const char* owner);
// The bytes waiting in the gather burst.
u32 wii_menu_machine_gather_fill(const WiiMachine* machine);
// Appends bytes to the gather burst, flushing full bursts into the FIFO; 0 when refused.
int wii_menu_machine_gather_stream(WiiMachine* machine, CPUState* cpu, const u8* bytes, u32 length);
void wii_menu_machine_fifo(const WiiMachine* machine, WiiMenuFifo* out);
// The GPU took the 32 bytes at the read pointer.
void wii_menu_machine_fifo_consume(WiiMachine* machine);

// A completed frame handed to the renderer (non-zero on success), and the alignment guest frame
// buffers need.
int wii_gx_output_complete(const WiiGxHost* host, const GcWiiNativeFrameApi* frame);
u32 wii_gx_output_allocation_alignment(const WiiGxHost* host);
