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
#include "native/menu/menu_grid.hpp"
#include "native/menu/menu_transform.hpp"
#include "runtime/memory.hpp"
#include "runtime/native_code.hpp"
#include "runtime/native_hooks.hpp"

namespace {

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

State state{};

CPUState* owner_cpu() { return state.host != nullptr ? state.host->cpu : nullptr; }
u64 expected(WiiMenuDigest which) { return state.host->menu_digests->digests[which]; }

// Guest reads for the hooks: a failure marks the hook's work as failed and reads as 0.
const u8* bytes(CPUState* cpu, u32 address, u32 length) {
  const u32 low = address & kAddressMask;
  const bool mem1 = low < cpu->mem1_size;
  const bool mem2 = (low & kMem2Bit) != 0 && low - kMem2Bit < cpu->mem2_size;
  u32 available = 0;
  const u8* host = (mem1 || mem2) ? gcn_mem_resolve(cpu, address, &available) : nullptr;
  if (host == nullptr || available < length) {
    state.read_failed = 1;
    return nullptr;
  }
  return host;
}

u32 word(CPUState* cpu, u32 address) {
  const u8* p = bytes(cpu, address, 4);
  return p != nullptr ? sablon::load_be32(p) : 0;
}

bool identity(CPUState* cpu, u32 address, u32 length, u64 digest) {
  const u8* p = bytes(cpu, address, length);
  return p != nullptr && sablon::fnv1a64(std::span<const u8>(p, length)) == digest;
}

bool proved(CPUState* cpu, WiiMenuDigest which) {
  const WiiMenuCodeRange& range = kWiiMenuProvedRanges[which];
  return identity(cpu, range.address, range.length, expected(which));
}

// A whole page proved once and then watched until its code changes.
bool proved_page(CPUState* cpu, WiiMenuDigest which) {
  if (!proved(cpu, which)) return false;
  gcn_native_code_watch(kWiiMenuProvedRanges[which].address, kWiiMenuPageBytes);
  return true;
}

u32 report(CPUState* cpu, const char* reason, bool failed) {
  ++(failed ? state.counters.failed : state.counters.uncovered);
  std::fprintf(stderr, "Native Menu frame %s: %s\n", failed ? "failed" : "unsupported", reason);
  cpu->halt = 1;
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
  const u32 pointer = word(cpu, holder);
  if (state.read_failed || !aligned_word(pointer)) return false;
  const u8* m = bytes(cpu, pointer, kRenderModeBytes);
  if (m == nullptr) return false;
  return sablon::load_be32(m) == 0 && sablon::load_be16(m + 4) == kXfbWidth && sablon::load_be16(m + 6) == kEfbHeight &&
         sablon::load_be16(m + 8) == kEfbHeight && sablon::load_be32(m + 20) == 1 && m[24] == 0 && m[25] == 0;
}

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
  if (r[3] != kXfbBytes || r[5] != 32 || r[29] > 1 || r[31] != 4 * r[29]) return report(cpu, kIdentity, false);
  const u32 alignment = wii_gx_output_allocation_alignment(state.host);
  if (alignment < 32 || alignment > 65536 || !std::has_single_bit(alignment)) {
    return report(cpu, "framebuffer allocation alignment", false);
  }
  cpu->gpr[5] = alignment;
  cpu->gpr[3] = (cpu->gpr[3] + alignment - 1) & ~(alignment - 1);
  if (alignment != 32) ++state.counters.isolated_buffers;
  cpu->pc = 0x815F80D4;
  cpu->lr = 0x8133E2D8;
  cpu->cycles += 1;
  return 1;
}

// The viewport of the menu's render mode, and the display aspect its widescreen flag asks for.
bool set_viewport(CPUState* cpu, u32 record) {
  if (!aligned_word(record) || !mode(cpu, record)) return false;
  const u32 widescreen = word(cpu, record + 16);
  if (state.read_failed || widescreen > 1) return false;
  u32 numerator = widescreen == 1 ? 16 : 0;
  u32 denominator = widescreen == 1 ? 9 : 0;
  wii_menu_grid_aspect(&numerator, &denominator);
  if (state.display != nullptr && (!state.aspect_applied || widescreen != state.applied_widescreen ||
                                   numerator != state.applied_numerator || denominator != state.applied_denominator)) {
    if (!state.display->display_aspect(numerator, denominator)) return false;
    state.aspect_applied = 1;
    state.applied_widescreen = widescreen;
    state.applied_numerator = numerator;
    state.applied_denominator = denominator;
    std::printf("{\"native_menu_display_aspect\":%u,\"numerator\":%u,\"denominator\":%u}\n", widescreen, numerator,
                denominator);
    std::fflush(stdout);
  }
  state.viewport_record = record;
  const u8* m = bytes(cpu, word(cpu, record), kRenderModeBytes);
  const u16 width = sablon::load_be16(m + 4);
  const u16 height = sablon::load_be16(m + 6);
  state.view.viewport_x = 0;
  state.view.viewport_y = 0;
  state.view.viewport_width = width;
  state.view.viewport_height = height;
  state.view.scissor_x = 0;
  state.view.scissor_y = 0;
  state.view.scissor_width = width;
  state.view.scissor_height = height;
  state.view.depth_near = 0;
  state.view.depth_far = 1;
  ++state.counters.views;
  return !state.read_failed;
}

// Brings the guest-fed GX path to rest: the burst padded out, the FIFO handed to the renderer, its work
// finished and the frame completed.
bool frontier(CPUState* cpu) {
  WiiMachine* machine = state.host->machine;
  if (machine == nullptr) return false;
  const u32 fill = wii_menu_machine_gather_fill(machine);
  if (fill != 0) {
    const u8 zeros[32]{};
    if (!wii_menu_machine_gather_stream(machine, cpu, zeros, 32 - fill)) return false;
  }
  WiiMenuFifo fifo{};
  for (wii_menu_machine_fifo(machine, &fifo); fifo.read_enabled && fifo.rw_distance > 31 && !fifo.at_breakpoint;
       wii_menu_machine_fifo(machine, &fifo)) {
    u32 available = 0;
    const u8* chunk = gcn_mem_resolve(cpu, fifo.read_pointer, &available);
    if (chunk == nullptr || available < 32 || !state.host->main->fifo(chunk, 32)) return false;
    wii_menu_machine_fifo_consume(machine);
  }
  if (fifo.rw_distance != 0) return false;
  if (state.host->main->drain == nullptr || !state.host->main->drain()) return false;
  return wii_gx_output_complete(state.host, state.frame) != 0;
}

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
  state.fifo_baseline = fifo_bytes_received();
  ++state.counters.begins;
  state.keyboard_drawn = 0;
  state.owned = 1;
  return continue_at(cpu, cpu->lr);
}

