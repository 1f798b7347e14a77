// The menu's Picture, Window, TextBox and character-writer hooks with random registers over random guest
// memory, inside and outside an owned frame, against stand-in code proved by a table of its own bytes.
// The input fills the memory around a pane and then gives a run of hook calls with their registers. A
// hook lets the guest run with nothing changed, finishes the guest's call (PC at the caller, one cycle
// on), yields at the slice deadline inside an owned frame only, or stops the run with one named line.
// What reaches the renderer stand-in must be what its rules accept.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/big_endian.hpp"
#include "machine/machine.hpp"
#include "native/menu/menu_digests.hpp"
#include "native/menu/menu_frame.hpp"
#include "native/menu/menu_picture_hook.hpp"
#include "runtime/memory.hpp"
#include "runtime/native_hooks.hpp"
#include "support/fuzz_bytes.hpp"
#include "support/guest_processor.hpp"

namespace {

constexpr u32 kArea = 0x80600000;  // panes, materials, fonts and writers the input makes
constexpr u32 kWindow = 0x8000;
constexpr u32 kViewport = 0x80700000;
constexpr u32 kMode = 0x80700100;
constexpr u32 kCaller = 0x81300000;
constexpr u32 kHooks[] = {0x8152126C, 0x81520D34, 0x81521DD8, 0x815218E4, 0x81516E34, 0x81518144, 0x8152373C};

void check(bool ok) {
  if (!ok) std::abort();
}

bool unit(float v) { return v >= 0 && v <= 1; }

u64 g_next_mesh = 1;
u64 create(const GcWiiNativeMesh* m) {
  check(m->vertex_count >= 1 && m->vertex_count <= 65536 && m->index_count % 3 == 0 && m->index_count != 0);
  for (u32 i = 0; i < m->index_count; ++i) check(m->indices[i] < m->vertex_count);
  for (u32 v = 0; v < m->vertex_count; ++v) {
    const float* f = m->vertices + 9 * v;
    for (u32 k = 0; k < 9; ++k) check(std::isfinite(f[k]));
    for (u32 k = 3; k < 7; ++k) check(unit(f[k]));
  }
  return g_next_mesh++;
}
u64 create_gui(const GcWiiNativeGuiMesh* m) { return m->extra_sets <= 4 ? create(&m->mesh) : 0; }
u32 destroy(u64) { return 1; }
void check_texture(const GcWiiNativeTexture& t) {
  if (t.size == 0) return;
  check(t.width >= 1 && t.width <= 1024 && t.height >= 1 && t.height <= 1024 && t.wrap_s <= 2 && t.wrap_t <= 2);
}
void check_draw(const GcWiiNativeDraw& d) {
  check(d.mesh_id != 0 && d.flags < 128);
  check(std::isfinite(d.viewport_width) && d.viewport_width > 0 && d.viewport_height > 0);
  check(d.depth_near >= 0 && d.depth_near <= d.depth_far && d.depth_far <= 1);
  check(d.scissor_width > 0 && d.scissor_height > 0);
  for (const auto& row : d.model_view) {
    for (float f : row) check(std::isfinite(f));
  }
  check_texture(d.texture);
}
u32 draw(const GcWiiNativeDraw* d) { return check_draw(*d), 1; }
u32 draw_gui(const GcWiiNativeGuiDraw* d) { return check_draw(d->draw), 1; }
u32 draw_layers(const GcWiiNativeGuiLayersDraw* d) { return check_draw(d->draw), 1; }
u32 draw_mask(const GcWiiNativeGuiMaskDraw* d) { return check_draw(d->draw), 1; }
u32 draw_cutout(const GcWiiNativeGuiCutoutDraw* d) { return check_draw(d->draw), 1; }
u32 draw_add(const GcWiiNativeGuiAddDraw* d) { return check_draw(d->draw), 1; }
u32 draw_product(const GcWiiNativeGuiProductDraw* d) { return check_draw(d->mask_draw.draw), 1; }
u32 draw_program(const GcWiiNativeGuiProgramDraw* d) {
  check(d->texture_count <= 8 && d->stage_count >= 1 && d->stage_count <= 16);
  return check_draw(d->draw), 1;
}
u32 fifo(const u8*, u32) { return 1; }
u32 drain() { return 1; }
void status(MorvikNativeGxStatus* out) { out->fifo_bytes = 0; }
u32 complete(u32, u32) { return 1; }

const GcWiiNativeRenderApi kRender{1, 0, create, destroy, draw, nullptr};
const GcWiiNativeGuiApi kGui{1, 0, draw_gui};
const GcWiiNativeGuiLayersApi kLayers{1, 0, draw_layers};
const GcWiiNativeGuiMaskApi kMask{1, 0, draw_mask};
const GcWiiNativeGuiEffectsApi kEffects{1, 0, create_gui, draw_cutout, draw_add, draw_product};
const GcWiiNativeGuiProgramApi kProgram{1, 0, create_gui, draw_program};

struct World {
  CPUState cpu{};
  WiiMachine machine{};
  WiiMenuCodeDigests digests{};
  MorvikNativeGxApi main{};
  GcWiiNativeFrameApi frame{};
  WiiGxHost host{};
  int errors = -1;  // where standard error goes during a call, read back after it
  int saved = -1;   // standard error itself
};

using sablon::fuzzing::guest_byte;

World& world() {
  static World* world_of_run = [] {
    auto* w = new World{};
    check(cpu_init(&w->cpu, kGcnMem1Size, kGcnMem2Size) && wii_machine_init(&w->machine, &w->cpu));
    u32 seed = 0x2545F491;
    for (const WiiMenuCodeRange& range : kWiiMenuProvedRanges) {
      for (u32 i = 0; i < range.length; ++i) {
        seed = seed * 1103515245 + 12345;
        *guest_byte(&w->cpu, range.address + i) = static_cast<u8>(seed >> 16);
      }
    }
    check(wii_menu_code_digests_of(&w->cpu, &w->digests));
    w->main.fifo = fifo;
    w->main.drain = drain;
    w->main.status = status;
    w->frame.version = 1;
    w->frame.native_frame_complete = complete;
    w->host = {.main = &w->main,
               .render = &kRender,
               .gui = &kGui,
               .frame = &w->frame,
               .machine = &w->machine,
               .cpu = &w->cpu,
               .boot_title = kWiiMenuTitle,
               .menu_digests = &w->digests};
    check(wii_menu_picture_hook_start(&w->host, &kRender, &kGui));
    wii_menu_picture_hook_layers(&kLayers);
    wii_menu_picture_hook_mask(&kMask);
    wii_menu_picture_hook_effects(&kEffects);
    wii_menu_picture_hook_program(&kProgram);
    check(wii_menu_frame_start(&w->host, &kRender, &w->frame));
    check(wii_menu_machine_claim_graphics(&w->machine, kWiiMenuGraphicsOwner) == 1);
    sablon::store_be32(guest_byte(&w->cpu, kViewport), kMode);
    sablon::store_be16(guest_byte(&w->cpu, kMode + 4), 640);
    sablon::store_be16(guest_byte(&w->cpu, kMode + 6), 456);
    sablon::store_be16(guest_byte(&w->cpu, kMode + 8), 456);
    sablon::store_be32(guest_byte(&w->cpu, kMode + 20), 1);
    std::FILE* sink = std::tmpfile();
    check(sink != nullptr);
    w->errors = fileno(sink);
    w->saved = dup(2);
    check(w->saved >= 0);
    return w;
  }();
  return *world_of_run;
}

// Standard error goes to the world's file during a hook call; `printed` restores it and gives what the
// call printed, so that the fuzzer's own reports still reach the real one.
void capture(World& w) {
  std::fflush(stderr);
  check(dup2(w.errors, 2) == 2);
}
std::string printed(World& w) {
  std::fflush(stderr);
  check(dup2(w.saved, 2) == 2);
  std::string text(static_cast<std::size_t>(lseek(w.errors, 0, SEEK_END)), '\0');
  check(pread(w.errors, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()));
  check(ftruncate(w.errors, 0) == 0 && lseek(w.errors, 0, SEEK_SET) == 0);
  return text;
}

// Frame begin and an orthographic view, or the frame's completion.
void frame_site(World& w, u32 pc) {
  w.cpu.pc = pc;
  w.cpu.lr = kCaller;
  w.cpu.gpr[3] = kViewport;
  w.cpu.deadline = 0;
  w.cpu.fpscr = 0;
  w.cpu.halt = 0;
  capture(w);
  const u32 result = wii_menu_frame_entry(&w.cpu, pc);
  printed(w);
  check(result == 1 && w.cpu.halt == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  World& w = world();
  CPUState* cpu = &w.cpu;
  sablon::fuzzing::FuzzBytes in{data, size};
  std::memset(guest_byte(cpu, kArea), 0, kWindow);
  in.take(guest_byte(cpu, kArea), kWindow);
  const bool owned = in.get<u8>() & 1;
  if (owned) {
    frame_site(w, 0x8133DE74);
    frame_site(w, 0x81362ACC);
  }
  for (int call = 0; call < 8 && in.size != 0; ++call) {
    const u32 pc = kHooks[in.get<u8>() % std::size(kHooks)];
    for (u32 r : {3u, 4u}) {
      const u16 low = in.get<u16>();
      cpu->gpr[r] = low & 1 ? kArea + (low & 0x7FFC) : in.get<u32>();
    }
    for (u32 f = 1; f <= 3; ++f) cpu->fpr[f].ps0 = in.get<float>();
    cpu->fpscr = in.get<u8>() & 3;
    cpu->cycles = in.get<u8>();
    cpu->deadline = in.get<u8>();
    cpu->lr = kCaller;
    cpu->pc = pc;
    cpu->halt = 0;
    const u64 cycles = cpu->cycles;
    const bool due = cpu->deadline != 0 && cpu->cycles >= cpu->deadline;
    capture(w);
    const u32 result = pc == 0x8152373C ? wii_menu_frame_entry(cpu, pc) : wii_menu_picture_hook_call(cpu, pc);
    const std::string line = printed(w);
    if (cpu->halt != 0) {
      // One named line, the PC where it was.
      check(result == 1 && cpu->pc == pc && cpu->cycles == cycles);
      check(line.rfind("Native Menu ", 0) == 0 || line.rfind("Native CharWriter submission failed: ", 0) == 0 ||
            line.empty());
      check(line.empty() || line.find('\n') == line.size() - 1);
    } else if (result == 0 || cpu->pc == pc) {
      // The guest runs, or the hook waits for the next slice of an owned frame.
      check(line.empty() && cpu->pc == pc && cpu->cycles == cycles);
      check(result == 0 || (due && (owned || pc == 0x8152373C)));
    } else {
      check(line.empty() && cpu->pc == kCaller && cpu->cycles == cycles + 1);
    }
  }
  if (owned) frame_site(w, 0x8133DF24);
  return 0;
}
