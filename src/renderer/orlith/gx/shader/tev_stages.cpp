/*
 * Generates the fragment code that evaluates the TEV stages, then applies fog and the alpha test.
 * fragment_registers declares the register locals, and fragment_tail emits each stage in order,
 * moves the last stage's result into prev, and finishes with fog, overflow handling and a possible
 * discard. Helpers return WGSL expressions as strings which tev_stage nests into one assignment
 * for colour and one for alpha. Reserved selector values throw through refuse, and a single atomic
 * flag is the state kept between calls.
 */
#include <atomic>

#include "renderer/orlith/gx/enum_format.hpp"
#include "renderer/orlith/gx/log_modules.hpp"
#include "renderer/orlith/gx/shader/sections.hpp"

namespace orlith::gx::shader {
namespace {

// Indexed by a stage's output register, in the same order as the bits of loadsTevReg and
// writesTevReg.
constexpr std::string_view kRegisterNames[] = {"prev", "tevreg0", "tevreg1", "tevreg2"};
constexpr std::string_view kKonstComponents[] = {"r", "g", "b", "a"};
constexpr std::string_view kKonstFractions[] = {"1.0",     "7.0/8.0", "6.0/8.0", "5.0/8.0",
                                                "4.0/8.0", "3.0/8.0", "2.0/8.0", "1.0/8.0"};
// Bits of the indirect coordinate kept as bump alpha, indexed by the stage's indirect format.
constexpr u32 kIndirectAlphaMasks[] = {0xF8, 0xE0, 0xF0, 0xF8};

// Atomic because several compile threads may generate shaders at once.
std::atomic<bool> g_warnedEmptyTev{false};

std::string_view channel_letter(u32 value) {
  constexpr std::string_view kLetters[] = {"r", "g", "b", "a"};
  return value < 4 ? kLetters[value] : "?";
}

struct Swap {
  std::string rgb;
  std::string_view alpha;
};

// Builds the swizzle for a swap table entry: {0, 0, 0, 3} gives "rrr" for colour and "a" for
// alpha. The mask keeps the entry within the four tables.
Swap swap(const ShaderConfig& config, u32 entry) {
  const auto& e = config.tevSwapTable[entry & 3];
  return {fmt::format("{}{}{}", channel_letter(e[0]), channel_letter(e[1]), channel_letter(e[2])),
          channel_letter(e[3])};
}

bool is_bump_channel(u32 id) { return id == GX_ALPHA_BUMP || id == GX_ALPHA_BUMPN; }
bool is_zero_channel(u32 id) { return id == GX_COLOR_ZERO || id == kNone; }

// Select values 1 to 3 pick x, y or z of the indirect coordinate. With format 1, a coordinate of
// 183 (0xB7) is masked by 0xE0 to 160 and yields 160 / 255, about 0.63. A stage with no active
// indirect stage or a zero select returns before the format is validated, so a reserved format
// there does not fail the key.
std::string alpha_bump_sel(u32 n, const ShaderConfig& config, const TevStage& stage) {
  const u32 ind_count = std::min<u32>(config.indStageCount, kMaxIndStages);
  if (stage.indTexStage >= ind_count || stage.indTexAlphaSel == 0) return "0.0";
  if (stage.indTexAlphaSel > 3) refuse("invalid indTexAlphaSel {} for stage {}", stage.indTexAlphaSel, n);
  if (stage.indTexFormat >= std::size(kIndirectAlphaMasks)) {
    refuse("invalid indirect format {} for stage {}", stage.indTexFormat, n);
  }
  const std::string coord = fmt::format("t_IndTexCoord{}.{}", stage.indTexStage, "xyz"[stage.indTexAlphaSel - 1]);
  return fmt::format("(f32(u32({}) & 0x{:X}u) / 255.0)", coord, kIndirectAlphaMasks[stage.indTexFormat]);
}

// The normalised variant stretches the range so that the largest value left by the 0xF8 mask, 248
// / 255, becomes 1.0.
std::string bump_alpha(u32 n, const ShaderConfig& config, const TevStage& stage) {
  const std::string value = alpha_bump_sel(n, config, stage);
  return stage.channelId == GX_ALPHA_BUMPN ? fmt::format("({} * (255.0 / 248.0))", value) : value;
}

// Selectors 0 to 7 are constant fractions, 12 to 15 whole constant colours, and 16 to 31 one
// component spread over rgb. Selector 22 gives 22 % 4 = 2 and (22 - 16) / 4 = 1, hence kcolor2.g.
std::string konst_color(u32 sel) {
  if (sel < 8) return fmt::format("vec3f({})", kKonstFractions[sel]);
  if (sel >= 12 && sel < 16) return fmt::format("ubuf.kcolor{}.rgb", sel - 12);
  if (sel >= 16 && sel < 32) return fmt::format("vec3f(ubuf.kcolor{}.{})", sel % 4, kKonstComponents[(sel - 16) / 4]);
  refuse("invalid kcSel {}", sel);
}

// Follows the colour selectors except that 12 to 15 are refused, as they name an rgb triple and
// alpha needs a scalar.
std::string konst_alpha(u32 sel) {
  if (sel == 0) return "1.0";
  if (sel < 8) return fmt::format("({})", kKonstFractions[sel]);
  if (sel >= 16 && sel < 32) return fmt::format("ubuf.kcolor{}.{}", sel % 4, kKonstComponents[(sel - 16) / 4]);
  refuse("invalid kaSel {}", sel);
}

std::string color_arg_reg(u32 arg, u32 n, const ShaderConfig& config, const TevStage& stage) {
  switch (arg) {
    case 0: return "prev.rgb";
    case 1: return "vec3f(prev.a)";
    case 2:
    case 4:
    // Even arguments read a register's rgb and odd ones its alpha. Integer division pairs them: 4
    // and 5 both give 4 / 2 - 1 = 1, tevreg1.
    case 6: return fmt::format("tevreg{}.rgb", arg / 2 - 1);
    case 3:
    case 5:
    case 7: return fmt::format("vec3f(tevreg{}.a)", arg / 2 - 1);
    case 8: return fmt::format("sampled{}.{}", n, swap(config, stage.tevSwapTex).rgb);
    case 9: return fmt::format("vec3f(sampled{}.{})", n, swap(config, stage.tevSwapTex).alpha);
    case 10:
      // Zero and bump channels have to be caught before color_channel, which throws for ids that
      // name no rasterised channel.
      if (is_zero_channel(stage.channelId)) return "vec3f(0.0)";
      if (is_bump_channel(stage.channelId)) return fmt::format("vec3f({})", bump_alpha(n, config, stage));
      return fmt::format("rast{}.{}", color_channel(stage.channelId), swap(config, stage.tevSwapRas).rgb);
    case 11:
      if (is_zero_channel(stage.channelId)) return "vec3f(0.0)";
      if (is_bump_channel(stage.channelId)) return fmt::format("vec3f({})", bump_alpha(n, config, stage));
      return fmt::format("vec3f(rast{}.{})", color_channel(stage.channelId), swap(config, stage.tevSwapRas).alpha);
    case 12: return "vec3f(1.0)";
    case 13: return "vec3f(0.5)";
    case 14: return konst_color(stage.kcSel);
    case 15: return "vec3f(0.0)";
    default: refuse("invalid color arg {}", arg);
  }
}

std::string alpha_arg_reg(u32 arg, u32 n, const ShaderConfig& config, const TevStage& stage) {
  switch (arg) {
    case 0: return "prev.a";
    case 1:
    case 2:
    // The arguments are offset by one from the register names: 2 reads tevreg1.a.
    case 3: return fmt::format("tevreg{}.a", arg - 1);
    case 4: return fmt::format("sampled{}.{}", n, swap(config, stage.tevSwapTex).alpha);
    case 5:
      if (is_zero_channel(stage.channelId)) return "0.0";
      if (is_bump_channel(stage.channelId)) return bump_alpha(n, config, stage);
      if (stage.channelId > GX_COLOR1A1) {
        refuse("unimplemented color channel {}", static_cast<GXChannelID>(stage.channelId));
      }
      return fmt::format("rast{}.{}", color_channel(stage.channelId), swap(config, stage.tevSwapRas).alpha);
    case 6: return konst_alpha(stage.kaSel);
    case 7: return "0.0";
    default: refuse("invalid alpha arg {}", arg);
  }
}

// The pieces of one TEV equation. bias and scale are operator suffixes such as " + 0.5", and zero
// has the type of the operands, a vector for colour and a scalar for alpha.
struct OpArgs {
  std::string_view bias, scale, zero;
  std::string a, b, c, d;
};

std::string tev_op(u32 op, const OpArgs& x) {
  constexpr std::string_view kGreater = ">", kEqual = "==";
  // A comparison yields c or zero, plus d; bias and scale are not applied. Rounding both sides to
  // whole byte steps keeps float error from upsetting an equality test.
  const auto compare = [&](std::string_view form, std::string_view relation) {
    const std::string lhs = fmt::format(fmt::runtime(form), x.a), rhs = fmt::format(fmt::runtime(form), x.b);
    return fmt::format("select({}, {}, {} {} {}) + {}", x.zero, x.c, lhs, relation, rhs, x.d);
  };
  constexpr std::string_view kRed = "round({}.r * 255.0)";
  // Packs the channels into one number with the later channel on top: r = 0, g = 2 gives 512 and
  // beats r = 255, g = 1, which gives 511.
  constexpr std::string_view kRg = "round(dot({}.rg * 255.0, vec2(1.0, 256.0)))";
  constexpr std::string_view kRgb = "round(dot({}.rgb * 255.0, vec3(1.0, 256.0, 65536.0)))";
  // Works per component, so the same text serves a vec3f colour and an f32 alpha.
  constexpr std::string_view kEach = "round({} * 255.0)";
  switch (op) {
    case 0:
    case 1:
      return fmt::format("(({0}mix({1}, {2}, {3}) + {4}){5}){6}", op == 1 ? "-" : "", x.a, x.b, x.c, x.d, x.bias,
                         x.scale);
    case 8:
    case 9: return compare(kRed, op == 8 ? kGreater : kEqual);
    case 10:
    case 11: return compare(kRg, op == 10 ? kGreater : kEqual);
    case 12:
    case 13: return compare(kRgb, op == 12 ? kGreater : kEqual);
    case 14:
    case 15: return compare(kEach, op == 14 ? kGreater : kEqual);
    default: refuse("unimplemented tev op {}", op);
  }
}

std::string_view tev_scale(u32 scale) {
  constexpr std::string_view kScales[] = {"", " * 2.0", " * 4.0", " / 2.0"};
  if (scale >= std::size(kScales)) refuse("invalid tev scale {}", scale);
  return kScales[scale];
}

std::string_view tev_bias(u32 bias) {
  constexpr std::string_view kBiases[] = {"", " + 0.5", " - 0.5"};
  if (bias >= std::size(kBiases)) refuse("invalid tev bias {}", bias);
  return kBiases[bias];
}

// Emits colour before alpha because colour arguments may read a register's alpha, which the alpha
// assignment can overwrite. The reverse dependency does not exist: alpha arguments never read a
// register's rgb.
void tev_stage(const ShaderConfig& config, u32 n, std::string& s) {
  const TevStage& stage = config.tevStages[n];
  const auto wrap = [](std::string_view fn, std::string value) { return fmt::format("{}({})", fn, value); };
  {
    const TevOp& op = stage.colorOp;
    const std::string_view scale = tev_scale(op.scale);
    const std::string_view bias = tev_bias(op.bias);
    // Registers can hold values outside 0 to 1, so a, b and c pass through the overflow helper
    // first, while d enters the sum as it is.
    const OpArgs args{bias,
                      scale,
                      "vec3(0)",
                      wrap("tev_overflow_vec3f", color_arg_reg(stage.colorA, n, config, stage)),
                      wrap("tev_overflow_vec3f", color_arg_reg(stage.colorB, n, config, stage)),
                      wrap("tev_overflow_vec3f", color_arg_reg(stage.colorC, n, config, stage)),
                      color_arg_reg(stage.colorD, n, config, stage)};
    const std::string value = tev_op(op.op, args);
    // Without the clamp flag a result may range from -4 to 4, which lets later stages work with
    // values above one or below zero.
    const std::string clamped = op.clamp != 0 ? fmt::format("clamp({}, vec3f(0.0), vec3f(1.0))", value)
                                              : fmt::format("clamp({}, vec3f(-4.0), vec3f(4.0))", value);
    emit(s, "// TEV stage {}", n);
    // The assignment rebuilds the whole register, so its current alpha is carried over explicitly.
    emit(s, "{0} = vec4f({1}, {0}.a);", kRegisterNames[op.outReg & 3], clamped);
  }
  {
    const TevOp& op = stage.alphaOp;
    const std::string_view scale = tev_scale(op.scale);
    const std::string_view bias = tev_bias(op.bias);
    // Alpha has one channel: the wider colour comparisons compare it alone.
    const u32 alpha_op = op.op >= kTevFirstCompareOp && op.op < 16 ? 14 + (op.op & 1) : op.op;
    const OpArgs args{bias,
                      scale,
                      "0.0",
                      wrap("tev_overflow_f32", alpha_arg_reg(stage.alphaA, n, config, stage)),
                      wrap("tev_overflow_f32", alpha_arg_reg(stage.alphaB, n, config, stage)),
                      wrap("tev_overflow_f32", alpha_arg_reg(stage.alphaC, n, config, stage)),
                      alpha_arg_reg(stage.alphaD, n, config, stage)};
    const std::string value = tev_op(alpha_op, args);
    const std::string clamped =
        op.clamp != 0 ? fmt::format("clamp({}, 0.0, 1.0)", value) : fmt::format("clamp({}, -4.0, 4.0)", value);
    emit(s, "{0}.a = {1};", kRegisterNames[op.outReg & 3], clamped);
  }
}

// Computes a fog amount from a / (b - depth) - c, with depth taken as 1 - in.pos.z, and shapes it
// by type. For fogF = 0.5, type 2 gives 0.5, type 4 gives 1 - 2^-4 = 0.9375, type 5 gives 0.75,
// type 6 gives 0.0625 and type 7 gives 0.25. Alpha is left alone, so fog does not influence the
// alpha test.
void fog(const ShaderConfig& config, std::string& s) {
  emit(s, "// Fog");
  emit(s, "var fogF = clamp((ubuf.fog.a / (ubuf.fog.b - {})) - ubuf.fog.c, 0.0, 1.0);", "(1.0 - in.pos.z)");
  // The orthographic variants (8 and up) share the perspective formulas.
  switch (config.fogType) {
    case 2:
    case 10: emit(s, "var fogZ = fogF;"); break;
    case 4:
    case 12: emit(s, "var fogZ = 1.0 - exp2(-8.0 * fogF);"); break;
    case 5:
    case 13: emit(s, "var fogZ = 1.0 - exp2(-8.0 * fogF * fogF);"); break;
    case 6:
    case 14: emit(s, "var fogZ = exp2(-8.0 * (1.0 - fogF));"); break;
    case 7:
    case 15:
      emit(s, "fogF = 1.0 - fogF;");
      emit(s, "var fogZ = exp2(-8.0 * fogF * fogF);");
      break;
    default: refuse("invalid fog type {}", config.fogType);
  }
  emit(s, "prev = vec4f(mix(prev.rgb, ubuf.fog.color.rgb, clamp(fogZ, 0.0, 1.0)), prev.a);");
}

// A boolean WGSL expression together with what is known of it at generation time, so that constant
// tests can be folded away.
struct AlphaCompareExpr {
  std::string text;
  int constant;  // -1 evaluated, 0 always false, 1 always true
};

AlphaCompareExpr alpha_compare_const(bool value) { return {value ? "true" : "false", value ? 1 : 0}; }

// Prefixing "!" is enough because alpha_compare and combine put their evaluated text in
// parentheses.
AlphaCompareExpr alpha_compare_not(const AlphaCompareExpr& e) {
  if (e.constant >= 0) return alpha_compare_const(e.constant == 0);
  return {fmt::format("!{}", e.text), -1};
}

// Comparisons 0 and 7 are constant; 1 to 6 index the operators shifted by one, so 4 is ">". The
// text refers to alphaCompare, which alpha_test declares ahead of it.
AlphaCompareExpr alpha_compare(u32 comp, std::string_view ref) {
  constexpr std::string_view kOperators[] = {"<", "==", "<=", ">", "!=", ">="};
  if (comp == 0) return alpha_compare_const(false);
  if (comp == 7) return alpha_compare_const(true);
  if (comp > 7) refuse("invalid alpha comp {}", comp);
  return {fmt::format("(alphaCompare {} {})", kOperators[comp - 1], ref), -1};
}

// Folds constants before writing text: "and" with a true side returns the other side, and with a
// false side is false.
AlphaCompareExpr combine(u32 op, const AlphaCompareExpr& e0, const AlphaCompareExpr& e1) {
  const auto both = [&](std::string_view relation) {
    return AlphaCompareExpr{fmt::format("({} {} {})", e0.text, relation, e1.text), -1};
  };
  switch (op) {
    case 0:
      if (e0.constant == 0 || e1.constant == 0) return alpha_compare_const(false);
      if (e0.constant == 1) return e1;
      if (e1.constant == 1) return e0;
      return both("&&");
    case 1:
      if (e0.constant == 1 || e1.constant == 1) return alpha_compare_const(true);
      if (e0.constant == 0) return e1;
      if (e1.constant == 0) return e0;
      return both("||");
    case 2:
    case 3: {
      // Xor is "differs", xnor "equals"; a constant operand keeps or negates the other.
      const bool xnor = op == 3;
      // Two constants fold fully: true xor true compares equal, and since xnor is false the result
      // is false.
      if (e0.constant >= 0 && e1.constant >= 0) return alpha_compare_const((e0.constant == e1.constant) == xnor);
      if (e0.constant >= 0 || e1.constant >= 0) {
        const AlphaCompareExpr& fixed = e0.constant >= 0 ? e0 : e1;
        const AlphaCompareExpr& other = e0.constant >= 0 ? e1 : e0;
        // The other side is kept for xor with false and xnor with true, and negated for xor with
        // true and xnor with false.
        return (fixed.constant == 1) == xnor ? other : alpha_compare_not(other);
      }
      return both(xnor ? "==" : "!=");
    }
    default: refuse("invalid alpha compare op {}", op);
  }
}

void alpha_test(const ShaderConfig& config, std::string& s) {
  const AlphaCompareConfig& ac = config.alphaCompare;
  if (ac.comp0 == 7 && ac.comp1 == 7) return;
  const AlphaCompareExpr pass =
      combine(ac.op, alpha_compare(ac.comp0, "ubuf.alpha_ref.x"), alpha_compare(ac.comp1, "ubuf.alpha_ref.y"));
  // The shader discards on failure, so the pass condition is inverted. A constant result leaves
  // either no code at all or an unconditional discard.
  const AlphaCompareExpr discard = alpha_compare_not(pass);
  if (discard.constant == 0) return;
  emit(s, "// Alpha compare");
  if (discard.constant == 1) {
    emit(s, "discard;");
    return;
  }
  // The references are integers, so alpha is converted to 0 to 255 first: 1.0 becomes 255.
  emit(s, "let alphaCompare = u32(round(clamp(prev.a, 0.0, 1.0) * 255.0));");
  emit(s, "if ({}) {{ discard; }}", discard.text);
}

}  // namespace

// Colour, alpha and combined ids share one result because lighting_func writes both halves into
// the same vec4f.
u32 color_channel(u32 channel_id) {
  switch (channel_id) {
    case GX_COLOR0:
    case GX_ALPHA0:
    case GX_COLOR0A0: return 0;
    case GX_COLOR1:
    case GX_ALPHA1:
    case GX_COLOR1A1: return 1;
    default: refuse("unimplemented color channel {}", static_cast<GXChannelID>(channel_id));
  }
}

// prev is declared in every case because the shader returns it. The other registers get a local if
// they are loaded from the uniform block or written; one without a loaded value starts at zero, as
// WGSL defines.
void fragment_registers(const ShaderInfo& info, Sections& out) {
  std::string& s = out.fragmentHead;
  if (has_bit(info.loadsTevReg, 0)) {
    emit(s, "var prev = ubuf.tevprev;");
  } else {
    emit(s, "var prev: vec4f;");
  }
  for (u32 i = 0; i < 3; ++i) {
    if (has_bit(info.loadsTevReg, i + 1)) {
      emit(s, "var tevreg{0} = ubuf.tevreg{0};", i);
    } else if (has_bit(info.writesTevReg, i + 1)) {
      emit(s, "var tevreg{0}: vec4f;", i);
    }
  }
}

void fragment_tail(const ShaderConfig& config, const ShaderInfo& info, Sections& out) {
  std::string& s = out.fragmentTail;
  const u32 count = std::min<u32>(config.tevStageCount, 16);
  for (u32 n = 0; n < count; ++n) tev_stage(config, n, s);
  // exchange returns the previous value, so just the first such key logs the warning.
  if (count == 0 && !g_warnedEmptyTev.exchange(true)) {
    kShaderLog.warn("shader config with tevStageCount=0; treating as 1 stage");
  }
  // Without stages no register but PREV is declared, and nothing was written to move.
  if (count != 0) {
    const TevStage& last = config.tevStages[count - 1];
    const u32 color_out = last.colorOp.outReg & 3;
    const u32 alpha_out = last.alphaOp.outReg & 3;
    // The final colour and alpha may sit in different registers. If the last stage writes colour
    // to tevreg1 and alpha to prev, only rgb is copied here.
    if (color_out != 0) emit(s, "prev = vec4f({0}.rgb, prev.a);", kRegisterNames[color_out]);
    if (alpha_out != 0) emit(s, "prev.a = {0}.a;", kRegisterNames[alpha_out]);
  }
  if (info.uses_fog()) fog(config, s);
  // Comes after fog and before the alpha test, so the test and the returned colour both see the
  // adjusted value.
  emit(s, "prev = tev_overflow_vec4f(prev);");
  alpha_test(config, s);
}

}  // namespace orlith::gx::shader