u32 frame_copy(CPUState* cpu) {
  if (!proved(cpu, kWiiMenuDigestFrameCopy)) return report(cpu, "frame copy identity", false);
  if (!frontier(cpu)) return report(cpu, "frame copy ordering", true);
  constexpr const char* kMode = "frame copy mode/submission";
  const u32 video = cpu->gpr[3];
  if (!mode(cpu, video)) return report(cpu, kMode, false);
  const u32 index = word(cpu, video + 4);
  if (state.read_failed || index > 1) return report(cpu, kMode, false);
  const u32 destination = word(cpu, video + 8 + 4 * index);
  const u8* m = bytes(cpu, word(cpu, video), kRenderModeBytes);
  if (state.read_failed || (destination & 31) != 0 || bytes(cpu, destination, kXfbBytes) == nullptr) {
    return report(cpu, kMode, false);
  }
  GcWiiNativeDisplayCopy copy{};
  copy.destination = destination;
  copy.stride = 2 * kXfbWidth;
  copy.width = kXfbWidth;
  copy.height = kEfbHeight;
  copy.vertical_scale = 256;
  copy.copy_flags = 7;
  for (u32 i = 0; i < 7; ++i) copy.filter_taps[i] = m[50 + i];
  copy.unused0[2] = kXfbWidth;
  copy.unused0[3] = kEfbHeight;
  copy.clear_depth = 0xFFFFFF;
  copy.clear_flags = 7;
  if (!state.frame->native_frame_display_copy(&copy)) return report(cpu, kMode, true);
  ++state.counters.copies;
  state.view.depth_flags = kDepthTestWrite;
  state.view.depth_function = kDepthAlways;
  return continue_at(cpu, cpu->lr);
}

u32 frame_completion(CPUState* cpu) {
  if (!proved(cpu, kWiiMenuDigestFrameHandoff)) return report(cpu, "frame handoff identity", false);
  if (!wii_gx_output_complete(state.host, state.frame)) return report(cpu, "frame completion", true);
  if (state.owned) {
    const u64 received = fifo_bytes_received() - state.fifo_baseline;
    state.counters.scope_fifo_bytes += received;
    WiiMenuFifo fifo{};
    wii_menu_machine_fifo(state.host->machine, &fifo);
    if (received != 0 || wii_menu_machine_gather_fill(state.host->machine) != 0 || fifo.rw_distance != 0) {
      return report(cpu, "unowned graphics in frame", false);
    }
  }
  state.keyboard_visible = state.keyboard_drawn;
  ++state.counters.completions;
  state.owned = 0;
  return continue_at(cpu, 0x8133DF28);
}

float real(CPUState* cpu, u32 address) {
  const float value = std::bit_cast<float>(word(cpu, address));
  if (!std::isfinite(value)) state.read_failed = 1;
  return value;
}

bool rounding_to_nearest(const CPUState* cpu) { return (cpu->fpscr & 3) == 0; }

constexpr u32 kSceneProjection = 0x810897C0;
constexpr u32 kSceneModel = 0x81089800;
constexpr u32 kSceneCentre = 0x81089830;
constexpr u32 kSceneZoom = 0x8108983C;
constexpr u32 kSceneViewport = 0x8108907C;
constexpr float kIdentity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

void write_floats(CPUState* cpu, u32 address, const float* values, u32 count) {
  for (u32 i = 0; i < count; ++i) mem_write32_legacy(cpu, address + 4 * i, std::bit_cast<u32>(values[i]));
}

void ortho(float* p, float left, float right, float bottom, float top, float depth_scale, float depth_offset) {
  std::fill(p, p + 16, 0.0f);
  p[0] = 2 / (right - left);
  p[3] = -(right + left) / (right - left);
  p[5] = 2 / (top - bottom);
  p[7] = -(top + bottom) / (top - bottom);
  p[10] = depth_scale;
  p[11] = depth_offset;
  p[15] = 1;
}

u32 orthographic_view(CPUState* cpu, u32 pc) {
  const auto fail = [cpu] { return report(cpu, "orthographic view", false); };
  if (!rounding_to_nearest(cpu)) return fail();
  const u32 record = state.viewport_record != 0 ? state.viewport_record : word(cpu, kSceneViewport);
  if (!mode(cpu, record)) return fail();
  const u32 widescreen = word(cpu, record + 16);
  if (state.read_failed || widescreen > 1) return fail();
  const float half_width = widescreen == 1 ? 416.0f : 304.0f;
  float left = -half_width, right = half_width, bottom = -228.0f, top = 228.0f;
  const auto boxed = [&](u32 centre, u32 zoom) {
    const float cx = real(cpu, centre), cy = real(cpu, centre + 4);
    const float zx = real(cpu, zoom), zy = real(cpu, zoom + 4);
    if (zx == 0 || zy == 0) return false;
    left = cx - half_width / zx;
    right = cx + half_width / zx;
    bottom = cy - 228.0f / zy;
    top = cy + 228.0f / zy;
    return true;
  };
  if (pc == 0x81362A6C && !boxed(kSceneCentre, kSceneZoom)) return fail();
  if (pc == 0x81362B4C && !boxed(cpu->gpr[3], cpu->gpr[4])) return fail();
  if (pc == 0x81362BFC) {
    const u8* m = bytes(cpu, word(cpu, record), kRenderModeBytes);
    if (m == nullptr) return fail();
    const s32 width = sablon::load_be16(m + 4) >> 1;
    const s32 height = sablon::load_be16(m + 6) >> 1;
    left = static_cast<float>(-width);
    right = static_cast<float>(width);
    bottom = static_cast<float>(-height);
    top = static_cast<float>(height);
  }
  if (state.read_failed || left == right || bottom == top) return fail();
  float projection[16];
  ortho(projection, left, right, bottom, top, std::bit_cast<float>(0xBBA3D70Au), -0.5f);
  std::memcpy(state.view.projection, projection, sizeof projection);
  write_floats(cpu, kSceneProjection, projection, 16);
  if (pc != 0x81362B4C) {
    std::memcpy(state.model, kIdentity, sizeof state.model);
    write_floats(cpu, kSceneModel, kIdentity, 12);
  }
  state.view_valid = 1;
  return continue_at(cpu, cpu->lr);
}

