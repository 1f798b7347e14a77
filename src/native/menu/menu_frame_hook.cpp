// The menu's frame owned natively: the hook sites' dispatch, frame begin, copy and completion, the
// frame buffers' allocation, layout draws and pane transforms.
#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "base/big_endian.hpp"
#include "base/fnv1a.hpp"
#include "native/menu/menu_digests.hpp"
#include "native/menu/menu_frame.hpp"
#include "native/menu/menu_frame_state.hpp"
#include "native/menu/menu_grid.hpp"
#include "native/menu/menu_picture_hook.hpp"
#include "native/menu/menu_transform.hpp"
#include "runtime/memory.hpp"
#include "runtime/native_code.hpp"
#include "runtime/native_hooks.hpp"

namespace sablon::menu::frame {

// Guest code addresses arrive at wii_menu_frame_entry, which picks a handler for the site. A
// handler typically checks the guest code against its expected digest, does the work natively,
// then sets registers and the next pc. Returning 1 means the site was dealt with, while 0 lets the
// guest's own code run. In a frame, the begin drains earlier guest graphics and notes the FIFO
// byte count, the copy submits the picture, and the completion checks that no guest bytes arrived
// in between. All of it shares one State, filled by wii_menu_frame_start and cleared by
// wii_menu_frame_stop.
State state{};

CPUState* owner_cpu() { return state.host != nullptr ? state.host->cpu : nullptr; }
// Needs a started layer: state.host is dereferenced unchecked, and wii_menu_frame_start has
// refused a host without digests.
u64 expected(WiiMenuDigest which) { return state.host->menu_digests->digests[which]; }

// Guest reads for the hooks: a failure marks the hook's work as failed and reads as 0.
const u8* bytes(CPUState* cpu, u32 address, u32 length) {
  const u8* host = guest_bytes(cpu, address, length);
  // The flag stays set through later good reads, so a handler can do several reads and test it
  // once at the end.
  if (host == nullptr) state.read_failed = 1;
  return host;
}

// A stored 0 and a failed read look the same here, so callers that must tell them apart test
// state.read_failed.
u32 word(CPUState* cpu, u32 address) {
  const u8* p = bytes(cpu, address, 4);
  return p != nullptr ? sablon::load_be32(p) : 0;
}

bool identity(CPUState* cpu, u32 address, u32 length, u64 digest) {
  const u8* p = bytes(cpu, address, length);
  return p != nullptr && sablon::fnv1a64(std::span<const u8>(p, length)) == digest;
}

// The range is hashed again on every call, so guest code that was replaced since the last pass is
// noticed at the next one.
bool proved(CPUState* cpu, WiiMenuDigest which) {
  const WiiMenuCodeRange& range = kWiiMenuProvedRanges[which];
  return identity(cpu, range.address, range.length, expected(which));
}

// A whole page proved once and then watched until its code changes.
bool proved_page(CPUState* cpu, WiiMenuDigest which) {
  if (!proved(cpu, which)) return false;
  // Watching starts only once the digest held. wii_menu_frame_invalidate drops the verified flag
  // when such a page changes, which is why the digest need not be taken for every pane.
  gcn_native_code_watch(kWiiMenuProvedRanges[which].address, kWiiMenuPageBytes);
  return true;
}

// `failed` picks the counter: true for covered work that did not go through, false for guest code
// or state this layer does not handle. The pc stays where it was.
u32 report(CPUState* cpu, const char* reason, bool failed) {
  ++(failed ? state.counters.failed : state.counters.uncovered);
  std::fprintf(stderr, "Native Menu frame %s: %s\n", failed ? "failed" : "unsupported", reason);
  gcn_request_halt(cpu);
  return 1;
}

u32 continue_at(CPUState* cpu, u32 pc) {
  cpu->pc = pc;
  cpu->cycles += 1;
  return 1;
}

bool aligned_word(u32 value) { return value != 0 && (value & 3) == 0; }

// Only the menu's own render mode: NTSC, 640 x 456 progressive, one field, no anti-aliasing.
bool mode(CPUState* cpu, u32 holder) {
  if (!aligned_word(holder)) return false;
  // The holder's first word points to the render mode, so two reads are needed and both pointers
  // must be non-zero multiples of 4.
  const u32 pointer = word(cpu, holder);
  if (state.read_failed || !aligned_word(pointer)) return false;
  const u8* m = bytes(cpu, pointer, kRenderModeBytes);
  if (m == nullptr) return false;
  // Width and both heights must match exactly, so code that runs after this check can rely on
  // kXfbWidth, kEfbHeight and kXfbBytes.
  return sablon::load_be32(m) == 0 && sablon::load_be16(m + 4) == kXfbWidth && sablon::load_be16(m + 6) == kEfbHeight &&
         sablon::load_be16(m + 8) == kEfbHeight && sablon::load_be32(m + 20) == 1 && m[24] == 0 && m[25] == 0;
}

// The guest code between the site and `next` is skipped. From 0x8133DF74 to 0x8133DFB0 that is 60
// bytes, or 15 instructions.
u32 render_mode_setup(CPUState* cpu, WiiMenuDigest which, u32 next) {
  if (!proved(cpu, which)) return report(cpu, "render-mode graphics setup identity", false);
  if (!mode(cpu, cpu->gpr[31])) return report(cpu, "render-mode graphics setup mode", false);
  return continue_at(cpu, next);
}

u32 framebuffer_allocation(CPUState* cpu) {
  constexpr const char* kIdentity = "framebuffer allocation identity/mode";
  if (!proved(cpu, kWiiMenuDigestFramebufferAllocation) || !mode(cpu, cpu->gpr[27])) {
    return report(cpu, kIdentity, false);
  }
  const u32* r = cpu->gpr;
  // The registers must describe the expected request: 640 * 456 * 2 = 583680 bytes aligned to 32,
  // for buffer 0 or 1, with r31 as that index times 4.
  if (r[3] != kXfbBytes || r[5] != 32 || r[29] > 1 || r[31] != 4 * r[29]) return report(cpu, kIdentity, false);
  const u32 alignment = wii_gx_output_allocation_alignment(state.host);
  // The rounding below masks with alignment - 1, which works for powers of two alone. Less than 32
  // would weaken what the guest asked for.
  if (alignment < 32 || alignment > 65536 || !std::has_single_bit(alignment)) {
    return report(cpu, "framebuffer allocation alignment", false);
  }
  cpu->gpr[5] = alignment;
  // The size grows to a whole number of alignment units, so the buffer's last unit is not shared
  // with another allocation. With 4096, 583680 becomes 585728, which is 143 units.
  cpu->gpr[3] = (cpu->gpr[3] + alignment - 1) & ~(alignment - 1);
  if (alignment != 32) ++state.counters.isolated_buffers;
  // Stands in for the guest's call instruction: the allocator runs with the changed size and
  // alignment and returns to the instruction after the site, 0x8133E2D4 + 4.
  cpu->pc = 0x815F80D4;
  cpu->lr = 0x8133E2D8;
  cpu->cycles += 1;
  return 1;
}

// Brings the guest-fed GX path to rest: the burst padded out, the FIFO handed to the renderer, its work
// finished and the frame completed.
bool frontier(CPUState* cpu) {
  return drain_guest_graphics(state.host, cpu) && wii_gx_output_complete(state.host, state.frame) != 0;
}

// This is a running total, so users keep a baseline and subtract it.
u64 fifo_bytes_received() {
  MorvikNativeGxStatus status{};
  state.host->main->status(&status);
  return status.fifo_bytes;
}

u32 frame_begin(CPUState* cpu) {
  constexpr const char* kIdentity = "frame begin identity/mode";
  if (!proved(cpu, kWiiMenuDigestFrameBegin) || !set_viewport(cpu, cpu->gpr[3])) {
    return report(cpu, kIdentity, false);
  }
  if (!frontier(cpu)) return report(cpu, "earlier graphics completion", true);
  // Taken after the drain, so bytes from drawing before the frame are not charged to it.
  state.fifo_baseline = fifo_bytes_received();
  ++state.counters.begins;
  state.keyboard_drawn = 0;
  // Set once every check has passed. Overlay calls and most of the small draws depend on this
  // flag.
  state.owned = 1;
  return continue_at(cpu, cpu->lr);
}

u32 frame_copy(CPUState* cpu) {
  if (!proved(cpu, kWiiMenuDigestFrameCopy)) return report(cpu, "frame copy identity", false);
  if (!frontier(cpu)) return report(cpu, "frame copy ordering", true);
  constexpr const char* kMode = "frame copy mode/submission";
  const u32 video = cpu->gpr[3];
  if (!mode(cpu, video)) return report(cpu, kMode, false);
  // The index selects one of two buffer addresses stored from offset 8, so index 1 reads offset
  // 12.
  const u32 index = word(cpu, video + 4);
  if (state.read_failed || index > 1) return report(cpu, kMode, false);
  const u32 destination = word(cpu, video + 8 + 4 * index);
  const u8* m = bytes(cpu, word(cpu, video), kRenderModeBytes);
  // One test covers the reads above too: a failed one leaves `m` unusable, and it must not reach
  // the copy below.
  if (state.read_failed || (destination & 31) != 0 || bytes(cpu, destination, kXfbBytes) == nullptr) {
    return report(cpu, kMode, false);
  }
  // Offset 50 of a GX render mode is where its vertical filter coefficients begin.
  const GcWiiNativeDisplayCopy copy = wii_menu_frame_display_copy(destination, m + 50);
  if (!state.frame->native_frame_display_copy(&copy)) return report(cpu, kMode, true);
  ++state.counters.copies;
  state.view.depth_flags = kDepthTestWrite;
  state.view.depth_function = kDepthAlways;
  return continue_at(cpu, cpu->lr);
}

u32 frame_completion(CPUState* cpu) {
  if (!proved(cpu, kWiiMenuDigestFrameHandoff)) return report(cpu, "frame handoff identity", false);
  if (!wii_gx_output_complete(state.host, state.frame)) return report(cpu, "frame completion", true);
  // A completion that had no begin has no baseline to compare with, so the FIFO check is left out
  // for it.
  if (state.owned) {
    const u64 received = fifo_bytes_received() - state.fifo_baseline;
    state.counters.scope_fifo_bytes += received;
    WiiMenuFifo fifo{};
    wii_menu_machine_fifo(state.host->machine, &fifo);
    // Guest drawing can show up in three places: bytes already received, bytes still waiting in
    // the gather buffer, and FIFO contents not yet read. Any of them means something was drawn
    // outside the native path.
    if (received != 0 || wii_menu_machine_gather_fill(state.host->machine) != 0 || fifo.rw_distance != 0) {
      return report(cpu, "unowned graphics in frame", false);
    }
  }
  // Published here and not while drawing, so wii_menu_frame_keyboard_visible answers for the last
  // completed frame.
  state.keyboard_visible = state.keyboard_drawn;
  ++state.counters.completions;
  state.owned = 0;
  return continue_at(cpu, 0x8133DF28);
}

// The non-finite value is still returned, so callers must test state.read_failed before they rely
// on the result.
float real(CPUState* cpu, u32 address) {
  const float value = std::bit_cast<float>(word(cpu, address));
  if (!std::isfinite(value)) state.read_failed = 1;
  return value;
}

// The low two bits of FPSCR select the PowerPC rounding mode, and 0 is round to nearest. Under
// another mode the guest's arithmetic could differ from the float results computed here.
bool rounding_to_nearest(const CPUState* cpu) { return (cpu->fpscr & 3) == 0; }

}  // namespace sablon::menu::frame

