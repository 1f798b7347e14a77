// The menu's Picture and Window panes drawn natively at their guest draw functions, the page hook that
// reaches them and the text hook, and the boundary between guest-fed and native graphics.
#include "native/menu/menu_picture_hook.hpp"

#include <cstdio>
#include <span>

#include "base/fnv1a.hpp"
#include "native/menu/menu_digests.hpp"
#include "native/menu/menu_frame.hpp"
#include "native/menu/menu_grid.hpp"
#include "runtime/dispatch.hpp"
#include "runtime/memory.hpp"
#include "runtime/native_code.hpp"
#include "runtime/native_hooks.hpp"

namespace sablon::menu {

// The mirror bits go first, so 0x90001000 becomes 0x10001000 and its MEM2 offset 0x1000 is
// compared with the MEM2 size. The resolver is asked only for an address that starts inside one of
// the two memories, and a range that runs past the contiguous bytes it reports gives null, not a
// short buffer.
const u8* guest_bytes(CPUState* cpu, u32 address, u32 length) {
  constexpr u32 kAddressMask = 0x1FFFFFFF;
  constexpr u32 kMem2Bit = 0x10000000;
  const u32 low = address & kAddressMask;
  const bool mem1 = low < cpu->mem1_size;
  const bool mem2 = (low & kMem2Bit) != 0 && low - kMem2Bit < cpu->mem2_size;
  if (!mem1 && !mem2) return nullptr;
  u32 available = 0;
  const u8* host = gcn_mem_resolve(cpu, address, &available);
  return host != nullptr && available >= length ? host : nullptr;
}

// Both starts are widened to 64 bits so that adding a length near 4 GiB cannot wrap. The ranges
// are half open: one that ends exactly where the other starts does not meet it.
bool code_ranges_meet(u32 a, u32 la, u32 b, u32 lb) {
  constexpr u32 kAddressMask = 0x1FFFFFFF;
  const u64 x = a & kAddressMask;
  const u64 y = b & kAddressMask;
  return x < y + lb && y < x + la;
}

// A true result means that the gather burst and the FIFO are empty and that the renderer's own
// drain has succeeded. The burst has to be padded before the loop, since the loop moves whole
// 32-byte chunks only.
bool drain_guest_graphics(const WiiGxHost* host, CPUState* cpu) {
  WiiMachine* machine = host->machine;
  if (machine == nullptr || host->main == nullptr || host->main->fifo == nullptr) return false;
  // A partly filled burst would stay behind: with 20 bytes waiting, 12 zero bytes complete the 32.
  // Zero is the GX no-operation command, so the padding draws nothing.
  const u32 fill = wii_menu_machine_gather_fill(machine);
  if (fill != 0) {
    const u8 zeros[32]{};
    if (!wii_menu_machine_gather_stream(machine, cpu, zeros, 32 - fill)) return false;
  }
  WiiMenuFifo fifo{};
  // The FIFO state is read again after each consumed chunk, because consuming moves the read
  // pointer and the distance tested here.
  for (wii_menu_machine_fifo(machine, &fifo); fifo.read_enabled && fifo.rw_distance > 31 && !fifo.at_breakpoint;
       wii_menu_machine_fifo(machine, &fifo)) {
    u32 available = 0;
    const u8* chunk = gcn_mem_resolve(cpu, fifo.read_pointer, &available);
    if (chunk == nullptr || available < 32 || !host->main->fifo(chunk, 32)) return false;
    wii_menu_machine_fifo_consume(machine);
  }
  // Commands can remain when reading is disabled, a breakpoint is reached or under 32 bytes are
  // left. A native draw would then overtake them, so this counts as failure.
  if (fifo.rw_distance != 0) return false;
  return host->main->drain != nullptr && host->main->drain() != 0;
}

}  // namespace sablon::menu