u32 camera(CPUState* cpu) {
  if (!proved(cpu, kWiiMenuDigestCamera)) return report(cpu, "camera identity", false);
  float model[12];
  for (u32 i = 0; i < 12; ++i) model[i] = real(cpu, kSceneModel + 4 * i);
  if (state.read_failed) return report(cpu, "camera matrix", false);
  std::memcpy(state.model, model, sizeof model);
  return continue_at(cpu, cpu->lr);
}

void quad_view(GcWiiNativeDraw* draw) {
  *draw = GcWiiNativeDraw{};
  draw->flags = kGcWiiNativeDrawBlend;
  std::memcpy(draw->model_view, state.model, sizeof state.model);
  std::memcpy(draw->projection, state.view.projection, sizeof state.view.projection);
  draw->viewport_x = state.view.viewport_x;
  draw->viewport_y = state.view.viewport_y;
  draw->viewport_width = state.view.viewport_width;
  draw->viewport_height = state.view.viewport_height;
  draw->depth_near = state.view.depth_near;
  draw->depth_far = state.view.depth_far;
  draw->scissor_x = state.view.scissor_x;
  draw->scissor_y = state.view.scissor_y;
  draw->scissor_width = state.view.scissor_width;
  draw->scissor_height = state.view.scissor_height;
}

using QuadVertices = float[4][kGcWiiNativeVertexFloats];

// Corners in draw order, z 0 unless given, one colour word (red in the top byte), texture (u, v) each.
void quad_vertices(QuadVertices& v, const float (&corners)[4][2], float z, u32 color, const float (&uv)[4][2]) {
  for (u32 i = 0; i < 4; ++i) {
    v[i][0] = corners[i][0];
    v[i][1] = corners[i][1];
    v[i][2] = z;
    for (u32 c = 0; c < 4; ++c) v[i][3 + c] = static_cast<float>((color >> (24 - 8 * c)) & 0xFF) / 255.0f;
    v[i][7] = uv[i][0];
    v[i][8] = uv[i][1];
  }
}

// One kept mesh serves every quad; it is made again only when the vertices change. Under a scissor
// without area nothing is drawn, as pictures and text skip.
int submit_quad(const QuadVertices& vertices, GcWiiNativeDraw* draw) {
  if (draw->scissor_width <= 0 || draw->scissor_height <= 0) return 1;
  if (state.utility_mesh == 0 || std::memcmp(vertices, state.utility_vertices, sizeof vertices) != 0) {
    static constexpr u16 kIndices[6] = {0, 1, 2, 0, 2, 3};
    const GcWiiNativeMesh mesh{&vertices[0][0], kIndices, 4, 6};
    const u64 id = state.render->create_native_mesh != nullptr ? state.render->create_native_mesh(&mesh) : 0;
    if (id == 0) return -1;
    if (state.utility_mesh != 0) state.render->destroy_native_mesh(state.utility_mesh);
    state.utility_mesh = id;
    std::memcpy(state.utility_vertices, vertices, sizeof vertices);
  }
  draw->mesh_id = state.utility_mesh;
  if (state.render->draw_native_mesh == nullptr || !state.render->draw_native_mesh(draw)) return -1;
  ++state.counters.utility_quads;
  return 1;
}

u32 quad_result(CPUState* cpu, int submitted, const char* reason) {
  if (submitted < 0) return report(cpu, reason, true);
  return continue_at(cpu, cpu->lr);
}

u32 texture_size(u32 format, u32 width, u32 height) {
  u32 bw = 4, bh = 4, block = 32;
  switch (format) {
    case 0:
    case 14: bw = 8, bh = 8; break;
    case 1:
    case 2: bw = 8; break;
    case 3:
    case 4:
    case 5: break;
    case 6: block = 64; break;
    default: return 0;
  }
  return ((width + bw - 1) / bw) * ((height + bh - 1) / bh) * block;
}

u32 utility_quad(CPUState* cpu, bool textured) {
  constexpr const char* kInput = "utility draw input/submission";
  if (!proved(cpu, textured ? kWiiMenuDigestTexturedQuad : kWiiMenuDigestFlatQuad)) {
    return report(cpu, "utility draw identity", false);
  }
  if (!state.owned || !state.view_valid || !rounding_to_nearest(cpu)) return report(cpu, kInput, false);
  const u32 box = cpu->gpr[3];
  const float x0 = real(cpu, box), y0 = real(cpu, box + 4), x1 = real(cpu, box + 8), y1 = real(cpu, box + 12);
  const u32 color = word(cpu, textured ? cpu->gpr[5] : cpu->gpr[4]);
  if (state.read_failed || x0 == x1 || y0 == y1) return report(cpu, kInput, false);
  GcWiiNativeTexture texture{};
  float uv[4][2] = {};
  if (textured) {
    const u32 object = cpu->gpr[4];
    const u32 mode_word = word(cpu, object);
    const u32 size_word = word(cpu, object + 8);
    const u32 image = (word(cpu, object + 12) & 0xFFFFFF) * 32;
    const u32 wrap_s = mode_word & 3, wrap_t = (mode_word >> 2) & 3;
    const u32 width = (size_word & 0x3FF) + 1, height = ((size_word >> 10) & 0x3FF) + 1;
    const u32 format = (size_word >> 20) & 0xF;
    const u32 bytes_needed = texture_size(format, width, height);
    const u32 order = cpu->gpr[7];
    if (state.read_failed || wrap_s == 3 || wrap_t == 3 || ((mode_word >> 4) & 1) != ((mode_word >> 7) & 1) ||
        (mode_word & 0x19FE60) != 0 || bytes_needed == 0 || order > 2 || bytes(cpu, image, bytes_needed) == nullptr) {
      return report(cpu, kInput, false);
    }
    texture = {image & kAddressMask, bytes_needed, format, width, height, 0, 0, 0, wrap_s, wrap_t,
               (mode_word >> 4) & 1};
    static constexpr float kOrders[3][4][2] = {
        {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, {{1, 0}, {0, 0}, {0, 1}, {1, 1}}};
    const float scale = static_cast<float>(cpu->gpr[6] & 0xFF);
    for (u32 i = 0; i < 4; ++i) {
      uv[i][0] = kOrders[order][i][0] * scale;
      uv[i][1] = kOrders[order][i][1] * scale;
    }
  }
  state.view.depth_flags = 0;
  state.view.depth_function = kDepthAlways;
  QuadVertices vertices;
  quad_vertices(vertices, {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}}, 0, color, uv);
  GcWiiNativeDraw draw;
  quad_view(&draw);
  draw.texture = texture;
  return quad_result(cpu, submit_quad(vertices, &draw), kInput);
}

