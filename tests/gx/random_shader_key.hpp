// Shader keys drawn at random, for tests of the generator and of the pipelines built from it.
#pragma once

#include <random>

#include "renderer/orlith/gx/pipeline_config.hpp"

namespace sablon::test {

// Draws register values the way a guest can program them: each field within its hardware width, with
// the reserved encodings that fit those widths included.
class RandomKey {
  using ShaderConfig = orlith::gx::ShaderConfig;

 public:
  // The same seed repeats the same keys within one standard library. The C++ standard fixes the
  // engine's output but not the distribution's, so a given key may differ between toolchains.
  explicit RandomKey(u32 seed) : rng_(seed) {}

  // Draws share one engine, so adding, removing or reordering a pick shifts the numbers that later
  // fields and keys get from the same seed. Fields not drawn here keep the defaults of
  // ShaderConfig.
  ShaderConfig next() {
    ShaderConfig c;
    c.vertexStride = static_cast<u8>(pick(0, 255));
    c.primitiveMode = static_cast<u8>(pick(0, 3));
    c.texGenCount = static_cast<u8>(pick(0, 8));
    // Zero fills three of the 13 places and so comes up more often. Type 3 is absent because the
    // generator refuses it.
    constexpr u8 kFogTypes[] = {0, 0, 0, 2, 4, 5, 6, 7, 10, 12, 13, 14, 15};
    c.fogType = kFogTypes[pick(0, std::size(kFogTypes) - 1)];
    for (u32 a = 0; a <= GX_VA_TEX7; ++a) attribute(c, a);
    for (auto& entry : c.tevSwapTable) {
      for (u32& letter : entry) letter = pick(0, 3);
    }
    // Zero stages is drawn too. The loop below fills all of tevStages whatever the count, so the
    // stages past it hold random values as well.
    c.tevStageCount = pick(0, 16);
    for (orlith::gx::TevStage& s : c.tevStages) stage(s);
    for (orlith::gx::ColorChannelConfig& cc : c.colorChannels) {
      cc = {.matSrc = pick(0, 1),
            .ambSrc = pick(0, 1),
            .diffFn = pick(0, 3),
            .attnFn = pick(0, 2),
            .lightingEnabled = static_cast<u8>(pick(0, 1))};
    }
    for (orlith::gx::TexGenConfig& g : c.texGens) texgen(g);
    c.alphaCompare = {
        .comp0 = pick(0, 7), .ref0 = pick(0, 255), .op = pick(0, 3), .comp1 = pick(0, 7), .ref1 = pick(0, 255)};
    for (orlith::gx::IndStageConfig& ind : c.indStages) {
      ind = {.texCoord = pick(0, 7), .texMap = pick(0, 7), .scaleS = pick(0, 8), .scaleT = pick(0, 8)};
    }
    c.indStageCount = pick(0, 4);
    return c;
  }

 private:
  // Both ends are included: pick(0, 3) gives 0 to 3, hence the - 1 wherever an array size is the
  // bound. lo must not exceed hi.
  u32 pick(u32 lo, u32 hi) { return std::uniform_int_distribution<u32>{lo, hi}(rng_); }
  // One draw in five gives kNone; a second number is taken only in the other four.
  u32 none_or(u32 hi) { return pick(0, 4) == 0 ? orlith::gx::kNone : pick(0, hi); }

  void attribute(ShaderConfig& c, u32 a) {
    orlith::gx::AttrConfig& attr = c.attrs[a];
    // The position is present in each key, since the generator refuses a vertex without one. The
    // matrix indices below it get 0 or 1, because an indexed type is refused for them.
    attr.type = static_cast<u8>(a == GX_VA_POS ? pick(1, 3) : a < GX_VA_POS ? pick(0, 1) : pick(0, 3));
    if (attr.type == 0) return;
    attr.offset = static_cast<u8>(pick(0, 255));
    attr.arrayStride = static_cast<u8>(pick(0, 255));
    attr.frac = static_cast<u8>(pick(0, 31));
    attr.arrayLittleEndian = static_cast<u8>(pick(0, 1));
    // Type 5 is the packed colour format, refused on other attributes, so only the two colours can
    // draw it.
    attr.compType = static_cast<u8>(a == GX_VA_CLR0 || a == GX_VA_CLR1 ? pick(0, 5) : pick(0, 4));
    if (a < GX_VA_POS) {
      attr.count = 1;
    } else if (a == GX_VA_POS) {
      attr.count = static_cast<u8>(pick(2, 3));
    } else if (a == GX_VA_NRM) {
      attr.count = pick(0, 3) != 0 ? 9 : 3;
      // nbt3 needs both nine components and an indexed normal; a direct or three-component normal
      // gets 0.
      attr.nbt3 = static_cast<u8>(attr.count == 9 && attr.type != GX_DIRECT ? pick(0, 1) : 0);
    } else if (a <= GX_VA_CLR1) {
      attr.count = 1;  // the format alone shapes a colour
    } else {
      attr.count = static_cast<u8>(pick(1, 2));
    }
  }

