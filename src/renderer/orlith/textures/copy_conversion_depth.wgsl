// Depth EFB-copy conversion: reads the EFB depth, stored reversed as 1 - z / 0xFFFFFF, back as the 24-bit
// GX depth; the fragment that follows splits it into the copy format's bytes.
@group(0) @binding(0) var src: texture_depth_2d;
@group(0) @binding(1) var<uniform> uv_xf: UVTransform;

fn gx_z24(uv: vec2f) -> u32 {
  let size = vec2f(textureDimensions(src));
  let texel = vec2i(clamp(floor(uv * size), vec2f(0.0), size - vec2f(1.0)));
  let depth = textureLoad(src, texel, 0);
  return min(u32(clamp(1.0 - depth, 0.0, 1.0) * 16777215.0 + 0.5), 0xFFFFFFu);
}

fn byte_of(z: u32, shift: u32) -> f32 {
  return f32((z >> shift) & 0xFFu) / 255.0;
}