u32 fader(CPUState* cpu) {
  constexpr const char* kInput = "fader input/submission";
  if (!proved(cpu, kWiiMenuDigestFader)) return report(cpu, "fader identity", false);
  if (!rounding_to_nearest(cpu)) return report(cpu, kInput, false);
  const u32 object = cpu->gpr[3];
  const u32 color = word(cpu, object + 16);
  if (state.read_failed) return report(cpu, kInput, false);
  const u32 alpha = color & 0xFF;
  if (alpha == 0) return continue_at(cpu, cpu->lr);
  const float left = real(cpu, object + 20), top = real(cpu, object + 24);
  const float right = real(cpu, object + 28), bottom = real(cpu, object + 32);
  if (state.read_failed || !(0 <= left && left < right && right <= 640) ||
      !(0 <= top && top < bottom && bottom <= 528)) {
    return report(cpu, kInput, false);
  }
  ortho(state.view.projection, left, right, bottom, top, -1, -1);
  state.view.viewport_x = left;
  state.view.viewport_y = top;
  state.view.viewport_width = right - left;
  state.view.viewport_height = bottom - top;
  state.view.depth_near = 0;
  state.view.depth_far = 1;
  state.view.scissor_x = static_cast<s32>(left);
  state.view.scissor_y = static_cast<s32>(top);
  state.view.scissor_width = static_cast<s32>(right - left);
  state.view.scissor_height = static_cast<s32>(bottom - top);
  std::memcpy(state.model, kIdentity, sizeof state.model);
  state.view.depth_flags = 0;
  state.view.depth_function = 0;
  state.view_valid = 1;
  GcWiiNativeDraw draw;
  quad_view(&draw);
  draw.flags = alpha < 255 ? kGcWiiNativeDrawBlend : 0;
  QuadVertices vertices;
  quad_vertices(vertices, {{left, top}, {right, top}, {right, bottom}, {left, bottom}}, 0, color, {});
  return quad_result(cpu, submit_quad(vertices, &draw), kInput);
}

// The scissor around a channel's thumbnail, from its pane's place on the screen.
bool channel_clip(CPUState* cpu) {
  if (!rounding_to_nearest(cpu) || !state.owned || !state.view_valid) return false;
  const u32 pane = cpu->gpr[3];
  const u32 info = cpu->gpr[4];
  if (pane == 0 || info == 0) return false;
  const u32 a = word(cpu, info + 48);
  const u32 b = a != 0 ? word(cpu, a + 20) : 0;
  if (state.read_failed || b == 0) return false;
  const float px = real(cpu, b + 44), py = real(cpu, b + 48);
  float sw = real(cpu, pane + 208), sh = real(cpu, pane + 212);
  wii_menu_grid_clip(cpu, pane, &sw, &sh);
  const u32 widescreen = state.viewport_record != 0 ? word(cpu, state.viewport_record + 16) : 2;
  if (state.read_failed || widescreen > 1) return false;
  const float k = widescreen == 1 ? 0.7692308f : 1.0526316f;
  float x, y, swk, shk;
  const u32 kind = word(cpu, pane + 192);
  if (kind == 9 || kind == 14 || kind == 16) {
    const float cx = real(cpu, pane + 216), cy = real(cpu, pane + 220);
    const float zx = real(cpu, pane + 228), zy = real(cpu, pane + 232);
    if (state.read_failed || zx == 0 || zy == 0) return false;
    const float half_width = widescreen == 1 ? 416.0f : 304.0f;
    const float left = cx - half_width / zx, right = cx + half_width / zx;
    const float bottom = cy - 228.0f / zy, top = cy + 228.0f / zy;
    swk = sw * zx;
    shk = sh * zy;
    x = ((2 / (right - left)) * px - (right + left) / (right - left) + 1) * 640 * 0.5f - swk * k;
    y = 456 - ((py * (2 / (top - bottom)) - (top + bottom) / (top - bottom)) + 1) * 456 * 0.5f - shk;
  } else {
    swk = sw;
    shk = sh;
    x = (px - sw) * k + 320;
    y = (228 - py) - sh;
  }
  if (state.read_failed) return false;
  x -= 1;
  y -= 1;
  float width = 2 * swk * k + 2, height = 2 * shk + 2;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height) || width < 0 ||
      height < 0) {
    return false;
  }
  if (x >= 640 || x + width <= 0 || y >= 456 || y + height <= 0) {
    state.view.scissor_x = state.view.scissor_y = state.view.scissor_width = state.view.scissor_height = 0;
    return true;
  }
  if (x < 0) width += x, x = 0;
  if (y < 0) height += y, y = 0;
  width = std::min(width, 1705 - x);
  height = std::min(height, 1705 - y);
  state.view.scissor_x = static_cast<s32>(static_cast<u32>(x));
  state.view.scissor_y = static_cast<s32>(static_cast<u32>(y));
  state.view.scissor_width = static_cast<s32>(static_cast<u32>(width));
  state.view.scissor_height = static_cast<s32>(static_cast<u32>(height));
  return true;
}

// The guest graphics library's state record, which its set-up functions keep register images in.
constexpr u32 kGxStateBytes = 1536;
constexpr u32 kGxDirty = 2;
constexpr u32 kGxScissorTopLeft = 328;
constexpr u32 kGxScissorBottomRight = 332;
constexpr u32 kGxZMode = 552;

u32 gx_state(CPUState* cpu) {
  const u32 record = word(cpu, cpu->gpr[2] - 28136);
  return !state.read_failed && bytes(cpu, record, kGxStateBytes) != nullptr ? record : 0;
}

bool overlay_depth(CPUState* cpu) {
  const u32 compare = cpu->gpr[3], function = cpu->gpr[4], update = cpu->gpr[5];
  if (compare > 1 || function > 7 || update > 1) return false;
  const u32 gx = gx_state(cpu);
  if (gx == 0) return false;
  const u32 old = word(cpu, gx + kGxZMode);
  mem_write32_legacy(cpu, gx + kGxZMode, compare | function << 1 | update << 4 | (old & ~0x1Fu));
  mem_write16_legacy(cpu, gx + kGxDirty, 0);
  state.view.depth_flags = (update ? kGcWiiNativeDrawDepthWrite : 0) | (compare ? kGcWiiNativeDrawDepthTest : 0);
  state.view.depth_function = function;
  return true;
}

