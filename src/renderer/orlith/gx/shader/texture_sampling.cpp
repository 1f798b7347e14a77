/*
 * Writes the WGSL text that samples textures, appending it to out.fragmentHead. The indirect
 * lookups come first, because the TEV stages read their t_IndTexCoord variables by name. The
 * stages then follow in ascending order: a plain one samples its interpolated coordinate, while an
 * indirect one first steps the shared variable t_TexCoord, which a later stage can add to. What
 * may be sampled is decided beforehand in ShaderInfo, and the text emitted here has to stay within
 * those masks.
 */
#include "renderer/orlith/gx/shader/sections.hpp"

namespace orlith::gx::shader {
namespace {

std::string_view ind_scale(u32 scale) {
  constexpr std::string_view kScales[] = {"1.0",          "(1.0 / 2.0)",   "(1.0 / 4.0)",
                                          "(1.0 / 8.0)",  "(1.0 / 16.0)",  "(1.0 / 32.0)",
                                          "(1.0 / 64.0)", "(1.0 / 128.0)", "(1.0 / 256.0)"};
  // Guards the table index and relies on refuse not returning. Selector 3 gives 1/8, two to the
  // power of minus three.
  if (scale >= std::size(kScales)) refuse("unhandled indirect scale {}", scale);
  return kScales[scale];
}

// Selector 0 leaves the value alone, 1 to 5 take a remainder and 6 drops the coordinate to zero.
// Selector 2, for instance, turns 300 into 300 % 128 = 44.
std::string ind_wrap(u32 wrap, const std::string& value) {
  constexpr u32 kModuli[] = {0, 256, 128, 64, 32, 16};
  if (wrap == 0) return value;
  if (wrap < std::size(kModuli)) return fmt::format("({} % {}.0)", value, kModuli[wrap]);
  if (wrap == 6) return "0.0";
  refuse("unhandled indirect wrap {}", wrap);
}

// The selectors tested here match those for which build_shader_info calls sample_texture. If the
// two drift apart, a stage can get a constant in place of its texture.
bool uses_texture(const TevStage& st) {
  for (u32 c : {st.colorA, st.colorB, st.colorC, st.colorD}) {
    if (c == 8 || c == 9) return true;
  }
  for (u32 a : {st.alphaA, st.alphaB, st.alphaC, st.alphaD}) {
    if (a == 4) return true;
  }
  return false;
}

bool is_indirect(const TevStage& st) {
  return st.indTexMtxId != 0 || st.indTexWrapS != 0 || st.indTexWrapT != 0 || st.indTexAddPrev != 0;
}

bool has_map(u32 map) { return map < 8; }

void sample(const ShaderConfig& config, const ShaderInfo& info, u32 n, const TevStage& st, const std::string& uv,
            std::string& s) {
  if (has_map(st.texMapId) && has_bit(info.sampledTextures, st.texMapId)) {
    emit(s, "var sampled{0} = textureSampleBias(tex{1}, tex{1}_samp, {2}, ubuf.tex{1}_size_bias.z);", n, st.texMapId,
         uv);
  } else {
    // No map bound: white while any coordinate generator runs, else black.
    emit(s, "var sampled{} = vec4f({});", n, config.texGenCount != 0 ? "1.0" : "0.0");
  }
}

std::string ind_format(u32 format) {
  constexpr std::string_view kDivisors[] = {"", " / 8.0", " / 16.0", " / 32.0"};
  if (format >= std::size(kDivisors)) refuse("unhandled indirect format {}", format);
  return std::string{kDivisors[format]};
}

// Returns the coordinate the stage samples at, after its running-coordinate steps.
std::string indirect_coordinate(const ShaderConfig& config, const ShaderInfo& info, u32 n, const TevStage& st,
                                std::string& s) {
  const u32 tc = st.texCoordId;
  const u32 m = st.texMapId;
  // A stage whose coordinate is not interpolated (it reads no texture) has no coordinate to step.
  if (tc >= kMaxTexGens || !has_bit(info.sampledTexCoords, tc)) return frag_tex_uv(info, tc);
  const bool valid = has_map(m);
  const u32 ind_count = std::min<u32>(config.indStageCount, kMaxIndStages);
  std::string offset;
  if (st.indTexMtxId != 0 && st.indTexStage < ind_count) {
    const u32 format = st.indTexFormat;
    if (format == 0) {
      emit(s, "var ind{0}_coord = t_IndTexCoord{1};", n, st.indTexStage);
    } else {
      // Formats 1 to 3 keep fewer bits by dividing and flooring: with format 1, 255 becomes
      // floor(31.875) = 31.
      emit(s, "var ind{0}_coord = floor(t_IndTexCoord{1}{2});", n, st.indTexStage, ind_format(format));
    }
    if (st.indTexBiasSel != 0) {
      // Each of the three low bits turns the bias on for one component, so selector 5 gives
      // vec3f(1.0, 0.0, 1.0).
      const auto on = [&](u32 b) {
        return st.indTexBiasSel < 8 && (st.indTexBiasSel & (1u << b)) != 0 ? "1.0" : "0.0";
      };
      emit(s, "ind{0}_coord = ind{0}_coord + vec3f({1}, {2}, {3}) * {4};", n, on(0), on(1), on(2),
           format == 0 ? "-128.0" : "1.0");
    }
    const u32 id = st.indTexMtxId;
    if (id >= 1 && id <= 3) {
      emit(s, "let ind{0}_c0 = ubuf.ind_mtx[{1}][0];", n, id - 1);
      emit(s, "let ind{0}_c1 = ubuf.ind_mtx[{1}][1];", n, id - 1);
      // The 2x3 matrix is stored by columns, so its first row is c0.x, c0.z, c1.x and its second
      // c0.y, c0.w, c1.y. The z of the second vector scales both results.
      offset = fmt::format(
          "vec2f(dot(vec3f(ind{0}_c0.xz, ind{0}_c1.x), ind{0}_coord), dot(vec3f(ind{0}_c0.yw, ind{0}_c1.y), "
          "ind{0}_coord)) * ind{0}_c1.z",
          n);
    } else if (id >= 5 && id <= 7 && valid) {
      // Here the matrix supplies only its scale: the texel coordinate is multiplied by x of the
      // indirect value over 256. Ids 5 to 7 map to matrices 0 to 2; ids 9 to 11 do the same with
      // y.
      offset = fmt::format("tex{1}_uv * ubuf.texcoord_scale[{1}].xy * ind{0}_coord.x * ubuf.ind_mtx[{2}][1][2] / 256.0",
                           n, tc, id - 5);
    } else if (id >= 9 && id <= 11 && valid) {
      offset = fmt::format("tex{1}_uv * ubuf.texcoord_scale[{1}].xy * ind{0}_coord.y * ubuf.ind_mtx[{2}][1][2] / 256.0",
                           n, tc, id - 9);
    }
  }
  std::string base;
  bool normalised = false;
  if (st.indTexMtxId == 0 && st.indTexAddPrev == 0) {
    if (valid) base = fmt::format("tex{}_uv", tc);
    normalised = true;
  } else if (valid) {
    emit(s, "var ind{0}_texel = tex{1}_uv * ubuf.texcoord_scale[{1}].xy;", n, tc);
    base = fmt::format("ind{}_texel", n);
  }
  const bool wraps = st.indTexWrapS != 0 || st.indTexWrapT != 0;
  // A wrap or an offset needs a base even where the stage has no map of its own.
  if (base.empty() && (wraps || !offset.empty())) base = "vec2f(0.0)";
  if (wraps) {
    base = fmt::format("vec2f({}, {})", ind_wrap(st.indTexWrapS, base + ".x"), ind_wrap(st.indTexWrapT, base + ".y"));
  }
  const std::string expr = offset.empty() ? base : fmt::format("{} + ({})", base, offset);
  // t_TexCoord is declared only when some indirect stage is sampled, so without one no statement
  // may name it.
  if (info.sampledIndStages == 0 || expr.empty()) return frag_tex_uv(info, tc);
  // Emitted even if this stage samples nothing, since a later stage with indTexAddPrev builds on
  // the result.
  emit(s, "t_TexCoord {}= {};", st.indTexAddPrev != 0 ? "+" : "", expr);
  if (!valid || !uses_texture(st) || !has_bit(info.sampledTextures, m)) return frag_tex_uv(info, tc);
  if (normalised) {
    emit(s, "var ind{0}_uv = t_TexCoord;", n);
  } else {
    emit(s, "var ind{0}_uv = t_TexCoord / ubuf.tex{1}_size_bias.xy;", n, m);
  }
  return fmt::format("ind{}_uv", n);
}

}  // namespace

void fragment_textures(const ShaderConfig& config, const ShaderInfo& info, Sections& out) {
  std::string& s = out.fragmentHead;
  for (u32 i = 0; i < kMaxIndStages; ++i) {
    if (!has_bit(info.sampledIndStages, i)) continue;
    const IndStageConfig& ind = config.indStages[i];
    const u32 t = ind.texCoord;
    const u32 m = ind.texMap;
    emit(s, "// Indirect stage {0}", i);
    if (!has_map(m) || t >= kMaxTexGens) {
      emit(s, "var t_IndTexCoord{} = vec3f(0.0);", i);
      continue;
    }
    const std::string coord =
        fmt::format("tex{0}_uv * ubuf.texcoord_scale[{0}].xy * vec2f({1}, {2}) / ubuf.tex{3}_size_bias.xy", t,
                    ind_scale(ind.scaleS), ind_scale(ind.scaleT), m);
    // The swizzle puts alpha in x, blue in y and green in z, and the factor 255 restores the byte
    // range that the formats and the -128 bias work in.
    emit(s, "var t_IndTexCoord{0} = 255.0 * textureSampleBias(tex{1}, tex{1}_samp, {2}, ubuf.tex{1}_size_bias.z).abg;",
         i, m, coord);
  }
  if (info.sampledIndStages != 0) emit(s, "var t_TexCoord = vec2f(0.0);");
  const u32 count = std::min<u32>(config.tevStageCount, 16);
  for (u32 n = 0; n < count; ++n) {
    const TevStage& st = config.tevStages[n];
    const bool reads = uses_texture(st);
    if (!is_indirect(st)) {
      if (reads) sample(config, info, n, st, frag_tex_uv(info, st.texCoordId), s);
      continue;
    }
    emit(s, "// TEV stage {} indirect", n);
    // Called for the statements it emits as well as for its result, so it runs before the check on
    // reads.
    const std::string uv = indirect_coordinate(config, info, n, st, s);
    if (reads) sample(config, info, n, st, uv, s);
  }
}

}  // namespace orlith::gx::shader
