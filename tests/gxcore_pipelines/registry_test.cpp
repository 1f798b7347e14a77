#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/path_text.hpp"
#include "renderer/gxcore/pipelines/registry_state.hpp"
#include "renderer/gxcore/pipelines/stored_config_check.hpp"
#include "renderer/orlith/effects/clear.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/start_config.hpp"

namespace {

namespace gfx = orlith::gfx;

std::vector<std::string> g_errors;

void keep_errors(OrlithLogLevel level, const char*, const char* message, std::uint32_t length) {
  if (level >= kOrlithLogError) g_errors.emplace_back(message, length);
}

struct Config {
  std::uint32_t version = 2;
  std::uint32_t id = 0;
  std::uint32_t pad[1] = {};
};

// The registry without a device: builders are counted and return no pipeline.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = orlith::g_config;
    folder_ = std::filesystem::temp_directory_path() /
              ("orlith-registry-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(folder_);
    folder_text_ = folder_.string();
  }
  void start(wgpu::BackendType backend) {
    orlith::g_config.cacheDir = folder_text_.c_str();
    orlith::g_config.seedDir = folder_text_.c_str();
    orlith::g_config.logLevel = kOrlithLogError;
    orlith::webgpu::g_backendType = static_cast<std::uint32_t>(backend);
    gfx::initialize_pipeline_cache();
  }
  void TearDown() override {
    gfx::shutdown_pipeline_cache();
    orlith::webgpu::g_backendType = 0;
    orlith::g_config = saved_;
    std::filesystem::remove_all(folder_);
  }
  std::uint64_t request(std::uint32_t id, gfx::PipelinePriority priority = gfx::PipelinePriority::Normal) {
    const Config config{.id = id};
    // Kind 2 is stored by no loader, so the fake builders never come back from the cache file.
    return gfx::find_pipeline_impl(
        static_cast<gfx::ShaderType>(2), {reinterpret_cast<const std::uint8_t*>(&config), sizeof config},
        [this] {
          ++builds_;
          return wgpu::RenderPipeline{};
        },
        priority, std::nullopt, nullptr);
  }
  // A request whose builder notes its name in the build order.
  template <typename C>
  std::uint64_t request_named(gfx::ShaderType type, const C& config, std::string name, gfx::PipelinePriority priority,
                              std::optional<std::uint32_t> frame = std::nullopt) {
    return gfx::find_pipeline_impl(
        type, {reinterpret_cast<const std::uint8_t*>(&config), sizeof config},
        [this, name] {
          std::lock_guard lock{order_mutex_};
          order_.push_back(name);
          return wgpu::RenderPipeline{};
        },
        priority, frame, nullptr);
  }
  // Spends the inline budget of the current frame on builds that note nothing.
  void spend_frame_budget() {
    gfx::begin_pipeline_frame();
    for (std::uint32_t id = 1000; id < 1005; ++id) request(id + 100 * spent_++);
  }
  bool built(std::uint64_t handle) {
    wgpu::RenderPipeline pipeline;
    return gfx::get_pipeline(handle, pipeline);
  }

  std::atomic<int> builds_{0};
  int spent_ = 0;
  std::mutex order_mutex_;
  std::vector<std::string> order_;
  OrlithStartConfig saved_{};
  std::filesystem::path folder_;
  std::string folder_text_;
};

TEST_F(Registry, InlineModeBuildsFivePerFrameAndTheRestAtTheNextFrameEnds) {
  start(wgpu::BackendType::WebGPU);  // this backend gives no compile threads
  ASSERT_FALSE(gfx::g_hasPipelineThread);
  gfx::begin_pipeline_frame();
  for (std::uint32_t id = 0; id < 13; ++id) request(id);
  EXPECT_EQ(builds_.load(), 5);  // built during their requests while the frame's budget lasts
  EXPECT_EQ(gfx::queuedPipelines.load(), 8u);
  gfx::end_pipeline_frame();
  EXPECT_EQ(builds_.load(), 5);  // the budget is spent for this frame
  gfx::begin_pipeline_frame();
  gfx::end_pipeline_frame();
  EXPECT_EQ(builds_.load(), 10);
  gfx::begin_pipeline_frame();
  gfx::end_pipeline_frame();
  EXPECT_EQ(builds_.load(), 13);
  EXPECT_EQ(gfx::queuedPipelines.load(), 0u);
}

