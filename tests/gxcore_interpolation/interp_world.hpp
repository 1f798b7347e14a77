// A small world for the matching and blending tests: interpolation switched on with a chosen number of
// in-between frames, constants built from plain matrices, and game frames ended between the draws.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>

#include "renderer/gxcore/interpolation/affine.hpp"
#include "renderer/gxcore/interpolation/blend_draw.hpp"
#include "renderer/gxcore/interpolation/camera_motion.hpp"
#include "renderer/gxcore/interpolation/copy_grid.hpp"
#include "renderer/gxcore/interpolation/frame_store.hpp"
#include "renderer/gxcore/interpolation/matching.hpp"
#include "renderer/gxcore/interpolation/state.hpp"

namespace interp_world {

namespace fi = orlith::gfx::frame_interp;
using fi::Mat34d;
using fi::Mat34f;
using gxnative::gxcore::VertexShaderConstants;

inline constexpr double kPi = 3.14159265358979323846;

// A turn by `degrees` about the unit axis (x, y, z), as a 3x4 matrix with translation t.
inline Mat34d turn(double degrees, std::array<double, 3> axis, std::array<double, 3> t = {0, 0, 0}) {
  const double a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a), k = 1 - c;
  const auto [x, y, z] = axis;
  return {c + x * x * k,     x * y * k - z * s, x * z * k + y * s, t[0],
          y * x * k + z * s, c + y * y * k,     y * z * k - x * s, t[1],
          z * x * k - y * s, z * y * k + x * s, c + z * z * k,     t[2]};
}

inline Mat34d translate(double x, double y, double z) { return {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z}; }

inline VertexShaderConstants constants(const Mat34d& position, bool perspective = true) {
  VertexShaderConstants c{};
  for (int r = 0; r < 3; ++r) {
    for (int col = 0; col < 4; ++col) {
      c.posnormalmatrix[static_cast<std::size_t>(r)][static_cast<std::size_t>(col)] =
          static_cast<float>(position[static_cast<std::size_t>(4 * r + col)]);
    }
  }
  c.projection[0] = {1.2f, 0, 0, 0};
  c.projection[1] = {0, 1.6f, 0, 0};
  c.projection[2] = {0, 0, -1.0f, -1.0f};
  c.projection[3] = perspective ? gxnative::gxcore::Vec4f{0, 0, -1.0f, 0} : gxnative::gxcore::Vec4f{0, 0, 0, 1.0f};
  return c;
}

inline fi::DrawInput keyed(std::uint64_t key) {
  fi::DrawInput in;
  in.key = key;
  return in;
}

inline std::uint64_t counter(fi::Counter c) { return fi::state().frameCounts[static_cast<std::size_t>(c)]; }

inline Mat34d blended_position(int step) { return fi::to_double(fi::position_matrix(*fi::blended_step(step))); }

// Interpolation on with `steps` in-between frames, no previous frame and no motion; off again after.
class World : public ::testing::Test {
 protected:
  void SetUp() override { start(1); }
  void TearDown() override {
    fi::state().enabled = false;
    fi::end_game_frame();
    fi::state().enabled = false;
  }

  // Starts afresh: the next frame has no previous frame.
  static void start(int steps) {
    fi::ModuleState& s = fi::state();
    s.enabled = false;
    fi::end_game_frame();  // forgets the stores and motions
    s.enabled = true;
    s.log = false;
    s.logFrames = false;
    fi::set_steps(steps);
    s.frameSteps = steps;
    s.frameSkipped = false;
    s.frameCounts = {};
    fi::frame_store().forget();
    fi::forget_motions();
    fi::copy_grid().clear();
  }

  // Ends the game frame: what was drawn becomes the previous frame.
  static void next_frame() {
    fi::end_game_frame();
    ASSERT_FALSE(fi::frame_skipped());
  }

  static VertexShaderConstants* offer(std::uint64_t key, const VertexShaderConstants& c, bool same = false) {
    return fi::blend_draw(keyed(key), c, same, nullptr);
  }

  static void expect_near(const Mat34d& got, const Mat34d& want, double tolerance, const char* what) {
    for (std::size_t i = 0; i < 12; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << " element " << i;
  }
};

}  // namespace interp_world
