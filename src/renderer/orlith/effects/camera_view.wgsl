// What the camera-driven effects share: the group-0 bindings, the uniform block View (the inverse view
// matrix by rows, the lens and the time with the sun) and the view-ray arithmetic. Placed after the
// full-target vertex stage and in front of each camera-driven program.
struct View {
  rows: array<vec4<f32>, 3>,
  // tan(vertical field of view / 2), aspect, near distance, sea level.
  lens: vec4<f32>,
  // seconds, then the unit direction toward the sun in world space (or zero).
  time: vec4<f32>,
};

@group(0) @binding(0) var s: sampler;
@group(0) @binding(1) var placeholder: texture_2d<f32>;
@group(0) @binding(2) var depth: texture_depth_2d;

fn depth_size() -> vec2<i32> {
  return vec2<i32>(textureDimensions(depth, 0));
}

fn depth_pixel(uv: vec2<f32>) -> vec2<i32> {
  return clamp(vec2<i32>(floor(uv * vec2<f32>(depth_size()))), vec2<i32>(0), depth_size() - 1);
}

// Reversed depth: 0 or less means nothing was drawn.
fn depth_at_pixel(pixel: vec2<i32>) -> f32 {
  return textureLoad(depth, clamp(pixel, vec2<i32>(0), depth_size() - 1), 0);
}

// View distance near / d at a depth pixel, 0 where nothing was drawn.
fn view_distance(v: View, pixel: vec2<i32>) -> f32 {
  let d = depth_at_pixel(pixel);
  if (d <= 0.0) {
    return 0.0;
  }
  return v.lens.z / d;
}

fn ndc_of(uv: vec2<f32>) -> vec2<f32> {
  return vec2<f32>(2.0 * uv.x - 1.0, 1.0 - 2.0 * uv.y);
}

// The view-space ray through a target coordinate, reaching depth 1.
fn view_ray(v: View, uv: vec2<f32>) -> vec3<f32> {
  let ndc = ndc_of(uv);
  return vec3<f32>(ndc.x * v.lens.x * v.lens.y, ndc.y * v.lens.x, -1.0);
}

fn world_direction(v: View, ray: vec3<f32>) -> vec3<f32> {
  return vec3<f32>(dot(v.rows[0].xyz, ray), dot(v.rows[1].xyz, ray), dot(v.rows[2].xyz, ray));
}

fn eye_of(v: View) -> vec3<f32> {
  return vec3<f32>(v.rows[0].w, v.rows[1].w, v.rows[2].w);
}

// The sun carried into view space by the transposed rotation.
fn view_sun(v: View) -> vec3<f32> {
  let sun = v.time.yzw;
  return vec3<f32>(v.rows[0].x * sun.x + v.rows[1].x * sun.y + v.rows[2].x * sun.z,
                   v.rows[0].y * sun.x + v.rows[1].y * sun.y + v.rows[2].y * sun.z,
                   v.rows[0].z * sun.x + v.rows[1].z * sun.y + v.rows[2].z * sun.z);
}

// Interleaved gradient noise, added where a smooth shade meets the 8-bit scene.
fn dither(pixel: vec2<f32>) -> f32 {
  return (fract(52.9829189 * fract(dot(pixel, vec2<f32>(0.06711056, 0.00583715)))) - 0.5) * 1.5 / 255.0;
}