using namespace sablon::menu::frame;

namespace {

// The guest's virtual draw of a layout's root pane, called here.
u32 layout_draw(CPUState* cpu, u32 pc) {
  const WiiMenuDigest which = pc == 0x8136A79C ? kWiiMenuDigestLayoutDraw : kWiiMenuDigestLayoutDrawRoot;
  if (!proved(cpu, which)) return report(cpu, "layout draw identity", false);
  const u32 layout = cpu->gpr[3];
  if (!aligned_word(layout)) return report(cpu, "layout object", false);
  // At 0x8136A88C the pane is already in r4; at the other site it is read from the layout.
  const u32 root = pc == 0x8136A88C ? cpu->gpr[4] : word(cpu, layout + 20);
  if (state.read_failed || !aligned_word(root)) return report(cpu, "layout root pane", false);
  const u32 table = word(cpu, root);
  if (state.read_failed || !aligned_word(table)) return report(cpu, "layout pane table", false);
  // The method pointer is the sixth word of the pane's table, at 5 * 4 = 20.
  const u32 method = word(cpu, table + 20);
  if (state.read_failed || !aligned_word(method) || bytes(cpu, method, 4) == nullptr ||
      bytes(cpu, layout + 664, 84) == nullptr) {
    return report(cpu, "layout draw dispatch", false);
  }
  state.view.depth_flags = 0;
  state.view.depth_function = kDepthAlways;
  // r3 and r4 become the method's arguments. lr is left alone, so the method returns to the
  // address lr already holds.
  cpu->gpr[3] = root;
  cpu->gpr[4] = layout + 664;
  return continue_at(cpu, method);
}

// Uses the numbering of the guest's FPSCR rounding field, so both values in the decline report can
// be compared directly.
int host_rounding() {
  switch (std::fegetround()) {
    case FE_TONEAREST: return 0;
    case FE_TOWARDZERO: return 1;
    case FE_UPWARD: return 2;
    case FE_DOWNWARD: return 3;
    default: return -1;
  }
}

// Goes around bytes() on purpose of its result: an unreadable address gives 0 in the report
// without setting state.read_failed.
u32 raw(CPUState* cpu, u32 address) {
  u32 available = 0;
  const u8* p = gcn_mem_resolve(cpu, address, &available);
  return p != nullptr && available >= 4 ? sablon::load_be32(p) : 0;
}

void report_decline(CPUState* cpu, u32 identity_held) {
  // One line per start of the layer, since a declined transform can repeat for many panes.
  if (state.transform_decline_reported) return;
  state.transform_decline_reported = 1;
  const u32 pane = cpu->gpr[3];
  const u32 info = cpu->gpr[4];
  // Floats are printed in hexadecimal form so no bits are lost. Guest words are big-endian, so
  // masking the word at pane + 204 with 0xFF gives the byte at 207, and shifting the word at info
  // + 80 gives the byte at 80.
  std::printf(
      "{\"native_menu_transform_decline\":1,\"identity\":%u,\"r1\":%u,\"r2\":%u,\"pane\":%u,\"info\":%u,\"msr\":%u,"
      "\"hid2\":%u,\"fpscr\":%u,\"gqr0\":%u,\"host_round\":%d,\"cycles\":%llu,\"deadline\":%llu,\"fpr31\":\"%a\","
      "\"ps130\":\"%a\",\"pane_flags\":%u,\"info_flags\":%u,\"rotation\":[%u,%u,%u]}\n",
      identity_held, cpu->gpr[1], cpu->gpr[2], pane, info, cpu->msr, cpu->hid2, cpu->fpscr, cpu->gqr[0],
      host_rounding(), static_cast<unsigned long long>(cpu->cycles), static_cast<unsigned long long>(cpu->deadline),
      cpu->fpr[31].ps0, cpu->fpr[30].ps1, raw(cpu, pane + 204) & 0xFF, raw(cpu, info + 80) >> 24, raw(cpu, pane + 56),
      raw(cpu, pane + 60), raw(cpu, pane + 64));
  std::fflush(stdout);
}

u32 pane_transform(CPUState* cpu) {
  // Runs before the choice below, so it takes place whether the native transform or the guest's
  // code follows.
  wii_menu_grid_transform(cpu, cpu->gpr[3]);
  if (!state.transform_pages_verified) {
    constexpr WiiMenuDigest kPages[] = {kWiiMenuDigestTransformPage0, kWiiMenuDigestSdkPage0,
                                        static_cast<WiiMenuDigest>(kWiiMenuDigestSdkPage0 + 1),
                                        kWiiMenuDigestTransformPage1, kWiiMenuDigestTransformPage2};
    bool all = true;
    // proved_page stands before `&& all`, so the remaining pages are still hashed and watched
    // after one has failed.
    for (const WiiMenuDigest page : kPages) all = proved_page(cpu, page) && all;
    // A page that cannot be read merely leads to a decline, so its mark must not carry over into
    // the native transform.
    state.read_failed = 0;
    state.transform_pages_verified = all ? 1 : 0;
  }
  u32 identity_held = 0;
  if (state.transform_pages_verified) {
    if (wii_menu_transform_apply(cpu)) {
      ++state.counters.admitted_transforms;
      return 1;
    }
    identity_held = 1;
  }
  report_decline(cpu, identity_held);
  ++state.counters.declined_transforms;
  // A decline is not a failure: no halt is requested, and the guest computes the transform itself.
  return 0;
}

bool overlaps(u32 address, u32 length, u32 start, u32 size) {
  return sablon::menu::code_ranges_meet(address, length, start, size);
}

}  // namespace

