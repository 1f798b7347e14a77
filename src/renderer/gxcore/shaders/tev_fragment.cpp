// The fragment entry point with TEV: up to sixteen stages in integer arithmetic, then the alpha test,
// fog, the depth texture and the outputs.
#include <algorithm>
#include <array>
#include <string>

#include "renderer/gxcore/shaders/indirect_code.hpp"
#include "renderer/gxcore/shaders/key_facts.hpp"
#include "renderer/gxcore/shaders/tev_combiner.hpp"

namespace gxnative::gxcore::shaders {

namespace {

// Indexed by the four-bit colour selector. The kColorInput constants below repeat positions in
// this table, as the kAlphaInput ones do for the alpha table, so reordering entries would make
// uses_raster and uses_konst miss a register that is read.
constexpr std::array<const char*, 16> kTevCInput = {"prev.rgb",
                                                    "prev.aaa",
                                                    "c0.rgb",
                                                    "c0.aaa",
                                                    "c1.rgb",
                                                    "c1.aaa",
                                                    "c2.rgb",
                                                    "c2.aaa",
                                                    "textemp.rgb",
                                                    "textemp.aaa",
                                                    "rastemp.rgb",
                                                    "rastemp.aaa",
                                                    "vec3i(255,255,255)",
                                                    "vec3i(128,128,128)",
                                                    "konsttemp.rgb",
                                                    "vec3i(0,0,0)"};
constexpr std::array<const char*, 8> kTevAInput = {"prev.a",    "c0.a",      "c1.a",        "c2.a",
                                                   "textemp.a", "rastemp.a", "konsttemp.a", "0"};
constexpr std::array<const char*, 4> kTevOutput = {"prev", "c0", "c1", "c2"};
// Konst fractions of 255; the half is 128, not 127.
constexpr std::array<unsigned, 8> kKonstFraction = {255, 223, 191, 159, 128, 96, 64, 32};
// The last two operators act on the bool results of alpha_cond, which makes them exclusive or and
// its negation.
constexpr std::array<const char*, 4> kAlphaLogic = {" && ", " || ", " != ", " == "};
constexpr unsigned kColorInputRasterRgb = 10;
constexpr unsigned kColorInputRasterAlpha = 11;
constexpr unsigned kColorInputKonst = 14;
constexpr unsigned kAlphaInputRaster = 5;
constexpr unsigned kAlphaInputKonst = 6;
// This bias value adds no bias; it selects the compare combiner, for which the op field becomes
// the relation and the scale field the comparison mode.
constexpr unsigned kBiasCompare = 3;
constexpr std::uint8_t kFogExp = 4;
constexpr std::uint8_t kFogExp2 = 5;
constexpr std::uint8_t kFogReverseExp = 6;
constexpr std::uint8_t kFogReverseExp2 = 7;

// Selectors 0-7 are fractions, 8-11 give zero, 12-15 a whole register, and 16-31 one component
// spread over rgb. For 22, (6 >> 2) & 3 = 1 picks g and 22 & 3 = 2 picks the register, giving
// psc.kcolors[2].ggg.
std::string konst_color(unsigned sel) {
  if (sel < 8) return fmt::format("vec3i({0},{0},{0})", kKonstFraction[sel]);
  if (sel < 12) return "vec3i(0,0,0)";
  if (sel < 16) return fmt::format("psc.kcolors[{}].rgb", sel & 3);
  const char component = kRgbaSwizzle[((sel - 16) >> 2) & 3];
  return fmt::format("psc.kcolors[{}].{}{}{}", sel & 3, component, component, component);
}

std::string konst_alpha(unsigned sel) {
  if (sel < 8) return fmt::format("{}", kKonstFraction[sel]);
  // Selectors 12-15 name whole registers in the colour form but give zero here.
  if (sel < 16) return "0";
  return fmt::format("psc.kcolors[{}].{}", sel & 3, kRgbaSwizzle[((sel - 16) >> 2) & 3]);
}

bool uses_raster(const TevStageKey& s) {
  const auto c = [](unsigned in) { return in == kColorInputRasterRgb || in == kColorInputRasterAlpha; };
  return c(s.cc_a) || c(s.cc_b) || c(s.cc_c) || c(s.cc_d) || s.ac_a == kAlphaInputRaster ||
         s.ac_b == kAlphaInputRaster || s.ac_c == kAlphaInputRaster || s.ac_d == kAlphaInputRaster;
}

bool uses_konst(const TevStageKey& s) {
  return s.cc_a == kColorInputKonst || s.cc_b == kColorInputKonst || s.cc_c == kColorInputKonst ||
         s.cc_d == kColorInputKonst || s.ac_a == kAlphaInputKonst || s.ac_b == kAlphaInputKonst ||
         s.ac_c == kAlphaInputKonst || s.ac_d == kAlphaInputKonst;
}

void emit_direct_texture(std::string& out, const ShaderKey& key, const KeyFacts& f, const TevStageKey& stage) {
  const unsigned t = texcoord_or_zero(key, stage.tevorders_texcoord);
  const unsigned u = f.unit_of(stage.tevorders_texmap);
  // fixpoint_uv holds texels times 128, so the division by size times 128 returns a normalised
  // coordinate. It is indexed by texgen while the texture and its dimensions go by unit. The
  // braces let each stage declare its own uv. The unswizzled sample stays in rawtextemp because
  // the depth texture reads it after the last stage.
  emit(out,
       "    {{ let uv = vec2f(fixpoint_uv{0}) / (gx_texdims(psc.texdims[{1}].xy, textureDimensions(tex{1})) * 128.0); "
       "rawtextemp = vec4i(round(textureSample(tex{1}, samp{1}, uv) * 255.0)); }}\n",
       t, u);
  emit(out, "    textemp = rawtextemp.{};\n", swizzle(stage.tex_swap));
}

void emit_combiners(std::string& out, const TevStageKey& s) {
  const char* tevin[4] = {"tevin_a", "tevin_b", "tevin_c", "tevin_d"};
  const std::uint8_t colour_in[4] = {s.cc_a, s.cc_b, s.cc_c, s.cc_d};
  const std::uint8_t alpha_in[4] = {s.ac_a, s.ac_b, s.ac_c, s.ac_d};
  // a, b and c enter modulo 256; d keeps the register's full signed value.
  for (unsigned k = 0; k < 4; ++k) {
    // Masking wraps rather than saturates: a register holding -1 enters a, b or c as 255 and one
    // holding 256 enters as 0, while d may lie anywhere from -1024 to 1023.
    emit(out, "    {} = vec4i({}, {}){};\n", tevin[k], kTevCInput[colour_in[k] & 15], kTevAInput[alpha_in[k] & 7],
         k < 3 ? " & vec4i(255,255,255,255)" : "");
  }
  const std::string colour = s.cc_bias == kBiasCompare ? tev_compare(true, s.cc_op, s.cc_scale)
                                                       : tev_regular(true, s.cc_bias, s.cc_op, s.cc_scale);
  const char* colour_dest = kTevOutput[s.cc_dest & 3];
  // Only rgb is replaced, so the register's alpha survives until the alpha combiner writes its own
  // destination. That combiner still sees the values from before this stage, because all four
  // tevin vectors were filled before this write.
  emit(out, "    {0} = vec4i(clamp({1}, vec3<i32>({2}), vec3<i32>({3})), {0}.a);\n", colour_dest, colour,
       s.cc_clamp != 0 ? "0" : "-1024", s.cc_clamp != 0 ? "255" : "1023");
  const std::string alpha = s.ac_bias == kBiasCompare ? tev_compare(false, s.ac_op, s.ac_scale)
                                                      : tev_regular(false, s.ac_bias, s.ac_op, s.ac_scale);
  const char* alpha_dest = kTevOutput[s.ac_dest & 3];
  emit(out, "    {0} = vec4i({0}.rgb, clamp({1}, i32({2}), i32({3})));\n", alpha_dest, alpha,
       s.ac_clamp != 0 ? "0" : "-1024", s.ac_clamp != 0 ? "255" : "1023");
}

// Emits one stage in the order its values depend on each other: raster colour, texture, konstant,
// then the combiners that read them. A temporary the stage does not read may be left holding an
// earlier stage's value.
void emit_stage(std::string& out, const ShaderKey& key, const KeyFacts& f, unsigned n) {
  const TevStageKey& s = key.tev_stages[n];
  emit(out, "    // TEV stage {}\n", n);
  const bool raster = uses_raster(s);
  const bool bump_channel = s.tevorders_colorchan == 5 || s.tevorders_colorchan == 6;
  // With indirect stages present, channels 5 and 6 are left to emit_bump_raster, called after the
  // texture step. Without them those channels fall through to the zero vector, like every channel
  // other than 0 and 1.
  if (raster && !(f.has_indirect && bump_channel)) {
    const char* source = s.tevorders_colorchan == 0 ? "col0i" : s.tevorders_colorchan == 1 ? "col1i" : "vec4i(0,0,0,0)";
    emit(out, "    rastemp = {}.{};\n", source, swizzle(s.ras_swap));
  }
  // Once the module has indirect stages, every stage takes this route, including those that sample
  // directly or not at all.
  if (f.has_indirect) {
    emit_indirect_texture(out, key, f, s, n);
  } else if (stage_samples(key, s)) {
    emit_direct_texture(out, key, f, s);
  } else {
    // A stage that takes no sample reads white when the key has generators and zero when it has
    // none.
    out += key.num_tex_gens != 0 ? "    textemp = vec4i(255,255,255,255);\n" : "    textemp = vec4i(0,0,0,0);\n";
  }
  if (f.has_indirect && raster && bump_channel) emit_bump_raster(out, s);
  if (uses_konst(s))
    emit(out, "    konsttemp = vec4i({}, {});\n", konst_color(s.ksel_kc & 31), konst_alpha(s.ksel_ka & 31));
  emit_combiners(out, s);
}

void emit_fog(std::string& out, const ShaderKey& key) {
  out += "    // fog\n";
  // Depth is reversed on the way in, so 1.0 becomes 0 and 0.0 becomes 16777216, which the clamp
  // brings back to the 24-bit maximum 16777215.
  out += "    var zCoord = i32((1.0 - in.pos.z) * 16777216.0);\n";
  out += "    zCoord = clamp(zCoord, i32(0), i32(16777215));\n";
  if (key.fog_proj != 0) {
    out += "    var ze = psc.fogf.x * f32(zCoord) / 16777216.0;\n";
  } else {
    // The subtraction is done on integers, and only the difference is converted to float for the
    // division.
    out += "    var ze = (psc.fogf.x * 16777216.0) / f32(psc.fogi.y - (zCoord >> u32(psc.fogi.w)));\n";
  }
  if (key.fog_range != 0) {
    out += "    let offset = (2.0 * in.pos.x / psc.fogf.w) - 1.0 - psc.fogf.z;\n";
    // The index is 9 at the centre and falls to 0 where abs(offset) reaches 1. At 9 the upper
    // index is 10, which is still inside the twelve values of fogrange, and fract gives it no
    // weight.
    out += "    let floatindex = clamp(9.0 - abs(offset) * 9.0, 0.0, 9.0);\n";
    out += "    let indexlower = u32(floor(floatindex));\n";
    out += "    let indexupper = indexlower + 1u;\n";
    out += "    let klower = psc.fogrange[indexlower >> 2u][indexlower & 3u];\n";
    out += "    let kupper = psc.fogrange[indexupper >> 2u][indexupper & 3u];\n";
    out += "    let k = mix(klower, kupper, fract(floatindex));\n";
    out += "    let x_adjust = sqrt(offset * offset + k * k) / k;\n";
    out += "    ze = ze * x_adjust;\n";
  }
  // The start is subtracted and the range limited before the curve is applied, since the formulas
  // below expect an input from 0 to 1.
  out += "    var fogv = clamp(ze - psc.fogf.y, 0.0, 1.0);\n";
  // Any other nonzero selector keeps the linear value. The plain exponential curves end at 1 -
  // 1/256, so their densest fog gives ifog 255 and not 256.
  switch (key.fog_fsel) {
    case kFogExp: out += "    fogv = 1.0 - exp2(-8.0 * fogv);\n"; break;
    case kFogExp2: out += "    fogv = 1.0 - exp2(-8.0 * fogv * fogv);\n"; break;
    case kFogReverseExp: out += "    fogv = exp2(-8.0 * (1.0 - fogv));\n"; break;
    case kFogReverseExp2: out += "    fogv = 1.0 - fogv;\n    fogv = exp2(-8.0 * fogv * fogv);\n"; break;
    default: break;
  }
  out += "    let ifog = i32(round(fogv * 256.0));\n";
  // Weights on a scale of 256 make the shift exact at both ends: 0 keeps prev.rgb and 256 replaces
  // it with the fog colour. Alpha is left alone.
  out += "    prev = vec4i((prev.rgb * (256 - ifog) + psc.fogcolor.rgb * ifog) >> vec3u(8u), prev.a);\n";
}

void emit_depth_texture(std::string& out, const ShaderKey& key) {
  // Format 0 takes eight bits from a, format 1 sixteen with a as the high byte, and any other
  // format 24 with r highest. For format 1, r = 0x34 and a = 0x12 give 0x1234.
  const char* value = key.ztex_format == 0   ? "rawtextemp.a"
                      : key.ztex_format == 1 ? "rawtextemp.r + rawtextemp.a * 256"
                                             : "rawtextemp.r * 65536 + rawtextemp.g * 256 + rawtextemp.b";
  // Operation 1 adds the fragment's own depth in the same reversed 24-bit scale; any other nonzero
  // operation replaces it.
  emit(out, "    var ztex_z = {} + psc.zbias.w{};\n", value,
       key.ztex_op == 1 ? " + i32((1.0 - in.pos.z) * 16777216.0)" : "");
  // The sum wraps at 24 bits instead of saturating: 0x1000005 becomes 5.
  out += "    ztex_z = ztex_z & 0xFFFFFF;\n";
  out += "    let ztex_depth = 1.0 - f32(ztex_z) / 16777216.0;\n";
}

void emit_return(std::string& out, const ShaderKey& key) {
  const char* depth = key.ztex_op != 0 ? ", ztex_depth" : "";
  if (key.dual_source != 0) {
    // The first output carries the constant dst_alpha, pasted with .0 to form a float literal, and
    // the second carries prev.a as the other blend source. The arguments must follow the member
    // order of FragmentOut from emit_fragment_head.
    emit(out,
         "    return FragmentOut(vec4f(vec3f(prev.rgb), {}.0) / 255.0, vec4f(0.0, 0.0, 0.0, f32(prev.a) / "
         "255.0){});\n",
         key.dst_alpha, depth);
  } else if (key.ztex_op != 0) {
    out += "    return FragmentOut(vec4f(prev) / 255.0, ztex_depth);\n";
  } else {
    out += "    return vec4f(prev) / 255.0;\n";
  }
}

}  // namespace

void emit_tev_fragment(std::string& out, const ShaderKey& key, const KeyFacts& f) {
  emit_fragment_head(out, key);
  // The four registers start from the uniform colours, not from zero, so a stage may read a
  // register that no earlier stage has written.
  out += "    var prev = psc.colors[0];\n    var c0 = psc.colors[1];\n";
  out += "    var c1 = psc.colors[2];\n    var c2 = psc.colors[3];\n";
  for (const char* name :
       {"rastemp", "rawtextemp", "textemp", "konsttemp", "tevin_a", "tevin_b", "tevin_c", "tevin_d"}) {
    emit(out, "    var {} = vec4i(0,0,0,0);\n", name);
  }
  if (f.has_indirect) out += "    var alphabump = 0;\n    var tevcoord = vec2i(0,0);\n";
  out += "    let col0i = vec4i(round(in.color0 * 255.0));\n";
  out += "    let col1i = vec4i(round(in.color1 * 255.0));\n";
  for (unsigned i = 0; i < f.tex_gens; ++i) {
    // The divisor is held at 1e-6 or more, so a zero or negative z cannot divide by zero or flip
    // the sign. Multiplying by 128 keeps seven fraction bits: 0.5 across a size of 64 becomes
    // 4096.
    if (key.tex_gens[i].projection != 0) {
      emit(
          out,
          "    let fixpoint_uv{0} = vec2i((in.uv{0}.xy / max(in.uv{0}.z, 1e-6)) * vec2f(psc.texdims[{0}].zw * 128));\n",
          i);
    } else {
      emit(out, "    let fixpoint_uv{0} = vec2i(in.uv{0}.xy * vec2f(psc.texdims[{0}].zw * 128));\n", i);
    }
  }
  // The limit keeps the loop and the lookup of the last stage inside the tev_stages array,
  // whatever count the key holds.
  const unsigned stages = std::min<unsigned>(key.num_tev_stages, kMaxTevStages);
  for (unsigned n = 0; n < stages; ++n) emit_stage(out, key, f, n);
  if (stages != 0) {
    const TevStageKey& last = key.tev_stages[stages - 1];
    // The output is what the last stage wrote, whichever register it chose. With cc_dest 2 the
    // line reads prev = vec4i(c1.rgb, prev.a), and alpha follows its own destination.
    if ((last.cc_dest & 3) != 0) emit(out, "    prev = vec4i({}.rgb, prev.a);\n", kTevOutput[last.cc_dest & 3]);
    if ((last.ac_dest & 3) != 0) emit(out, "    prev = vec4i(prev.rgb, {}.a);\n", kTevOutput[last.ac_dest & 3]);
  }
  // The test reads prev.a, so it has to come after the copies above. Fog changes only rgb and
  // cannot affect it.
  emit(out, "    if (!( {}{}{} )) {{ discard; }}\n", alpha_cond(key.alpha_comp0, "psc.alpha_ref.x"),
       kAlphaLogic[key.alpha_logic & 3], alpha_cond(key.alpha_comp1, "psc.alpha_ref.y"));
  if (key.fog_fsel != 0) emit_fog(out, key);
  if (key.ztex_op != 0) emit_depth_texture(out, key);
  emit_return(out, key);
  out += "}\n";
}

}  // namespace gxnative::gxcore::shaders