// The projection entries the guest keeps for a type (0 perspective, else orthographic), in its order.
constexpr u32 kPerspectiveEntries[6] = {0, 2, 5, 6, 10, 11};
constexpr u32 kOrthographicEntries[6] = {0, 3, 5, 7, 10, 11};

void set_projection(bool perspective, const float (&values)[6]) {
  float* p = state.view.projection;
  std::fill(p, p + 16, 0.0f);
  const u32* entries = perspective ? kPerspectiveEntries : kOrthographicEntries;
  for (u32 i = 0; i < 6; ++i) p[entries[i]] = values[i];
  (perspective ? p[14] : p[15]) = perspective ? -1.0f : 1.0f;
}

bool writable(CPUState* cpu, u32 address, u32 length) { return bytes(cpu, address, length) != nullptr; }

u32 overlay(CPUState* cpu, u32 pc) {
  switch (pc) {
    case 0x81547810:
      if (!proved(cpu, kWiiMenuDigestOverlayDepth) || !overlay_depth(cpu)) {
        return report(cpu, "overlay depth state", false);
      }
      return continue_at(cpu, cpu->lr);
    case 0x81547C30: {
      if (!proved(cpu, kWiiMenuDigestOverlayProjection)) return report(cpu, "overlay projection identity", false);
      const u32 m = cpu->gpr[3], type = cpu->gpr[4];
      if (!rounding_to_nearest(cpu) || type > 1) return report(cpu, "overlay projection", false);
      const u32* entries = type == 0 ? kPerspectiveEntries : kOrthographicEntries;
      float values[6];
      for (u32 i = 0; i < 6; ++i) values[i] = real(cpu, m + 4 * entries[i]);
      if (state.read_failed) return report(cpu, "overlay projection", false);
      set_projection(type == 0, values);
      return 0;
    }
    case 0x81547C94: {
      if (!proved(cpu, kWiiMenuDigestOverlayProjectionVector) || !rounding_to_nearest(cpu)) {
        return report(cpu, "overlay projection vector", false);
      }
      const u32 v = cpu->gpr[3];
      const float type = real(cpu, v);
      float values[6];
      for (u32 i = 0; i < 6; ++i) values[i] = real(cpu, v + 4 + 4 * i);
      if (state.read_failed) return report(cpu, "overlay projection vector", false);
      set_projection(type == 0, values);
      return 0;
    }
    case 0x81547CE0: {
      if (!proved(cpu, kWiiMenuDigestOverlayProjectionQuery)) {
        return report(cpu, "overlay projection identity", false);
      }
      const u32 out = cpu->gpr[3];
      if (!writable(cpu, out, 28)) return report(cpu, "overlay projection", false);
      const bool orthographic = state.view.projection[15] == 1.0f;
      float values[7] = {orthographic ? 1.0f : 0.0f};
      const u32* entries = orthographic ? kOrthographicEntries : kPerspectiveEntries;
      for (u32 i = 0; i < 6; ++i) values[1 + i] = state.view.projection[entries[i]];
      write_floats(cpu, out, values, 7);
      return continue_at(cpu, cpu->lr);
    }
    case 0x81547D20: {
      if (!proved(cpu, kWiiMenuDigestOverlayModel)) return report(cpu, "overlay model matrix", false);
      float model[12];
      for (u32 i = 0; i < 12; ++i) model[i] = real(cpu, cpu->gpr[3] + 4 * i);
      if (state.read_failed || cpu->gpr[4] != 0) return report(cpu, "overlay model values", false);
      std::memcpy(state.model, model, sizeof model);
      return continue_at(cpu, cpu->lr);
    }
    case 0x81547F2C: {
      if (!proved(cpu, kWiiMenuDigestOverlayViewport)) return report(cpu, "overlay viewport identity", false);
      float v[6];
      bool finite = true;
      for (u32 i = 0; i < 6; ++i) {
        v[i] = static_cast<float>(cpu->fpr[1 + i].ps0);
        finite = finite && std::isfinite(v[i]);
      }
      if (!rounding_to_nearest(cpu) || !finite || !(v[2] > 0) || !(v[3] > 0) || v[4] < 0 || v[5] > 1 || v[4] > v[5]) {
        return report(cpu, "overlay viewport", false);
      }
      state.view.viewport_x = v[0];
      state.view.viewport_y = v[1];
      state.view.viewport_width = v[2];
      state.view.viewport_height = v[3];
      state.view.depth_near = v[4];
      state.view.depth_far = v[5];
      return 0;
    }
    case 0x81547F58: {
      if (!proved(cpu, kWiiMenuDigestOverlayViewportQuery)) return report(cpu, "overlay viewport identity", false);
      if (!writable(cpu, cpu->gpr[3], 24)) return report(cpu, "overlay viewport", false);
      const float v[6] = {state.view.viewport_x,      state.view.viewport_y, state.view.viewport_width,
                          state.view.viewport_height, state.view.depth_near, state.view.depth_far};
      write_floats(cpu, cpu->gpr[3], v, 6);
      return continue_at(cpu, cpu->lr);
    }
    case 0x81547FA8: {
      const u32 x = cpu->gpr[3], y = cpu->gpr[4], width = cpu->gpr[5], height = cpu->gpr[6];
      const u32 gx = proved(cpu, kWiiMenuDigestOverlayScissor) ? gx_state(cpu) : 0;
      if (gx == 0 || x > 1705 || y > 1705 || width == 0 || height == 0 || width > 1706 - x || height > 1706 - y) {
        return report(cpu, "overlay clip state", false);
      }
      constexpr u32 kKept = 0xFF800800;
      const u32 top_left = word(cpu, gx + kGxScissorTopLeft), bottom_right = word(cpu, gx + kGxScissorBottomRight);
      mem_write32_legacy(cpu, gx + kGxScissorTopLeft, (y + 342) | (x + 342) << 12 | (top_left & kKept));
      mem_write32_legacy(cpu, gx + kGxScissorBottomRight,
                         (y + height + 341) | (x + width + 341) << 12 | (bottom_right & kKept));
      mem_write16_legacy(cpu, gx + kGxDirty, 0);
      state.view.scissor_x = static_cast<s32>(x);
      state.view.scissor_y = static_cast<s32>(y);
      state.view.scissor_width = static_cast<s32>(width);
      state.view.scissor_height = static_cast<s32>(height);
      return continue_at(cpu, cpu->lr);
    }
    case 0x81548010: {
      if (!proved(cpu, kWiiMenuDigestOverlayScissorQuery)) return report(cpu, "overlay clip query identity", false);
      for (u32 r = 3; r <= 6; ++r) {
        if (!writable(cpu, cpu->gpr[r], 4)) return report(cpu, "overlay clip query output", false);
      }
      const s32 values[4] = {state.view.scissor_x, state.view.scissor_y, state.view.scissor_width,
                             state.view.scissor_height};
      for (u32 i = 0; i < 4; ++i) mem_write32_legacy(cpu, cpu->gpr[3 + i], static_cast<u32>(values[i]));
      return continue_at(cpu, cpu->lr);
    }
    default: return 0;
  }
}

