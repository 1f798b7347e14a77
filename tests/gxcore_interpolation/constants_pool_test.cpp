#include "renderer/gxcore/interpolation/constants_pool.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "interp_world.hpp"
#include "renderer/gxcore/interpolation/match_offer.hpp"
#include "renderer/gxcore/interpolation/relative_motion.hpp"

namespace {

using namespace interp_world;

bool same(const VertexShaderConstants& a, const VertexShaderConstants& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool same(const fi::ConstantsDiff& a, const fi::ConstantsDiff& b) {
  return a.projection == b.projection && a.texmatrices == b.texmatrices && a.memoryTextures == b.memoryTextures &&
         a.furtherRows == b.furtherRows && a.lights == b.lights && a.materials == b.materials &&
         a.positionMatrices == b.positionMatrices && a.lightVectors == b.lightVectors;
}

// Records that differ from a base in one place each: the head, and every shared part near its edges.
std::vector<VertexShaderConstants> variants() {
  const VertexShaderConstants base = constants(translate(1, 2, -50));
  std::vector<VertexShaderConstants> out(10, base);
  out[1].posnormalmatrix[0][3] = 7;
  out[2].projection[3][2] = 0;
  out[3].texmatrices[0][0] = 2;
  out[4].transformmatrices[63][3] = 5;
  out[5].transformmatrices[30][0] = 3;
  out[6].lights[0].color[0] = 9;
  out[7].materials[3][3] = 1;
  out[8].normalmatrices[31][3] = 4;
  out[9].transformmatrices[0][0] = 6;
  return out;
}

// Entries come back whole in any order, though they keep only what differs from the entry before.
TEST(ConstantsPool, EntriesComeBackAsPushed) {
  const std::vector<VertexShaderConstants> all = variants();
  fi::ConstantsPool pool;
  std::vector<VertexShaderConstants> pushed;
  for (std::size_t i : {0, 0, 3, 3, 4, 6, 0, 8, 1, 9, 7, 5, 2, 2}) {
    if (!pool.empty() && pool.back_equals(all[i])) continue;
    pool.push_back(all[i]);
    pushed.push_back(all[i]);
    EXPECT_TRUE(pool.back_equals(all[i]));
  }
  ASSERT_EQ(pool.size(), pushed.size());
  for (std::size_t i : {5, 0, 7, 7, 3, 10, 1, 9, 2, 11, 4, 6, 8}) {
    if (i >= pushed.size()) continue;
    EXPECT_TRUE(same(pool.assembled(i), pushed[i])) << "entry " << i;
    EXPECT_EQ(std::memcmp(&pool.head(i), &pushed[i], sizeof(fi::ConstantsHead)), 0) << "entry " << i;
  }
  pool.clear();
  pool.push_back(all[4]);
  EXPECT_TRUE(same(pool.assembled(0), all[4]));
}

// The difference told by shared parts is that of the records themselves, and none is told once they differ,
// also when a cleared pool holds other constants at the same place.
TEST(ConstantsPool, SharedPartsTellTheDifference) {
  const std::vector<VertexShaderConstants> all = variants();
  fi::ConstantsPool previous, current;
  for (const VertexShaderConstants& v : all) previous.push_back(v);
  for (int round = 0; round < 2; ++round) {
    for (std::size_t j = 0; j < all.size(); ++j) {
      current.clear();
      const VertexShaderConstants& now = all[(j + round) % all.size()];
      current.push_back(now);
      for (std::size_t i = 0; i < all.size(); ++i) {
        const fi::ConstantsDiff whole = fi::diff_of(all[i], now);
        const bool told_apart =
            whole.texmatrices || whole.memoryTextures || whole.furtherRows || whole.lights || whole.materials;
        const std::optional<fi::ConstantsDiff> shared = previous.diff_when_shared(i, current, 0);
        if (shared) {
          EXPECT_TRUE(same(*shared, whole)) << i << " against " << j;
        }
        if (told_apart) {
          EXPECT_FALSE(shared) << i << " against " << j;
        }
        if (same(all[i], now)) {
          EXPECT_TRUE(shared) << i << " against " << j;
        }
      }
    }
  }
}

// A step slot's part is copied again unless it came from the same chunk of the same pool and no blend has
// changed it since; the light vectors changed by a blend are left alone only for a blend that rewrites them.
TEST(ConstantsPool, StepSlotsKeepOnlyUnchangedPartsOfTheSameChunks) {
  using Source = fi::ConstantsPool::Source;
  const Source from{7, {1, 2, 3, 4}};
  const struct {
    const char* what;
    fi::SlotSource slot;
    const Source* now;
    bool rewrites;
    std::uint8_t kept;
  } cases[] = {
      {"no pooled record", {from, 0}, nullptr, false, 0},
      {"nothing known of the slot", {Source{}, 0}, &from, false, 0},
      {"another pool", {{8, {1, 2, 3, 4}}, 0}, &from, false, 0},
      {"all unchanged", {from, 0}, &from, false, 0x0F},
      {"texture matrices changed", {from, 0x01}, &from, false, 0x0E},
      {"other matrix memory", {{7, {1, 9, 3, 4}}, 0}, &from, false, 0x0D},
      {"light vectors changed", {from, fi::kLightVectors}, &from, false, 0x0B},
      {"light vectors changed, rewritten", {from, fi::kLightVectors}, &from, true, 0x0F},
      {"lights changed, rewritten", {from, 0x04 | fi::kLightVectors}, &from, true, 0x0B},
  };
  for (const auto& c : cases) EXPECT_EQ(fi::kept_parts(c.slot, c.now, c.rewrites), c.kept) << c.what;

  const std::vector<VertexShaderConstants> all = variants();
  VertexShaderConstants out = all[3];  // other texture matrices
  out.transformmatrices[40][1] = 99;   // and other matrix memory
  fi::copy_unkept(all[0], out, 0x02);
  EXPECT_EQ(std::memcmp(&out.texmatrices, &all[0].texmatrices, sizeof out.texmatrices), 0);
  EXPECT_EQ(out.transformmatrices[40][1], 99.0f);
  out.transformmatrices[40][1] = all[0].transformmatrices[40][1];
  EXPECT_TRUE(same(out, all[0]));
}

using Stepping = World;

// A blend into the step slots comes out as it would into empty slots, whatever the blend before it changed
// there, when both blend towards the same pooled record.
TEST_F(Stepping, BlendsDoNotDependOnWhatTheSlotsHeld) {
  fi::Motion swing;
  swing.matrix = turn(20, {0, 1, 0}, {4, 0, 0});
  ASSERT_TRUE(fi::derive(swing));
  const VertexShaderConstants now = constants(translate(2, 0, -50));
  fi::ConstantsPool pool;
  pool.push_back(now);
  const fi::ConstantsPool::Source source = pool.source_of(0);
  VertexShaderConstants moved_textures = now, other_lights = now, other_materials = now, other_memory = now;
  moved_textures.texmatrices[1][3] = 0.25f;
  moved_textures.transformmatrices[33][3] = 0.25f;
  other_lights.lights[2].color = {9, 9, 9, 9};
  other_lights.lights[2].pos = {1, 2, 3, 1};
  other_materials.materials[1] = {5, 6, 7, 8};
  other_memory.transformmatrices[3][3] = 6;
  other_memory.normalmatrices[3][0] = 2;
  other_memory.normalmatrices[30][1] = 3;
  const VertexShaderConstants* previous[] = {&moved_textures, &other_lights, &other_materials, &other_memory};
  // Rows 3 to 5 name the second matrix group; a row past the position matrices names them all.
  const std::uint64_t rows[] = {0, 0x38, std::uint64_t{1} << 33};
  fi::MatchState& ms = fi::match_state();
  const auto run = [&](const VertexShaderConstants& p, std::uint64_t r, bool relative) {
    if (relative) {
      fi::blend_relative_steps(swing, p, now, ms.blended.data(), ms.blendedSources.data(), &source, r);
    } else {
      fi::blend_steps(p, now, r, &source);
    }
  };
  for (std::size_t a = 0; a < 4; ++a) {
    for (std::size_t b = 0; b < 4; ++b) {
      for (std::uint64_t r : rows) {
        for (int kinds = 0; kinds < 4; ++kinds) {
          const bool first_relative = (kinds & 1) != 0, second_relative = (kinds & 2) != 0;
          ms.blended = {};
          ms.blendedSources = {};
          run(*previous[b], r, second_relative);
          const VertexShaderConstants alone = ms.blended[0];
          run(*previous[a], r, first_relative);
          run(*previous[b], r, second_relative);
          EXPECT_TRUE(same(ms.blended[0], alone)) << a << " then " << b << ", rows " << r << ", kinds " << kinds;
        }
      }
    }
  }
}

// A scene of draws that share some parts of their constants and differ in others, some in runs of equal
// constants, under a camera that turns between three game frames: every blend the matching returns equals
// the plain blend of the pair worked out afresh, in every step, however the pools, the memos and the step
// slots were left by the draws before.
TEST_F(Stepping, SceneBlendsEqualThoseWorkedOutAfresh) {
  constexpr int kSteps = 3;
  constexpr std::size_t kDraws = 24;
  start(kSteps);
  const Mat34d cameras[] = {translate(0, 0, -60), fi::compose(turn(3, {0, 1, 0}), translate(0.5, 0, -60)),
                            fi::compose(turn(6, {0, 1, 0}), translate(1.0, 0.2, -60))};
  // Draw 8k + 7 equals draw 8k + 6 in every frame and is offered as the same.
  const auto pattern = [](std::size_t i) { return i % 8 == 7 ? i - 1 : i; };
  const auto draw = [&](std::size_t i, int frame) {
    const std::size_t d = pattern(i);
    const Mat34d world = fi::compose(translate(3.0 * double(d % 6), 2.0 * double(d / 6), 0), turn(15.0 * d, {0, 0, 1}));
    VertexShaderConstants c = constants(fi::compose(cameras[frame], world), d % 7 != 3);
    // Each part but the head steps every second frame, half a frame apart from the next draw's: two draws
    // in a row then share that part in one frame while only one of them changed it since the frame before,
    // and the other way round in the next frame. The lights and materials step in the other frames, so
    // that a draw's records of two frames differ in them alone or in everything else alone.
    const int step = static_cast<int>(d) + frame, g = step / 2, h = (step + 1) / 2;
    const float gf = static_cast<float>(g), hf = static_cast<float>(h);
    c.texmatrices[3] = {1, 0, 0, 0.1f * gf};
    c.transformmatrices[40] = {1, 0, 0, 0.5f * gf};
    c.lights[0].color = {h, 1, 1, 1};
    c.lights[0].pos = {10 * hf, 5, -hf, 1};
    c.lights[0].dir = {0, 0, 1, 0};
    c.materials[2] = {100 + 10 * h, 50, 50, 255};
    if (d % 6 == 2) {
      c.transformmatrices[3] = c.posnormalmatrix[0];
      c.transformmatrices[4] = c.posnormalmatrix[1];
      c.transformmatrices[5] = c.posnormalmatrix[2];
      c.normalmatrices[3] = {1, 0, 0, 0};
    }
    return c;
  };
  const auto rows_of = [&](std::size_t i) -> std::uint64_t { return pattern(i) % 6 == 2 ? 0x38 : 0; };
  // Something unlike any draw, blended first so that nothing remembered of the draws serves the reference.
  VertexShaderConstants unlike = constants(translate(0, 0, -5));
  unlike.lights[1].pos = {7, 7, 7, 7};
  VertexShaderConstants scratch{};

  // What each draw got, kept aside and checked once the frame is over, so that the references worked out
  // on the way leave the memos of the draws alone.
  struct Got {
    std::size_t draw;
    VertexShaderConstants previous, now;
    bool relative;
    fi::Motion motion;
    std::array<VertexShaderConstants, kSteps> steps;
  };
  std::vector<Got> got;
  std::array<VertexShaderConstants, kDraws> before{};
  std::size_t relative = 0, repeated = 0, checked = 0;
  for (int frame = 0; frame < 3; ++frame) {
    got.clear();
    for (std::size_t i = 0; i < kDraws; ++i) {
      const VertexShaderConstants now = draw(i, frame);
      fi::DrawInput in = keyed(1000 + i);
      in.matrixRows = rows_of(i);
      const VertexShaderConstants* result = fi::blend_draw(in, now, i % 8 == 7, nullptr);
      if (frame != 0 && result != nullptr) {
        const std::string outcome = fi::last_outcome();
        ASSERT_TRUE(outcome == "blended" || outcome == "blended by its own motion") << outcome << ", draw " << i;
        const fi::Motion* motion = fi::match_state().match.motion;
        Got& g = got.emplace_back();
        g = {i, before[i], now, motion != nullptr, motion != nullptr ? *motion : fi::Motion{}, {}};
        for (int s = 0; s < kSteps; ++s) g.steps[static_cast<std::size_t>(s)] = result[s];
        relative += g.relative;
        repeated += fi::last_blend_repeated();
      }
      before[i] = now;
    }
    for (const Got& g : got) {
      for (int s = 0; s < kSteps; ++s) {
        VertexShaderConstants want{};
        if (g.relative) {
          fi::blend_relative(g.motion, unlike, unlike, 0, scratch, 0);
          fi::blend_relative(g.motion, g.previous, g.now, s, want, rows_of(g.draw));
        } else {
          fi::blend(g.previous, g.now, static_cast<float>(fi::step_weight(s)), want, rows_of(g.draw));
        }
        EXPECT_TRUE(same(g.steps[static_cast<std::size_t>(s)], want))
            << "frame " << frame << ", draw " << g.draw << ", step " << s;
      }
    }
    checked += got.size();
    next_frame();
  }
  // The scene took the paths it is meant to try.
  EXPECT_GE(checked, 30u);
  EXPECT_GT(relative, 0u);
  EXPECT_LT(relative, checked);
  EXPECT_GT(repeated, 0u);
}

}  // namespace