TEST_F(Registry, SameConfigurationIsOneHandleAndOneBuildUntilTheStop) {
  start(wgpu::BackendType::WebGPU);
  gfx::begin_pipeline_frame();
  const std::uint64_t first = request(7);
  EXPECT_EQ(request(7), first);
  EXPECT_EQ(request(8) == first, false);
  EXPECT_EQ(request(7), first);
  EXPECT_EQ(builds_.load(), 2);
  EXPECT_TRUE(built(first));
  const std::uint32_t generation = gfx::pipeline_cache_generation();
  gfx::shutdown_pipeline_cache();
  EXPECT_NE(gfx::pipeline_cache_generation(), generation);
  EXPECT_FALSE(built(first));
  gfx::initialize_pipeline_cache();
  gfx::begin_pipeline_frame();
  // The handle remembered before the stop does not short-cut this first request.
  EXPECT_EQ(request(7), first);
  EXPECT_TRUE(built(first));
  EXPECT_EQ(builds_.load(), 3);
}

TEST_F(Registry, CompileThreadsBuildQueuedEntriesAndUrgentRequestsWait) {
  start(wgpu::BackendType::Vulkan);
  ASSERT_TRUE(gfx::g_hasPipelineThread);
  EXPECT_EQ(gfx::compile_thread_count(), 1u);  // no device lock
  const std::uint64_t normal = request(1);
  const std::uint64_t urgent = request(2, gfx::PipelinePriority::Urgent);
  EXPECT_TRUE(built(urgent));                                                        // the caller waited for it
  while (!built(normal)) std::this_thread::sleep_for(std::chrono::milliseconds{5});  // however long it takes
  EXPECT_TRUE(built(normal));
  EXPECT_TRUE(gfx::pipeline_ready(normal));
  EXPECT_EQ(builds_.load(), 2);
}

// A cache whose schema cannot be laid down is given up inside its transaction; the registry runs on.
TEST_F(Registry, ACacheWhoseSchemaCannotBeRebuiltIsGivenUpCleanly) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((folder_ / "pipeline_cache.db").string().c_str(), &db), SQLITE_OK);
  // An old schema value asks for the table to be dropped, but a view of that name cannot be.
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE orlith_schema(value INTEGER); INSERT INTO orlith_schema VALUES (0);"
                         "CREATE VIEW pipeline_cache AS SELECT 1;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  g_errors.clear();
  orlith::g_config.logCallback = keep_errors;
  start(wgpu::BackendType::WebGPU);
  gfx::begin_pipeline_frame();
  EXPECT_TRUE(built(request(1)));
  ASSERT_FALSE(g_errors.empty());
  EXPECT_TRUE(g_errors[0].starts_with("Failed to initialize pipeline cache schema")) << g_errors[0];
  for (const std::string& line : g_errors) EXPECT_EQ(line.find("roll back"), std::string::npos) << line;
}

gfx::clear::PipelineConfig clear_config(std::uint32_t samples) {
  gfx::clear::PipelineConfig config;
  config.sampleCount = samples;
  return config;
}

gfx::gxcore::PipelineConfig native_config(std::uint32_t variant, std::uint8_t dual_source, std::uint8_t stages = 1) {
  gfx::gxcore::PipelineConfig config;
  config.variant = variant;
  config.pipeline_key.shader.dual_source = dual_source;
  config.pipeline_key.shader.num_tev_stages = stages;
  return config;
}

