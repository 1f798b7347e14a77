// The per-channel lighting function: floating-point direction and attenuation, integer accumulation of
// the light colours on a 0-255 scale, and the material scaled so that full light (255) acts as 256.
#include <string>

#include "renderer/gxcore/shaders/key_facts.hpp"

namespace gxnative::gxcore::shaders {

namespace {

constexpr std::uint8_t kFromVertex = 1;
constexpr std::uint8_t kDiffuseSigned = 1;
constexpr std::uint8_t kDiffuseClamped = 2;
constexpr std::uint8_t kAttenuationAngle = 1;
constexpr std::uint8_t kAttenuationSpot = 3;

// Emits one braced WGSL block that adds a single light to lacc. The colour form adds a vec4i whose
// last component is 0 and the alpha form touches only lacc.a, so the two passes can use different
// masks and functions without disturbing each other.
void emit_light(std::string& out, unsigned diffuse, unsigned attenuation, unsigned light, bool alpha) {
  emit(out, "        {{ // light {}\n", light);
  if (attenuation == kAttenuationAngle) {
    emit(out, "            ldir = normalize(vsc.lights[{}].pos.xyz - pos);\n", light);
    // WGSL select returns its second argument when the condition holds, so a surface turned away
    // from the light gets attn 0 here whatever the dir vector says.
    emit(out,
         "            attn = select(0.0, max(0.0, dot(_normal, vsc.lights[{}].dir.xyz)), dot(_normal, ldir) >= "
         "0.0);\n",
         light);
    emit(out, "            cosAttn = vsc.lights[{}].cosatt.xyz;\n", light);
    if (diffuse != 0) {
      emit(out, "            distAttn = normalize(vsc.lights[{}].distatt.xyz);\n", light);
    } else {
      emit(out, "            distAttn = vsc.lights[{}].distatt.xyz;\n", light);
    }
    // The attn on the right is still the angle term in both polynomials; the assignment replaces
    // it only after the whole quotient is computed.
    out +=
        "            attn = max(0.0, dot(cosAttn, vec3f(1.0, attn, attn*attn))) / dot(distAttn, vec3f(1.0, attn, "
        "attn*attn));\n";
  } else if (attenuation == kAttenuationSpot) {
    emit(out, "            ldir = vsc.lights[{}].pos.xyz - pos;\n", light);
    // dist2 and dist must be taken while ldir still has its full length, because the distance
    // polynomial below needs them after ldir becomes a unit vector.
    out += "            dist2 = dot(ldir, ldir);\n";
    out += "            dist = sqrt(dist2);\n";
    out += "            ldir = ldir / dist;\n";
    emit(out, "            attn = max(0.0, dot(ldir, vsc.lights[{}].dir.xyz));\n", light);
    emit(out,
         "            attn = max(0.0, vsc.lights[{0}].cosatt.x + vsc.lights[{0}].cosatt.y*attn + "
         "vsc.lights[{0}].cosatt.z*attn*attn) / dot(vsc.lights[{0}].distatt.xyz, vec3f(1.0, dist, dist2));\n",
         light);
  } else {
    emit(out, "            ldir = normalize(vsc.lights[{}].pos.xyz - pos);\n", light);
    out += "            attn = 1.0;\n";
    out += "            if (length(ldir) == 0.0) { ldir = _normal; }\n";
  }
  // Each factor carries its own trailing multiply sign, so the empty string leaves plain attn
  // times colour. The signed form can be negative and then subtracts light from lacc.
  const char* factor = diffuse == kDiffuseSigned    ? "(dot(ldir, _normal)) * "
                       : diffuse == kDiffuseClamped ? "max(0.0, dot(ldir, _normal)) * "
                                                    : "";
  if (alpha) {
    emit(out, "            lacc.a = lacc.a + i32(round(attn * {}f32(vsc.lights[{}].color.a)));\n", factor, light);
  } else {
    // Each light is rounded to an integer before it is added, and the sum is not clamped between
    // lights: 200 + 100 - 80 ends at 220, where clamping at each step would give 175.
    emit(out, "            lacc = lacc + vec4i(vec3i(round(attn * {}vec3f(vsc.lights[{}].color.rgb))), 0);\n", factor,
         light);
  }
  out += "        }\n";
}

void emit_lights(std::string& out, const LightChanKey& part, bool alpha) {
  for (unsigned light = 0; light < 8; ++light) {
    if ((part.light_mask & (1u << light)) != 0) emit_light(out, part.diffusefunc, part.attnfunc, light, alpha);
  }
}

}  // namespace

// Channel c takes its colour settings from litchan[c] and its alpha settings from litchan[c + 2].
// In the materials array, entry c is the ambient colour and entry c + 2 the material colour, so c
// must be 0 or 1.
void emit_lighting_chan(std::string& out, const ShaderKey& key, unsigned channel) {
  const LightChanKey& col = key.litchan[channel];
  const LightChanKey& alp = key.litchan[channel + 2];
  emit(out, "fn calc_lighting_chn{}(base_color: vec4f, pos: vec3f, _normal: vec3f) -> vec4f {{\n", channel);
  out +=
      "    var lacc: vec4i;\n    var mat: vec4i;\n    var ldir: vec3f;\n    var cosAttn: vec3f;\n"
      "    var distAttn: vec3f;\n    var dist: f32;\n    var dist2: f32;\n    var attn: f32;\n";
  if (col.matsource == kFromVertex) {
    out += "    mat = vec4i(round(base_color * 255.0));\n";
  } else {
    emit(out, "    mat = vsc.materials[{}];\n", channel + 2);
  }
  if (col.enablelighting == 0) {
    out += "    lacc = vec4i(255, 255, 255, 255);\n";
  } else if (col.ambsource == kFromVertex) {
    out += "    lacc = vec4i(round(base_color * 255.0));\n";
  } else {
    emit(out, "    lacc = vsc.materials[{}];\n", channel);
  }
  // mat was filled with all four components from the colour source, so alpha needs its own line
  // only when its source differs.
  if (alp.matsource != col.matsource) {
    if (alp.matsource == kFromVertex) {
      out += "    mat.w = i32(round(base_color.w * 255.0));\n";
    } else {
      emit(out, "    mat.w = vsc.materials[{}].w;\n", channel + 2);
    }
  }
  if (alp.enablelighting == 0) {
    out += "    lacc.w = 255;\n";
  } else if (alp.ambsource == kFromVertex) {
    out += "    lacc.w = i32(round(base_color.w * 255.0));\n";
  } else {
    emit(out, "    lacc.w = vsc.materials[{}].w;\n", channel);
  }
  if (col.enablelighting != 0) emit_lights(out, col, false);
  if (alp.enablelighting != 0) emit_lights(out, alp, true);
  out += "    lacc = clamp(lacc, vec4<i32>(0), vec4<i32>(255));\n";
  // Adding the top bit turns 255 into 256, so full light returns the material unchanged. With
  // material 255, light 128 becomes 129 and gives 32895 >> 8 = 128, while light 127 stays 127 and
  // gives 126. The clamp above keeps the shift within 0 or 1.
  out += "    return vec4f((mat * (lacc + (lacc >> vec4u(7)))) >> vec4u(8)) / 255.0;\n";
  out += "}\n\n";
}

}  // namespace gxnative::gxcore::shaders
