// Cloud shadows: drifting gradient-noise clouds darken the ground, taken from the depth or, where the view
// ray heads down to it, from the sea plane.
override strength: f32 = 0.28;
override scale: f32 = 7000.0;
override debug_view: bool = false;

@group(0) @binding(3) var<uniform> view: View;

// Two rounds of a linear congruential mix, wrapping in 32 bits.
fn pcg2d(seed: vec2<u32>) -> vec2<u32> {
  var v = seed * 1664525u + 1013904223u;
  v.x = v.x + v.y * 1664525u;
  v.y = v.y + v.x * 1664525u;
  v = v ^ (v >> vec2<u32>(16u));
  v.x = v.x + v.y * 1664525u;
  v.y = v.y + v.x * 1664525u;
  v = v ^ (v >> vec2<u32>(16u));
  return v;
}

fn corner(i: vec2<f32>, f: vec2<f32>, k: vec2<f32>) -> f32 {
  let h = pcg2d(bitcast<vec2<u32>>(vec2<i32>(i + k))).x;
  let angle = f32(h) * (6.283185307 / 4294967296.0);
  return dot(vec2<f32>(cos(angle), sin(angle)), f - k);
}

fn gradient_noise(p: vec2<f32>) -> f32 {
  let i = floor(p);
  let f = fract(p);
  let u = f * f * f * (f * (f * 6.0 - 15.0) + 10.0);
  let bottom = mix(corner(i, f, vec2<f32>(0.0, 0.0)), corner(i, f, vec2<f32>(1.0, 0.0)), u.x);
  let top = mix(corner(i, f, vec2<f32>(0.0, 1.0)), corner(i, f, vec2<f32>(1.0, 1.0)), u.x);
  return 0.5 + 0.9 * mix(bottom, top, u.y);
}

fn fbm(start: vec2<f32>) -> f32 {
  var p = start;
  var amplitude = 0.5;
  var sum = 0.0;
  for (var octave = 0; octave < 4; octave = octave + 1) {
    sum = sum + amplitude * gradient_noise(p);
    amplitude = amplitude * 0.5;
    p = vec2<f32>(0.8 * p.x - 0.6 * p.y, 0.6 * p.x + 0.8 * p.y) * 2.03 + vec2<f32>(17.0, 9.0);
  }
  return sum;
}

@fragment
fn fs_clouds(in: VertexOutput) -> @location(0) vec4<f32> {
  let eye = eye_of(view);
  let direction = world_direction(view, view_ray(view, in.uv));
  var sea = -1.0;
  if (direction.y < -0.0001) {
    sea = (view.lens.w - eye.y) / direction.y;
  }
  let d = depth_at_pixel(depth_pixel(in.uv));
  var world: vec3<f32>;
  if (d > 0.0 && (sea <= 0.0 || view.lens.z / d < 0.9 * sea)) {
    world = eye + direction * (view.lens.z / d);
  } else if (sea <= 0.0) {
    return vec4<f32>(1.0);
  } else {
    world = eye + direction * sea;
  }
  if (debug_view) {
    return vec4<f32>(fract(world.x / 1000.0), fract(world.z / 1000.0), fract(world.y / 500.0), 1.0);
  }
  let span = length(world - eye);
  let n = fbm(world.xz / scale + vec2<f32>(0.6, 0.25) * view.time.x * 0.02);
  let shade = smoothstep(0.42, 0.6, n) * strength * (1.0 - smoothstep(60000.0, 160000.0, span));
  var grey = 1.0 - shade;
  if (shade > 0.0) {
    grey = grey + dither(in.position.xy);
  }
  return vec4<f32>(grey, grey, grey, 1.0);
}
