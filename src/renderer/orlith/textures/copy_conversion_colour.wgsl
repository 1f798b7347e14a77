// Colour EFB-copy conversion: samples the EFB; the fragment that follows writes the texel values of the
// copy format.
@group(0) @binding(0) var src_samp: sampler;
@group(0) @binding(1) var src: texture_2d<f32>;
@group(0) @binding(2) var<uniform> uv_xf: UVTransform;

fn to_byte(v: f32) -> u32 {
  return u32(clamp(floor(v * 255.0 + 0.5), 0.0, 255.0));
}

// Studio-range luma of the console's copy unit, in whole bytes.
fn intensity(rgb: vec3f) -> f32 {
  let y = (66u * to_byte(rgb.r) + 129u * to_byte(rgb.g) + 25u * to_byte(rgb.b) + 4096u + 128u) >> 8u;
  return f32(y) / 255.0;
}

fn quantize4(v: f32) -> f32 {
  return floor(v * 16.0) / 15.0;
}