bool wii_menu_frame_start(const WiiGxHost* host, const GcWiiNativeRenderApi* render, const GcWiiNativeFrameApi* frame) {
  // A second start is refused until wii_menu_frame_stop has run. On refusal nothing has been
  // changed.
  if (state.host != nullptr || host == nullptr || host->cpu == nullptr || host->menu_digests == nullptr ||
      render == nullptr || frame == nullptr || render->version != 1 || frame->version != 1) {
    return false;
  }
  // This also clears the capture and display tables, so they have to be installed after the start.
  state = State{};
  state.host = host;
  state.render = render;
  state.frame = frame;
  wii_menu_grid_reset();
  // Unset leaves the grid as the reset made it; "1" turns the option on and any other value turns
  // it off.
  if (const char* adaptive = std::getenv("SABLON_MENU_ADAPTIVE_GRID")) {
    wii_menu_grid_configure(std::strcmp(adaptive, "1") == 0);
  }
  state.view.depth_flags = kDepthTestWrite;
  state.view.depth_function = kDepthAlways;
  return true;
}

void wii_menu_frame_capture(const GcWiiNativeCaptureApi* table) {
  state.capture = table != nullptr && table->version == 1 ? table : nullptr;
}

void wii_menu_frame_display(const GcWiiNativeDisplayApi* table) {
  state.display = table != nullptr && table->version == 1 && table->display_aspect != nullptr ? table : nullptr;
  // Makes the next set_viewport send the aspect again, because the new table has not received it.
  state.aspect_applied = 0;
}

