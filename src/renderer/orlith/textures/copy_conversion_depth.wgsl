// Depth EFB-copy conversion: reads the EFB depth, stored reversed as 1 - z / 0xFFFFFF, back as the 24-bit
// GX depth; the fragment that follows splits it into the copy format's bytes.
@group(0) @binding(0) var src: texture_depth_2d;
@group(0) @binding(1) var<uniform> uv_xf: UVTransform;

// round((1 - d) x 0xFFFFFF), ties upward, for the exact value of the float d, in integers: 32-bit floats
// cannot hold the half that rounding adds once the product passes 2^23. With d = m / 2^s (m the 24-bit
// significand), d x 0xFFFFFF = m x (2^24 - 1) / 2^s = ((m - 1) x 2^24 + (2^24 - m)) / 2^s.
fn z24_of_stored(depth: f32) -> u32 {
  let bits = bitcast<u32>(depth);
  let exponent = (bits >> 23u) & 0xFFu;
  if ((bits >> 31u) != 0u || exponent == 0u) {
    return 0xFFFFFFu;  // zero, negative or too small to matter
  }
  if (exponent >= 127u) {
    return 0u;  // one or more, or not a number
  }
  let m = (bits & 0x7FFFFFu) | 0x800000u;
  let high = m - 1u;
  let k = 126u - exponent;  // s - 24, so that the product's integer part is high >> k
  if (k >= 25u) {
    return 0xFFFFFFu;
  }
  var whole = high;
  var up = (0x1000000u - m) > 0x800000u;
  if (k > 0u) {
    whole = high >> k;
    // The low 24 bits, 2^24 - m, are never zero, so a fraction of exactly one half never occurs here.
    up = (high & ((1u << k) - 1u)) >= (1u << (k - 1u));
  }
  return 0xFFFFFFu - whole - select(0u, 1u, up);
}

fn gx_z24(uv: vec2f) -> u32 {
  let size = vec2f(textureDimensions(src));
  let texel = vec2i(clamp(floor(uv * size), vec2f(0.0), size - vec2f(1.0)));
  return z24_of_stored(textureLoad(src, texel, 0));
}

fn byte_of(z: u32, shift: u32) -> f32 {
  return f32((z >> shift) & 0xFFu) / 255.0;
}
