// Scales the present source to the present viewport: bilinear, or an exact box filter for reductions of
// up to 16:1 per axis.
struct Uniforms {
  sampler_mode: u32,
  frame_width: f32,
  frame_height: f32,
};

@group(0) @binding(0) var<uniform> uniforms: Uniforms;
@group(0) @binding(1) var s: sampler;
@group(0) @binding(2) var t: texture_2d<f32>;

const kMaxTaps: i32 = 16;

fn overlap(cell: f32, lo: f32, hi: f32) -> f32 {
  return max(min(cell + 1.0, hi) - max(cell, lo), 0.0);
}

fn area_filter(p: vec2<f32>) -> vec4<f32> {
  let size = vec2<i32>(textureDimensions(t, 0));
  let source = vec2<f32>(size);
  let target_size = max(vec2<f32>(uniforms.frame_width, uniforms.frame_height), vec2<f32>(1.0));
  let lo = clamp((p - 0.5) / target_size, vec2<f32>(0.0), vec2<f32>(1.0)) * source;
  let hi = clamp((p + 0.5) / target_size, vec2<f32>(0.0), vec2<f32>(1.0)) * source;
  let first = vec2<i32>(floor(lo));
  let last = vec2<i32>(ceil(hi));
  var sum = vec4<f32>(0.0);
  var weights = 0.0;
  for (var row = 0; row < kMaxTaps; row = row + 1) {
    let y = first.y + row;
    if (y >= last.y) {
      break;
    }
    let wy = overlap(f32(y), lo.y, hi.y);
    for (var column = 0; column < kMaxTaps; column = column + 1) {
      let x = first.x + column;
      if (x >= last.x) {
        break;
      }
      let w = overlap(f32(x), lo.x, hi.x) * wy;
      let texel = clamp(vec2<i32>(x, y), vec2<i32>(0), size - 1);
      sum = sum + textureLoad(t, texel, 0) * w;
      weights = weights + w;
    }
  }
  return sum / max(weights, 0.000001);
}

@fragment
fn fs_main(in: VertexOutput) -> @location(0) vec4<f32> {
  var color: vec4<f32>;
  if (uniforms.sampler_mode == 1u) {
    color = area_filter(in.position.xy);
  } else {
    color = textureSample(t, s, in.uv);
  }
  return vec4<f32>(color.rgb, 1.0);
}