void wii_menu_frame_stop() {
  wii_menu_grid_reset();
  if (state.host == nullptr) return;
  if (state.utility_mesh != 0 && state.render->destroy_native_mesh != nullptr) {
    state.render->destroy_native_mesh(state.utility_mesh);
  }
  // 0:0 is the pair set_viewport starts from when the widescreen flag is clear.
  if (state.display != nullptr) state.display->display_aspect(0, 0);
  using ull = unsigned long long;
  const WiiMenuFrameCounters& c = state.counters;
  std::printf(
      "{\"native_menu_sdk_setup\":1,\"retired_initialization_writes\":%llu,\"retired_texture_binding_writes\":%llu,"
      "\"retired_shutdown_padding_writes\":%llu}\n",
      ull(state.retired_initialization_writes), ull(state.retired_texture_binding_writes),
      ull(state.retired_shutdown_padding_writes));
  std::printf(
      "{\"native_menu_frame\":1,\"initializers\":%llu,\"begins\":%llu,\"copies\":%llu,\"completions\":%llu,"
      "\"views\":%llu,\"utility_quads\":%llu,\"isolated_buffers\":%llu,\"uncovered\":%llu,\"failed\":%llu,"
      "\"scope_fifo_bytes\":%llu}\n",
      ull(c.initializers), ull(c.begins), ull(c.copies), ull(c.completions), ull(c.views), ull(c.utility_quads),
      ull(c.isolated_buffers), ull(c.uncovered), ull(c.failed), ull(c.scope_fifo_bytes));
  std::printf("{\"native_menu_transforms\":1,\"admitted\":%llu,\"declined\":%llu}\n", ull(c.admitted_transforms),
              ull(c.declined_transforms));
  std::fflush(stdout);
  // Must come last: `c` refers into this state, and the mesh and display calls above need its
  // tables.
  state = State{};
}