namespace {

using namespace sablon::menu;

// Entry addresses with the mirror bits cleared, to be compared with a pc masked the same way:
// 0x8152126C becomes 0x0152126C.
constexpr u32 kPictureDraw = 0x0152126C;
constexpr u32 kPictureRelease = 0x01520D34;

// The single state behind the free functions below. A non-null `owner` means the hook is started,
// and only that host's processor is served.
struct Hook {
  WiiMenuNative* renderer;
  const WiiGxHost* owner;
  WiiMenuGuestAccess access;
  // Holds until a change to the proved code range clears it; while it is 0 the next draw hashes
  // the code again.
  u8 verified;
  u8 program_ready;
  u8 effects_ready;
  u8 mask_ready;
  u8 layers_ready;
  u8 sites_flagged;  // a page of compiled-in sites has been flagged since start
  WiiMenuPictureHookCounters counters;
  WiiMenuPicture prepared;  // kept here so that a warm draw neither clears nor allocates it
  WiiMenuPicture tile;
};

Hook hook{};

// The access context is the processor state itself, as the start function sets it up.
const u8* read_memory(void* context, u32 address, u32 length) {
  return guest_bytes(static_cast<CPUState*>(context), address, length);
}

// Whether a frame layer serves this processor (owned frame or not).
bool frame_layer(const CPUState* cpu) {
  WiiMenuView view;
  return wii_menu_frame_current_view(cpu, &view) != 0;
}

// Returns 1 so that the runtime takes the instruction as handled and does not run the guest
// function while the halt is pending. Unlike `done`, it leaves the pc where it was.
u32 stop(CPUState* cpu, u64& counter, const char* line) {
  ++counter;
  std::fputs(line, stderr);
  gcn_request_halt(cpu);
  return 1;
}

// Continues at the link register, as if the guest function had run and returned, so its body is
// skipped. The draw is charged a single cycle.
u32 done(CPUState* cpu) {
  cpu->pc = cpu->lr;
  cpu->cycles += 1;
  return 1;
}

// A refusal that stops the run inside a frame layer; without one the guest draws the pane.
u32 decline(CPUState* cpu, const char* line) {
  if (!frame_layer(cpu)) {
    ++hook.counters.uncovered;
    return 0;
  }
  return stop(cpu, hook.counters.uncovered, line);
}

// Calls `visit` with the page of each compiled-in frame and text site, a page once for each of its sites.
template <typename Visit>
void each_site_page(Visit visit) {
  for (const u32 site : kWiiMenuFrameSites) visit(site & ~(kWiiMenuPageBytes - 1));
  for (const u32 site : kWiiMenuTextSites) visit(site & ~(kWiiMenuPageBytes - 1));
}

// Compares the full address, mirror bits included, unlike the switch in the page hook.
bool frame_site(u32 pc) {
  for (const u32 site : kWiiMenuFrameSites) {
    if (site == pc) return true;
  }
  return false;
}

// Sets or clears the page hook's flag on the pages of compiled-in sites that meet the range, keeping
// their other flags; whether any page met it.
bool flag_site_pages(CPUState* cpu, u32 address, u32 length, bool on) {
  if (cpu == nullptr || cpu->dispatch == nullptr) return false;
  bool met = false;
  each_site_page([&](u32 page) {
    if (!code_ranges_meet(address, length, page, kWiiMenuPageBytes)) return;
    const u8 flags = gcn_native_page_flags(cpu, page);
    gcn_native_page_flags_set(cpu, page, on ? flags | kWiiMenuPageHookBit : flags & ~kWiiMenuPageHookBit);
    met = true;
  });
  return met;
}

// Compares the FNV-1a digest of the guest draw function with the one the owner's table holds. The
// range is watched before it is hashed, so a later change is reported and clears the cached
// answer. A mismatch is not final: the next call hashes again.
bool proved(CPUState* cpu) {
  if (hook.verified) return true;
  const WiiMenuCodeRange& range = kWiiMenuProvedRanges[kWiiMenuDigestPictureDraw];
  if (cpu->mem1_size <= (range.address & 0x1FFFFFFF)) return false;
  const u8* code = guest_bytes(cpu, range.address, range.length);
  if (code == nullptr) return false;
  gcn_native_code_watch(range.address, range.length);
  hook.verified = sablon::fnv1a64(std::span<const u8>(code, range.length)) ==
                  hook.owner->menu_digests->digests[kWiiMenuDigestPictureDraw];
  return hook.verified != 0;
}

// For pictures that were prepared but not drawn. There is no fallback to the guest here, since
// some of the work may already have been submitted.
u32 submission_failed(CPUState* cpu) {
  ++hook.counters.failed;
  WiiMenuNativeStatus status;
  wii_menu_native_status(hook.renderer, &status);
  std::fprintf(stderr, "Native Menu Picture submission failed: %s\n", status.last_error);
  gcn_request_halt(cpu);
  return 1;
}

// Proves the guest code, finds the view, prepares the pane, checks that the tables it needs are
// bound, finishes earlier graphics and only then submits. The refusals that can hand the pane back
// to the guest all come before the boundary call, so the guest never repeats a pane that was
// partly drawn here.
u32 picture_draw(CPUState* cpu) {
  if (!proved(cpu)) {
    ++hook.counters.uncovered;
    if (!frame_layer(cpu)) return 0;
    std::fputs("Native Menu Picture original-function identity mismatch\n", stderr);
    gcn_request_halt(cpu);
    return 1;
  }
  WiiMenuView view;
  const int source = wii_menu_frame_current_view(cpu, &view);
  // At the slice deadline an owned frame waits for the next slice; anywhere else the guest draws.
  if (at_deadline(cpu)) return source == 1 ? 1 : 0;
  ++hook.counters.entries;
  char message[kWiiMenuMessageBytes] = "";
  if (source == -1) return stop(cpu, hook.counters.uncovered, "Native Menu Picture has no supported owned view\n");
  // Only source 0, no frame layer view, falls back to the GX state; source 1 has already filled
  // `view`.
  if (source == 0 && wii_menu_picture_sdk_view(&hook.access, &view, message, sizeof message) != 1) {
    if (!frame_layer(cpu)) {
      ++hook.counters.uncovered;
      return 0;
    }
    ++hook.counters.uncovered;
    std::fprintf(stderr, "Native Menu Picture rejected view: %s\n", message);
    gcn_request_halt(cpu);
    return 1;
  }
  // By the PowerPC calling convention r3 and r4 hold the first two arguments, here the pane and
  // the draw information.
  const u32 pane = cpu->gpr[3];
  WiiMenuPicture& picture = hook.prepared;
  if (wii_menu_picture_prepare(&hook.access, pane, cpu->gpr[4], &view, &picture, message, sizeof message) != 1) {
    ++hook.counters.uncovered;
    if (!frame_layer(cpu)) return 0;
    std::fprintf(stderr, "Native Menu Picture rejected input: %s\n", message);
    gcn_request_halt(cpu);
    return 1;
  }
  // A missing program table stops the run even outside a frame layer, whereas the three tables
  // below may leave the pane to the guest.
  if (picture.program && !hook.program_ready) {
    return stop(cpu, hook.counters.uncovered, "Native Menu material program backend unavailable\n");
  }
  if (picture.has_layers && !hook.layers_ready) {
    return decline(cpu, "Native Menu Picture layered material backend unavailable\n");
  }
  if (picture.has_mask && !hook.mask_ready) {
    return decline(cpu, "Native Menu Picture mask material backend unavailable\n");
  }
  if (picture.effect != kWiiMenuEffectNone && !hook.effects_ready) {
    return decline(cpu, "Native Menu Picture effect material backend unavailable\n");
  }
  // Must come before any submission, or guest commands issued earlier would appear on top of this
  // pane. A skipped picture draws nothing and needs no drain.
  if (!picture.skip && !wii_menu_native_boundary(hook.owner)) {
    return stop(cpu, hook.counters.failed, "Native Menu Picture could not drain previous work\n");
  }
  const int tiles = wii_menu_grid_picture_tiles(cpu, pane);
  int result = 1;
  // Inside an owned frame the picture prepared above is submitted as it is; otherwise the renderer
  // gets the guest addresses and the view instead.
  if (tiles == 0 && source == 1 && wii_menu_machine_graphics_owned_by(hook.owner->machine, kWiiMenuGraphicsOwner)) {
    result = wii_menu_native_submit_prepared(hook.renderer, wii_menu_picture_key(pane), &picture);
  } else if (tiles == 0) {
    result = wii_menu_native_draw_picture(hook.renderer, pane, cpu->gpr[4], &view);
  }
  for (int i = 0; i < tiles && result == 1; ++i) {
    // Starts again from the untouched picture, so one tile's changes do not leak into the next.
    // The tile number is part of the key, which gives each copy its own mesh.
    hook.tile = picture;
    wii_menu_grid_picture_tile(cpu, pane, static_cast<u32>(i), &hook.tile);
    result = wii_menu_native_submit_prepared(hook.renderer, wii_menu_tile_key(pane, static_cast<u8>(i)), &hook.tile);
  }
  return result == 1 ? done(cpu) : submission_failed(cpu);
}

}  // namespace

