// The vertex stage of the EFB-copy conversions: one triangle over the target, its texture coordinate
// taken through the copy's source rectangle. Each conversion's own text declares `uv_xf` at its binding.
struct UVTransform {
  offset: vec2f,
  scale: vec2f,
};

struct VertexOutput {
  @builtin(position) pos: vec4f,
  @location(0) uv: vec2f,
};

@vertex
fn vs_main(@builtin(vertex_index) index: u32) -> VertexOutput {
  var positions = array<vec2f, 3>(vec2f(-1.0, 1.0), vec2f(-1.0, -3.0), vec2f(3.0, 1.0));
  var uvs = array<vec2f, 3>(vec2f(0.0, 0.0), vec2f(0.0, 2.0), vec2f(2.0, 0.0));
  var out: VertexOutput;
  out.pos = vec4f(positions[index], 0.0, 1.0);
  out.uv = uvs[index] * uv_xf.scale + uv_xf.offset;
  return out;
}