// Three answers: 0 when the layer does not serve this CPU, -1 when it does but has no view to
// give, and 1 when the view was copied.
int wii_menu_frame_current_view(const CPUState* cpu, WiiMenuView* out) {
  if (state.host == nullptr || cpu != owner_cpu()) return 0;
  if (!state.owned || !state.view_valid || out == nullptr) return -1;
  *out = state.view;
  return 1;
}

int wii_menu_frame_current_model(const CPUState* cpu, float* out) {
  if (state.host == nullptr || cpu != owner_cpu()) return 0;
  if (!state.owned || !state.view_valid || out == nullptr) return -1;
  std::memcpy(out, state.model, sizeof state.model);
  return 1;
}

bool wii_menu_frame_keyboard_visible(const WiiGxHost* host) {
  return host != nullptr && host == state.host && state.keyboard_visible != 0;
}

bool wii_menu_frame_widescreen(const WiiGxHost* host) {
  return host != nullptr && host->boot_title == kWiiMenuTitle && host == state.host && state.aspect_applied &&
         state.applied_widescreen == 1;
}

void wii_menu_frame_invalidate(u32 address, u32 length) {
  if (overlaps(address, length, kWiiMenuSdkPages, kWiiMenuSdkPageCount * kWiiMenuPageBytes)) {
    state.sdk_pages_verified = 0;
  }
  // These pages share one flag, so a change in one makes the next pane_transform prove them all
  // again. A page added to kPages needs its address here too.
  for (const u32 page : {0x8151F000u, 0x81540000u, 0x81541000u, 0x8160A000u, 0x8160C000u}) {
    if (overlaps(address, length, page, kWiiMenuPageBytes)) state.transform_pages_verified = 0;
  }
}