bool wii_menu_picture_hook_start(const WiiGxHost* host, const GcWiiNativeRenderApi* render,
                                 const GcWiiNativeGuiApi* gui) {
  if (hook.owner != nullptr || host == nullptr || host->cpu == nullptr || render == nullptr || gui == nullptr ||
      host->menu_digests == nullptr) {
    return false;
  }
  const WiiMenuGuestAccess access{host->cpu, read_memory, nullptr};
  WiiMenuNative* renderer = wii_menu_native_create(&access, render);
  // The text hook comes last in the chain, so when an earlier step fails there is no started text
  // hook to undo, only the renderer.
  if (renderer == nullptr || wii_menu_native_gui(renderer, gui) != 1 || !wii_menu_text_hook_start(host, render, gui)) {
    wii_menu_native_destroy(renderer);
    return false;
  }
  // Clears the ready flags too, so the optional tables have to be offered after the start.
  hook = Hook{};
  hook.renderer = renderer;
  hook.owner = host;
  hook.access = access;
  // A change to a site's page is heard of, whether or not the page has run yet.
  each_site_page([](u32 page) { gcn_native_code_watch(page, kWiiMenuPageBytes); });
  return true;
}

void wii_menu_picture_hook_layers(const GcWiiNativeGuiLayersApi* table) {
  // Before the start there is no renderer and the flag stays 0. A table the renderer refuses also
  // clears a flag set earlier. The three functions below work the same way.
  hook.layers_ready = hook.renderer != nullptr && wii_menu_native_gui_layers(hook.renderer, table) == 1;
}
void wii_menu_picture_hook_mask(const GcWiiNativeGuiMaskApi* table) {
  hook.mask_ready = hook.renderer != nullptr && wii_menu_native_gui_mask(hook.renderer, table) == 1;
}
void wii_menu_picture_hook_effects(const GcWiiNativeGuiEffectsApi* table) {
  hook.effects_ready = hook.renderer != nullptr && wii_menu_native_gui_effects(hook.renderer, table) == 1;
}
void wii_menu_picture_hook_program(const GcWiiNativeGuiProgramApi* table) {
  hook.program_ready = hook.renderer != nullptr && wii_menu_native_gui_program(hook.renderer, table) == 1;
}

