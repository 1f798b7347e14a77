// The frame layer's state and the steps its units share: the view, model and counters of the owned
// frame, guest reads that mark a failed hook, identity proofs and the failure report.
#pragma once

#include "native/menu/menu_digests.hpp"
#include "native/menu/menu_frame.hpp"

namespace sablon::menu::frame {

constexpr u32 kAddressMask = 0x1FFFFFFF;
constexpr u32 kMem2Bit = 0x10000000;
constexpr u32 kRenderModeBytes = 60;
constexpr u32 kXfbWidth = 640;
constexpr u32 kEfbHeight = 456;
constexpr u32 kXfbBytes = kXfbWidth * kEfbHeight * 2;
constexpr u32 kDepthTestWrite = 6;
constexpr u32 kDepthAlways = 7;

// Where the parse of the guest's graphics commands stands between gather writes.
struct GatherParse {
  u32 bits;        // the header bytes read so far
  u32 skip;        // data bytes still to pass unseen
  u8 opcode;       // 0: between commands
  u8 header_left;  // header bytes still to read
};

// The whole layer: zero while not started.
struct State {
  const WiiGxHost* host;
  const GcWiiNativeRenderApi* render;
  const GcWiiNativeFrameApi* frame;
  const GcWiiNativeCaptureApi* capture;
  const GcWiiNativeDisplayApi* display;
  u32 applied_widescreen;
  u32 applied_numerator;
  u32 applied_denominator;
  u8 aspect_applied;
  WiiMenuView view;
  WiiMenuView saved_view;
  float saved_model[12];
  float model[12];
  u8 owned;
  u8 read_failed;
  u8 view_valid;
  u8 keyboard_scope;
  u32 viewport_record;
  u64 utility_mesh;
  float utility_vertices[4][kGcWiiNativeVertexFloats];
  WiiMenuFrameCounters counters;
  u64 fifo_baseline;
  u8 transform_pages_verified;
  u8 transform_decline_reported;
  u8 keyboard_drawn;
  u8 keyboard_visible;
  u64 keyboard_baseline;
  u8 sdk_pages_verified;
  u8 initializer_scope;
  u32 fifo_base;
  u32 fifo_size;
  u32 context_word;
  u32 padding_next;
  u32 padding_context;
  GatherParse parse;
  u64 retired_initialization_writes;
  u64 retired_texture_binding_writes;
  u64 retired_shutdown_padding_writes;
};

extern State state;

const u8* bytes(CPUState* cpu, u32 address, u32 length);
u32 word(CPUState* cpu, u32 address);
// A float; a NaN or infinity also marks the hook's work as failed.
float real(CPUState* cpu, u32 address);
bool proved(CPUState* cpu, WiiMenuDigest which);
// The failure report: one line, the stop request, and 1 for the hook to return.
u32 report(CPUState* cpu, const char* reason, bool failed);
// The guest goes on at `pc`, one instruction later.
u32 continue_at(CPUState* cpu, u32 pc);
bool aligned_word(u32 value);
bool mode(CPUState* cpu, u32 holder);
bool rounding_to_nearest(const CPUState* cpu);
bool frontier(CPUState* cpu);

// Views and small draws.
bool set_viewport(CPUState* cpu, u32 record);
u32 orthographic_view(CPUState* cpu, u32 pc);
u32 camera(CPUState* cpu);
u32 utility_quad(CPUState* cpu, bool textured);
u32 fader(CPUState* cpu);
bool channel_clip(CPUState* cpu);
u32 overlay(CPUState* cpu, u32 pc);
u32 keyboard_scope_begin(CPUState* cpu);
u32 keyboard_scope_end(CPUState* cpu);
u32 keyboard_line(CPUState* cpu);
u32 channel_capture(CPUState* cpu);

// The graphics library's set-up.
u32 initializer_open(CPUState* cpu);
u32 initializer_close(CPUState* cpu);

}  // namespace sablon::menu::frame
