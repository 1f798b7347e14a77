// The vertex entry point: position through the position matrix and projection, vertex colours and
// lighting, and texture-coordinate generation, every choice taken from the key.
#include <array>
#include <string>

#include "renderer/gxcore/shaders/key_facts.hpp"

namespace gxnative::gxcore::shaders {

namespace {

// Any type other than the three named here (0, 2, 3) falls through to the emboss path in
// emit_texgen.
constexpr std::uint8_t kTexGenRegular = 0;
constexpr std::uint8_t kTexGenColor0 = 2;
constexpr std::uint8_t kTexGenColor1 = 3;
constexpr std::uint8_t kRowPosition = 0;
constexpr std::uint8_t kRowNormal = 1;
// Rows 5 to 12 name raw coordinates 0 to 7, so row 7 is raw coordinate 2 and tests bit 0x4 of
// uv_mask. Rows 5 to 9 have attributes of their own; rows 10 to 12 borrow the kHiInput ones.
constexpr std::uint8_t kRowRawTex0 = 5;
constexpr std::uint8_t kRowRawTex5 = 10;
constexpr std::uint8_t kRowRawTex7 = 12;
// Raw coordinates 5-7 travel in the xy of the normal, binormal and tangent attributes.
constexpr std::array<const char*, 3> kHiInput = {"rawnormal", "rawbinormal", "rawtangent"};

// Leaves `viewpos` in the shader's function scope for the lighting calls and the emboss light
// direction, so it has to be emitted before both. `normidx` is declared only in the indexed
// branch, hence needs_normal_bank must not be set without has_pos_mtx_idx.
void emit_position(std::string& out, const ShaderKey& key, const KeyFacts& f) {
  if (key.has_pos_mtx_idx != 0) {
    out += "    let posidx = i32(in.posmtx);\n";
    out += "    let p0 = vsc.transformmatrices[posidx];\n";
    out += "    let p1 = vsc.transformmatrices[posidx + 1];\n";
    out += "    let p2 = vsc.transformmatrices[posidx + 2];\n";
    // The mask wraps the row index into 0 to 31 for the normal bank: position row 33 uses normal
    // row 1.
    if (f.needs_normal_bank) out += "    let normidx = posidx & 31;\n";
  } else {
    out += "    let p0 = vsc.posnormalmatrix[0];\n";
    out += "    let p1 = vsc.posnormalmatrix[1];\n";
    out += "    let p2 = vsc.posnormalmatrix[2];\n";
  }
  out += "    let pos4 = vec4f(in.rawpos, 1.0);\n";
  out += "    let viewpos = vec4f(dot(p0, pos4), dot(p1, pos4), dot(p2, pos4), 1.0);\n";
  out +=
      "    var clip = vec4f(dot(vsc.projection[0], viewpos), dot(vsc.projection[1], viewpos), "
      "dot(vsc.projection[2], viewpos), dot(vsc.projection[3], viewpos));\n";
  // The negation turns a projected depth between -w and 0 into one between 0 and w, the range
  // WebGPU clips to.
  out += "    clip.z = -clip.z;\n";
  out += "    o.pos = clip;\n";
}

// The three dot products of `source` with the normal matrix rows: the bank's when the vertex indexes it.
std::string normal_transform(const KeyFacts& f, const char* source) {
  // Returns a WGSL expression, not a statement, and leaves its length as it comes: emit_colours
  // wraps it in normalize, while the emboss path uses it unscaled. Without the bank, the normal
  // rows are 3 to 5 of posnormalmatrix, right after the position rows.
  if (f.needs_normal_bank) {
    return fmt::format(
        "vec3f(dot(vsc.normalmatrices[normidx].xyz, {0}), dot(vsc.normalmatrices[normidx + 1].xyz, {0}), "
        "dot(vsc.normalmatrices[normidx + 2].xyz, {0}))",
        source);
  }
  return fmt::format(
      "vec3f(dot(vsc.posnormalmatrix[3].xyz, {0}), dot(vsc.posnormalmatrix[4].xyz, {0}), "
      "dot(vsc.posnormalmatrix[5].xyz, {0}))",
      source);
}

void emit_colours(std::string& out, const ShaderKey& key, const KeyFacts& f) {
  const bool c0 = key.has_color0 != 0;
  const bool c1 = key.has_color1 != 0;
  // A lone colour attribute feeds channel 0.
  const char* colour0 = c0 ? "in.rawcolor0" : c1 ? "in.rawcolor1" : "vec4f(1.0)";
  // Channel 1 gets a vertex colour only when both attributes exist, because a lone one has already
  // gone to channel 0; otherwise it is white.
  const char* colour1 = c0 && c1 ? "in.rawcolor1" : "vec4f(1.0)";
  // `_normal` exists in the shader only under any_lit, so that flag must be set whenever lit0 or
  // lit1 is.
  if (f.any_lit) {
    const char* normal_source = key.has_vertex_normal != 0 ? "in.rawnormal" : "vsc.cached_normal.xyz";
    if (key.lit_valid == 0) {
      out += "    let _normal = vec3f(0.0, 0.0, 1.0);\n";
    } else {
      emit(out, "    let _normal = normalize({});\n", normal_transform(f, normal_source));
    }
  }
  if (f.lit0) {
    emit(out, "    o.color0 = calc_lighting_chn0({}, viewpos.xyz, _normal);\n", colour0);
  } else {
    emit(out, "    o.color0 = {};\n", colour0);
  }
  if (f.color1_output) {
    if (f.lit1) {
      emit(out, "    o.color1 = calc_lighting_chn1({}, viewpos.xyz, _normal);\n", colour1);
    } else {
      emit(out, "    o.color1 = {};\n", colour1);
    }
  }
  // These come last so that they override the assignments above. With one channel, color0 keeps
  // its value and color1, if output, becomes zero; with none, both are zero.
  if (key.num_color_chans == 0) out += "    o.color0 = vec4f(0.0);\n";
  if (f.color1_output && key.num_color_chans < 2) out += "    o.color1 = vec4f(0.0);\n";
}

// Emits nothing when the row is not handled or its attribute is absent, which leaves the default
// (0, 0, 1, 1) that emit_texgen has just declared.
void emit_source_row(std::string& out, const ShaderKey& key, const TexGenKey& gen) {
  const unsigned row = gen.sourcerow;
  if (row == kRowPosition) {
    out += "        coord = vec4f(in.rawpos, 1.0);\n";
  } else if (row == kRowNormal) {
    if (key.has_vertex_normal != 0) out += "        coord = vec4f(in.rawnormal, 1.0);\n";
  } else if (row >= kRowRawTex0 && row < kRowRawTex5) {
    const unsigned raw = row - kRowRawTex0;
    if ((key.uv_mask & (1u << raw)) != 0)
      emit(out, "        coord = vec4f(in.rawtex{0}.x, in.rawtex{0}.y, 1.0, 1.0);\n", raw);
  } else if (row >= kRowRawTex5 && row <= kRowRawTex7) {
    const unsigned raw = row - kRowRawTex0;
    // Row 11, for example, is raw coordinate 6: it needs bit 0x40 of uv_mask and reads
    // rawbinormal, entry 1 of kHiInput.
    if (key.raw_tex_hi_in_nbt != 0 && (key.uv_mask & (1u << raw)) != 0) {
      emit(out, "        coord = vec4f(in.{0}.x, in.{0}.y, 1.0, 1.0);\n", kHiInput[row - kRowRawTex5]);
    }
  }
}

void emit_regular_texgen(std::string& out, const ShaderKey& key, const TexGenKey& gen, unsigned i) {
  const bool projected = gen.projection != 0;
  // A set mask bit means the vertex picks its own matrix, from the same transformmatrices bank
  // that positions use; otherwise generator i has fixed rows in texmatrices.
  if (key.has_tex_mtx_idx != 0 && (key.tex_mtx_idx_mask & (1u << i)) != 0) {
    const char* word = i < 4 ? "texmtxidx" : "texmtxidx_hi";
    // Four 8-bit row indices are packed per word, lowest generator in the lowest byte. Generator 5
    // reads texmtxidx_hi shifted right by 8.
    emit(out, "        let ti{0} = (in.{1} >> (8u * {2}u)) & 0xFFu;\n", i, word, i & 3);
    emit(out, "        let m{0}0 = vsc.transformmatrices[ti{0}];\n", i);
    emit(out, "        let m{0}1 = vsc.transformmatrices[ti{0} + 1u];\n", i);
    emit(out, "        let m{0}2 = vsc.transformmatrices[ti{0} + 2u];\n", i);
    if (projected) {
      emit(out, "        var uv = vec3f(dot(coord, m{0}0), dot(coord, m{0}1), dot(coord, m{0}2));\n", i);
    } else {
      emit(out, "        var uv = vec3f(dot(coord, m{0}0), dot(coord, m{0}1), 1.0);\n", i);
    }
  } else if (projected) {
    // Each generator owns three consecutive rows, so generator 2 uses rows 6, 7 and 8. The
    // unprojected form below reads just the first two and fixes the third component at 1.
    emit(out,
         "        var uv = vec3f(dot(coord, vsc.texmatrices[{}]), dot(coord, vsc.texmatrices[{}]), "
         "dot(coord, vsc.texmatrices[{}]));\n",
         3 * i, 3 * i + 1, 3 * i + 2);
  } else {
    emit(out, "        var uv = vec3f(dot(coord, vsc.texmatrices[{}]), dot(coord, vsc.texmatrices[{}]), 1.0);\n", 3 * i,
         3 * i + 1);
  }
  // A zero third component cannot serve as a divisor, so xy is halved and clamped to -1 to 1
  // instead: (3, -1, 0) becomes (1, -0.5, 0).
  out += "        if (uv.z == 0.0) { uv = vec3f(clamp(uv.xy * 0.5, vec2f(-1.0), vec2f(1.0)), uv.z); }\n";
  emit(out, "        o.uv{} = uv;\n", i);
}

// Offsets another generator's coordinate by the light direction measured along the tangent and
// binormal. A source generator not yet emitted reads as zero, since WGSL zero-initialises `o`.
void emit_emboss_texgen(std::string& out, const ShaderKey& key, const KeyFacts& f, const TexGenKey& gen, unsigned i) {
  const char* tangent = key.has_vertex_tangent != 0 ? "in.rawtangent" : "vsc.cached_tangent.xyz";
  const char* binormal = key.has_vertex_binormal != 0 ? "in.rawbinormal" : "vsc.cached_binormal.xyz";
  emit(out, "        let tn{} = {};\n", i, normal_transform(f, tangent));
  emit(out, "        let bn{} = {};\n", i, normal_transform(f, binormal));
  // The mask keeps the light index within 0 to 7.
  emit(out, "        let ld{} = normalize(vsc.lights[{}u].pos.xyz - viewpos.xyz);\n", i, gen.embosslightshift & 7);
  // A source beyond the generators has no coordinate yet, as in the uber module.
  const std::string source =
      gen.embosssourceshift < f.tex_gens ? fmt::format("o.uv{}", gen.embosssourceshift) : "vec3f(0.0)";
  emit(out, "        o.uv{0} = {1} + vec3f(dot(ld{0}, tn{0}), dot(ld{0}, bn{0}), 0.0);\n", i, source);
}

void emit_texgen(std::string& out, const ShaderKey& key, const KeyFacts& f, unsigned i) {
  const TexGenKey& gen = key.tex_gens[i];
  // The braces give each generator its own scope, so `coord` and `uv` can be declared again for
  // the next one.
  out += "    {\n";
  out += "        var coord = vec4f(0.0, 0.0, 1.0, 1.0);\n";
  emit_source_row(out, key, gen);
  // Drops the third input component, which matters for the position and normal rows; raw
  // coordinates already carry 1 there.
  if (gen.inputform == 0) out += "        coord.z = 1.0;\n";
  if (gen.texgentype == kTexGenRegular) {
    emit_regular_texgen(out, key, gen, i);
  } else if (gen.texgentype == kTexGenColor0) {
    emit(out, "        o.uv{} = vec3f(o.color0.x, o.color0.y, 1.0);\n", i);
  } else if (gen.texgentype == kTexGenColor1) {
    emit(out, "        o.uv{} = vec3f(o.color1.x, o.color1.y, 1.0);\n", i);
  } else {
    emit_emboss_texgen(out, key, f, gen, i);
  }
  out += "    }\n";
}

}  // namespace

// The order is fixed by what the shader reads: colours need `viewpos`, and generators may read the
// finished o.color0 and o.color1 or a lower-numbered o.uv.
void emit_vertex_stage(std::string& out, const ShaderKey& key, const KeyFacts& f) {
  out += "@vertex\nfn vs_main(in: VertexIn) -> VertexOut {\n";
  out += "    var o: VertexOut;\n";
  emit_position(out, key, f);
  emit_colours(out, key, f);
  for (unsigned i = 0; i < f.tex_gens; ++i) emit_texgen(out, key, f, i);
  out += "    return o;\n}\n\n";
}

}  // namespace gxnative::gxcore::shaders
