// Converts the frame's reversed depth into 24-bit GX depth values on the console's frame-buffer grid.
struct Params {
  dstSize: vec2<u32>,
  srcSize: vec2<u32>,
  offset: vec2<f32>,
  scale: vec2<f32>,
};

@group(0) @binding(0) var src: texture_depth_2d;
@group(0) @binding(1) var<storage, read_write> out_z: array<u32>;
@group(0) @binding(2) var<uniform> params: Params;

fn gx_z24(depth: f32) -> u32 {
  return min(u32(clamp(1.0 - depth, 0.0, 1.0) * 16777215.0 + 0.5), 0x00FFFFFFu);
}

fn load_depth(coord: vec2<i32>) -> f32 {
  return textureLoad(src, coord, 0);
}

@compute @workgroup_size(8, 8, 1)
fn cs_main(@builtin(global_invocation_id) id: vec3<u32>) {
  if (id.x >= params.dstSize.x || id.y >= params.dstSize.y) {
    return;
  }
  let source = vec2<i32>(floor(params.offset + (vec2<f32>(id.xy) + 0.5) * params.scale));
  let clamped = clamp(source, vec2<i32>(0), vec2<i32>(params.srcSize) - vec2<i32>(1));
  out_z[id.y * params.dstSize.x + id.x] = gx_z24(load_depth(clamped));
}
