// Torch light: up to 16 flickering point lights added over the scene from its depth.
override strength: f32 = 0.35;
override radius_scale: f32 = 3.0;

struct Light {
  // x, y, z in world units, then the radius.
  place: vec4<f32>,
  // red, green, blue from 0 to 1, then the flicker amount.
  colour: vec4<f32>,
};

struct Torches {
  view: View,
  count: vec4<f32>,
  lights: array<Light, 16>,
};

@group(0) @binding(3) var<uniform> torches: Torches;

@fragment
fn fs_torch(in: VertexOutput) -> @location(0) vec4<f32> {
  let v = torches.view;
  let d = depth_at_pixel(depth_pixel(in.uv));
  if (d <= 0.0) {
    return vec4<f32>(0.0);
  }
  let world = eye_of(v) + world_direction(v, view_ray(v, in.uv)) * (v.lens.z / d);
  let count = min(u32(max(torches.count.x, 0.0)), 16u);
  var glow = vec3<f32>(0.0);
  for (var i = 0u; i < count; i = i + 1u) {
    let light = torches.lights[i];
    let falloff = clamp(1.0 - length(world - light.place.xyz) / (light.place.w * radius_scale), 0.0, 1.0);
    let flicker = 1.0 + light.colour.w * 0.15 * sin(v.time.x * 9.0 + f32(i) * 1.7);
    glow = glow + light.colour.rgb * falloff * falloff * flicker;
  }
  return vec4<f32>(glow * strength, 0.0);
}
