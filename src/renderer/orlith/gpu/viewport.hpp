// A viewport in pixels of the render target, as recorded by the frame core and applied by the encoder.
#pragma once

namespace orlith::webgpu {

struct Viewport {
  float left;
  float top;
  float width;
  float height;
  float znear;
  float zfar;
};
static_assert(sizeof(Viewport) == 24);

}  // namespace orlith::webgpu
