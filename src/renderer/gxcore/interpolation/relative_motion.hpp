// A draw's change between two game frames taken as a combination of rigid motions rather than a difference
// of matrices: where it stood before if it stood still while the camera moved, a plausibility test with the
// camera's motion taken out, the rigid motion of vertex data that a game rewrote in place of its matrix, and
// the blend of one in-between step in the camera's part and the object's own part.
#pragma once

#include <array>
#include <cstdint>

#include "renderer/gxcore/interpolation/camera_motion.hpp"
#include "renderer/gxcore/interpolation/constants_pool.hpp"
#include "renderer/gxcore/interpolation/matrix_math.hpp"

namespace orlith::gfx::frame_interp {

// The constants the draw would have had in the previous frame had its object stood still in the world
// while the camera moved by `m`. False when the motion does not invert.
bool stood_before(const Motion& m, const VertexShaderConstants& current, VertexShaderConstants& out);

// The plausibility of a pair with the camera's part of the motion removed from the current constants;
// `m` must be derived and valid.
bool plausible_relative(const Motion& m, const VertexShaderConstants& current, const VertexShaderConstants& previous,
                        std::uint64_t rows, double tolerance);

// Finds the rigid motion that took the previous frame's three sample positions to the current ones and
// folds its inverse into the previous constants, so that those constants draw the current vertex data where
// the previous frame showed it. False when nothing moved or the data did not move rigidly.
bool vertex_motion(const std::array<float, 9>& before, const std::array<float, 9>& after,
                   const VertexShaderConstants& previous, std::uint64_t rows, VertexShaderConstants& out);

// One in-between step: the camera's part by the motion's partial step, the object's own part blended in the
// previous frame's eye space. `m` must be derived and valid.
void blend_relative(const Motion& m, const VertexShaderConstants& previous, const VertexShaderConstants& current,
                    int step, VertexShaderConstants& out, std::uint64_t rows);
// The same for steps 0 .. frame_steps() - 1 into out[0 ..], working out once what does not depend on the
// step. `sources` tell what each slot of `out` holds of the pooled record `pooled` (the current record's
// entry, or null when it has none), and are brought up to date. `diff`: the difference of the two records
// when the caller knows it already; `previous_pooled`: the previous record's entry, when it has one.
void blend_relative_steps(const Motion& m, const VertexShaderConstants& previous, const VertexShaderConstants& current,
                          VertexShaderConstants* out, SlotSource* sources, const ConstantsPool::Source* pooled,
                          std::uint64_t rows, const ConstantsDiff* diff = nullptr,
                          const ConstantsPool::Source* previous_pooled = nullptr);

// Bit g: position-matrix group g of the matrix memory is named by the row mask; all ten when the mask
// names a row past the position matrices.
std::uint32_t used_matrix_groups(std::uint64_t rows);

}  // namespace orlith::gfx::frame_interp
