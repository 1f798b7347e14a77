// One triangle that covers the target from the vertex index alone; texture coordinate (0, 0) is the
// top-left corner and (1, 1) the bottom-right. Placed in front of the programs that sample a full target;
// a program that moves the coordinate calls `full_target_vertex` from a vertex stage of its own.
struct VertexOutput {
  @builtin(position) position: vec4<f32>,
  @location(0) uv: vec2<f32>,
};

fn full_target_vertex(index: u32) -> VertexOutput {
  var positions = array<vec2<f32>, 3>(vec2<f32>(-1.0, 1.0), vec2<f32>(-1.0, -3.0), vec2<f32>(3.0, 1.0));
  var uvs = array<vec2<f32>, 3>(vec2<f32>(0.0, 0.0), vec2<f32>(0.0, 2.0), vec2<f32>(2.0, 0.0));
  var out: VertexOutput;
  out.position = vec4<f32>(positions[index], 0.0, 1.0);
  out.uv = uvs[index];
  return out;
}

@vertex
fn vs_main(@builtin(vertex_index) index: u32) -> VertexOutput {
  return full_target_vertex(index);
}