  void stage(orlith::gx::TevStage& s) {
    s.colorA = pick(0, 15), s.colorB = pick(0, 15), s.colorC = pick(0, 15), s.colorD = pick(0, 15);
    s.alphaA = pick(0, 7), s.alphaB = pick(0, 7), s.alphaC = pick(0, 7), s.alphaD = pick(0, 7);
    for (orlith::gx::TevOp* op : {&s.colorOp, &s.alphaOp}) {
      // One operation in three is a compare, 8 to 15, with bias and scale 0, the form in which the
      // register decoder stores compares.
      const bool compare = pick(0, 2) == 0;
      op->op = compare ? pick(8, 15) : pick(0, 1);
      op->bias = compare ? 0 : pick(0, 2);
      op->scale = compare ? 0 : pick(0, 3);
      op->outReg = pick(0, 3);
      op->clamp = static_cast<u8>(pick(0, 1));
    }
    // Selections the generator refuses, such as 9 for colour and 12 for alpha, are missing from
    // these lists.
    constexpr u32 kColorKonst[] = {0, 1, 2, 3, 4, 5, 6, 7, 12, 13, 14, 15, 16, 21, 26, 31};
    constexpr u32 kAlphaKonst[] = {0, 1, 2, 3, 4, 5, 6, 7, 16, 19, 22, 25, 28, 31};
    s.kcSel = kColorKonst[pick(0, std::size(kColorKonst) - 1)];
    s.kaSel = kAlphaKonst[pick(0, std::size(kAlphaKonst) - 1)];
    s.texCoordId = none_or(7);
    s.texMapId = none_or(7);
    constexpr u32 kChannels[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, orlith::gx::kNone};
    s.channelId = kChannels[pick(0, std::size(kChannels) - 1)];
    s.tevSwapRas = pick(0, 3), s.tevSwapTex = pick(0, 3);
    s.indTexStage = pick(0, 3), s.indTexFormat = pick(0, 3), s.indTexBiasSel = pick(0, 7);
    s.indTexAlphaSel = pick(0, 3);
    constexpr u32 kMatrices[] = {0, 0, 0, 1, 2, 3, 5, 6, 7, 9, 10, 11};
    s.indTexMtxId = kMatrices[pick(0, std::size(kMatrices) - 1)];
    // Zero comes up in 5 draws of 7: 2/3 directly, plus a seventh of the remaining third. The
    // range ends at 6 because 7 is refused.
    s.indTexWrapS = pick(0, 2) == 0 ? pick(0, 6) : 0;
    s.indTexWrapT = pick(0, 2) == 0 ? pick(0, 6) : 0;
    s.indTexAddPrev = static_cast<u8>(pick(0, 3) == 0);
  }

  void texgen(orlith::gx::TexGenConfig& g) {
    constexpr u32 kTypes[] = {0, 1, 1, 1, 0, 2, 5, 9, 10};
    // Source 13 is refused and so left out. Source 2, the binormal, is drawn without regard to the
    // normal, so a key can still be refused for lacking one.
    constexpr u32 kSources[] = {0, 1, 2, 3, 4, 5, 8, 11, 19, 20, 21};
    g.type = kTypes[pick(0, std::size(kTypes) - 1)];
    g.src = kSources[pick(0, std::size(kSources) - 1)];
    g.mtx = pick(0, 63);
    g.postMtx = pick(64, 127);
    g.normalize = static_cast<u8>(pick(0, 1));
    g.embossSrc = static_cast<u8>(pick(0, 7));
  }

  std::mt19937 rng_;
};

}  // namespace sablon::test
