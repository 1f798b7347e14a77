/*
 * Generates the WGSL vertex statements that light the colour channels and compute the texture
 * coordinates, plus the fragment locals that receive them. vertex_tail walks the sampled channels
 * and then the sampled coordinates, appending to the shared Sections and handing out consecutive
 * @location numbers. Channels come first because a coordinate may be taken from a lit colour, and
 * coordinates go in ascending order because an emboss coordinate builds on an earlier one. The
 * text uses names such as mv_pos and in_tangent without declaring them, so it has to follow the
 * vertex head. Unsupported key values throw through refuse.
 */
#include "renderer/orlith/gx/shader/sections.hpp"

namespace orlith::gx::shader {
namespace {

constexpr u32 kLightCount = 8;
constexpr u32 kSourceRegister = 0;
constexpr u32 kSourceVertex = 1;
constexpr u32 kAttnSpecular = 0;
constexpr u32 kAttnSpot = 1;
constexpr u32 kAttnNone = 2;
// Post-matrix ids from here on, like those below kFirstPostTexMtx, skip the post transform.
constexpr u32 kFirstIdentityPostMtx = 124;

// The uniform names built here must match those uniform_members declares: channel 1 with alpha "a"
// and member "mat" gives ubuf.cc1a_mat. Colour and alpha share one vertex attribute.
std::string channel_source(const ShaderConfig& config, u32 source, u32 channel, std::string_view alpha,
                           std::string_view member) {
  if (source == kSourceVertex) return vtx_attr(config, GX_VA_CLR0 + channel);
  if (source == kSourceRegister) return fmt::format("ubuf.cc{}{}_{}", channel, alpha, member);
  refuse("invalid color channel source {}", source);
}

std::string diffuse(u32 fn) {
  switch (fn) {
    case 1: return "dot(ldir, mv_nrm)";
    case 2: return "max(0.0, dot(ldir, mv_nrm))";
    default:
      // Function 3 is reserved; it lights at full strength like function 0.
      return "1.0";
  }
}

// The text lands right after the declaration of attn inside the light loop and assigns it from
// ldir, dist, dist2 and light. An unknown function adds no text, and attn keeps WGSL's initial
// zero.
std::string attenuation(const ColorChannelConfig& cc) {
  switch (cc.attnFn) {
    case kAttnNone: return "attn = 1.0;";
    case kAttnSpot:
      return "\n          var cosine = max(0.0, dot(ldir, light.dir));"
             "\n          var cos_attn = dot(light.cos_att, vec3f(1.0, cosine, cosine * cosine));"
             "\n          var dist_attn = dot(light.dist_att, vec3f(1.0, dist, dist2));"
             "\n          attn = max(0.0, cos_attn / dist_attn);";
    case kAttnSpecular:
      // attn first serves as the cosine between normal and light.dir, zero when the light is
      // behind the surface. Both quadratics then read it, so 0.5 enters as (1, 0.5, 0.25), before
      // it is overwritten with their quotient.
      return fmt::format(
          "\n          attn = select(0.0, max(0.0, dot({0}, light.dir)), dot({0}, ldir) >= 0.0);"
          "\n          var cos_attn = dot(light.cos_att, vec3f(1.0, attn, attn * attn));"
          "\n          var dist_attn = {1};"
          "\n          attn = max(0.0, cos_attn / dist_attn);",
          "mv_nrm",
          cc.diffFn != 0 ? "max(0.0, dot(normalize(light.dist_att), vec3f(1.0, attn, attn * attn)));"
                         : "max(0.0, dot(light.dist_att, vec3f(1.0, attn, attn * attn)));");
    default: return "";
  }
}

// Called twice per channel. The colour call writes all four components and the alpha call then
// replaces .a, so the colour call has to come first.
void lighting_func(const ShaderConfig& config, const ColorChannelConfig& cc, u32 channel, bool alpha, std::string& s) {
  const std::string_view w = alpha ? ".a" : "";
  const std::string_view a = alpha ? "a" : "";
  const std::string output = fmt::format("out.cc{}", channel);
  const std::string material = channel_source(config, cc.matSrc, channel, a, "mat");
  // An unlit channel passes its material through; ambient and lights play no part.
  if (cc.lightingEnabled == 0) {
    emit(s, "{0}{2} = {1}{2};", output, material, w);
    return;
  }
  const std::string ambient = channel_source(config, cc.ambSrc, channel, a, "amb");
  // The sum starts at the ambient colour and is clamped once, after the loop: ambient 0.5 with
  // lights of 0.9 and -0.4 gives 1.0, where clamping at each step would give 0.6. The outer braces
  // scope the locals so that the next channel can declare them again.
  emit(s,
       "{{\n      var lighting = {5};"
       "\n      for (var i = 0u; i < {1}u; i++) {{"
       "\n          if (((ubuf.lightState{0}{9} >> i) & 1u) == 0u) {{ continue; }}"
       "\n          var light = ubuf.lights[i];"
       "\n          var ldir = light.pos - {6};"
       "\n          var dist2 = dot(ldir, ldir);"
       "\n          var dist = sqrt(dist2);"
       "\n          ldir = ldir / dist;"
       "\n          var attn: f32;{2}"
       "\n          var diff = {3};"
       "\n          lighting = lighting + (attn * diff * light.color);"
       "\n      }}"
       "\n      {7}{8} = ({4} * clamp(lighting, vec4f(0.0), vec4f(1.0))){8};"
       "\n    }}",
       channel, kLightCount, attenuation(cc), diffuse(cc.diffFn), material, ambient, "mv_pos", output, w, a);
}

// The coordinate before its matrices; an inactive generator gives (0, 0).
std::string texgen_source(const ShaderConfig& config, u32 i, u32 src, u32 active) {
  if (src == kTexGenSrcNone || i >= active) return "vec4f(0.0, 0.0, 1.0, 1.0)";
  switch (src) {
    case kTexGenSrcPosition: return fmt::format("vec4f({}, 1.0)", vtx_attr(config, GX_VA_POS));
    case kTexGenSrcNormal: return fmt::format("vec4f({}, 1.0)", vtx_attr(config, GX_VA_NRM));
    case kTexGenSrcBinormal: return "vec4f(in_binrm, 1.0)";
    case kTexGenSrcTangent: return "vec4f(in_tangent, 1.0)";
    case kTexGenSrcColor0: return "out.cc0";
    case kTexGenSrcColor1: return "out.cc1";
    default:
      if (src >= kTexGenSrcTex0 && src < kTexGenSrcTexCoord0) {
        return fmt::format("vec4f({}, 1.0, 1.0)", vtx_attr(config, GX_VA_TEX0 + (src - kTexGenSrcTex0)));
      }
      refuse("unhandled tcg src {}", src);
  }
}

// Turns the vec4f source tcN into the vec3f tcN_tmp that the later steps of texgen work on.
void texgen_matrix(const ShaderInfo& info, const TexGenConfig& g, u32 i, std::string& s) {
  if (g.type == kTexGenSrtg) {
    emit(s, "var tc{0}_tmp = vec3f(tc{0}.xy, 1.0f);", i);
    return;
  }
  if (g.type != kTexGenMtx3x4 && g.type != kTexGenMtx2x4) refuse("unhandled tcg type {}", g.type);
  // A per-vertex index takes precedence over the configured matrix. WGSL's select evaluates both
  // arms, so the index is limited even for the identity: 60 / 3 = 20 becomes 19, and that product
  // is then discarded.
  if (has_bit(info.indexedAttrs, GX_VA_TEX0MTXIDX + i)) {
    // A per-vertex index of 60 or more names the identity.
    emit(s,
         "var tc{0}_tmp = select(tc{0} * ubuf.postex_mtx[min(in_texmtxidx{0} / 3u, {1}u)], tc{0}.xyz, "
         "in_texmtxidx{0} >= {2}u);",
         i, kPosTexMatrices - 1, kIdentityTexMtx);
  } else if (g.mtx < kIdentityTexMtx) {
    // Matrix ids count rows, three to a matrix: id 30 is entry 10.
    emit(s, "var tc{0}_tmp = tc{0} * ubuf.postex_mtx[{1}];", i, g.mtx / 3);
  } else {
    emit(s, "var tc{0}_tmp = tc{0}.xyz;", i);
  }
  // The 2x4 form produces two coordinates, so the third is set to 1 whatever the matrix gave.
  if (g.type == kTexGenMtx2x4) emit(s, "tc{0}_tmp.z = 1.0f;", i);
}

// Widened points and lines shift the coordinate by corner. For points, odd vertices move in x and
// vertices 2 and 3 in y; for lines, odd vertices move in y alone. Mode 0 must emit nothing because
// the uniform block then lacks the line members.
void line_texcoord_offset(u32 mode, u32 i, std::string& s) {
  if (mode == static_cast<u32>(PrimitiveMode::Points)) {
    emit(s,
         "if ((ubuf.line_texcoord_mask & (1u << {0}u)) != 0u) {{\n"
         "        if ((vidx & 1u) != 0u) {{ tc{0}_proj.x += ubuf.line_tex_offset; }}\n"
         "        if (vidx >= 2u) {{ tc{0}_proj.y += ubuf.line_tex_offset; }}\n    }}",
         i);
  } else if (mode != 0) {
    emit(s,
         "if ((ubuf.line_texcoord_mask & (1u << {0}u)) != 0u && (vidx & 1u) != 0u) {{\n"
         "        tc{0}_proj.y += ubuf.line_tex_offset;\n    }}",
         i);
  }
}

bool is_bump(u32 type) { return type >= kTexGenBump0 && type < kTexGenSrtg; }

// For a regular coordinate the steps are source, matrix, optional normalisation, post matrix, line
// offset and output, each reading the local the previous one declared.
void texgen(const ShaderConfig& config, const ShaderInfo& info, u32 i, u32& location, Sections& out) {
  const TexGenConfig& g = config.texGens[i];
  std::string& s = out.vertexTail;
  const bool projective = g.type == kTexGenMtx3x4;
  fmt::format_to(std::back_inserter(out.outputMembers), "\n    @location({}) tex{}_{}: {},", location++, i,
                 projective ? "uvw" : "uv", projective ? "vec3f" : "vec2f");
  if (is_bump(g.type)) {
    // The offset goes onto an earlier plain coordinate; any other source has none to offer.
    const u32 e = g.embossSrc;
    // The base must have been emitted already, since tcN_proj would otherwise be undeclared.
    // Emboss coordinates never declare one. Testing e < i first also keeps the texGens lookup in
    // range.
    const bool base_ok = e < i && has_bit(info.sampledTexCoords, e) && !is_bump(config.texGens[e].type);
    const std::string base = base_ok ? fmt::format("tc{}_proj.xy", e) : "vec2f(0.0)";
    emit(s, "let bump_ldir{0} = normalize(ubuf.lights[{1}].pos - mv_pos);", i, g.type - kTexGenBump0);
    emit(s, "let bump_tan{0} = vec4f(in_tangent, 0.0) * ubuf.nrm_mtx[min(in_pnmtxidx, {1}u)];", i, kNormalMatrices - 1);
    emit(s, "let bump_bin{0} = vec4f(in_binrm, 0.0) * ubuf.nrm_mtx[min(in_pnmtxidx, {1}u)];", i, kNormalMatrices - 1);
    // The shift is the light direction measured along the transformed tangent and binormal.
    emit(s, "out.tex{0}_uv = {1} + vec2f(dot(bump_ldir{0}, bump_tan{0}), dot(bump_ldir{0}, bump_bin{0}));", i, base);
    emit(out.fragmentHead, "var tex{0}_uv = in.tex{0}_uv.xy;", i);
    return;
  }
  emit(s, "var tc{} = {};", i, texgen_source(config, i, g.src, config.texGenCount));
  texgen_matrix(info, g, i, s);
  if (g.normalize != 0) emit(s, "tc{0}_tmp = normalize(tc{0}_tmp);", i);
  if (g.postMtx >= kFirstPostTexMtx && g.postMtx < kFirstIdentityPostMtx) {
    emit(s, "var tc{0}_proj = vec4f(tc{0}_tmp.xyz, 1.0) * ubuf.postmtx[{1}];", i, (g.postMtx - kFirstPostTexMtx) / 3);
  } else {
    emit(s, "var tc{0}_proj = tc{0}_tmp;", i);
  }
  line_texcoord_offset(info.primitive_mode(), i, s);
  if (projective) {
    emit(s, "out.tex{0}_uvw = tc{0}_proj.xyz;", i);
    // The divide waits for the fragment stage because the quotient does not interpolate linearly.
    // An interpolated (2, 4, 2) becomes (1, 2).
    emit(out.fragmentHead, "var tex{0}_uv = in.tex{0}_uvw.xy / in.tex{0}_uvw.z;", i);
  } else {
    emit(s, "out.tex{0}_uv = tc{0}_proj.xy;", i);
    emit(out.fragmentHead, "var tex{0}_uv = in.tex{0}_uv.xy;", i);
  }
}

}  // namespace

// Guards against naming a local that texgen did not declare for an unsampled coordinate.
std::string frag_tex_uv(const ShaderInfo& info, u32 tc) {
  return tc < kMaxTexGens && has_bit(info.sampledTexCoords, tc) ? fmt::format("tex{}_uv", tc) : "vec2f(0.0)";
}

void vertex_tail(const ShaderConfig& config, const ShaderInfo& info, Sections& out) {
  // Locations are dense whatever is skipped: channel 1 with coordinates 0 and 2 gets locations 0,
  // 1 and 2.
  u32 location = 0;
  for (u32 c = 0; c < 2; ++c) {
    if (!has_bit(info.sampledColorChannels, c)) continue;
    fmt::format_to(std::back_inserter(out.outputMembers), "\n    @location({}) cc{}: vec4f,", location++, c);
    lighting_func(config, config.colorChannels[c], c, false, out.vertexTail);
    // Entries c + 2 of colorChannels hold the alpha half of channel c.
    lighting_func(config, config.colorChannels[c + 2], c, true, out.vertexTail);
    emit(out.fragmentHead, "var rast{0} = in.cc{0};", c);
  }
  for (u32 i = 0; i < kMaxTexGens; ++i) {
    if (has_bit(info.sampledTexCoords, i)) texgen(config, info, i, location, out);
  }
}

}  // namespace orlith::gx::shader
