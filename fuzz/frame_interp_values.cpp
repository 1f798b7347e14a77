// Feeds frame interpolation's matrix tests, blends and draw capture arbitrary constants and vertex values:
// NaNs, infinities, huge and singular matrices, odd payload sizes and vertex counts. Nothing may invoke
// undefined behaviour or read outside the plan's buffers, and the record store and spatial grid must take
// whatever translations come of it. Then two game frames of such draws go through matching and blending,
// and the camera and vertex motions are derived from the same values.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "renderer/gxcore/interpolation/affine.hpp"
#include "renderer/gxcore/interpolation/blend_draw.hpp"
#include "renderer/gxcore/interpolation/camera_motion.hpp"
#include "renderer/gxcore/interpolation/copy_grid.hpp"
#include "renderer/gxcore/interpolation/draw_input.hpp"
#include "renderer/gxcore/interpolation/matrix_math.hpp"
#include "renderer/gxcore/interpolation/relative_motion.hpp"
#include "renderer/gxcore/interpolation/state.hpp"
#include "support/fuzz_bytes.hpp"

namespace fi = orlith::gfx::frame_interp;
using gxnative::gxcore::VertexShaderConstants;

namespace {

using Bytes = sablon::fuzzing::FuzzBytes;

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

  // Two game frames: the captured draw twice (a pair of copies), then again with other constants, vertices
  // and pixel constants.
  static gxnative::gxcore::PixelShaderConstants pixel_a, pixel_b;
  in.take(&pixel_a, 64);
  in.take(&pixel_b, 64);
  const auto flags = in.get<std::uint8_t>();
  fi::set_enabled(true);
  fi::set_steps(1 + flags % 7);
  fi::end_game_frame();
  input.key |= (flags & 8) != 0 ? 1 : 0;
  fi::blend_draw(input, a, false, &pixel_a);
  fi::blend_draw(input, a, true, (flags & 16) != 0 ? &pixel_a : nullptr);
  fi::end_game_frame();
  for (float& f : input.positions) f += in.get<float>();
  for (float& f : input.texcoords) f += in.get<float>();
  in.take(input.samples.data(), sizeof input.samples);
  input.haveSamples = (flags & 32) != 0;
  for (int copy = 0; copy < 2; ++copy) {
    fi::blend_draw(input, b, copy == 1, &pixel_b);
    for (int step = -1; step <= 7; ++step) {
      fi::blended_step(step);
      fi::blended_positions(step);
      fi::blended_texcoords(step);
      fi::blended_pixel(step);
    }
  }
  fi::frame_verdict();

  fi::Motion motion;
  motion.matrix = fi::compose(fi::position_matrix(b), inverse);
  if (fi::derive(motion)) {
    fi::plausible_relative(motion, b, a, rows, tolerance);
    fi::blend_relative(motion, a, b, flags % 7, out, rows);
  }
  fi::stood_before(motion, b, out);
  std::array<float, 9> moved{};
  in.take(moved.data(), sizeof moved);
  fi::vertex_motion(input.samples, moved, a, rows, out);
  fi::vote(fi::position_matrix(b), fi::position_matrix(a));
  fi::set_enabled(false);
  fi::end_game_frame();
  return 0;
}
