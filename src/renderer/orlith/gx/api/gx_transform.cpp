// Transform calls: projection, immediate matrix loads, the current matrix, the viewport and GXProject.
#include "renderer/orlith/gx/api/gx_api.hpp"
#include "renderer/orlith/gx/api/gx_mirror.hpp"
#include "renderer/orlith/gx/fifo_buffer.hpp"

using namespace orlith::gx::api;
namespace fifo = orlith::gx::fifo;

namespace {

constexpr u32 kXfViewport = 0x101A;
constexpr u32 kXfProjection = 0x1020;
constexpr u32 kXfNormalMatrices = 0x400;

// Seven words: six floats and then the projection kind as an integer. The header count must match,
// or the reader would take the following words for part of this block.
void send_projection() {
  write_xf_block_header(kXfProjection, 7);
  for (f32 p : __gx->projectionParams) fifo::write_f32(p);
  fifo::write_u32(__gx->projectionKind);
  __gx->bpWritePending = 0;
}

// Writes the matrix row by row. Asking for three columns leaves out the translation, as normal
// matrices need.
void send_rows(const f32 m[3][4], u32 rows, u32 columns) {
  for (u32 r = 0; r < rows; ++r) {
    for (u32 c = 0; c < columns; ++c) fifo::write_f32(m[r][c]);
  }
}

}  // namespace

void GXSetProjection(const f32 m[4][4], u32 type) {
  auto& p = __gx->projectionParams;
  const bool ortho = type == 1;
  // Six of the sixteen elements are enough. An orthographic projection takes its offsets from
  // column 3, a perspective one takes the matching terms from column 2.
  p = {m[0][0], ortho ? m[0][3] : m[0][2], m[1][1], ortho ? m[1][3] : m[1][2], m[2][2], m[2][3]};
  __gx->projectionKind = type;
  send_projection();
}

void GXSetProjectionv(const f32 v[7]) {
  // The vector form is the kind as a float followed by the six parameters in stored order, the
  // layout GXProject() reads from `pm`. A first value other than 0 counts as orthographic.
  __gx->projectionKind = v[0] == 0.0f ? 0 : 1;
  for (u32 i = 0; i < 6; ++i) __gx->projectionParams[i] = v[i + 1];
  send_projection();
}

// An id counts rows of four floats, so id 3 starts at address 12. The same id in GXLoadNrmMtxImm()
// starts 9 words into the normal matrices, which keeps position and normal matrices paired.
void GXLoadPosMtxImm(const f32 m[3][4], u32 id) {
  write_xf_block_header(id * 4, 12);
  send_rows(m, 3, 4);
}

void GXLoadNrmMtxImm(const f32 m[3][4], u32 id) {
  write_xf_block_header(kXfNormalMatrices + id * 3, 9);
  send_rows(m, 3, 3);
}

void GXLoadTexMtxImm(const f32 m[3][4], u32 id, u32 type) {
  // Ids from 64 up live in a second area: id 30 maps to address 120, id 64 to 0x400 + 256 = 0x500.
  const u32 address = id < 64 ? id * 4 : kXfNormalMatrices + id * 4;
  const u32 rows = type == 1 ? 2 : 3;
  write_xf_block_header(address, rows * 4);
  send_rows(m, rows, 4);
}

void GXSetCurrentMtx(u32 id) {
  __gx->matrixIndexWord0 = set_field(__gx->matrixIndexWord0, 0, 6, id);
  __GXSetMatrixIndex(GX_VA_PNMTXIDX);
}

void GXSetViewportJitter(f32 left, f32 top, f32 width, f32 height, f32 near_z, f32 far_z, u32 field) {
  // Field 0 moves the viewport up half a line, and the mirror stores the moved top.
  if (field == 0) top -= 0.5f;
  GXData& gx = *__gx;
  gx.viewportLeft = left;
  gx.viewportTop = top;
  gx.viewportWidth = width;
  gx.viewportHeight = height;
  gx.viewportNear = near_z;
  gx.viewportFar = far_z;
  const f32 sx = width * 0.5f;
  const f32 sy = (-height) * 0.5f;
  const f32 zmin = near_z * 16777215.0f;
  const f32 zmax = far_z * 16777215.0f;
  // For 640 by 480 at the origin with depth 0 to 1 this gives 320, -240, 16777215, 660, 580 and
  // 16777215. The height scale is negative because screen y runs downwards.
  const f32 values[6] = {sx, sy, zmax - zmin, (sx + left) + 340.0f, (top - sy) + 340.0f, zmax};
  write_xf_block_header(kXfViewport, 6);
  for (f32 v : values) fifo::write_f32(v);
  gx.bpWritePending = 0;
}

void GXSetViewport(f32 left, f32 top, f32 width, f32 height, f32 near_z, f32 far_z) {
  GXSetViewportJitter(left, top, width, height, near_z, far_z, 1);
}

void GXProject(f32 x, f32 y, f32 z, const f32 m[3][4], const f32 pm[7], const f32 vp[6], f32* sx, f32* sy, f32* sz) {
  const f32 ex = ((m[0][0] * x + m[0][1] * y) + m[0][2] * z) + m[0][3];
  const f32 ey = ((m[1][0] * x + m[1][1] * y) + m[1][2] * z) + m[1][3];
  const f32 ez = ((m[2][0] * x + m[2][1] * y) + m[2][2] * z) + m[2][3];
  f32 xc = ex * pm[1];
  f32 yc = ey * pm[3];
  const f32 zc = ez * pm[5] + pm[6];
  f32 w;
  if (pm[0] == 0.0f) {
    xc = xc + ez * pm[2];
    yc = yc + ez * pm[4];
    // View space looks along negative z, so points in front of the eye have a negative ez and get
    // a positive w.
    w = -1.0f / ez;
  } else {
    xc = xc + pm[2];
    yc = yc + pm[4];
    w = 1.0f;
  }
  *sx = ((xc * vp[2]) * 0.5f) * w + vp[0] + vp[2] * 0.5f;
  *sy = ((-yc * vp[3]) * 0.5f) * w + vp[1] + vp[3] * 0.5f;
  *sz = ((vp[5] - vp[4]) * zc) * w + vp[5];
}