// The order matters: the status is read before the renderer is destroyed, and the page flags are
// cleared while the owner is still known.
void wii_menu_picture_hook_stop() {
  wii_menu_text_hook_stop();
  if (hook.renderer != nullptr) {
    WiiMenuNativeStatus status;
    wii_menu_native_status(hook.renderer, &status);
    const auto ull = [](u64 v) { return static_cast<unsigned long long>(v); };
    std::printf(
        "{\"native_menu_picture\":\"%s\",\"entries\":%llu,\"window_entries\":%llu,\"draws\":%llu,\"skipped\":%llu,"
        "\"mesh_uploads\":%llu,\"uncovered\":%llu,\"failed\":%llu}\n",
        "declared-slice", ull(hook.counters.entries), ull(hook.counters.window_entries), ull(status.draws_submitted),
        ull(status.pictures_skipped), ull(status.meshes_created), ull(hook.counters.uncovered),
        ull(hook.counters.failed));
    std::fflush(stdout);
    wii_menu_native_destroy(hook.renderer);
  }
  // From 0, a length of 0x20000000 spans the whole masked address space, so all site pages meet
  // it.
  if (hook.sites_flagged) flag_site_pages(hook.owner->cpu, 0, 0x20000000, false);
  hook = Hook{};
}

void wii_menu_picture_hook_invalidate(u32 address, u32 length) {
  wii_menu_frame_invalidate(address, length);
  wii_menu_text_hook_invalidate(address, length);
  const WiiMenuCodeRange& range = kWiiMenuProvedRanges[kWiiMenuDigestPictureDraw];
  if (code_ranges_meet(address, length, range.address, range.length)) hook.verified = 0;
  // The or-assignment keeps the flag once set, even when a later change meets no site page.
  if (hook.owner != nullptr) hook.sites_flagged |= flag_site_pages(hook.owner->cpu, address, length, true);
}

