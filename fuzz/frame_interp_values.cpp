// Feeds frame interpolation's matrix tests, blends and draw capture arbitrary constants and vertex values:
// NaNs, infinities, huge and singular matrices, odd payload sizes and vertex counts. Nothing may invoke
// undefined behaviour or read outside the plan's buffers, and the record store and spatial grid must take
// whatever translations come of it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "renderer/gxcore/interpolation/copy_grid.hpp"
#include "renderer/gxcore/interpolation/draw_input.hpp"
#include "renderer/gxcore/interpolation/matrix_math.hpp"

namespace fi = orlith::gfx::frame_interp;
using gxnative::gxcore::VertexShaderConstants;

namespace {

// Takes bytes from the front of the input, zero once it runs out.
struct Bytes {
  const std::uint8_t* data;
  std::size_t size;
  void take(void* out, std::size_t n) {
    if (n == 0) return;
    const std::size_t have = n < size ? n : size;
    if (have != 0) std::memcpy(out, data, have);
    std::memset(static_cast<std::uint8_t*>(out) + have, 0, n - have);
    data += have;
    size -= have;
  }
  template <typename T>
  T get() {
    T value;
    take(&value, sizeof value);
    return value;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in{data, size};
  static VertexShaderConstants a, b, out;
  in.take(&a, 256);  // the position and normal matrices, projection and first texture matrices
  in.take(&b, 256);
  in.take(&a.transformmatrices, 64);
  in.take(&b.transformmatrices, 64);
  in.take(&a.lights, 32);
  in.take(&b.lights, 32);
  const auto rows = in.get<std::uint64_t>();
  const auto t = in.get<float>();
  const auto tolerance = in.get<double>();

  fi::plausible(a, b, rows, tolerance);
  fi::plausible_projection(fi::projection_matrix(a), fi::projection_matrix(b));
  fi::blend(a, b, t, out, rows);
  fi::Mat34d inverse;
  fi::affine_inverse(fi::position_matrix(a), inverse);
  fi::RotationScale rs;
  fi::rotation_and_scale(fi::position_matrix(b), rs);
  fi::Mat34f turned{};
  fi::blend_turn(fi::position_matrix(a), fi::position_matrix(b), t, turned);

  gxnative::gxcore::DrawPlan plan;
  const auto items = in.get<std::uint16_t>() % 1100;
  plan.vertex_items.resize(items * gxnative::gxcore::kPlanVertexFloats);
  in.take(plan.vertex_items.data(), plan.vertex_items.size() * sizeof(float));
  std::vector<std::uint8_t> payload(in.get<std::uint16_t>() % 4096);
  in.take(payload.data(), payload.size());
  plan.raw.vertex_bytes = payload.empty() ? nullptr : payload.data();
  plan.raw.payload_bytes = static_cast<std::uint32_t>(payload.size());
  plan.vertex_count = in.get<std::uint32_t>();
  plan.raw.pos_mtx_stride = in.get<std::uint8_t>();
  plan.raw.pos_mtx_offset = in.get<std::uint8_t>();
  plan.raw.pos_mtx_width = in.get<std::uint8_t>() % 4;
  plan.raw.direct = in.get<std::uint8_t>() & 1;
  plan.raw.primitive = in.get<std::uint8_t>();
  plan.raw.second_blend = in.get<std::uint8_t>();
  plan.raw.trace = {in.get<std::uint8_t>(), in.get<std::uint8_t>(), in.get<std::uint8_t>(), in.get<std::uint8_t>()};
  plan.pipeline_key.shader.num_tex_gens = in.get<std::uint8_t>();
  plan.pipeline_key.shader.has_pos_mtx_idx = in.get<std::uint8_t>() & 1;
  plan.pipeline_key.depth_test = in.get<std::uint8_t>() & 1;
  plan.pipeline_key.depth_write = in.get<std::uint8_t>() & 1;
  plan.vertex = b;
  // Keep the index reads inside the payload the way the plan's contract does: stride times count bytes.
  if (plan.raw.pos_mtx_stride != 0 && !payload.empty() &&
      std::uint64_t{plan.vertex_count} * plan.raw.pos_mtx_stride > payload.size()) {
    plan.vertex_count = static_cast<std::uint32_t>(payload.size() / plan.raw.pos_mtx_stride);
  }
  fi::DrawInput input;
  fi::capture_draw(plan, input, (rows & 1) != 0);

  std::vector<fi::Record> previous(2);
  previous[0].translation = {a.posnormalmatrix[0][3], a.posnormalmatrix[1][3], a.posnormalmatrix[2][3]};
  previous[1].translation = {input.box[0], input.box[1], 0};
  previous[1].followsCamera = 1;
  fi::CopyGrid grid;
  grid.nearest(1, inverse, previous, 0, 2, previous[1].translation, tolerance);
  return 0;
}
