// The frame's view and the menu's small draws: viewports and display aspect, orthographic views and
// camera, the guest graphics library's state mirrored, utility quads, the fader, the keyboard's scope
// and lines, channel captures and thumbnail clips.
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
#include "native/menu/menu_transform.hpp"
#include "runtime/memory.hpp"
#include "runtime/native_code.hpp"
#include "runtime/native_hooks.hpp"

namespace sablon::menu::frame {

// The viewport of the menu's render mode, and the display aspect its widescreen flag asks for.
bool set_viewport(CPUState* cpu, u32 record) {
  if (!aligned_word(record) || !mode(cpu, record)) return false;
  // The record holds the mode pointer at 0, the buffer index at 4, two buffer addresses from 8 and
  // the widescreen flag at 16.
  const u32 widescreen = word(cpu, record + 16);
  if (state.read_failed || widescreen > 1) return false;
  u32 numerator = widescreen == 1 ? 16 : 0;
  u32 denominator = widescreen == 1 ? 9 : 0;
  // The grid may alter the pair, so the test below compares the numbers as well as the widescreen
  // flag.
  wii_menu_grid_aspect(&numerator, &denominator);
  if (state.display != nullptr && (!state.aspect_applied || widescreen != state.applied_widescreen ||
                                   numerator != state.applied_numerator || denominator != state.applied_denominator)) {
    // A refusal fails the call and leaves the remembered values untouched, so the same aspect is
    // tried again next time.
    if (!state.display->display_aspect(numerator, denominator)) return false;
    state.aspect_applied = 1;
    state.applied_widescreen = widescreen;
    state.applied_numerator = numerator;
    state.applied_denominator = denominator;
    std::printf("{\"native_menu_display_aspect\":%u,\"numerator\":%u,\"denominator\":%u}\n", widescreen, numerator,
                denominator);
    std::fflush(stdout);
  }
  // Kept because orthographic_view and channel_clip later read the widescreen flag through this
  // record.
  state.viewport_record = record;
  // mode() has already resolved these 60 bytes, which is why the pointer is used without a null
  // test.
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

// The guest's scene fields follow one another: 16 projection floats end where the model begins,
// 0x810897C0 + 64 = 0x81089800, and 12 model floats end at the centre, 0x81089830.
constexpr u32 kSceneProjection = 0x810897C0;
constexpr u32 kSceneModel = 0x81089800;
constexpr u32 kSceneCentre = 0x81089830;
constexpr u32 kSceneZoom = 0x8108983C;
constexpr u32 kSceneViewport = 0x8108907C;
// Three rows of four floats, with the translation in the last column of each row.
constexpr float kIdentity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

// The bit pattern is passed on, not a converted number, so the guest reads exactly the float
// computed here.
void write_floats(CPUState* cpu, u32 address, const float* values, u32 count) {
  for (u32 i = 0; i < count; ++i) mem_write32_legacy(cpu, address + 4 * i, std::bit_cast<u32>(values[i]));
}

// Row by row, x runs from left = -1 to right = 1 and y from bottom = -1 to top = 1. For -304 to
// 304 the x scale is 2 / 608 and the offset 0. Callers must rule out left == right and bottom ==
// top, which would divide by zero.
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

// Four sites share this body and differ in the box: 0x81362A6C takes the scene's centre and zoom,
// 0x81362B4C takes them from r3 and r4, 0x81362BFC uses half the render mode's size, and
// 0x81362ACC keeps the default.
u32 orthographic_view(CPUState* cpu, u32 pc) {
  const auto fail = [cpu] { return report(cpu, "orthographic view", false); };
  if (!rounding_to_nearest(cpu)) return fail();
  // Until set_viewport has stored a record, the scene's own pointer to one is used.
  const u32 record = state.viewport_record != 0 ? state.viewport_record : word(cpu, kSceneViewport);
  if (!mode(cpu, record)) return fail();
  const u32 widescreen = word(cpu, record + 16);
  if (state.read_failed || widescreen > 1) return fail();
  // The height is 456 units either way. 608 units across give 4:3, and 832 are used for
  // widescreen.
  const float half_width = widescreen == 1 ? 416.0f : 304.0f;
  float left = -half_width, right = half_width, bottom = -228.0f, top = 228.0f;
  // A larger zoom shows less: with centre 0, zoom 2 and half width 304 the box runs from -152 to
  // 152. A zoom of 0 is refused because it divides.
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
    // With the accepted mode this gives a box from -320 to 320 and from -228 to 228, one unit per
    // pixel.
    const s32 width = sablon::load_be16(m + 4) >> 1;
    const s32 height = sablon::load_be16(m + 6) >> 1;
    left = static_cast<float>(-width);
    right = static_cast<float>(width);
    bottom = static_cast<float>(-height);
    top = static_cast<float>(height);
  }
  // Also catches non-finite centres and zooms, which real() marked without stopping the
  // calculation.
  if (state.read_failed || left == right || bottom == top) return fail();
  float projection[16];
  // The depth scale is given as bits to fix the exact float, and a z of 0 lands on -0.5.
  ortho(projection, left, right, bottom, top, std::bit_cast<float>(0xBBA3D70Au), -0.5f);
  std::memcpy(state.view.projection, projection, sizeof projection);
  // The guest's copy is kept in step with the native one, since guest code may read the matrix
  // from there.
  write_floats(cpu, kSceneProjection, projection, 16);
  // At 0x81362B4C the model matrix stays as it was, natively and in guest memory.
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
  // Read into a local first, so a bad element leaves state.model as it was.
  for (u32 i = 0; i < 12; ++i) model[i] = real(cpu, kSceneModel + 4 * i);
  if (state.read_failed) return report(cpu, "camera matrix", false);
  std::memcpy(state.model, model, sizeof model);
  return continue_at(cpu, cpu->lr);
}

void quad_view(GcWiiNativeDraw* draw) {
  *draw = GcWiiNativeDraw{};
  // The depth settings of the view are not carried over: the draw blends without a depth test
  // unless the caller replaces the flags. The caller also supplies a texture if there is one, and
  // submit_quad the mesh.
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
    // For the colour 0xFF800040 this gives red 1, green 128 / 255, blue 0 and alpha 64 / 255.
    for (u32 c = 0; c < 4; ++c) v[i][3 + c] = static_cast<float>((color >> (24 - 8 * c)) & 0xFF) / 255.0f;
    v[i][7] = uv[i][0];
    v[i][8] = uv[i][1];
  }
}

