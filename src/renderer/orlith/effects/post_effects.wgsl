// The post effects' shared program: bright pass, separable blur, downsample, occlusion apply and bloom
// composite. The full-target vertex stage is placed in front of it.
override threshold: f32 = 0.72;
override strength: f32 = 0.35;

@group(0) @binding(0) var s: sampler;
@group(0) @binding(1) var source: texture_2d<f32>;

fn texel() -> vec2<f32> {
  return 1.0 / vec2<f32>(textureDimensions(source, 0));
}

fn dither(pixel: vec2<f32>) -> f32 {
  return (fract(52.9829189 * fract(dot(pixel, vec2<f32>(0.06711056, 0.00583715)))) - 0.5) * 1.5 / 255.0;
}

fn four_sample_mean(uv: vec2<f32>) -> vec3<f32> {
  let t = texel();
  var sum = textureSampleLevel(source, s, uv + vec2<f32>(-t.x, -t.y), 0.0).rgb;
  sum = sum + textureSampleLevel(source, s, uv + vec2<f32>(t.x, -t.y), 0.0).rgb;
  sum = sum + textureSampleLevel(source, s, uv + vec2<f32>(-t.x, t.y), 0.0).rgb;
  sum = sum + textureSampleLevel(source, s, uv + vec2<f32>(t.x, t.y), 0.0).rgb;
  return sum * 0.25;
}

@fragment
fn fs_bright(in: VertexOutput) -> @location(0) vec4<f32> {
  let colour = four_sample_mean(in.uv);
  let luminance = dot(colour, vec3<f32>(0.2126, 0.7152, 0.0722));
  return vec4<f32>(colour * smoothstep(threshold, 1.0, luminance), 1.0);
}

const kWeights = array<f32, 5>(0.227027, 0.1945946, 0.1216216, 0.054054, 0.016216);

fn blur(uv: vec2<f32>, direction: vec2<f32>) -> vec4<f32> {
  let step = direction * texel() * 1.5;
  var sum = textureSampleLevel(source, s, uv, 0.0).rgb * kWeights[0];
  for (var i = 1; i < 5; i = i + 1) {
    let offset = step * f32(i);
    sum = sum + textureSampleLevel(source, s, uv + offset, 0.0).rgb * kWeights[i];
    sum = sum + textureSampleLevel(source, s, uv - offset, 0.0).rgb * kWeights[i];
  }
  return vec4<f32>(sum, 1.0);
}

@fragment
fn fs_blur_h(in: VertexOutput) -> @location(0) vec4<f32> {
  return blur(in.uv, vec2<f32>(1.0, 0.0));
}

@fragment
fn fs_blur_v(in: VertexOutput) -> @location(0) vec4<f32> {
  return blur(in.uv, vec2<f32>(0.0, 1.0));
}

@fragment
fn fs_down(in: VertexOutput) -> @location(0) vec4<f32> {
  return vec4<f32>(four_sample_mean(in.uv), 1.0);
}

@fragment
fn fs_ao_apply(in: VertexOutput) -> @location(0) vec4<f32> {
  var shade = textureSampleLevel(source, s, in.uv, 0.0).rgb;
  if (shade.g < 0.999) {
    shade = shade + vec3<f32>(dither(in.position.xy));
  }
  return vec4<f32>(shade, 1.0);
}

@fragment
fn fs_composite(in: VertexOutput) -> @location(0) vec4<f32> {
  let glow = textureSampleLevel(source, s, in.uv, 0.0).rgb * strength;
  if (max(glow.r, max(glow.g, glow.b)) > 0.002) {
    return vec4<f32>(max(glow + vec3<f32>(dither(in.position.xy)), vec3<f32>(0.0)), 0.0);
  }
  return vec4<f32>(max(glow, vec3<f32>(0.0)), 0.0);
}
