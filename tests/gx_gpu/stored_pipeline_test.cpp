/*
 * Seeds an SQLite pipeline cache with two raw key blobs, then counts how many pipelines get built
 * from it. The fixture hook writes the database into the folder it is handed; the test body only
 * waits for the queue and reads the counter.
 */
#include <sqlite3.h>

#include <cstring>
#include <vector>

#include "picture_fixture.hpp"
#include "renderer/orlith/frame/pipeline_registry.hpp"
#include "renderer/orlith/gx/enums.hpp"
#include "renderer/orlith/gx/pipeline_config.hpp"
#include "support/queued_pipelines.hpp"

namespace gx_picture {
namespace {

namespace gx = orlith::gx;

std::vector<std::uint8_t> bytes_of(const gx::PipelineConfig& config) {
  std::vector<std::uint8_t> bytes(sizeof config);
  std::memcpy(bytes.data(), &config, sizeof config);
  return bytes;
}

// A pipeline cache holding two GX keys from an earlier run: one the builders take, and one damaged so that
// its TEV stage count runs past the stage table.
class StoredPipelineTest : public PictureTest {
 protected:
  void before_start(const std::string& folder) override {
    gx::PipelineConfig good = gx::default_pipeline_config();
    good.version = gx::kPipelineConfigVersion;
    good.sampleCount = 1;
    good.shaderConfig.attrs[GX_VA_POS] = {.type = GX_DIRECT, .count = 3, .compType = GX_F32};
    // Three GX_F32 components of 4 bytes each: 3 * 4 = 12.
    good.shaderConfig.vertexStride = 12;
    // Copied once the good key is complete, so the stage count is the only field set differently.
    gx::PipelineConfig damaged = good;
    damaged.shaderConfig.tevStageCount = 17;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder + "/pipeline_cache.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE orlith_schema(value INTEGER); INSERT INTO orlith_schema VALUES (1);"
                           "CREATE TABLE pipeline_cache (type INTEGER NOT NULL, hash INTEGER NOT NULL,"
                           " config_version INTEGER NOT NULL, config_size INTEGER NOT NULL, config BLOB NOT NULL,"
                           " first_frame_used INTEGER NOT NULL, PRIMARY KEY (type, hash));",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO pipeline_cache VALUES (1, ?, ?, ?, ?, 0)", -1, &insert, nullptr),
              SQLITE_OK);
    // Both rows have type 1 and the primary key is (type, hash), so the hashes must differ; they
    // are counters, 1 and 2, not computed from the blobs.
    std::int64_t hash = 1;
    for (const gx::PipelineConfig* config : {&good, &damaged}) {
      const std::vector<std::uint8_t> bytes = bytes_of(*config);
      sqlite3_bind_int64(insert, 1, hash++);
      sqlite3_bind_int(insert, 2, static_cast<int>(gx::kPipelineConfigVersion));
      sqlite3_bind_int(insert, 3, static_cast<int>(bytes.size()));
      // SQLITE_TRANSIENT makes SQLite take its own copy, so the binding doesn't depend on a vector
      // that dies with this iteration.
      sqlite3_bind_blob(insert, 4, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
      ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
      // A stepped statement must be reset before it accepts new bindings.
      sqlite3_reset(insert);
    }
    // Finalized first, since sqlite3_close refuses with SQLITE_BUSY while a statement is open.
    sqlite3_finalize(insert);
    sqlite3_close(db);
  }
};

TEST_F(StoredPipelineTest, AStoredKeyTheBuildersCannotTakeIsSkippedAtStart) {
  sablon::testing::await_queued_pipelines();
  EXPECT_EQ(orlith::gfx::createdPipelines.load(), 1u) << "only the good key is built";
}

}  // namespace
}  // namespace gx_picture