// One kept mesh serves every quad; it is made again only when the vertices change. Under a scissor
// without area nothing is drawn, as pictures and text skip.
int submit_quad(const QuadVertices& vertices, GcWiiNativeDraw* draw) {
  // Counts as success for the caller but not in utility_quads, and the kept mesh is left alone.
  if (draw->scissor_width <= 0 || draw->scissor_height <= 0) return 1;
  if (state.utility_mesh == 0 || std::memcmp(vertices, state.utility_vertices, sizeof vertices) != 0) {
    // Two triangles that share the diagonal from corner 0 to corner 2, so the corners must go
    // round the quad in order.
    static constexpr u16 kIndices[6] = {0, 1, 2, 0, 2, 3};
    const GcWiiNativeMesh mesh{&vertices[0][0], kIndices, 4, 6};
    // The new mesh is made before the old one is destroyed. If that fails, the kept mesh and its
    // remembered vertices still belong together.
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

// Both results of a submit that are not negative, drawn or skipped, end the guest function by
// returning to lr.
u32 quad_result(CPUState* cpu, int submitted, const char* reason) {
  if (submitted < 0) return report(cpu, reason, true);
  return continue_at(cpu, cpu->lr);
}

// GX textures are stored in whole tiles, so both sides round up. Format 0 at 10 x 10 takes 2 * 2
// tiles of 32 bytes = 128, and format 6 at 65 x 64 takes 17 * 16 tiles of 64 bytes = 17408. One
// level is counted, and 0 marks a format that is not handled.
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

// r3 points to the box as x0, y0, x1, y1. Flat quads have the colour pointer in r4. Textured ones
// have the texture object there, the colour pointer in r5, the repeat count in r6 and the corner
// order in r7.
u32 utility_quad(CPUState* cpu, bool textured) {
  constexpr const char* kInput = "utility draw input/submission";
  if (!proved(cpu, textured ? kWiiMenuDigestTexturedQuad : kWiiMenuDigestFlatQuad)) {
    return report(cpu, "utility draw identity", false);
  }
  if (!state.owned || !state.view_valid || !rounding_to_nearest(cpu)) return report(cpu, kInput, false);
  const u32 box = cpu->gpr[3];
  const float x0 = real(cpu, box), y0 = real(cpu, box + 4), x1 = real(cpu, box + 8), y1 = real(cpu, box + 12);
  const u32 color = word(cpu, textured ? cpu->gpr[5] : cpu->gpr[4]);
  // A box without area is reported here, not skipped, as are corners that are not finite.
  if (state.read_failed || x0 == x1 || y0 == y1) return report(cpu, kInput, false);
  GcWiiNativeTexture texture{};
  float uv[4][2] = {};
  if (textured) {
    const u32 object = cpu->gpr[4];
    const u32 mode_word = word(cpu, object);
    const u32 size_word = word(cpu, object + 8);
    // The low 24 bits hold the image address in units of 32 bytes.
    const u32 image = (word(cpu, object + 12) & 0xFFFFFF) * 32;
    const u32 wrap_s = mode_word & 3, wrap_t = (mode_word >> 2) & 3;
    // Sizes are stored minus one: 0x60FC3F has 63 in each ten-bit field and 6 above them, so it
    // means 64 x 64 in format 6.
    const u32 width = (size_word & 0x3FF) + 1, height = ((size_word >> 10) & 0x3FF) + 1;
    const u32 format = (size_word >> 20) & 0xF;
    const u32 bytes_needed = texture_size(format, width, height);
    const u32 order = cpu->gpr[7];
    // The native texture takes a single filter flag, from bit 4, so bit 7 has to agree with it.
    // Wrap value 3 and any bit inside 0x19FE60 are refused, and the whole image must be readable.
    if (state.read_failed || wrap_s == 3 || wrap_t == 3 || ((mode_word >> 4) & 1) != ((mode_word >> 7) & 1) ||
        (mode_word & 0x19FE60) != 0 || bytes_needed == 0 || order > 2 || bytes(cpu, image, bytes_needed) == nullptr) {
      return report(cpu, kInput, false);
    }
    texture = {image & kAddressMask, bytes_needed, format, width, height, 0, 0, 0, wrap_s, wrap_t,
               (mode_word >> 4) & 1};
    // Each order is the same cycle of corners begun at another point. Order 1 starts one step
    // later than order 0, and order 2 one step earlier, which turns the picture a quarter either
    // way.
    static constexpr float kOrders[3][4][2] = {
        {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, {{1, 0}, {0, 0}, {0, 1}, {1, 1}}};
    // A count of 4 makes the coordinates run from 0 to 4, so a repeating wrap shows the texture
    // four times along each side.
    const float scale = static_cast<float>(cpu->gpr[6] & 0xFF);
    for (u32 i = 0; i < 4; ++i) {
      uv[i][0] = kOrders[order][i][0] * scale;
      uv[i][1] = kOrders[order][i][1] * scale;
    }
  }
  // Changed after the input has passed its checks, and it stays in force for what is drawn later.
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
  // A fully transparent fader draws nothing and leaves the current view as it was.
  if (alpha == 0) return continue_at(cpu, cpu->lr);
  const float left = real(cpu, object + 20), top = real(cpu, object + 24);
  const float right = real(cpu, object + 28), bottom = real(cpu, object + 32);
  // Written as negated ranges, so a rectangle passes just when it has area and lies within 640 x
  // 528.
  if (state.read_failed || !(0 <= left && left < right && right <= 640) ||
      !(0 <= top && top < bottom && bottom <= 528)) {
    return report(cpu, kInput, false);
  }
  // Bottom is the larger number here, so y grows downwards. With top 0 and bottom 456, y 0 maps to
  // 1 and y 456 to -1.
  ortho(state.view.projection, left, right, bottom, top, -1, -1);
  state.view.viewport_x = left;
  state.view.viewport_y = top;
  state.view.viewport_width = right - left;
  state.view.viewport_height = bottom - top;
  state.view.depth_near = 0;
  state.view.depth_far = 1;
  // The conversion drops the fraction, so a left edge of 10.7 starts the scissor at 10.
  state.view.scissor_x = static_cast<s32>(left);
  state.view.scissor_y = static_cast<s32>(top);
  state.view.scissor_width = static_cast<s32>(right - left);
  state.view.scissor_height = static_cast<s32>(bottom - top);
  std::memcpy(state.model, kIdentity, sizeof state.model);
  state.view.depth_flags = 0;
  state.view.depth_function = 0;
  // The fader's view, model and scissor remain current after the draw, until another call replaces
  // them.
  state.view_valid = 1;
  GcWiiNativeDraw draw;
  quad_view(&draw);
  // Replaces the blend flag from quad_view: at alpha 255 nothing behind shows through, so the quad
  // is drawn without blending.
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
  // The position is reached through two pointers. A null in the first gives 0 here without reading
  // from it, and the test below then refuses.
  const u32 b = a != 0 ? word(cpu, a + 20) : 0;
  if (state.read_failed || b == 0) return false;
  const float px = real(cpu, b + 44), py = real(cpu, b + 48);
  float sw = real(cpu, pane + 208), sh = real(cpu, pane + 212);
  // The grid may change the two half sizes, so it has to run before they are used.
  wii_menu_grid_clip(cpu, pane, &sw, &sh);
  // Without a stored record the value 2 fails the range test, so a clip needs an earlier
  // set_viewport.
  const u32 widescreen = state.viewport_record != 0 ? word(cpu, state.viewport_record + 16) : 2;
  if (state.read_failed || widescreen > 1) return false;
  // Pixels per layout unit across the screen: 320 / 416 in widescreen and 320 / 304 otherwise.
  const float k = widescreen == 1 ? 0.7692308f : 1.0526316f;
  float x, y, swk, shk;
  const u32 kind = word(cpu, pane + 192);
  // These kinds carry their own centre and zoom, so the position goes through that projection to
  // -1..1 and then to pixels. With centre 0 and zoom 1 the result equals the plain case below.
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
    // The layout's origin is the middle of the screen and its y points up, so x is measured from
    // 320 and y is taken from 228.
    x = (px - sw) * k + 320;
    y = (228 - py) - sh;
  }
  if (state.read_failed) return false;
  // Leaves one pixel of margin on every side. In widescreen, a pane at 0, 0 with half sizes 52 and
  // 30 starts at 280, 198, which becomes 279, 197, and measures 82 x 62.
  x -= 1;
  y -= 1;
  float width = 2 * swk * k + 2, height = 2 * shk + 2;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height) || width < 0 ||
      height < 0) {
    return false;
  }
  if (x >= 640 || x + width <= 0 || y >= 456 || y + height <= 0) {
    // A thumbnail wholly off the screen is a valid result: the empty scissor makes submit_quad
    // skip its draws.
    state.view.scissor_x = state.view.scissor_y = state.view.scissor_width = state.view.scissor_height = 0;
    return true;
  }
  // What lies left of or above the screen is cut from the size too: x -10 with width 50 becomes x
  // 0 with width 40. It must precede the casts below, as a negative float has no defined
  // conversion to unsigned.
  if (x < 0) width += x, x = 0;
  if (y < 0) height += y, y = 0;
  // Keeps the right and bottom ends at 1705 or less.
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
// A half-word that is set to 0 whenever a register image in the record is changed here.
constexpr u32 kGxDirty = 2;
constexpr u32 kGxScissorTopLeft = 328;
constexpr u32 kGxScissorBottomRight = 332;
constexpr u32 kGxZMode = 552;

u32 gx_state(CPUState* cpu) {
  // The record's address is kept at a fixed distance from r2. The result is 0 if the address or
  // any of the record's 1536 bytes cannot be read.
  const u32 record = word(cpu, cpu->gpr[2] - 28136);
  return !state.read_failed && bytes(cpu, record, kGxStateBytes) != nullptr ? record : 0;
}

bool overlay_depth(CPUState* cpu) {
  const u32 compare = cpu->gpr[3], function = cpu->gpr[4], update = cpu->gpr[5];
  if (compare > 1 || function > 7 || update > 1) return false;
  const u32 gx = gx_state(cpu);
  if (gx == 0) return false;
  const u32 old = word(cpu, gx + kGxZMode);
  // The low five bits are replaced: compare in bit 0, function in bits 1 to 3 and update in bit 4.
  // Compare 1, function 3 and update 1 give 1 + 6 + 16 = 23. Higher bits keep what the guest had.
  mem_write32_legacy(cpu, gx + kGxZMode, compare | function << 1 | update << 4 | (old & ~0x1Fu));
  mem_write16_legacy(cpu, gx + kGxDirty, 0);
  state.view.depth_flags = (update ? kGcWiiNativeDrawDepthWrite : 0) | (compare ? kGcWiiNativeDrawDepthTest : 0);
  state.view.depth_function = function;
  return true;
}

// The projection entries the guest keeps for a type (0 perspective, else orthographic), in its order.
constexpr u32 kPerspectiveEntries[6] = {0, 2, 5, 6, 10, 11};
// The two types differ in the second and fourth entry: perspective keeps the third column of the x
// and y rows, orthographic the fourth.
constexpr u32 kOrthographicEntries[6] = {0, 3, 5, 7, 10, 11};

// Entries outside the six are 0 apart from the last row: perspective puts -1 at 14 and
// orthographic puts 1 at 15. The projection query tells the types apart by entry 15.
void set_projection(bool perspective, const float (&values)[6]) {
  float* p = state.view.projection;
  std::fill(p, p + 16, 0.0f);
  const u32* entries = perspective ? kPerspectiveEntries : kOrthographicEntries;
  for (u32 i = 0; i < 6; ++i) p[entries[i]] = values[i];
  (perspective ? p[14] : p[15]) = perspective ? -1.0f : 1.0f;
}

bool writable(CPUState* cpu, u32 address, u32 length) { return bytes(cpu, address, length) != nullptr; }

// Setting a projection or a viewport returns 0 after the native copy is updated, so the guest's
// function still runs. The other sites are replaced completely and go on at lr.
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
      // Seven floats: the type first, where 0 means perspective, then the six entries. The query
      // below writes the same layout.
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
      // All 28 bytes are checked before the first write, so a bad address cannot leave the answer
      // half written.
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
      // One model matrix is kept, so a load into any slot but 0 is reported.
      if (state.read_failed || cpu->gpr[4] != 0) return report(cpu, "overlay model values", false);
      std::memcpy(state.model, model, sizeof model);
      return continue_at(cpu, cpu->lr);
    }
    case 0x81547F2C: {
      if (!proved(cpu, kWiiMenuDigestOverlayViewport)) return report(cpu, "overlay viewport identity", false);
      float v[6];
      bool finite = true;
      for (u32 i = 0; i < 6; ++i) {
        // The six arguments arrive in floating-point registers 1 to 6: x, y, width, height, near
        // and far.
        v[i] = static_cast<float>(cpu->fpr[1 + i].ps0);
        finite = finite && std::isfinite(v[i]);
      }
      // Needs a positive size and 0 <= near <= far <= 1.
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
      // A failed identity is folded into a record of 0, so both cases end in the same report.
      const u32 gx = proved(cpu, kWiiMenuDigestOverlayScissor) ? gx_state(cpu) : 0;
      // x and y are limited first, so 1706 - x cannot wrap below zero, and comparing against it
      // avoids a sum that could overflow.
      if (gx == 0 || x > 1705 || y > 1705 || width == 0 || height == 0 || width > 1706 - x || height > 1706 - y) {
        return report(cpu, "overlay clip state", false);
      }
      // Bits 0 to 10 hold y and bits 12 to 22 hold x; the mask keeps all the others.
      constexpr u32 kKept = 0xFF800800;
      const u32 top_left = word(cpu, gx + kGxScissorTopLeft), bottom_right = word(cpu, gx + kGxScissorBottomRight);
      // GX scissor registers carry an offset of 342. The largest accepted coordinate, 1705, gives
      // 2047, which just fills eleven bits.
      mem_write32_legacy(cpu, gx + kGxScissorTopLeft, (y + 342) | (x + 342) << 12 | (top_left & kKept));
      // The far corner is inclusive, hence 341: a 640 x 456 scissor at 0, 0 ends at 981 and 797.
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
      // All four output addresses are tested before any is written, so a failed query leaves none
      // of them changed.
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

// Both callers test native_scene_status for null before they come here.
u64 draws_submitted() {
  GcWiiNativeRenderStatus status{};
  state.render->native_scene_status(&status);
  return status.draws_submitted;
}

// The keyboard draws as guest code between the scope's two sites; its own view is put back after it.
u32 keyboard_scope_begin(CPUState* cpu) {
  // A scope that is still open is refused, since a second begin would overwrite the saved view.
  if (!proved(cpu, kWiiMenuDigestKeyboardScope) || state.keyboard_scope || !state.owned || !state.view_valid ||
      state.render->native_scene_status == nullptr) {
    return report(cpu, "keyboard view boundary", false);
  }
  state.keyboard_baseline = draws_submitted();
  state.keyboard_scope = 1;
  state.saved_view = state.view;
  std::memcpy(state.saved_model, state.model, sizeof state.model);
  // The guest's own code at the site still runs, and the keyboard draws after it.
  return 0;
}

u32 keyboard_scope_end(CPUState* cpu) {
  if (!proved(cpu, kWiiMenuDigestKeyboardScope)) return report(cpu, "keyboard drawing restore identity", false);
  if (!state.keyboard_scope || state.render->native_scene_status == nullptr) {
    return report(cpu, "keyboard view restoration scope", false);
  }
  // A higher count than at the scope's start means the keyboard drew something. frame_completion
  // then makes it visible to callers.
  if (draws_submitted() > state.keyboard_baseline) state.keyboard_drawn = 1;
  state.keyboard_scope = 0;
  // Comes before overlay_depth, which writes its depth settings into this view and would otherwise
  // be undone.
  state.view = state.saved_view;
  std::memcpy(state.model, state.saved_model, sizeof state.model);
  // overlay_depth reads its arguments from these registers: test on, function 7, write on. The
  // guest's record is brought to the same state.
  cpu->gpr[3] = 1;
  cpu->gpr[4] = 7;
  cpu->gpr[5] = 1;
  if (!overlay_depth(cpu)) return report(cpu, "keyboard depth restoration", false);
  // Goes on 16 bytes after the site, past four guest instructions.
  return continue_at(cpu, 0x81355B98);
}

u32 keyboard_line(CPUState* cpu) {
  constexpr const char* kInput = "keyboard line input/submission";
  if (!proved(cpu, kWiiMenuDigestKeyboardLine)) return report(cpu, "keyboard line identity", false);
  const u32 depth = state.view.depth_flags;
  const bool compare = (depth & kGcWiiNativeDrawDepthTest) != 0;
  // Draw flags can express two depth functions, the default and always, so with the test on the
  // function must be 3 or 7.
  if (!state.owned || !state.view_valid || !rounding_to_nearest(cpu) ||
      (depth & ~(kGcWiiNativeDrawDepthTest | kGcWiiNativeDrawDepthWrite)) != 0 ||
      (compare && state.view.depth_function != 3 && state.view.depth_function != kDepthAlways)) {
    return report(cpu, kInput, false);
  }
  double f[5];
  // Registers 1 to 4 hold the line's two ends as x0, y0, x1, y1, and register 5 its z.
  for (u32 i = 0; i < 5; ++i) {
    f[i] = cpu->fpr[1 + i].ps0;
    if (!std::isfinite(f[i])) return report(cpu, kInput, false);
  }
  const u32 color = word(cpu, cpu->gpr[4]);
  const u32 r2 = cpu->gpr[2];
  const float k0 = real(cpu, r2 - 30000), k1 = real(cpu, r2 - 29992), k2 = real(cpu, r2 - 29996);
  if (state.read_failed || k1 == 0) return report(cpu, kInput, false);
  // r3 is the line's width, scaled by two constants of the guest; the result is added on each side
  // of the line.
  const float t = static_cast<float>(cpu->gpr[3]) / k1 * k2;
  double x0 = f[0], y0 = f[1], x1 = f[2], y1 = f[3];
  // A vertical line is widened in x, others in y. From 10, 20 to 10, 80 with t 1.5, the quad
  // covers x 8.5 to 11.5.
  if (x1 == x0) {
    x0 -= t;
    x1 += t;
  } else {
    y0 -= t;
    y1 += t;
  }
  const float bx0 = static_cast<float>(x0), by0 = static_cast<float>(y0);
  const float bx1 = static_cast<float>(x1), by1 = static_cast<float>(y1);
  // A finite double can become infinite when narrowed to float, so the corners are tested again.
  if (!std::isfinite(bx0) || !std::isfinite(by0) || !std::isfinite(bx1) || !std::isfinite(by1)) {
    return report(cpu, kInput, false);
  }
  const float model[12] = {1, 0, 0, k0, 0, 1, 0, k0, 0, 0, 1, k0};
  // The model is replaced even when the test below finds nothing to draw, so later draws see it in
  // both cases.
  std::memcpy(state.model, model, sizeof model);
  if (bx0 == bx1 || by0 == by1) return continue_at(cpu, cpu->lr);
  QuadVertices vertices;
  quad_vertices(vertices, {{bx0, by0}, {bx0, by1}, {bx1, by1}, {bx1, by0}}, static_cast<float>(f[4]), color, {});
  GcWiiNativeDraw draw;
  quad_view(&draw);
  // Lines keep the depth settings of the current view, unlike the utility quads, which blend
  // without them.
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
  // The object's four half-words at 0 to 6 and its words at 8 and 16 are decoded from big-endian;
  // the word at 16 comes first in the copy.
  const GcWiiNativeTextureCopy copy{sablon::load_be32(p + 16), sablon::load_be16(p),     sablon::load_be16(p + 2),
                                    sablon::load_be16(p + 4),  sablon::load_be16(p + 6), sablon::load_be32(p + 8)};
  // The guest's earlier drawing must be finished before the capture, or the texture would lack it.
  if (!frontier(cpu) || !state.capture->native_capture_texture(&copy)) {
    return report(cpu, "channel texture capture submission", true);
  }
  return continue_at(cpu, cpu->lr);
}

}  // namespace sablon::menu::frame
