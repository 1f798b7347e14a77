/*
 * Checks the two SQLite files in the cache folder, one for pipeline configurations and one for the
 * device's compiled shaders, across stops and starts. A test records a frame that needs a clear
 * pipeline, waits for queued builds, restarts the platform and looks at row counts and build
 * counters. Files are damaged, replaced or locked while the platform is stopped, so that the next
 * SetUp is what meets them. The folder stays the same for the whole process, so rows from earlier
 * tests may still be there.
 */
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "platform_fixture.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/pipeline_registry.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gpu/shader_cache.hpp"
#include "support/queued_pipelines.hpp"

namespace orlith_test {
namespace {

namespace gfx = orlith::gfx;

// The resolve has no copy target and sets one of its three flags, which makes the frame ask for a
// clear pipeline instead of copying anything.
void record_partial_clear() {
  ASSERT_TRUE(gfx::begin_frame(false));
  gfx::resolve_pass(nullptr, {0, 0, 640, 528}, true, false, false, {1, 0, 0, 1}, 0, gfx::kGxTfRgba8);
  gfx::finish();
  gfx::end_frame(submit_frame);
  gfx::gpu_synchronize();
}

void wait_until_built() { sablon::testing::await_queued_pipelines(); }

// Returns -1 when the file cannot be opened or the query fails, which keeps that apart from an
// empty table's 0. Read-only mode stops SQLite from creating a missing file. A table name cannot
// be a bound parameter, so it is joined into the text and must come from the test itself.
long long count_rows(const std::string& path, const char* table) {
  sqlite3* db = nullptr;
  long long rows = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    const std::string sql = std::string("SELECT COUNT(*) FROM ") + table;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      rows = sqlite3_column_int64(statement, 0);
    }
    // Finalizing comes before closing, since SQLite refuses to close a connection with a live
    // statement. Both calls accept null, so the failure paths need no branches.
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return rows;
}

class PipelineCacheTest : public PlatformTest {
 protected:
  void restart() {
    TearDown();
    SetUp();
  }
};

// Both caches persist across runs: the second start replays the stored pipeline before any frame asks for
// it, and the device finds its compiled shaders again. Damaged and locked files only cost the cache.
TEST_F(PipelineCacheTest, ASecondRunHitsBothCachesAndBrokenFilesStillRender) {
  record_partial_clear();
  wait_until_built();
  // The later check compares against this count, so hits from earlier tests do not matter.
  const std::uint64_t hits_before = orlith::webgpu::cache_hits();
  restart();
  const std::string folder = cache_folder();
  EXPECT_GE(count_rows(folder + "/pipeline_cache.db", "pipeline_cache"), 1);
  EXPECT_GE(count_rows(folder + "/dawn_cache.db", "cache"), 1);
  wait_until_built();
  // No frame has been recorded since the restart, so the build must come from the stored
  // configuration.
  EXPECT_GE(gfx::createdPipelines.load(), 1u) << "the stored clear pipeline is built at start";
  EXPECT_GT(orlith::webgpu::cache_hits(), hits_before) << "the device found its compiled shaders";

  // A truncated pipeline cache and a device cache of garbage.
  TearDown();
  std::filesystem::resize_file(folder + "/pipeline_cache.db", 100);
  std::ofstream{folder + "/dawn_cache.db", std::ios::trunc} << std::string(5000, 'x');
  // With its write-ahead log still beside it, SQLite could bring back pages of the damaged file.
  // Removing a file that does not exist is no error here.
  std::filesystem::remove(folder + "/dawn_cache.db-wal");
  std::filesystem::remove(folder + "/pipeline_cache.db-wal");
  SetUp();
  clear_color = {0, 1, 1, 1};
  record_partial_clear();
  present_frames(2);

  // A pipeline cache locked by another process.
  TearDown();
  std::filesystem::remove(folder + "/pipeline_cache.db");
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open((folder + "/pipeline_cache.db").c_str(), &holder), SQLITE_OK);
  // BEGIN EXCLUSIVE keeps the lock until the ROLLBACK below. The holder is a separate connection
  // in this same process, and SQLite shuts other connections out just as it would for another
  // process.
  ASSERT_EQ(
      sqlite3_exec(holder, "CREATE TABLE t(x); BEGIN EXCLUSIVE; INSERT INTO t VALUES (1);", nullptr, nullptr, nullptr),
      SQLITE_OK);
  SetUp();
  record_partial_clear();
  present_frames(2);
  sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
}

