// Blends the blurred quarter-size scene over the frame by distance; where nothing was drawn, by a fixed
// background share.
override far_start: f32 = 8000.0;
override far_end: f32 = 30000.0;
override amount: f32 = 0.8;
override background: f32 = 0.35;
override debug_view: bool = false;

@group(0) @binding(0) var s: sampler;
@group(0) @binding(1) var blurred: texture_2d<f32>;
@group(0) @binding(2) var depth: texture_depth_2d;

@fragment
fn fs_far(in: VertexOutput) -> @location(0) vec4<f32> {
  let size = vec2<i32>(textureDimensions(depth, 0));
  let pixel = clamp(vec2<i32>(in.uv * vec2<f32>(size)), vec2<i32>(0), size - 1);
  let d = textureLoad(depth, pixel, 0);
  if (debug_view) {
    if (d <= 0.0) {
      return vec4<f32>(0.0, 0.0, 1.0, 1.0);
    }
    let grey = log2(1.0 / d) / 24.0;
    return vec4<f32>(grey, grey, grey, 1.0);
  }
  var f = background;
  if (d > 0.0) {
    f = smoothstep(far_start, far_end, 1.0 / max(d, 1e-9)) * amount;
  }
  return vec4<f32>(textureSampleLevel(blurred, s, in.uv, 0.0).rgb, f);
}