// Queued entries wait in the background until a draw asks for them: a normal request moves one to the back
// of the foreground queue, an urgent one builds it during the request (inline mode), the rest keep their order.
TEST_F(Registry, RequestsPromoteBackgroundEntriesAndOnlyForegroundRequestsWriteTheCache) {
  start(wgpu::BackendType::WebGPU);
  spend_frame_budget();
  const auto bg = gfx::PipelinePriority::Background;
  const std::uint64_t a = request_named(gfx::ShaderType::Clear, clear_config(2), "a", bg, 40);
  request_named(gfx::ShaderType::Clear, clear_config(4), "b", bg, 50);
  request_named(gfx::ShaderType::Clear, clear_config(8), "c", bg, 60);
  request_named(gfx::ShaderType::Clear, clear_config(16), "d", bg, 70);
  request_named(gfx::ShaderType::Clear, clear_config(16), "d", bg, 5);  // lowers the queued first frame
  request_named(gfx::ShaderType::Clear, clear_config(8), "c", gfx::PipelinePriority::Normal, 55);
  request_named(gfx::ShaderType::Clear, clear_config(2), "a", gfx::PipelinePriority::Urgent, 30);
  EXPECT_EQ(order_, std::vector<std::string>{"a"});
  EXPECT_TRUE(built(a));
  gfx::end_pipeline_frame();  // the budget is spent
  EXPECT_EQ(order_.size(), 1u);
  gfx::begin_pipeline_frame();
  gfx::end_pipeline_frame();
  EXPECT_EQ(order_, (std::vector<std::string>{"a", "c", "b", "d"}));
  gfx::shutdown_pipeline_cache();  // stores what the writer holds

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2((folder_ / "pipeline_cache.db").string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  std::map<std::uint32_t, std::int64_t> first_frames;  // by sample count
  sqlite3_stmt* rows = nullptr;
  ASSERT_EQ(
      sqlite3_prepare_v2(db, "SELECT config, first_frame_used FROM pipeline_cache WHERE type = 0", -1, &rows, nullptr),
      SQLITE_OK);
  while (sqlite3_step(rows) == SQLITE_ROW) {
    gfx::clear::PipelineConfig stored;
    ASSERT_EQ(sqlite3_column_bytes(rows, 0), static_cast<int>(sizeof stored));
    std::memcpy(&stored, sqlite3_column_blob(rows, 0), sizeof stored);
    first_frames[stored.sampleCount] = sqlite3_column_int64(rows, 1);
  }
  sqlite3_finalize(rows);
  sqlite3_close(db);
  // Only the entries a foreground request touched were written, each with the frame that request lowered to.
  EXPECT_EQ(first_frames, (std::map<std::uint32_t, std::int64_t>{{2, 30}, {8, 55}}));
}

// An uber-shader pipeline that the stored cache showed to be needed is built before everything else; one of a
// variant that the cache did not show waits until the replay of the cache has been queued.
TEST_F(Registry, UberPipelinesOfAKnownVariantComeFirstAndUnknownOnesWaitForTheReplay) {
  start(wgpu::BackendType::WebGPU);
  spend_frame_budget();
  const auto bg = gfx::PipelinePriority::Background;
  {
    std::lock_guard lock{gfx::g_pipelineMutex};
    gfx::g_cacheQueued = false;
    gfx::g_uberShaderKnown[1] = true;
  }
  request_named(gfx::ShaderType::Native, native_config(gfx::gxcore::kVariantGenerated, 0), "draw", bg);
  request_named(gfx::ShaderType::Native, native_config(gfx::gxcore::kVariantUber, 0), "uber without", bg);
  request_named(gfx::ShaderType::Native, native_config(gfx::gxcore::kVariantUber, 1), "uber with", bg);
  request_named(gfx::ShaderType::Native, native_config(gfx::gxcore::kVariantUber, 1, 2), "uber with, again", bg);
  gfx::begin_pipeline_frame();
  gfx::end_pipeline_frame();
  // The known variant first; once it is built its second pipeline is like any other entry. The unknown
  // variant is held back while the replay is still being queued.
  EXPECT_EQ(order_, (std::vector<std::string>{"uber with", "draw", "uber with, again"}));
  {
    std::lock_guard lock{gfx::g_pipelineMutex};
    gfx::g_cacheQueued = true;
  }
  gfx::begin_pipeline_frame();
  gfx::end_pipeline_frame();
  EXPECT_EQ(order_.back(), "uber without");
  EXPECT_EQ(gfx::queuedPipelines.load(), 0u);
}

// Rows of the file as (type, config_version), oldest first.
std::vector<std::pair<int, int>> stored_rows(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  std::vector<std::pair<int, int>> rows;
  if (sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT type, config_version FROM pipeline_cache ORDER BY rowid", -1, &statement,
                           nullptr) == SQLITE_OK) {
      while (sqlite3_step(statement) == SQLITE_ROW) {
        rows.emplace_back(sqlite3_column_int(statement, 0), sqlite3_column_int(statement, 1));
      }
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return rows;
}

// The cache folder is UTF-8 text: a folder named beyond ASCII holds the cache file.
TEST_F(Registry, ACacheFolderNamedBeyondAsciiHoldsTheCacheFile) {
  const std::filesystem::path inner = folder_ / sablon::platform::path_from_utf8("\xC3\xA9t\xC3\xA9-\xD0\x94");
  std::filesystem::create_directories(inner);
  folder_text_ = sablon::platform::path_to_utf8(inner);
  start(wgpu::BackendType::WebGPU);
  gfx::shutdown_pipeline_cache();
  EXPECT_TRUE(std::filesystem::exists(inner / "pipeline_cache.db"));
}

// A start drops rows of older configuration versions, keeps newer ones without loading them, and lays the
// table down anew in a file of another schema version.
TEST_F(Registry, StartPrunesOlderVersionsAndKeepsNewerOnesUnloaded) {
  const std::filesystem::path file = folder_ / "pipeline_cache.db";
  const auto make_file = [&](int schema) {
    std::filesystem::remove(file);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
    const std::string sql =
        "CREATE TABLE orlith_schema(value INTEGER); INSERT INTO orlith_schema VALUES (" + std::to_string(schema) +
        ");"
        "CREATE TABLE pipeline_cache (type INTEGER NOT NULL, hash INTEGER NOT NULL, config_version INTEGER NOT NULL,"
        " config_size INTEGER NOT NULL, config BLOB NOT NULL, first_frame_used INTEGER NOT NULL,"
        " PRIMARY KEY (type, hash));"
        "INSERT INTO pipeline_cache VALUES (1, 1, 18, 4, x'12000000', 0), (1, 2, 20, 4, x'14000000', 0),"
        " (3, 3, 12, 4, x'0c000000', 0), (3, 4, 14, 4, x'0e000000', 0), (0, 5, 1, 4, x'01000000', 0);";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  };
  make_file(1);
  start(wgpu::BackendType::WebGPU);
  EXPECT_EQ(gfx::queuedPipelines.load() + gfx::createdPipelines.load(), 0u) << "nothing of another version loads";
  gfx::shutdown_pipeline_cache();
  EXPECT_EQ(stored_rows(file), (std::vector<std::pair<int, int>>{{1, 20}, {3, 14}}));

  make_file(0);
  gfx::initialize_pipeline_cache();
  gfx::shutdown_pipeline_cache();
  EXPECT_TRUE(stored_rows(file).empty());
}

TEST(CompileThreads, AQuarterOfTheHardwareAtMostFourUnlessTheVariableAsks) {
  struct Case {
    bool lock;
    std::uint32_t hardware;
    const char* variable;
    std::uint32_t threads;
  };
  const Case cases[] = {
      {true, 7, nullptr, 1},  {true, 8, nullptr, 2}, {true, 12, nullptr, 3}, {true, 15, nullptr, 3},
      {true, 64, nullptr, 4}, {true, 0, nullptr, 1}, {true, 12, "32", 16},   {true, 12, "6", 6},
      {true, 12, "0", 3},     {true, 12, "many", 3}, {false, 12, "8", 1},    {false, 64, nullptr, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gfx::compile_threads_for(c.lock, c.hardware, c.variable), c.threads)
        << c.lock << " " << c.hardware << " " << (c.variable != nullptr ? c.variable : "unset");
  }
}

TEST(StoredNativeConfigs, RowsOutsideTheGeneratorsRangesAreRefused) {
  gfx::gxcore::PipelineConfig config;
  config.pipeline_key.shader.num_tev_stages = 1;
  EXPECT_TRUE(gfx::native_config_in_range(config));
  struct Case {
    const char* what;
    void (*spoil)(gfx::gxcore::PipelineConfig&);
  };
  const Case cases[] = {
      {"variant 3", [](gfx::gxcore::PipelineConfig& c) { c.variant = 3; }},
      {"sample count 3", [](gfx::gxcore::PipelineConfig& c) { c.sample_count = 3; }},
      {"17 stages", [](gfx::gxcore::PipelineConfig& c) { c.pipeline_key.shader.num_tev_stages = 17; }},
      {"9 texgens", [](gfx::gxcore::PipelineConfig& c) { c.pipeline_key.shader.num_tex_gens = 9; }},
      {"5 indirect stages", [](gfx::gxcore::PipelineConfig& c) { c.pipeline_key.shader.num_ind_stages = 5; }},
      {"colour input 16", [](gfx::gxcore::PipelineConfig& c) { c.pipeline_key.shader.tev_stages[0].cc_a = 16; }},
      {"konst 32", [](gfx::gxcore::PipelineConfig& c) { c.pipeline_key.shader.tev_stages[0].ksel_kc = 32; }},
      {"swap 4", [](gfx::gxcore::PipelineConfig& c) { c.pipeline_key.shader.tev_stages[0].tex_swap[2] = 4; }},
      {"emboss source beyond the texgens",
       [](gfx::gxcore::PipelineConfig& c) {
         c.pipeline_key.shader.num_tex_gens = 1;
         c.pipeline_key.shader.tex_gens[0].texgentype = 1;
         c.pipeline_key.shader.tex_gens[0].embosssourceshift = 1;
       }},
  };
  for (const Case& c : cases) {
    gfx::gxcore::PipelineConfig spoiled = config;
    c.spoil(spoiled);
    EXPECT_FALSE(gfx::native_config_in_range(spoiled)) << c.what;
  }
}

}  // namespace
