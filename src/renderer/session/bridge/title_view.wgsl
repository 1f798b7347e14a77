// The title view: the console picture (decoded scanout, or the full-resolution image of the XFB) in the
// centre and the host-made frame in the margins, optionally passed through the copy's vertical filter and
// the console's YUV round trip so that the margins match the console picture.
@group(0) @binding(0) var<storage, read> pixels: array<u32>;
@group(0) @binding(1) var stock: texture_2d<f32>;
@group(0) @binding(2) var output: texture_storage_2d<rgba8unorm, write>;

struct Geometry {
  view: vec4u,      // host width, host height, source width, dimmed
  raster: vec4u,    // generation width, generation height, centre width, filtered
  taps: vec4u,      // top, middle, bottom, tint
  sampling: vec4u,  // step
}
@group(0) @binding(3) var<uniform> geometry: Geometry;
@group(0) @binding(4) var raster: texture_2d<f32>;

fn grid() -> vec2i {
  if (geometry.raster.x != 0u) {
    return vec2i(geometry.raster.xy);
  }
  return vec2i(textureDimensions(stock));
}

fn host_word(x: i32, y: i32) -> u32 {
  let g = grid();
  let host = vec2i(geometry.view.xy);
  let source_width = i32(geometry.view.z);
  let margin = (host.x - source_width) / 2;
  let row = clamp(y, 0, g.y - 1);
  let column = clamp(i32(floor((f32(x) + 0.5) * f32(source_width) / f32(g.x))) + margin, 0, host.x - 1);
  let line = min(row * host.y / g.y, host.y - 1);
  return pixels[line * host.x + column];
}

fn host_rgb(x: i32, y: i32) -> vec3i {
  let w = host_word(x, y);
  let t = geometry.taps.w;
  let v = vec3i(vec3u(w & 255u, (w >> 8u) & 255u, (w >> 16u) & 255u));
  let tint = vec3i(vec3u(t & 255u, (t >> 8u) & 255u, (t >> 16u) & 255u));
  return (v * tint + 127) / 255;
}

fn filtered_host(x: i32, y: i32) -> vec3i {
  let step = i32(geometry.sampling.x);
  let w = vec3i(geometry.taps.xyz);
  let sum = host_rgb(x, y - step) * w.x + host_rgb(x, y) * w.y + host_rgb(x, y + step) * w.z;
  return min(sum >> vec3u(6u), vec3i(255));
}

fn yuv(c: vec3i) -> vec3i {
  let y = ((66 * c.r + 129 * c.g + 25 * c.b + 128) >> 8u) + 16;
  let u = ((-38 * c.r - 74 * c.g + 112 * c.b + 128) >> 8u) + 128;
  let v = ((112 * c.r - 94 * c.g - 18 * c.b + 128) >> 8u) + 128;
  return vec3i(y, u, v);
}

fn display(x: i32, y: i32) -> vec3f {
  let even = x & ~1;
  let a = yuv(filtered_host(even, y));
  let b = yuv(filtered_host(even + 1, y));
  let l = yuv(filtered_host(even - 1, y));
  let d = clamp((l.y + 2 * a.y + b.y) >> 2u, 0, 255) - 128;
  let e = clamp((l.z + 2 * a.z + b.z) >> 2u, 0, 255) - 128;
  var luma = a.x;
  if (x != even) {
    luma = b.x;
  }
  let k = 298 * (clamp(luma, 0, 255) - 16);
  let r = clamp((k + 409 * e + 128) >> 8u, 0, 255);
  let g = clamp((k - 100 * d - 208 * e + 128) >> 8u, 0, 255);
  let bl = clamp((k + 516 * d + 128) >> 8u, 0, 255);
  return vec3f(f32(r), f32(g), f32(bl)) / 255.0;
}

@compute @workgroup_size(16, 8)
fn main(@builtin(global_invocation_id) id: vec3u) {
  let out_size = vec2i(textureDimensions(output));
  let p = vec2i(id.xy);
  if (p.x >= out_size.x || p.y >= out_size.y) {
    return;
  }
  let centre = i32(geometry.raster.z);
  let left = (out_size.x - centre) / 2;
  let host = vec2i(geometry.view.xy);
  let margin = (host.x - i32(geometry.view.z)) / 2;
  var level = 1.0;
  if (geometry.view.w != 0u) {
    level = 0.25;
  }
  var colour = vec4f(0.0, 0.0, 0.0, 1.0);
  if (p.x >= left && p.x < left + centre) {
    if (geometry.raster.x != 0u) {
      let g = vec2i(geometry.raster.xy);
      let texel = textureLoad(raster, vec2i((p.x - left) * g.x / centre, p.y * g.y / out_size.y), 0);
      colour = vec4f(texel.rgb * level, texel.a);
    } else {
      colour = textureLoad(stock, vec2i(p.x - left, p.y), 0);
    }
  } else if (geometry.raster.w != 0u) {
    let g = grid();
    let x = i32(floor(f32(p.x - left) * f32(g.x) / f32(centre)));
    let y = p.y * g.y / out_size.y;
    if ((host_word(x, y) >> 24u) != 0u) {
      colour = vec4f(display(x, y) * level, 1.0);
    }
  } else {
    var column = 0;
    if (p.x < left) {
      column = p.x * margin / left;
    } else {
      column = margin + i32(geometry.view.z) + (p.x - left - centre) * margin / (out_size.x - left - centre);
    }
    column = min(column, host.x - 1);
    let line = min(p.y * host.y / out_size.y, host.y - 1);
    let w = pixels[line * host.x + column];
    let rgb = vec3f(f32(w & 255u), f32((w >> 8u) & 255u), f32((w >> 16u) & 255u)) / 255.0;
    colour = vec4f(rgb * level, 1.0);
  }
  textureStore(output, p, colour);
}
