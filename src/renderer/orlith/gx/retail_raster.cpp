// Raster framing of retail draws: the guest's hardware viewport and scissor become the logical 640 x 480
// frame (viewport folded into the projection, the best EFB window among the scissor offset's wrap-around
// positions, optional view framing), and the pixel-engine registers are re-read so that blending and
// destination alpha match the EFB's pixel format.
#include <algorithm>
#include <cmath>

#include "renderer/orlith/gx/command_processor.hpp"

namespace orlith::gx::fifo {

RetailRaster machine_raster_state;
RetailOverlay machine_overlay;

namespace {

// Origin that choose_window returns when the scissor is inverted or when no candidate position
// shows any part of it.
constexpr s32 kDefaultOrigin = 342;
constexpr s32 kEfbWidth = 640;
constexpr s32 kEfbWindowHeight = 528;
constexpr s32 kFrameHeight = 480;

struct Corner {
  s32 x;
  s32 y;
};

// Both corner registers pack x in bits 12 to 22 and y in bits 0 to 10: 0x156156 gives x = 342 and
// y = 342.
Corner scissor_corner(u32 word) { return {static_cast<s32>((word >> 12) & 0x7FF), static_cast<s32>(word & 0x7FF)}; }

struct Window {
  s32 x = kDefaultOrigin;
  s32 y = kDefaultOrigin;
};

// The 9-bit offset counts pixel pairs, so doubled it repeats with period 1024: an offset of 171
// stands for 342, but equally for -682 or 1366. Each of the 81 candidates is scored by how much of
// the viewport falls inside its clipped scissor.
Window choose_window(Corner tl, Corner br, s32 offset_x, s32 offset_y, const std::array<f32, 6>& vp) {
  Window best;
  if (tl.x > br.x || tl.y > br.y) return best;
  // The half extents may be negative for a flipped axis; fabs keeps the bounds ordered. A scale of
  // 320 around centre 662 spans 342 to 982.
  const f32 vx0 = vp[3] - std::fabs(vp[0]);
  const f32 vx1 = vp[3] + std::fabs(vp[0]);
  const f32 vy0 = vp[4] - std::fabs(vp[1]);
  const f32 vy1 = vp[4] + std::fabs(vp[1]);
  // Starting below zero lets a candidate with no viewport overlap still replace the default,
  // ranked by its scissor area.
  f64 best_overlap = -1;
  s64 best_area = -1;
  for (s32 i = -4; i <= 4; ++i) {
    const s32 x = 2 * offset_x + 1024 * i;
    for (s32 j = -4; j <= 4; ++j) {
      const s32 y = 2 * offset_y + 1024 * j;
      // The bottom-right corner is inclusive, hence the + 1: corners 342 and 981 with a window at
      // 342 give 0 to 640.
      const s32 x0 = std::clamp(tl.x - x, 0, kEfbWidth);
      const s32 x1 = std::clamp(br.x + 1 - x, 0, kEfbWidth);
      const s32 y0 = std::clamp(tl.y - y, 0, kEfbWindowHeight);
      const s32 y1 = std::clamp(br.y + 1 - y, 0, kEfbWindowHeight);
      if (x0 >= x1 || y0 >= y1) continue;
      const f64 ow = std::min<f64>(vx1, x + x1) - std::max<f64>(vx0, x + x0);
      const f64 oh = std::min<f64>(vy1, y + y1) - std::max<f64>(vy0, y + y0);
      const f64 overlap = (ow > 0 && oh > 0) ? ow * oh : 0;
      const s64 area = s64{x1 - x0} * (y1 - y0);
      // Strict comparisons keep the first candidate on a full tie, which is the one with the
      // lowest x, then the lowest y.
      if (overlap > best_overlap || (overlap == best_overlap && area > best_area)) {
        best_overlap = overlap;
        best_area = area;
        best = {x, y};
      }
    }
  }
  return best;
}

using Row = std::array<f32, 4>;

Row combine(f32 a, const Row& r, f32 b, const Row& q) {
  Row out;
  for (int i = 0; i < 4; ++i) out[i] = a * r[i] + b * q[i];
  return out;
}

}  // namespace

void machine_raster() {
  RetailRaster& raster = machine_raster_state;
  // Returning here leaves dirty set, so the work is done once both inputs have arrived.
  if (!raster.viewportValid || !raster.projectionValid) return;
  GXState& s = g_gxState;
  // With no register change, the cached logical viewport and scissor are put back if something
  // else replaced them.
  if (!raster.dirty) {
    if (!same_viewport(s.logicalViewport, raster.rasterViewport)) set_logical_viewport(raster.rasterViewport);
    if (!(s.logicalScissor == raster.rasterScissor)) set_logical_scissor(raster.rasterScissor);
    return;
  }
  raster.dirty = false;
  const Corner tl = scissor_corner(s.bpRegs[0x20]);
  const Corner br = scissor_corner(s.bpRegs[0x21]);
  const u32 offset = s.bpRegs[0x59];
  const auto& vp = raster.viewport;
  const Window window =
      choose_window(tl, br, static_cast<s32>(offset & 0x1FF), static_cast<s32>((offset >> 10) & 0x1FF), vp);

  Mat4x4 p = raster.projection;
  // Scales about the anchor in normalised coordinates; row 3 is w, so its multiple becomes a
  // constant shift after the divide. With scale 0.5 and anchor 1, the point 1 stays put and -1
  // moves to 0.
  if (raster.viewScale != 1.0f) {
    const f32 scale = raster.viewScale;
    p[0] = combine(scale, p[0], (1 - scale) * raster.viewAnchorX, p[3]);
    p[1] = combine(scale, p[1], (1 - scale) * raster.viewAnchorY, p[3]);
  }
  const f32 sx = vp[0], sy = vp[1], sz = vp[2], ox = vp[3], oy = vp[4], oz = vp[5];
  // Maps the guest's screen position to the 640 x 480 frame. A scale of 320, centre 662 and window
  // 342 give factors 1 and 0, leaving the row unchanged. The y row is negated because screen y
  // grows downwards.
  s.projection[0] = combine(2 * sx / 640.0f, p[0], (ox - static_cast<f32>(window.x)) * 2 / 640.0f - 1, p[3]);
  s.projection[1] = combine(-2 * sy / 480.0f, p[1], 1 - (oy - static_cast<f32>(window.y)) * 2 / 480.0f, p[3]);
  s.projection[2] = p[2];
  s.projection[3] = p[3];

  const s32 x0 = std::clamp(tl.x - window.x, 0, kEfbWidth);
  // Raising the end to at least x0 turns an inverted scissor into width 0 instead of a negative
  // one.
  const s32 x1 = std::min(std::max(br.x + 1 - window.x, x0), kEfbWidth);
  const s32 y0 = std::clamp(tl.y - window.y, 0, kFrameHeight);
  const s32 y1 = std::min(std::max(br.y + 1 - window.y, y0), kFrameHeight);
  set_logical_scissor(gfx::ClipRect{x0, y0, x1 - x0, y1 - y0});
  constexpr f32 kDepthMax = 16777215.0f;
  // The depth range goes into the viewport rather than the projection. It is clamped because
  // WebGPU accepts depths from 0 to 1.
  set_logical_viewport(webgpu::Viewport{0, 0, 640, 480, std::clamp(oz - sz, 0.0f, kDepthMax) / kDepthMax,
                                        std::clamp(oz, 0.0f, kDepthMax) / kDepthMax});
  s.stateDirty = true;
  raster.rasterViewport = s.logicalViewport;
  raster.rasterScissor = s.logicalScissor;
}

void machine_efb_state() {
  GXState& s = g_gxState;
  const u32 blend = s.bpRegs[0x41];
  const u32 cmode1 = s.bpRegs[0x42];
  const bool has_alpha = (s.bpRegs[0x43] & 7) == 1;
  // Without stored alpha, destination alpha counts as one, so factor 6 becomes 1 (one) and factor
  // 7 becomes 0 (zero).
  auto factor = [has_alpha](u32 f) {
    if (has_alpha) return f;
    return f == 6 ? 1u : f == 7 ? 0u : f;
  };
  s.blendSrcFactor = factor((blend >> 8) & 7);
  s.blendDstFactor = factor((blend >> 5) & 7);
  if (has_alpha) {
    // Bit 8 enables the constant: 0x180 yields 0x80, while 0x080 yields 0xFFFFFFFF, the value for
    // "none".
    s.dstAlpha = (cmode1 & (1u << 8)) ? cmode1 & 0xFF : 0xFFFFFFFF;
    s.alphaUpdate = (blend >> 4) & 1;
  } else {
    s.dstAlpha = 0xFFFFFFFF;
    s.alphaUpdate = false;
  }
}

}  // namespace orlith::gx::fifo

// The framing is folded into the projection, so dirty must be set for the next machine_raster to
// rebuild it.
void morvik_orlith_retail_view_framing(f32 scale, f32 anchor_x, f32 anchor_y) {
  auto& raster = orlith::gx::fifo::machine_raster_state;
  raster.viewScale = scale;
  raster.viewAnchorX = anchor_x;
  raster.viewAnchorY = anchor_y;
  raster.dirty = true;
}

// Clears the split's shift, so a split has to be set again after each call to this function.
void morvik_orlith_retail_overlay(u32 columns, u32 rows, u32 tile_mask, u32 width, u32 height, f32 divisor) {
  auto& overlay = orlith::gx::fifo::machine_overlay;
  overlay.columns = columns;
  overlay.rows = rows;
  overlay.tileMask = tile_mask;
  overlay.width = width;
  overlay.height = height;
  overlay.divisor = divisor;
  overlay.shiftX = 0;
}

void morvik_orlith_retail_overlay_split(f32 split_x, f32 shift_x) {
  auto& overlay = orlith::gx::fifo::machine_overlay;
  overlay.splitX = split_x;
  overlay.shiftX = shift_x;
}
