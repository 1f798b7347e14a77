// Sun shadows: from each pixel a short march toward the sun through the depth buffer; a march point that
// falls behind the surface seen there puts the pixel in shadow. Drawn at quarter size as a grey shade.
override strength: f32 = 0.35;
override reach: f32 = 1500.0;

@group(0) @binding(3) var<uniform> view: View;

@fragment
fn fs_sun(in: VertexOutput) -> @location(0) vec4<f32> {
  let z = view_distance(view, depth_pixel(in.uv));
  let sun = view.time.yzw;
  if (z <= 0.0 || sun.y < 0.05) {
    return vec4<f32>(1.0);
  }
  let tan_half = view.lens.x;
  let aspect = view.lens.y;
  let near = view.lens.z;
  let p = view_ray(view, in.uv) * z;
  let l = normalize(view_sun(view));
  let jitter = fract(sin(dot(in.position.xy, vec2<f32>(12.9898, 78.233))) * 43758.5453);
  var shadowed = false;
  for (var i = 0; i < 24; i = i + 1) {
    let t = 20.0 + (reach - 20.0) * (f32(i) + jitter) / 24.0;
    let q = p + l * t;
    if (-q.z <= near) {
      break;
    }
    let c = vec2<f32>((q.x / -q.z / (tan_half * aspect)) / 2.0 + 0.5, 0.5 - (q.y / -q.z / tan_half) / 2.0);
    if (any(c < vec2<f32>(0.0)) || any(c > vec2<f32>(1.0))) {
      break;
    }
    let surface = view_distance(view, depth_pixel(c));
    let behind = -q.z - surface;
    if (surface > 0.0 && 12.0 + 0.004 * surface < behind && behind < 250.0) {
      shadowed = true;
      break;
    }
  }
  if (!shadowed) {
    return vec4<f32>(1.0);
  }
  let fade = (1.0 - smoothstep(4000.0, 9000.0, z)) * smoothstep(0.05, 0.25, sun.y);
  let shade = 1.0 - strength * fade;
  return vec4<f32>(shade, shade, shade, 1.0);
}
