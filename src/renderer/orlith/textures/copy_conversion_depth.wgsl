// Depth EFB-copy conversion: the same triangle reads the EFB depth, stored reversed as 1 - z / 0xFFFFFF,
// back as the 24-bit GX depth; the fragment that follows splits it into the copy format's bytes.
struct UVTransform {
  offset: vec2f,
  scale: vec2f,
};

struct VertexOutput {
  @builtin(position) pos: vec4f,
  @location(0) uv: vec2f,
};

@group(0) @binding(0) var src: texture_depth_2d;
@group(0) @binding(1) var<uniform> uv_xf: UVTransform;

@vertex
fn vs_main(@builtin(vertex_index) index: u32) -> VertexOutput {
  var positions = array<vec2f, 3>(vec2f(-1.0, 1.0), vec2f(-1.0, -3.0), vec2f(3.0, 1.0));
  var uvs = array<vec2f, 3>(vec2f(0.0, 0.0), vec2f(0.0, 2.0), vec2f(2.0, 0.0));
  var out: VertexOutput;
  out.pos = vec4f(positions[index], 0.0, 1.0);
  out.uv = uvs[index] * uv_xf.scale + uv_xf.offset;
  return out;
}

fn gx_z24(uv: vec2f) -> u32 {
  let size = vec2f(textureDimensions(src));
  let texel = vec2i(clamp(floor(uv * size), vec2f(0.0), size - vec2f(1.0)));
  let depth = textureLoad(src, texel, 0);
  return min(u32(clamp(1.0 - depth, 0.0, 1.0) * 16777215.0 + 0.5), 0xFFFFFFu);
}

fn byte_of(z: u32, shift: u32) -> f32 {
  return f32((z >> shift) & 0xFFu) / 255.0;
}