u32 wii_menu_picture_hook_call(CPUState* cpu, u32 pc) {
  if (wii_menu_text_hook_call(cpu, pc) != 0) return 1;
  if (hook.owner == nullptr || cpu != hook.owner->cpu) return 0;
  // A flagged page of compiled-in sites: its frame sites, as the translation called them.
  if (hook.sites_flagged && frame_site(pc)) return wii_menu_frame_entry(cpu, pc);
  // The mask lets cached and uncached mirrors of the same instruction reach the same case.
  switch (pc & 0x1FFFFFFF) {
    case kPictureRelease:
      // Drops the meshes kept under this pane's address, which a new pane could reuse. Returning 0
      // then lets the guest's own release run.
      if (hook.verified) wii_menu_native_forget_picture(hook.renderer, cpu->gpr[3]);
      return 0;
    case kPictureDraw: return picture_draw(cpu);
    default: return 0;
  }
}

// There is no way back to the guest here: any view but an owned one stops the run, and so does a
// refused pane.
u32 wii_menu_picture_hook_window(CPUState* cpu) {
  if (hook.owner == nullptr || cpu != hook.owner->cpu) return 0;
  WiiMenuView view;
  if (wii_menu_frame_current_view(cpu, &view) != 1) {
    return stop(cpu, hook.counters.uncovered, "Native Menu Window has no supported owned view\n");
  }
  ++hook.counters.window_entries;
  if (!wii_menu_native_boundary(hook.owner)) {
    return stop(cpu, hook.counters.failed, "Native Menu Window could not drain previous work\n");
  }
  const int result = wii_menu_native_draw_window(hook.renderer, cpu->gpr[3], cpu->gpr[4], &view);
  if (result == 1) return done(cpu);
  WiiMenuNativeStatus status;
  wii_menu_native_status(hook.renderer, &status);
  // A negative result means the renderer refused accepted data, and 0 means the window itself was
  // refused, so they count apart.
  ++(result < 0 ? hook.counters.failed : hook.counters.uncovered);
  std::fprintf(stderr, "Native Menu Window %s: %s\n", result < 0 ? "submission failed" : "rejected", status.last_error);
  gcn_request_halt(cpu);
  return 1;
}

bool wii_menu_native_boundary(const WiiGxHost* host) {
  if (host == nullptr || host->machine == nullptr || host->cpu == nullptr) return false;
  WiiMenuView view;
  if (wii_menu_machine_graphics_owned_by(host->machine, kWiiMenuGraphicsOwner) &&
      wii_menu_frame_current_view(host->cpu, &view) == 1) {
    WiiMenuFifo fifo{};
    wii_menu_machine_fifo(host->machine, &fifo);
    // Inside an owned frame nothing is drained: leftover guest commands are reported as failure
    // instead of being drawn.
    return wii_menu_machine_gather_fill(host->machine) == 0 && fifo.rw_distance == 0;
  }
  return drain_guest_graphics(host, host->cpu);
}

// A copy, to be taken before the stop, which resets the counters.
WiiMenuPictureHookCounters wii_menu_picture_hook_counters() { return hook.counters; }
