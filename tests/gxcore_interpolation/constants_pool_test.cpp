#include "renderer/gxcore/interpolation/constants_pool.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "interp_world.hpp"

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

}  // namespace
