// The output record and entry line of both fragment forms, and the passthrough used without TEV.
#include <string>

#include "renderer/gxcore/shaders/key_facts.hpp"

namespace gxnative::gxcore::shaders {

void emit_fragment_head(std::string& out, const ShaderKey& key) {
  const bool dual = key.dual_source != 0;
  const bool depth = key.ztex_op != 0;
  if (!dual && !depth) {
    out += "@fragment\nfn fs_main(in: VertexOut) -> @location(0) vec4f {\n";
    return;
  }
  out += "struct FragmentOut {\n";
  if (dual) {
    out += "    @location(0) @blend_src(0) color: vec4f,\n";
    out += "    @location(0) @blend_src(1) blend: vec4f,\n";
  } else {
    out += "    @location(0) color: vec4f,\n";
  }
  if (depth) out += "    @builtin(frag_depth) depth: f32,\n";
  out += "}\n\n@fragment\nfn fs_main(in: VertexOut) -> FragmentOut {\n";
}

void emit_passthrough_fragment(std::string& out, const ShaderKey& key) {
  emit_fragment_head(out, key);
  out += "    var prev = in.color0;\n";
  if (key.textured != 0) {
    // Without generators there is no coordinate to read; the uber module then samples at its origin.
    if (key.num_tex_gens == 0) {
      out += "    let uv = vec2f(0.0);\n";
    } else if (key.tex_gens[0].projection != 0) {
      out += "    let uv = in.uv0.xy / max(in.uv0.z, 1e-6);\n";
    } else {
      out += "    let uv = in.uv0.xy;\n";
    }
    out += "    prev = textureSample(tex0, samp0, uv);\n";
  }
  // Without TEV there is no depth texture sample: the fragment keeps its own depth.
  const char* depth = key.ztex_op != 0 ? ", in.pos.z" : "";
  if (key.dual_source != 0) {
    emit(out, "    return FragmentOut(vec4f(prev.rgb, {}.0 / 255.0), vec4f(0.0, 0.0, 0.0, prev.a){});\n", key.dst_alpha,
         depth);
  } else if (key.ztex_op != 0) {
    out += "    return FragmentOut(prev, in.pos.z);\n";
  } else {
    out += "    return prev;\n";
  }
  out += "}\n";
}

}  // namespace gxnative::gxcore::shaders
