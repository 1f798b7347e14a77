// Screen-space ambient occlusion from the scene depth, drawn at quarter size as a grey shade.
override radius: f32 = 30.0;
override strength: f32 = 0.6;

@group(0) @binding(0) var s: sampler;
@group(0) @binding(1) var unused: texture_2d<f32>;
@group(0) @binding(2) var depth: texture_depth_2d;

fn distance_at(uv: vec2<f32>) -> f32 {
  let size = vec2<i32>(textureDimensions(depth, 0));
  let pixel = clamp(vec2<i32>(uv * vec2<f32>(size)), vec2<i32>(0), size - 1);
  let d = textureLoad(depth, pixel, 0);
  if (d <= 0.0) {
    return 0.0;
  }
  return 1.0 / d;
}

@fragment
fn fs_ao(in: VertexOutput) -> @location(0) vec4<f32> {
  let z = distance_at(in.uv);
  if (z == 0.0) {
    return vec4<f32>(1.0);
  }
  let size = vec2<f32>(textureDimensions(depth, 0));
  let reach = vec2<f32>(size.y / size.x, 1.0) * 0.87 * radius / z;
  var occlusion = 0.0;
  for (var i = 0; i < 6; i = i + 1) {
    let angle = f32(i) * 0.5236 + 0.26;
    let offset = vec2<f32>(cos(angle), sin(angle)) * reach * (f32(i % 3) + 1.0) / 3.0;
    let a = distance_at(in.uv + offset);
    let b = distance_at(in.uv - offset);
    if (a > 0.0 && b > 0.0) {
      let crease = z - (a + b) / 2.0;
      occlusion = occlusion + clamp(crease / (0.25 * radius), 0.0, 1.0) * clamp(2.0 - crease / radius, 0.0, 1.0);
    }
  }
  let shade = 1.0 - strength * occlusion / 6.0;
  return vec4<f32>(shade, shade, shade, 1.0);
}