u64 draws_submitted() {
  GcWiiNativeRenderStatus status{};
  state.render->native_scene_status(&status);
  return status.draws_submitted;
}

// The keyboard draws as guest code between the scope's two sites; its own view is put back after it.
u32 keyboard_scope_begin(CPUState* cpu) {
  if (!proved(cpu, kWiiMenuDigestKeyboardScope) || state.keyboard_scope || !state.owned || !state.view_valid ||
      state.render->native_scene_status == nullptr) {
    return report(cpu, "keyboard view boundary", false);
  }
  state.keyboard_baseline = draws_submitted();
  state.keyboard_scope = 1;
  state.saved_view = state.view;
  std::memcpy(state.saved_model, state.model, sizeof state.model);
  return 0;
}

u32 keyboard_scope_end(CPUState* cpu) {
  if (!proved(cpu, kWiiMenuDigestKeyboardScope)) return report(cpu, "keyboard drawing restore identity", false);
  if (!state.keyboard_scope || state.render->native_scene_status == nullptr) {
    return report(cpu, "keyboard view restoration scope", false);
  }
  if (draws_submitted() > state.keyboard_baseline) state.keyboard_drawn = 1;
  state.keyboard_scope = 0;
  state.view = state.saved_view;
  std::memcpy(state.model, state.saved_model, sizeof state.model);
  cpu->gpr[3] = 1;
  cpu->gpr[4] = 7;
  cpu->gpr[5] = 1;
  if (!overlay_depth(cpu)) return report(cpu, "keyboard depth restoration", false);
  return continue_at(cpu, 0x81355B98);
}

u32 keyboard_line(CPUState* cpu) {
  constexpr const char* kInput = "keyboard line input/submission";
  if (!proved(cpu, kWiiMenuDigestKeyboardLine)) return report(cpu, "keyboard line identity", false);
  const u32 depth = state.view.depth_flags;
  const bool compare = (depth & kGcWiiNativeDrawDepthTest) != 0;
  if (!state.owned || !state.view_valid || !rounding_to_nearest(cpu) ||
      (depth & ~(kGcWiiNativeDrawDepthTest | kGcWiiNativeDrawDepthWrite)) != 0 ||
      (compare && state.view.depth_function != 3 && state.view.depth_function != kDepthAlways)) {
    return report(cpu, kInput, false);
  }
  double f[5];
  for (u32 i = 0; i < 5; ++i) {
    f[i] = cpu->fpr[1 + i].ps0;
    if (!std::isfinite(f[i])) return report(cpu, kInput, false);
  }
  const u32 color = word(cpu, cpu->gpr[4]);
  const u32 r2 = cpu->gpr[2];
  const float k0 = real(cpu, r2 - 30000), k1 = real(cpu, r2 - 29992), k2 = real(cpu, r2 - 29996);
  if (state.read_failed || k1 == 0) return report(cpu, kInput, false);
  const float t = static_cast<float>(cpu->gpr[3]) / k1 * k2;
  double x0 = f[0], y0 = f[1], x1 = f[2], y1 = f[3];
  if (x1 == x0) {
    x0 -= t;
    x1 += t;
  } else {
    y0 -= t;
    y1 += t;
  }
  const float bx0 = static_cast<float>(x0), by0 = static_cast<float>(y0);
  const float bx1 = static_cast<float>(x1), by1 = static_cast<float>(y1);
  if (!std::isfinite(bx0) || !std::isfinite(by0) || !std::isfinite(bx1) || !std::isfinite(by1)) {
    return report(cpu, kInput, false);
  }
  const float model[12] = {1, 0, 0, k0, 0, 1, 0, k0, 0, 0, 1, k0};
  std::memcpy(state.model, model, sizeof model);
  if (bx0 == bx1 || by0 == by1) return continue_at(cpu, cpu->lr);
  QuadVertices vertices;
  quad_vertices(vertices, {{bx0, by0}, {bx0, by1}, {bx1, by1}, {bx1, by0}}, static_cast<float>(f[4]), color, {});
  GcWiiNativeDraw draw;
  quad_view(&draw);
  draw.flags =
      kGcWiiNativeDrawBlend | depth | (state.view.depth_function == kDepthAlways ? kGcWiiNativeDrawDepthAlways : 0);
  return quad_result(cpu, submit_quad(vertices, &draw), kInput);
}

u32 channel_capture(CPUState* cpu) {
  if (!proved(cpu, kWiiMenuDigestChannelCapture) || !state.owned || state.capture == nullptr || cpu->gpr[4] >= 2) {
    return report(cpu, "channel texture capture identity/provider", false);
  }
  const u32 d = cpu->gpr[3];
  const u8* p = bytes(cpu, d, 20);
  if (p == nullptr) return report(cpu, "channel texture capture object", false);
  const GcWiiNativeTextureCopy copy{sablon::load_be32(p + 16), sablon::load_be16(p),     sablon::load_be16(p + 2),
                                    sablon::load_be16(p + 4),  sablon::load_be16(p + 6), sablon::load_be32(p + 8)};
  if (!frontier(cpu) || !state.capture->native_capture_texture(&copy)) {
    return report(cpu, "channel texture capture submission", true);
  }
  return continue_at(cpu, cpu->lr);
}

constexpr u32 kGatherPipe = 0x0C008000;
constexpr u32 kContextWord = 0x800000E4;
constexpr u32 kGuestFifo = 0x81116460;
constexpr const char* kGraphicsOwner = "ipl43u-frame";

// The graphics library's pages, proved once and then watched.
bool sdk_identity(CPUState* cpu) {
  if (state.sdk_pages_verified) return true;
  for (u32 i = 0; i < kWiiMenuSdkPageCount; ++i) {
    if (!proved(cpu, static_cast<WiiMenuDigest>(kWiiMenuDigestSdkPage0 + i))) return false;
  }
  for (u32 i = 0; i < kWiiMenuSdkPageCount; ++i) {
    gcn_native_code_watch(kWiiMenuSdkPages + i * kWiiMenuPageBytes, kWiiMenuPageBytes);
  }
  state.sdk_pages_verified = 1;
  return true;
}

