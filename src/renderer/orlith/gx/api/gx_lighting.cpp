// Lighting calls: light objects filled on the CPU, their loads into the eight light slots, channel
// colours, the channel count and per-channel lighting control.
#include <cmath>

#include "renderer/orlith/gx/api/gx_api.hpp"
#include "renderer/orlith/gx/api/gx_mirror.hpp"
#include "renderer/orlith/gx/fifo_buffer.hpp"

using namespace orlith::gx::api;
namespace fifo = orlith::gx::fifo;

namespace {

// Prepares light objects in CPU memory and sends lights and channel settings to the XF registers.
// The GXInit calls change only the object, so edits reach a light slot when GXLoadLightObjImm is
// called again. Spot and distance helpers turn friendly parameters into the same coefficients that
// the raw attenuation calls store, so the last call wins. Channel colours and controls are written
// at once, while the channel count also marks the general mode word dirty.
constexpr u32 kXfLights = 0x600;
constexpr u32 kXfNumColors = 0x1009;
constexpr u32 kXfAmbient0 = 0x100A;
constexpr u32 kXfMaterial0 = 0x100C;
constexpr u32 kXfChannelCtrl0 = 0x100E;

// Red goes in the top byte: {0x40, 0x80, 0xC0, 0xFF} becomes 0x4080C0FF.
u32 color_word(GXColor c) { return u32{c.r} << 24 | u32{c.g} << 16 | u32{c.b} << 8 | c.a; }

void set_chan_color(u32 channel, GXColor color, std::array<u32, 2>& mirror, u32 base_address) {
  if (channel == GX_COLOR0A0 || channel == GX_COLOR1A1) {
    const u32 base = channel == GX_COLOR0A0 ? GX_COLOR0 : GX_COLOR1;
    set_chan_color(base, color, mirror, base_address);
    set_chan_color(base, color, mirror, base_address);
    return;
  }
  // A channel's colour and alpha ids share one register, because the packed word holds all four
  // components.
  const u32 slot = channel == GX_COLOR0 || channel == GX_ALPHA0 ? 0 : 1;
  mirror[slot] = color_word(color);
  write_xf(base_address + slot, mirror[slot]);
  __gx->bpWritePending = 0;
}

}  // namespace

void GXInitLightAttn(GXLightObj_* obj, f32 a0, f32 a1, f32 a2, f32 k0, f32 k1, f32 k2) {
  GXInitLightAttnA(obj, a0, a1, a2);
  GXInitLightAttnK(obj, k0, k1, k2);
}

void GXInitLightAttnA(GXLightObj_* obj, f32 a0, f32 a1, f32 a2) {
  obj->a0 = a0;
  obj->a1 = a1;
  obj->a2 = a2;
}

void GXInitLightAttnK(GXLightObj_* obj, f32 k0, f32 k1, f32 k2) {
  obj->k0 = k0;
  obj->k1 = k1;
  obj->k2 = k2;
}

// Chooses a0 + a1*x + a2*x*x, where x is the cosine of the angle from the light's axis and cr is
// that of the cutoff. With a cutoff of 60 degrees, cr is 0.5 and function 2 gives -1 + 2x: zero at
// the edge and 1 on the axis.
void GXInitLightSpot(GXLightObj_* obj, f32 cutoff, u32 spot_fn) {
  f32 a0 = 1, a1 = 0, a2 = 0;
  // Outside this range the factor stays a constant 1. A cutoff of zero is excluded because cr
  // would be 1 and the divisors below zero.
  if (cutoff > 0 && cutoff <= 90) {
    const f32 cr = std::cos((cutoff * 3.1415927f) / 180.0f);
    const f32 d = (1 - cr) * (1 - cr);
    switch (spot_fn) {
      case 1:
        // The steep slope makes an almost hard edge where x passes cr.
        a0 = -1000 * cr;
        a1 = 1000;
        a2 = 0;
        break;
      case 2:
        a0 = -cr / (1 - cr);
        a1 = 1 / (1 - cr);
        a2 = 0;
        break;
      case 3:
        a0 = 0;
        a1 = -cr / (1 - cr);
        a2 = 1 / (1 - cr);
        break;
      case 4:
        // Equals 1 - (1 - x)^2 / d, which falls smoothly from 1 on the axis to zero at the cutoff.
        a0 = cr * (cr - 2) / d;
        a1 = 2 / d;
        a2 = -1 / d;
        break;
      case 5:
        // Equals 4(x - cr)(1 - x) / d, a ring that is zero on the axis and at the cutoff and peaks
        // at 1 halfway between the two cosines.
        a0 = -4 * cr / d;
        a1 = 4 * (1 + cr) / d;
        a2 = -4 / d;
        break;
      case 6:
        a0 = 1 - 2 * cr * cr / d;
        // Equals 1 - 2(x - cr)^2 / d, so the peak sits at the cutoff angle itself.
        a1 = 4 * cr / d;
        a2 = -2 / d;
        break;
      default: break;
    }
  }
  GXInitLightAttnA(obj, a0, a1, a2);
}

// Picks k1 and k2 so that 1 / (1 + k1*d + k2*d*d) equals the reference brightness at the reference
// distance. For distance 100, brightness 0.5 and function 1, k1 is 0.01 and the result at 100 is 1
// / 2. Rejected inputs and other functions give no falloff.
void GXInitLightDistAttn(GXLightObj_* obj, f32 ref_dist, f32 ref_brightness, u32 dist_fn) {
  const f32 r = ref_dist;
  const f32 b = ref_brightness;
  f32 k1 = 0, k2 = 0;
  if (!(r < 0 || b < 0 || b >= 1)) {
    if (dist_fn == 1) {
      k1 = (1 - b) / (b * r);
    } else if (dist_fn == 2) {
      k1 = 0.5f * (1 - b) / (b * r);
      k2 = 0.5f * (1 - b) / (b * r * r);
    } else if (dist_fn == 3) {
      k2 = (1 - b) / (b * r * r);
    }
  }
  GXInitLightAttnK(obj, 1, k1, k2);
}