// A seed database beside the library is merged row by row; rows that do not fit are skipped.
TEST_F(PipelineCacheTest, TheBundledSeedIsMergedIntoTheCache) {
  TearDown();
  const std::string seed = cache_folder() + "/seed";
  std::filesystem::create_directories(seed);
  // With the platform's own file gone, the rows counted at the end can come only from the seed.
  std::filesystem::remove(cache_folder() + "/pipeline_cache.db");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((seed + "/initial_pipeline_cache.db").c_str(), &db), SQLITE_OK);
  // A clear configuration of 4 samples (version 2, sample count 4, all three writes), and one whose size lies.
  const char* sql =
      "CREATE TABLE orlith_schema(value INTEGER); INSERT INTO orlith_schema VALUES (1);"
      "CREATE TABLE pipeline_cache (type INTEGER NOT NULL, hash INTEGER NOT NULL, config_version INTEGER NOT NULL,"
      " config_size INTEGER NOT NULL, config BLOB NOT NULL, first_frame_used INTEGER NOT NULL,"
      " PRIMARY KEY (type, hash));"
      "INSERT INTO pipeline_cache VALUES (0, 77, 2, 12, x'020000000400000001010100', 0);"
      "INSERT INTO pipeline_cache VALUES (0, 78, 2, 12, x'0200000004000000010101', 0);";
  // The second blob holds 11 bytes while its config_size says 12, so one row of the two should be
  // merged.
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
  seed_dir = seed;
  SetUp();
  // The member is static, and later tests would otherwise start with a folder that is deleted
  // below.
  seed_dir.clear();
  wait_until_built();
  EXPECT_EQ(count_rows(cache_folder() + "/pipeline_cache.db", "pipeline_cache"), 1);
  EXPECT_GE(gfx::createdPipelines.load(), 1u) << "the seeded pipeline is built at start";
  std::filesystem::remove_all(seed);
}

TEST_F(PipelineCacheTest, AFailedBuildIsReadyButCannotBeBound) {
  struct Config {
    std::uint32_t version = 2;
    std::uint32_t marker = 0xFA11;
  } const config;
  int builds = 0;
  // The build function refers to the local counter, so waiting for queued builds must come before
  // the counter is read or goes out of scope.
  const auto handle = gfx::find_pipeline(gfx::ShaderType::Clear, config, [&builds] {
    ++builds;
    return wgpu::RenderPipeline{};
  });
  wait_until_built();
  wgpu::RenderPipeline pipeline;
  // Ready means that the build has ended, not that it succeeded: the call returns true and hands
  // out a null pipeline.
  EXPECT_TRUE(gfx::get_pipeline(handle, pipeline));
  EXPECT_FALSE(pipeline);
  EXPECT_EQ(builds, 1);
  const wgpu::CommandEncoder encoder = orlith::webgpu::g_device.CreateCommandEncoder();
  const wgpu::RenderPassColorAttachment attachment{
      .view = orlith::webgpu::g_frameBuffer.view, .loadOp = wgpu::LoadOp::Load, .storeOp = wgpu::StoreOp::Store};
  const wgpu::RenderPassDescriptor descriptor{.colorAttachmentCount = 1, .colorAttachments = &attachment};
  // Binding needs an open render pass. This one loads and stores the frame buffer, so its contents
  // stay as they were.
  const wgpu::RenderPassEncoder pass = encoder.BeginRenderPass(&descriptor);
  EXPECT_FALSE(gfx::bind_pipeline(handle, pass));
  pass.End();
  const wgpu::CommandBuffer commands = encoder.Finish();
  orlith::webgpu::g_queue.Submit(1, &commands);

  // After a stop, the first request for the same handle builds it again.
  restart();
  gfx::find_pipeline(gfx::ShaderType::Clear, config, [&builds] {
    ++builds;
    return wgpu::RenderPipeline{};
  });
  wait_until_built();
  EXPECT_GE(builds, 2);
}

}  // namespace
}  // namespace orlith_test
