// The vertex stage of the EFB-copy conversions: the full-target triangle, its texture coordinate taken
// through the copy's source rectangle. Each conversion's own text declares `uv_xf` at its binding.
struct UVTransform {
  offset: vec2f,
  scale: vec2f,
};

@vertex
fn vs_copy(@builtin(vertex_index) index: u32) -> VertexOutput {
  var out = full_target_vertex(index);
  out.uv = out.uv * uv_xf.scale + uv_xf.offset;
  return out;
}