void GXInitLightPos(GXLightObj_* obj, f32 x, f32 y, f32 z) {
  obj->px = x;
  obj->py = y;
  obj->pz = z;
}

// The direction is stored negated, unlike the half-angle vector in GXInitSpecularDirHA, which is
// stored as given.
void GXInitLightDir(GXLightObj_* obj, f32 nx, f32 ny, f32 nz) {
  obj->nx = -nx;
  obj->ny = -ny;
  obj->nz = -nz;
}

// Stores the normalised half vector between the reversed light direction and +Z in the direction
// fields. For (0, 0, -1), hz is 2, m is 0.5 and the result is (0, 0, 1).
void GXInitSpecularDir(GXLightObj_* obj, f32 nx, f32 ny, f32 nz) {
  const f32 hz = 1 - nz;
  const f32 s = nx * nx + ny * ny + hz * hz;
  // A direction of (0, 0, 1) makes the sum zero; a zero scale then avoids dividing by zero.
  const f32 m = s == 0 ? 0 : 1 / std::sqrt(s);
  obj->nx = -nx * m;
  obj->ny = -ny * m;
  obj->nz = hz * m;
  // Places the light 2^20 units back along its direction. This uses the position fields, so a
  // later GXInitLightPos would replace it.
  GXInitLightPos(obj, nx * -1048576.0f, ny * -1048576.0f, nz * -1048576.0f);
}

void GXInitSpecularDirHA(GXLightObj_* obj, f32 nx, f32 ny, f32 nz, f32 hx, f32 hy, f32 hz) {
  GXInitLightPos(obj, nx * -1048576.0f, ny * -1048576.0f, nz * -1048576.0f);
  obj->nx = hx;
  obj->ny = hy;
  obj->nz = hz;
}

void GXInitLightColor(GXLightObj_* obj, GXColor color) {
  obj->color[0] = color.r;
  obj->color[1] = color.g;
  obj->color[2] = color.b;
  obj->color[3] = color.a;
}

void GXLoadLightObjImm(const GXLightObj_* obj, u32 light) {
  // The light id is a single-bit mask, and its logarithm is the slot: 0x08 gives slot 3, at
  // address 0x630. Zero is handled apart because its logarithm is not finite.
  const u32 slot = light == 0 ? 0 : static_cast<u32>(std::log2(static_cast<f64>(light)));
  write_xf_block_header(kXfLights + 16 * slot, 16);
  // Three zero words, the colour and twelve floats make exactly the 16 words announced in the
  // header; the two must change together.
  for (int i = 0; i < 3; ++i) fifo::write_u32(0);
  fifo::write_u32(u32{obj->color[0]} << 24 | u32{obj->color[1]} << 16 | u32{obj->color[2]} << 8 | obj->color[3]);
  for (f32 v :
       {obj->a0, obj->a1, obj->a2, obj->k0, obj->k1, obj->k2, obj->px, obj->py, obj->pz, obj->nx, obj->ny, obj->nz}) {
    fifo::write_f32(v);
  }
}

void GXSetChanAmbColor(u32 channel, GXColor color) {
  set_chan_color(channel, color, __gx->ambientColorWords, kXfAmbient0);
}

void GXSetChanMatColor(u32 channel, GXColor color) {
  set_chan_color(channel, color, __gx->materialColorWords, kXfMaterial0);
}

void GXSetNumChans(u8 count) {
  __gx->genModeWord = set_field(__gx->genModeWord, 4, 3, count);
  write_xf(kXfNumColors, count);
  __gx->dirtyGroups |= kDirtyGenMode;
}

// Combined channels are split into a colour and an alpha call, the alpha id being two above the
// colour id.
void GXSetChanCtrl(u32 channel, u8 enable, u32 amb_src, u32 mat_src, u32 light_mask, u32 diff_fn, u32 attn_fn) {
  if (channel == GX_COLOR0A0 || channel == GX_COLOR1A1) {
    const u32 color = channel == GX_COLOR0A0 ? GX_COLOR0 : GX_COLOR1;
    GXSetChanCtrl(color, enable, amb_src, mat_src, light_mask, diff_fn, attn_fn);
    GXSetChanCtrl(color + 2, enable, amb_src, mat_src, light_mask, diff_fn, attn_fn);
    return;
  }
  // The light mask is split: lights 0-3 go to bits 2-5 and lights 4-7 to bits 11-14, so mask 0x81
  // sets 0x4 and 0x4000. Attenuation function 2 forces the diffuse field to zero and clears bit 9;
  // function 0 clears bit 10.
  u32 word = (mat_src & 1) | (u32{enable} & 1) << 1 | (light_mask & 0xF) << 2 | (amb_src & 1) << 6 |
             (attn_fn == 2 ? 0 : diff_fn & 3) << 7 | (attn_fn != 2 ? 1u : 0u) << 9 | (attn_fn != 0 ? 1u : 0u) << 10 |
             ((light_mask >> 4) & 0xF) << 11;
  write_xf(kXfChannelCtrl0 + channel, word);
  __gx->bpWritePending = 0;
}
