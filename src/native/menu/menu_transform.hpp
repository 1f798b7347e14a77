// The System Menu's pane matrices computed natively: the local matrix from a pane's scale and
// translation (rotations of zero only), times its parent's global matrix or the view matrix, leaving
// the processor and guest memory exactly as the guest's own function leaves them, or declining with
// nothing changed.
#pragma once

#include "base/types.hpp"
#include "runtime/cpu_state.hpp"

struct WiiMenuTransformPlan {
  u32 pane;
  u32 info;
  u32 parent;
  u8 draw_flags;
  u8 pane_flags;
  float scale_read[2];
  float adjustment[2];  // 0 when not applied
  float translation[3];
  float scale[2];  // after the adjustment
  float rz[12];
  float t2[12];
  float t3[12];
  float local[12];
  float global[12];
  float outer[12];  // what the local matrix was multiplied with: the parent's global or the view matrix
};

// out = a x b for 3 x 4 affine matrices, every product and sum a separate single-precision operation.
void wii_menu_transform_concat(const float* a, const float* b, float* out);
// The plan for the pane in r30 and the draw information in r31.
bool wii_menu_transform_plan(CPUState* cpu, WiiMenuTransformPlan* out);
// The guest's matrix function, run natively from its entry at the hook address; false with nothing
// changed when any of its preconditions does not hold.
bool wii_menu_transform_apply(CPUState* cpu);
