// Edge light: a warm rim added where the depth drops away on the side facing the sun.
override strength: f32 = 0.4;

@group(0) @binding(3) var<uniform> view: View;

@fragment
fn fs_edge(in: VertexOutput) -> @location(0) vec4<f32> {
  let pixel = depth_pixel(in.uv);
  let z = view_distance(view, pixel);
  if (z <= 0.0 || z > 1500.0 || view.time.z < 0.05) {
    return vec4<f32>(0.0);
  }
  let l = view_sun(view);
  var direction = vec2<f32>(l.x, -l.y);
  if (length(direction) < 0.05) {
    direction = vec2<f32>(0.0, -1.0);
  }
  direction = normalize(direction);
  let scale = f32(depth_size().y) / 1080.0;
  var rim = 0.0;
  for (var i = 1; i <= 3; i = i + 1) {
    let offset = vec2<i32>(round(direction * f32(i) * 1.5 * scale));
    let n = view_distance(view, pixel + offset);
    if (n <= 0.0 || n > 1.5 * z + 100.0) {
      rim = max(rim, 1.0 - f32(i - 1) / 3.0);
    }
  }
  let fade = 1.0 - smoothstep(800.0, 1500.0, z);
  return vec4<f32>(vec3<f32>(1.0, 0.95, 0.82) * rim * strength * fade, 0.0);
}
