// Colour EFB-copy conversion: one triangle over the target samples the EFB through the copy's source
// rectangle; the fragment that follows writes the texel values of the copy format.
struct UVTransform {
  offset: vec2f,
  scale: vec2f,
};

struct VertexOutput {
  @builtin(position) pos: vec4f,
  @location(0) uv: vec2f,
};

@group(0) @binding(0) var src_samp: sampler;
@group(0) @binding(1) var src: texture_2d<f32>;
@group(0) @binding(2) var<uniform> uv_xf: UVTransform;

@vertex
fn vs_main(@builtin(vertex_index) index: u32) -> VertexOutput {
  var positions = array<vec2f, 3>(vec2f(-1.0, 1.0), vec2f(-1.0, -3.0), vec2f(3.0, 1.0));
  var uvs = array<vec2f, 3>(vec2f(0.0, 0.0), vec2f(0.0, 2.0), vec2f(2.0, 0.0));
  var out: VertexOutput;
  out.pos = vec4f(positions[index], 0.0, 1.0);
  out.uv = uvs[index] * uv_xf.scale + uv_xf.offset;
  return out;
}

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