u32 initializer_open(CPUState* cpu) {
  const auto fail = [cpu] { return report(cpu, "graphics initializer storage/identity", false); };
  if (!proved(cpu, kWiiMenuDigestInitializer)) return fail();
  const u32 base = cpu->gpr[3], size = cpu->gpr[4];
  if ((base & 31) != 0 || (size & 31) != 0 || size < 0x4000 || bytes(cpu, base, size) == nullptr ||
      state.initializer_scope || !sdk_identity(cpu)) {
    return fail();
  }
  const u32 context = word(cpu, kContextWord);
  if (state.read_failed || !aligned_word(context) || bytes(cpu, context, 4) == nullptr) return fail();
  if (!wii_menu_machine_claim_graphics(state.host->machine, kGraphicsOwner)) return fail();
  state.initializer_scope = 1;
  state.context_word = context;
  state.fifo_base = base;
  state.fifo_size = size;
  state.parse = GatherParse{};
  return 0;
}

u32 initializer_close(CPUState* cpu) {
  const u8* fifo = bytes(cpu, kGuestFifo, 128);
  if (!sdk_identity(cpu) || !state.initializer_scope || state.parse.opcode != 0 || cpu->gpr[3] != kGuestFifo ||
      fifo == nullptr || sablon::load_be32(fifo) != state.fifo_base || sablon::load_be32(fifo + 8) != state.fifo_size) {
    return report(cpu, "graphics initializer completion", false);
  }
  ++state.counters.initializers;
  state.initializer_scope = 0;
  return 0;
}

bool bp_register_accepted(u32 v) {
  const u32 id = v >> 24;
  if (id <= 0x04 || (id >= 0x06 && id <= 0x44)) return true;
  switch (id) {
    case 0x46:
    case 0x49:
    case 0x4A:
    case 0x4B:
    case 0x4D:
    case 0x4E:
    case 0x4F:
    case 0x50:
    case 0x51:
    case 0x53:
    case 0x54:
    case 0x55:
    case 0x56:
    case 0x59:
    case 0x60:
    case 0x61:
    case 0x62:
    case 0x64:
    case 0x67:
    case 0x68:
    case 0x69: return true;
    case 0x58: return v == 0x5800000F;
    case 0x66: return v == 0x66001000 || v == 0x66001100;
    default: return (id >= 0x80 && id <= 0x9B) || (id >= 0xA0 && id <= 0xBB) || (id >= 0xC0 && id <= 0xFE);
  }
}

// One byte of the set-up commands; false rejects the write it came in.
bool parse_byte(GatherParse& p, u8 byte) {
  if (p.skip != 0) {
    --p.skip;
    return true;
  }
  if (p.opcode == 0) {
    switch (byte) {
      case 0x00:
      case 0x48: return true;
      case 0x08: p = {0, 0, byte, 5}; return true;
      case 0x10:
      case 0x61: p = {0, 0, byte, 4}; return true;
      default: return false;
    }
  }
  if (p.opcode == 0x08 && p.header_left == 5) {
    if (byte != 0x20 && byte != 0x30 && byte != 0x40 && byte != 0x50 && byte != 0x60 && (byte < 0x70 || byte > 0xBF)) {
      return false;
    }
  }
  p.bits = p.bits << 8 | byte;
  if (--p.header_left != 0) return true;
  if (p.opcode == 0x10) {
    const u32 count = (p.bits >> 16) + 1;
    const u32 address = p.bits & 0xFFFF;
    if (count > 16) return false;
    if (address < 0x800 ? count > 0x800 - address : address < 0x1000 || address > 0x1057 || count > 0x1058 - address) {
      return false;
    }
    p = {0, 4 * count, 0, 0};
    return true;
  }
  if (p.opcode == 0x61 && !bp_register_accepted(p.bits)) return false;
  p = GatherParse{};
  return true;
}

bool in_sdk(u32 pc) {
  return pc >= kWiiMenuSdkPages && pc < kWiiMenuSdkPages + kWiiMenuSdkPageCount * kWiiMenuPageBytes;
}

// Whether the instruction at the PC is a store of this width to the gather pipe.
bool gather_store(CPUState* cpu, u32 address, u32 width) {
  const u8* at = bytes(cpu, cpu->pc, 4);
  if (at == nullptr) return false;
  const u32 insn = sablon::load_be32(at);
  const u32 target = address & kAddressMask;
  switch (insn >> 26) {
    case 38: return width == 1 && target == kGatherPipe;
    case 44: return width == 2 && target == kGatherPipe;
    case 36:
    case 52: return width == 4 && target == kGatherPipe;
    case 54: return width == 8 && target == kGatherPipe;
    case 60: {
      if ((cpu->gqr[(insn >> 12) & 7] & 7) != 0) return false;
      const bool pair = ((insn >> 15) & 1) == 0;
      return (width == 4 && target == kGatherPipe) || (width == 4 && target == kGatherPipe + 4 && pair) ||
             (width == 8 && target == kGatherPipe && pair);
    }
    default: return false;
  }
}

bool initialization_write(CPUState* cpu, u32 address, u64 value, u32 width) {
  if (word(cpu, kContextWord) != state.context_word || state.read_failed || !in_sdk(cpu->pc) ||
      !gather_store(cpu, address, width)) {
    return false;
  }
  GatherParse parse = state.parse;
  for (u32 i = 0; i < width; ++i) {
    if (!parse_byte(parse, static_cast<u8>(value >> (8 * (width - 1 - i))))) return false;
  }
  state.parse = parse;
  ++state.retired_initialization_writes;
  return true;
}

bool padding_write(CPUState* cpu, u32 address, u64 value, u32 width) {
  const u32 pc = cpu->pc;
  const u32 context = word(cpu, kContextWord);
  if (width != 4 || value != 0 || (address & kAddressMask) != kGatherPipe || (pc & 3) != 0 || cpu->lr != 0x81541930 ||
      state.parse.opcode != 0 || state.parse.skip != 0 || state.read_failed || context == 0) {
    return false;
  }
  if (state.padding_next == 0) {
    if (pc != 0x81541938) return false;
    state.padding_context = context;
  } else if (pc != state.padding_next || context != state.padding_context) {
    return false;
  }
  state.padding_next = pc == 0x81541954 ? 0 : pc + 4;
  ++state.retired_shutdown_padding_writes;
  return true;
}

