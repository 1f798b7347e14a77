// Scanout: YUY2 pixel pairs decoded to RGBA8 with the console's integer formulas, times a brightness.
@group(0) @binding(0) var<storage, read> src: array<u32>;
@group(0) @binding(1) var dst: texture_storage_2d<rgba8unorm, write>;
@group(0) @binding(2) var<uniform> level: vec4f;

fn channel(value: i32) -> f32 {
  return f32(clamp(value, 0, 255)) / 255.0;
}

@compute @workgroup_size(16, 8)
fn main(@builtin(global_invocation_id) id: vec3u) {
  let size = textureDimensions(dst);
  let pairs = size.x / 2u;
  if (id.x >= pairs || id.y >= size.y) {
    return;
  }
  let w = src[id.y * pairs + id.x];
  let d = i32((w >> 8u) & 255u) - 128;
  let e = i32(w >> 24u) - 128;
  for (var n = 0u; n < 2u; n++) {
    let luma = i32((w >> (16u * n)) & 255u);
    let k = 298 * (luma - 16);
    let rgb = vec3f(channel((k + 409 * e + 128) >> 8u), channel((k - 100 * d - 208 * e + 128) >> 8u),
                    channel((k + 516 * d + 128) >> 8u));
    textureStore(dst, vec2u(2u * id.x + n, id.y), vec4f(rgb * level.x, 1.0));
  }
}