WiiMenuFrameCounters wii_menu_frame_counters() { return state.counters; }
u32 wii_menu_frame_entry(CPUState* cpu, u32 pc) {
  if (state.host == nullptr || cpu != owner_cpu()) return 0;
  // At the slice deadline the site runs again in the next slice.
  if (sablon::menu::at_deadline(cpu)) return 1;
  // Without this, one failed read would make every later hook fail.
  state.read_failed = 0;
  switch (pc) {
    case 0x81334328:
      if (!proved(cpu, kWiiMenuDigestTitleGraphics)) {
        return report(cpu, "title graphics initialization identity", false);
      }
      return continue_at(cpu, 0x8133432C);
    case 0x81334C7C: {
      if (!proved(cpu, kWiiMenuDigestSceneViewport)) return report(cpu, "scene viewport identity/mode", false);
      const u32 record = word(cpu, 0x8108907C);
      if (!set_viewport(cpu, record)) return report(cpu, "scene viewport identity/mode", false);
      // The skipped code's successor finds the render-mode pointer in r27.
      cpu->gpr[27] = word(cpu, record);
      return continue_at(cpu, 0x81334CD4);
    }
    case 0x8133DE74: return frame_begin(cpu);
    case 0x8133DE78: return frame_copy(cpu);
    case 0x8133DF24: return frame_completion(cpu);
    case 0x8133E2D4: return framebuffer_allocation(cpu);
    case 0x8133DF74: return render_mode_setup(cpu, kWiiMenuDigestRenderModeSetup, 0x8133DFB0);
    case 0x8133DFC0:
    case 0x8133DFE4: return render_mode_setup(cpu, kWiiMenuDigestRenderModeSetup, pc + 4);
    case 0x8133E230: return render_mode_setup(cpu, kWiiMenuDigestRenderModeSetupLate, 0x8133E26C);
    case 0x8136A79C:
    case 0x8136A88C: return layout_draw(cpu, pc);
    case 0x8136A83C:
      if (!proved(cpu, kWiiMenuDigestNamedLayoutDraw)) return report(cpu, "named layout draw identity", false);
      state.view.depth_flags = 0;
      state.view.depth_function = kDepthAlways;
      return continue_at(cpu, 0x8136A85C);
    case 0x813AB1E0:
      if (!proved(cpu, kWiiMenuDigestChannelSceneView)) {
        return report(cpu, "channel scene view restore identity", false);
      }
      // Puts the scissor back to the full 640 x 456 area, which undoes a clip left by
      // channel_clip.
      state.view.scissor_x = 0;
      state.view.scissor_y = 0;
      state.view.scissor_width = kXfbWidth;
      state.view.scissor_height = kEfbHeight;
      cpu->gpr[29] = kEfbHeight;
      return continue_at(cpu, 0x813AB200);
    case 0x81362A6C:
    case 0x81362ACC:
    case 0x81362B4C:
    case 0x81362BFC: {
      const WiiMenuDigest which = pc == 0x81362A6C   ? kWiiMenuDigestOrthographic0
                                  : pc == 0x81362ACC ? kWiiMenuDigestOrthographic1
                                  : pc == 0x81362B4C ? kWiiMenuDigestOrthographic2
                                                     : kWiiMenuDigestOrthographic3;
      if (!proved(cpu, which)) return report(cpu, "orthographic view", false);
      return orthographic_view(cpu, pc);
    }
    case 0x81362CF8: return camera(cpu);
    case 0x81362D3C: return utility_quad(cpu, false);
    case 0x81362FBC: return utility_quad(cpu, true);
    case 0x815F7170: return fader(cpu);
    case 0x81355B68: return keyboard_scope_begin(cpu);
    case 0x81355B88: return keyboard_scope_end(cpu);
    case 0x81445904: return keyboard_line(cpu);
    case 0x8136339C: return channel_capture(cpu);
    case 0x813ADFDC:
      if (!proved(cpu, kWiiMenuDigestChannelThumbnail) || !channel_clip(cpu)) {
        return report(cpu, "channel thumbnail clipping", false);
      }
      return continue_at(cpu, cpu->lr);
    case 0x8151F22C: return pane_transform(cpu);
    case 0x8152373C:
      if (!proved(cpu, kWiiMenuDigestWindowDraw)) return report(cpu, "Window draw identity", false);
      return wii_menu_picture_hook_window(cpu);
    case 0x815F7CA4: return initializer_open(cpu);
    case 0x815F7CA8: return initializer_close(cpu);
    case 0x81547810:
    case 0x81547C30:
    case 0x81547C94:
    case 0x81547CE0:
    case 0x81547D20:
    case 0x81547F2C:
    case 0x81547F58:
    case 0x81547FA8:
    // Outside an owned frame the guest's graphics library runs its own code.
    case 0x81548010: return state.owned ? overlay(cpu, pc) : 0;
    default: return 0;
  }
}