bool texture_binding_write(CPUState* cpu, u32 address, u64 value, u32 width) {
  if ((address & kAddressMask) != kGatherPipe) return false;
  switch (cpu->pc) {
    case 0x815460BC:
    case 0x815460D4:
    case 0x815460E8:
    case 0x815460F4:
    case 0x815460FC:
    case 0x81546104:
    case 0x81546150:
      if (width != 1 || value != 0x61) return false;
      break;
    default: {
      u32 bank = 0;
      switch (cpu->pc) {
        case 0x815460C8: bank = 0x80; break;
        case 0x815460DC: bank = 0x84; break;
        case 0x815460F0: bank = 0x88; break;
        case 0x815460F8: bank = 0x8C; break;
        case 0x81546100: bank = 0x90; break;
        case 0x81546120: bank = 0x94; break;
        case 0x81546158: bank = 0x98; break;
        default: return false;
      }
      const u32 map = cpu->gpr[31];
      if (width != 4 || map >= 8 || (value >> 24) != bank + (map < 4 ? map : map + 28)) return false;
    }
  }
  ++state.retired_texture_binding_writes;
  return true;
}

// The guest's virtual draw of a layout's root pane, called here.
u32 layout_draw(CPUState* cpu, u32 pc) {
  const WiiMenuDigest which = pc == 0x8136A79C ? kWiiMenuDigestLayoutDraw : kWiiMenuDigestLayoutDrawRoot;
  if (!proved(cpu, which)) return report(cpu, "layout draw identity", false);
  const u32 layout = cpu->gpr[3];
  if (!aligned_word(layout)) return report(cpu, "layout object", false);
  const u32 root = pc == 0x8136A88C ? cpu->gpr[4] : word(cpu, layout + 20);
  if (state.read_failed || !aligned_word(root)) return report(cpu, "layout root pane", false);
  const u32 table = word(cpu, root);
  if (state.read_failed || !aligned_word(table)) return report(cpu, "layout pane table", false);
  const u32 method = word(cpu, table + 20);
  if (state.read_failed || !aligned_word(method) || bytes(cpu, method, 4) == nullptr ||
      bytes(cpu, layout + 664, 84) == nullptr) {
    return report(cpu, "layout draw dispatch", false);
  }
  state.view.depth_flags = 0;
  state.view.depth_function = kDepthAlways;
  cpu->gpr[3] = root;
  cpu->gpr[4] = layout + 664;
  return continue_at(cpu, method);
}

int host_rounding() {
  switch (std::fegetround()) {
    case FE_TONEAREST: return 0;
    case FE_TOWARDZERO: return 1;
    case FE_UPWARD: return 2;
    case FE_DOWNWARD: return 3;
    default: return -1;
  }
}

u32 raw(CPUState* cpu, u32 address) {
  u32 available = 0;
  const u8* p = gcn_mem_resolve(cpu, address, &available);
  return p != nullptr && available >= 4 ? sablon::load_be32(p) : 0;
}

void report_decline(CPUState* cpu, u32 identity_held) {
  if (state.transform_decline_reported) return;
  state.transform_decline_reported = 1;
  const u32 pane = cpu->gpr[3];
  const u32 info = cpu->gpr[4];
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
  wii_menu_grid_transform(cpu, cpu->gpr[3]);
  if (!state.transform_pages_verified) {
    constexpr WiiMenuDigest kPages[] = {kWiiMenuDigestTransformPage0, kWiiMenuDigestSdkPage0,
                                        static_cast<WiiMenuDigest>(kWiiMenuDigestSdkPage0 + 1),
                                        kWiiMenuDigestTransformPage1, kWiiMenuDigestTransformPage2};
    bool all = true;
    for (const WiiMenuDigest page : kPages) all = proved_page(cpu, page) && all;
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
  return 0;
}

bool overlaps(u32 address, u32 length, u32 start, u32 size) {
  const u64 a = address & kAddressMask;
  const u64 s = start & kAddressMask;
  return a < s + size && s < a + length;
}

}  // namespace

bool wii_menu_frame_start(const WiiGxHost* host, const GcWiiNativeRenderApi* render, const GcWiiNativeFrameApi* frame) {
  if (state.host != nullptr || host == nullptr || host->cpu == nullptr || host->menu_digests == nullptr ||
      render == nullptr || frame == nullptr || render->version != 1 || frame->version != 1) {
    return false;
  }
  state = State{};
  state.host = host;
  state.render = render;
  state.frame = frame;
  wii_menu_grid_reset();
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
  state.aspect_applied = 0;
}

void wii_menu_frame_stop() {
  wii_menu_grid_reset();
  if (state.host == nullptr) return;
  if (state.utility_mesh != 0 && state.render->destroy_native_mesh != nullptr) {
    state.render->destroy_native_mesh(state.utility_mesh);
  }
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
  state = State{};
}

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
  for (const u32 page : {0x8151F000u, 0x81540000u, 0x81541000u, 0x8160A000u, 0x8160C000u}) {
    if (overlaps(address, length, page, kWiiMenuPageBytes)) state.transform_pages_verified = 0;
  }
}

WiiMenuFrameCounters wii_menu_frame_counters() { return state.counters; }

int wii_menu_frame_gather(WiiMachine* machine, CPUState* cpu, u32 address, u64 value, u32 width) {
  if (state.host == nullptr || cpu == nullptr || cpu != state.host->cpu || machine != state.host->machine ||
      state.host->boot_title != kWiiMenuTitle || !wii_menu_machine_graphics_owned_by(machine, kGraphicsOwner) ||
      (width != 1 && width != 2 && width != 4 && width != 8) || !state.sdk_pages_verified) {
    return 0;
  }
  state.read_failed = 0;
  bool retired = false;
  if (state.initializer_scope) {
    retired = initialization_write(cpu, address, value, width);
  } else if (cpu->pc >= 0x81541938 && cpu->pc <= 0x81541954) {
    retired = padding_write(cpu, address, value, width);
  } else {
    retired = texture_binding_write(cpu, address, value, width);
  }
  state.read_failed = 0;
  return retired ? 1 : 0;
}

u32 wii_menu_frame_entry(CPUState* cpu, u32 pc) {
  if (state.host == nullptr || cpu != owner_cpu()) return 0;
  // At the slice deadline the site runs again in the next slice.
  if (cpu->deadline != 0 && cpu->deadline <= cpu->cycles) return 1;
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
    case 0x81548010: return state.owned ? overlay(cpu, pc) : 0;
    default: return 0;
  }
}
