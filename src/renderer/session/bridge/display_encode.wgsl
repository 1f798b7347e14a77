// A display copy: the EFB band filtered vertically with three row weights and converted to YUY2 with the
// console's integer formulas, chroma centred on the even pixel. One invocation writes one pixel pair.
@group(0) @binding(0) var src: texture_2d<f32>;
@group(0) @binding(1) var<storage, read_write> dst: array<u32>;

struct CopyParams {
  weights: vec4u,   // top, middle, bottom, row offset
  geometry: vec4u,  // output width, output height, 0, distance between taps
  origin: vec4u,    // column offset, first row, last row (0: the source's last), 0
}
@group(0) @binding(2) var<uniform> params: CopyParams;

fn fetch(column: i32, row: i32) -> vec3i {
  let dims = vec2i(textureDimensions(src));
  var last = dims.y - 1;
  if (params.origin.z != 0u) {
    last = i32(params.origin.z);
  }
  let r = clamp(row, i32(params.origin.y), last);
  let c = clamp(column, 0, dims.x - 1);
  let texel = textureLoad(src, vec2i(c, r), 0);
  return vec3i(texel.rgb * 255.0 + 0.5);
}

fn filtered(px: i32, j: i32) -> vec3i {
  let r = j + i32(params.weights.w);
  let c = px + i32(params.origin.x);
  let m = fetch(c, r);
  let w = vec3i(params.weights.xyz);
  if (w.x == 0 && w.y == 64 && w.z == 0) {
    return m;
  }
  let n = i32(params.geometry.w);
  let sum = fetch(c, r - n) * w.x + m * w.y + fetch(c, r + n) * w.z;
  return min(sum >> vec3u(6u), vec3i(255));
}

fn yuv(c: vec3i) -> vec3i {
  let y = ((66 * c.r + 129 * c.g + 25 * c.b + 128) >> 8u) + 16;
  let u = ((-38 * c.r - 74 * c.g + 112 * c.b + 128) >> 8u) + 128;
  let v = ((112 * c.r - 94 * c.g - 18 * c.b + 128) >> 8u) + 128;
  return vec3i(y, u, v);
}

// The console's YUV to RGB, for the full-resolution variant of this shader.
fn rgba(luma: u32, u: u32, v: u32) -> vec4f {
  let d = i32(u) - 128;
  let e = i32(v) - 128;
  let k = 298 * (i32(luma) - 16);
  let r = clamp((k + 409 * e + 128) >> 8u, 0, 255);
  let g = clamp((k - 100 * d - 208 * e + 128) >> 8u, 0, 255);
  let b = clamp((k + 516 * d + 128) >> 8u, 0, 255);
  return vec4f(vec3f(f32(r), f32(g), f32(b)) / 255.0, 1.0);
}

@compute @workgroup_size(16, 8)
fn main(@builtin(global_invocation_id) id: vec3u) {
  let size = params.geometry.xy;
  if (id.x >= size.x / 2u || id.y >= size.y) {
    return;
  }
  let px = i32(id.x) * 2;
  let j = i32(id.y);
  let a = yuv(filtered(px, j));
  let b = yuv(filtered(px + 1, j));
  let l = yuv(filtered(px - 1, j));
  let y0 = u32(clamp(a.x, 0, 255));
  let y1 = u32(clamp(b.x, 0, 255));
  let u = u32(clamp((l.y + 2 * a.y + b.y) >> 2u, 0, 255));
  let v = u32(clamp((l.z + 2 * a.z + b.z) >> 2u, 0, 255));
  dst[id.y*(size.x/2u)+id.x]=y0|(u<<8u)|(y1<<16u)|(v<<24u);
}
