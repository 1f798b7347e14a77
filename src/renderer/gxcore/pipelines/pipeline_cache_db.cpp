/*
 * Keeps the configs of used pipelines in an SQLite database, so that a later start can queue them
 * for building before they are asked for. initialize_pipeline_cache starts the compile threads,
 * opens the database, merges the bundled seed, prunes old rows, queues the stored configs and
 * lastly starts the writer thread. From then on enqueue_pipeline_cache_write hands rows to that
 * thread, which stores them in batches. When a read or write on the database fails, the cache is
 * marked broken and pipelines are built without being stored. shutdown_pipeline_cache stops the
 * compile threads, drains the writer, then closes the database.
 */
#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/path_text.hpp"
#include "renderer/gxcore/pipelines/registry_state.hpp"
#include "renderer/gxcore/pipelines/sdl_vfs.hpp"
#include "renderer/gxcore/pipelines/stored_config_check.hpp"
#include "renderer/orlith/effects/clear.hpp"
#include "renderer/orlith/frame/neighbours.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gpu/shader_cache.hpp"
#include "renderer/orlith/gpu/sqlite_util.hpp"
#include "renderer/orlith/start_config.hpp"

namespace orlith::gfx {

std::atomic<bool> g_cachePrunePending{false};
std::size_t g_cacheLoadCount = 0;
std::chrono::steady_clock::time_point g_cacheLoadStart;
bool g_cacheLoadReported = true;

namespace {

constexpr int kSchemaVersion = 1;
// Run when the version row is missing: the cached rows are dropped, the table is rebuilt and
// version 1 is recorded.
constexpr const char* kSchemaSql =
    "DROP TABLE IF EXISTS pipeline_cache;\nCREATE TABLE pipeline_cache (\n  type INTEGER NOT NULL,\n  hash INTEGER NOT "
    "NULL,\n  config_version INTEGER NOT NULL,\n  config_size INTEGER NOT NULL,\n  config BLOB NOT NULL,\n  "
    "first_frame_used INTEGER NOT NULL,\n  PRIMARY KEY (type, hash)\n);\nCREATE INDEX pipeline_cache_load_order_idx\n  "
    "ON pipeline_cache(type, config_version, first_frame_used);\nDELETE FROM orlith_schema;\nINSERT INTO orlith_schema "
    "VALUES (1);";
// Rows come back in the order their pipelines were first used, so the earliest needed are queued
// first; rowid settles equal frames.
constexpr const char* kLoadSql =
    "SELECT config, first_frame_used FROM pipeline_cache WHERE type = ? AND config_version = ? ORDER BY "
    "first_frame_used ASC, rowid ASC";
// The first frame can only go down: 120 stored and 45 written gives 45, while 30 stored and 45
// written stays 30.
constexpr const char* kUpsertSql =
    "INSERT INTO pipeline_cache (type, hash, config_version, config_size, config, first_frame_used) VALUES (?, ?, ?, "
    "?, "
    "?, ?) ON CONFLICT(type, hash) DO UPDATE SET config_version = excluded.config_version, config_size = "
    "excluded.config_size, config = excluded.config, first_frame_used = MIN(pipeline_cache.first_frame_used, "
    "excluded.first_frame_used)";

sqlite3* g_pipelineCacheDb = nullptr;
sqlite3_stmt* g_pipelineCacheLoadStmt = nullptr;
sqlite3_stmt* g_pipelineCacheUpsertStmt = nullptr;
// Atomic because the writer thread sets these two flags while other threads test them in
// enqueue_pipeline_cache_write.
std::atomic<bool> g_pipelineCacheBroken{false};
std::atomic<bool> g_databaseOpen{false};

std::deque<PipelineCacheWrite> g_pipelineCacheWriteQueue;
std::mutex g_pipelineCacheWriterMutex;
std::condition_variable g_pipelineCacheWriterCv;
std::thread g_pipelineCacheWriterThread;
bool g_pipelineCacheWriterStop = false;

const char* db_error() { return g_pipelineCacheDb != nullptr ? sqlite3_errmsg(g_pipelineCacheDb) : ""; }

// Statements are finalized before the connection, since sqlite3_close refuses with SQLITE_BUSY
// while one is left. The pointers are set to null, so a second call finds nothing to close.
void close_database() {
  if (g_pipelineCacheLoadStmt != nullptr) sqlite3_finalize(g_pipelineCacheLoadStmt);
  if (g_pipelineCacheUpsertStmt != nullptr) sqlite3_finalize(g_pipelineCacheUpsertStmt);
  if (g_pipelineCacheDb != nullptr) sqlite3_close(g_pipelineCacheDb);
  g_pipelineCacheLoadStmt = g_pipelineCacheUpsertStmt = nullptr;
  g_pipelineCacheDb = nullptr;
  g_databaseOpen.store(false);
}

// Closes the database: a transaction still open on it must be rolled back first.
void break_cache() {
  g_pipelineCacheBroken.store(true);
  close_database();
}

// Binds and steps the shared upsert statement, stopping at the first failure. The caller provides
// the transaction and decides what a false result does to the cache.
bool write_pipeline_cache_record(const PipelineCacheWrite& write) {
  sqlite3_stmt* s = g_pipelineCacheUpsertStmt;
  const auto fail = [&](const char* what) {
    PipelineLog.error("{}{}", what, db_error());
    return false;
  };
  bool ok = true;
  if (sqlite3_bind_int(s, 1, static_cast<int>(write.type)) != SQLITE_OK) {
    // The unsigned hash is stored as a signed 64-bit number and cast back on reading, so a hash
    // with its top bit set shows up negative in the table.
    ok = fail("Failed to bind pipeline cache type: ");
  } else if (sqlite3_bind_int64(s, 2, static_cast<sqlite3_int64>(write.hash)) != SQLITE_OK) {
    ok = fail("Failed to bind pipeline cache hash: ");
  } else if (sqlite3_bind_int(s, 3, static_cast<int>(write.version)) != SQLITE_OK) {
    ok = fail("Failed to bind pipeline cache config version: ");
  } else if (sqlite3_bind_int(s, 4, static_cast<int>(write.config.size())) != SQLITE_OK) {
    ok = fail("Failed to bind pipeline cache config size: ");
  } else if (sqlite3_bind_blob64(s, 5, write.config.data(), write.config.size(), SQLITE_TRANSIENT) != SQLITE_OK) {
    ok = fail("Failed to bind pipeline cache config blob: ");
  } else if (sqlite3_bind_int64(s, 6, write.first_frame) != SQLITE_OK) {
    ok = fail("Failed to bind pipeline cache first-frame-used: ");
  } else if (sqlite3_step(s) != SQLITE_DONE) {
    ok = fail("Failed to upsert pipeline cache row: ");
  }
  // Done on failure too, so the next row starts with a statement that is ready to bind; fail has
  // read the error text by then.
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  return ok;
}

// The result says whether the query ran, found whether the version row exists; a fresh, empty
// table gives true with found false.
bool has_schema(sqlite3* db, bool& found) {
  found = false;
  const std::string sql = fmt::format("SELECT 1 FROM orlith_schema WHERE value = {}", kSchemaVersion);
  return sqlite::exec(
             db, sql.c_str(),
             [&](int, char**, char**) {
               found = true;
               return 0;
             },
             nullptr) == SQLITE_OK;
}

std::string seed_path() {
  const char* dir = g_config.seedDir;
  const std::string name = "initial_pipeline_cache.db";
  // Without a folder the bare name is used; "seed" and "seed/" both give
  // "seed/initial_pipeline_cache.db".
  if (dir == nullptr || *dir == '\0') return name;
  std::string path = dir;
  if (path.back() != '/' && path.back() != '\\') path += '/';
  return path + name;
}

// Copies the bundled rows into the open cache in one transaction. A missing or unreadable seed
// costs just a log line, while a failed write to the cache itself breaks the cache.
void merge_seed() {
  if (register_sdl_vfs() != SQLITE_OK) {
    PipelineLog.warn("Failed to register SDL pipeline cache seed VFS");
    return;
  }
  const std::string path = seed_path();
  sqlite3* seed = nullptr;
  if (sqlite3_open_v2(path.c_str(), &seed, SQLITE_OPEN_READONLY | SQLITE_OPEN_PRIVATECACHE, kSdlVfsName) != SQLITE_OK) {
    // SQLite usually hands back a connection even when opening fails, so it is closed here too;
    // closing null does nothing.
    sqlite3_close(seed);
    PipelineLog.info("No bundled initial pipeline cache found at '{}'", path);
    return;
  }
  // Closes the seed on each return below, with the statement finalized before its connection.
  struct SeedCloser {
    sqlite3* db;
    sqlite3_stmt* rows = nullptr;
    ~SeedCloser() {
      sqlite3_finalize(rows);
      sqlite3_close(db);
    }
  } closer{seed};
  bool found = false;
  if (!has_schema(seed, found)) {
    PipelineLog.warn("Failed to read bundled pipeline cache schema from '{}': {}", path, sqlite3_errmsg(seed));
    return;
  }
  if (!found) {
    PipelineLog.warn("Bundled pipeline cache '{}' does not use schema version {}", path, kSchemaVersion);
    return;
  }
  if (sqlite3_prepare_v2(seed,
                         "SELECT type, hash, config_version, config_size, config, first_frame_used FROM pipeline_cache",
                         -1, &closer.rows, nullptr) != SQLITE_OK) {
    PipelineLog.warn("Failed to read bundled pipeline cache rows from '{}': {}", path, sqlite3_errmsg(seed));
    return;
  }
  sqlite::Transaction transaction{g_pipelineCacheDb, PipelineLog, sqlite::TransactionKind::Immediate};
  if (!transaction.active()) {
    PipelineLog.error("Failed to begin pipeline cache seed transaction");
    break_cache();
    return;
  }
  std::size_t merged = 0, skipped = 0;
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(closer.rows)) == SQLITE_ROW) {
    sqlite3_stmt* r = closer.rows;
    const sqlite3_int64 type = sqlite3_column_int64(r, 0);
    const sqlite3_int64 version = sqlite3_column_int64(r, 2);
    const sqlite3_int64 size = sqlite3_column_int64(r, 3);
    const auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(r, 4));
    const sqlite3_int64 blob_size = sqlite3_column_bytes(r, 4);
    const sqlite3_int64 first = sqlite3_column_int64(r, 5);
    // The range checks come before the narrowing casts below. A row whose config_size says 12
    // while its blob holds 8 bytes is skipped, and the other rows still merge.
    if (type < 0 || type > 255 || version < 0 || size < 0 || size != blob_size || (blob == nullptr && size != 0) ||
        first < 0 || first > 0xFFFFFFFFll) {
      ++skipped;
      continue;
    }
    PipelineCacheWrite write{static_cast<ShaderType>(type), static_cast<std::uint64_t>(sqlite3_column_int64(r, 1)),
                             static_cast<std::uint32_t>(version), std::vector<std::uint8_t>(blob, blob + size),
                             static_cast<std::uint32_t>(first)};
    if (!write_pipeline_cache_record(write)) {
      transaction.rollback();
      break_cache();
      return;
    }
    ++merged;
  }
  if (step != SQLITE_DONE) {
    PipelineLog.warn("Failed while reading bundled pipeline cache rows from '{}': {}", path, sqlite3_errmsg(seed));
    return;
  }
  transaction.commit();
  PipelineLog.info("Seeded pipeline cache from '{}' ({} rows merged, {} rows skipped)", path, merged, skipped);
}

// Returns early once the database is open, so the calls from load_entries neither reopen it nor
// merge the seed again. A broken cache is not retried until the next start or shutdown clears the
// flag.
bool prepare_pipeline_cache_db() {
  if (g_pipelineCacheBroken.load()) return false;
  if (g_pipelineCacheDb != nullptr) return true;
  const char* dir = g_config.cacheDir != nullptr ? g_config.cacheDir : "";
  // The folder is UTF-8 text, and so is the name SQLite takes.
  const std::string path = sablon::platform::path_to_utf8(sablon::platform::path_from_utf8(dir) / "pipeline_cache.db");
  if (morvik::open_shader_cache(path.c_str(), &g_pipelineCacheDb) != SQLITE_OK) {
    PipelineLog.error("Failed to open pipeline cache database: {}", db_error());
    break_cache();
    return false;
  }
  char* error = nullptr;
  // With a write-ahead log, NORMAL syncs less often; a power cut may lose the latest commits but
  // leaves the database consistent.
  if (sqlite3_exec(g_pipelineCacheDb, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr,
                   &error) != SQLITE_OK) {
    PipelineLog.error("Failed to set pipeline cache pragmas: {}", error != nullptr ? error : db_error());
    sqlite3_free(error);
    break_cache();
    return false;
  }
  {
    // The version check and the rebuild share one immediate transaction, so another process cannot
    // change the tables between them.
    sqlite::Transaction transaction{g_pipelineCacheDb, PipelineLog, sqlite::TransactionKind::Immediate};
    if (!transaction.active()) {
      PipelineLog.error("Failed to begin pipeline cache schema transaction");
      break_cache();
      return false;
    }
    if (sqlite3_exec(g_pipelineCacheDb, "CREATE TABLE IF NOT EXISTS orlith_schema(value INTEGER);", nullptr, nullptr,
                     nullptr) != SQLITE_OK) {
      PipelineLog.error("Failed to create pipeline cache schema table: {}", db_error());
      transaction.rollback();
      break_cache();
      return false;
    }
    bool found = false;
    if (!has_schema(g_pipelineCacheDb, found)) {
      PipelineLog.error("Failed to read pipeline cache schema version: {}", db_error());
      transaction.rollback();
      break_cache();
      return false;
    }
    if (!found && sqlite3_exec(g_pipelineCacheDb, kSchemaSql, nullptr, nullptr, nullptr) != SQLITE_OK) {
      PipelineLog.error("Failed to initialize pipeline cache schema: {}", db_error());
      transaction.rollback();
      break_cache();
      return false;
    }
    transaction.commit();
  }
  // Prepared after the schema exists, because SQLite resolves the table's name when it prepares a
  // statement.
  if (sqlite3_prepare_v3(g_pipelineCacheDb, kLoadSql, -1, SQLITE_PREPARE_PERSISTENT, &g_pipelineCacheLoadStmt,
                         nullptr) != SQLITE_OK) {
    PipelineLog.error("Failed to prepare pipeline cache load statement: {}", db_error());
    break_cache();
    return false;
  }
  if (sqlite3_prepare_v3(g_pipelineCacheDb, kUpsertSql, -1, SQLITE_PREPARE_PERSISTENT, &g_pipelineCacheUpsertStmt,
                         nullptr) != SQLITE_OK) {
    PipelineLog.error("Failed to prepare pipeline cache upsert statement: {}", db_error());
    break_cache();
    return false;
  }
  g_databaseOpen.store(true);
  merge_seed();
  return !g_pipelineCacheBroken.load();
}

// Hands each stored config of one type and version to build and returns how many it accepted. The
// bytes passed belong to SQLite and last until the next step, so build has to copy what it keeps.
template <typename Build>
std::size_t load_entries(ShaderType type, std::uint32_t version, std::size_t size, const Build& build) {
  if (!prepare_pipeline_cache_db()) return 0;
  sqlite3_stmt* s = g_pipelineCacheLoadStmt;
  if (sqlite3_bind_int(s, 1, static_cast<int>(type)) != SQLITE_OK) {
    PipelineLog.error("Failed to bind pipeline cache load type: {}", db_error());
    break_cache();
    return 0;
  }
  if (sqlite3_bind_int(s, 2, static_cast<int>(version)) != SQLITE_OK) {
    PipelineLog.error("Failed to bind pipeline cache load config version: {}", db_error());
    break_cache();
    return 0;
  }
  std::size_t count = 0;
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(s)) == SQLITE_ROW) {
    const auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(s, 0));
    // A row of another length, or whose leading four bytes do not repeat the version, is passed
    // over before build copies a fixed-size struct from it.
    if (blob == nullptr || static_cast<std::size_t>(sqlite3_column_bytes(s, 0)) != size) continue;
    std::uint32_t stored_version = 0;
    std::memcpy(&stored_version, blob, sizeof stored_version);
    if (stored_version != version) continue;
    const auto first = static_cast<std::uint32_t>(sqlite3_column_int64(s, 1));
    if (build(std::span<const std::uint8_t>{blob, size}, first)) ++count;
  }
  if (step != SQLITE_DONE) {
    PipelineLog.error("Failed to read pipeline cache rows: {}", db_error());
    break_cache();
    return count;
  }
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  return count;
}

// Copies the bytes into a Config the builder owns, since the row may be gone by the time it runs.
// bytes must hold at least sizeof(Config), which the length check in load_entries provides.
template <typename Config>
PipelineBuilder builder_from(std::span<const std::uint8_t> bytes, wgpu::RenderPipeline (*create)(const Config&)) {
  auto config = std::make_shared<Config>();
  std::memcpy(config.get(), bytes.data(), sizeof(Config));
  return [config, create] { return create != nullptr ? create(*config) : wgpu::RenderPipeline{}; };
}

// Queues the stored configs with background priority, which also keeps find_pipeline_impl from
// writing them straight back to the database.
std::size_t load_all() {
  std::size_t count = load_entries(
      ShaderType::Clear, clear::kConfigVersion, sizeof(clear::PipelineConfig),
      [](std::span<const std::uint8_t> bytes, std::uint32_t first) {
        find_pipeline_impl(ShaderType::Clear, bytes, builder_from<clear::PipelineConfig>(bytes, clear::create_pipeline),
                           PipelinePriority::Background, first, nullptr);
        return true;
      });
  count += load_entries(ShaderType::Gx, kGxPipelineConfigVersion, kGxPipelineConfigSize,
                        [](std::span<const std::uint8_t> bytes, std::uint32_t first) {
                          const auto usable = neighbours().gx_stored_config_usable;
                          if (usable != nullptr && !usable(bytes.data())) return false;
                          auto config = std::make_shared<std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
                          find_pipeline_impl(
                              ShaderType::Gx, bytes,
                              [config]() -> wgpu::RenderPipeline {
                                const auto create = neighbours().gx_create_pipeline;
                                return create != nullptr ? create(config->data()) : wgpu::RenderPipeline{};
                              },
                              PipelinePriority::Background, first, nullptr);
                          return true;
                        });
  count +=
      load_entries(ShaderType::Native, gxcore::kPipelineConfigVersion, sizeof(gxcore::PipelineConfig),
                   [](std::span<const std::uint8_t> bytes, std::uint32_t first) {
                     gxcore::PipelineConfig config;
                     std::memcpy(&config, bytes.data(), sizeof config);
                     if (!native_config_in_range(config)) return false;
                     if (config.variant == gxcore::kVariantUber) {
                       // Recorded before the entry is queued, so a worker can already choose it in
                       // its first pass. The lock ends with this block because find_pipeline_impl
                       // takes the same mutex.
                       std::lock_guard lock{g_pipelineMutex};
                       g_uberShaderKnown[config.pipeline_key.shader.dual_source != 0 ? 1 : 0] = true;
                     }
                     // Captured at load time, unlike the GX function above, so it has to be
                     // registered before the cache is loaded.
                     const auto create = neighbours().native_create_pipeline;
                     find_pipeline_impl(ShaderType::Native, bytes, builder_from<gxcore::PipelineConfig>(bytes, create),
                                        PipelinePriority::Background, first, nullptr);
                     note_gxcore_shader(config, false);
                     queue_ubershader_state(config);
                     return true;
                   });
  return count;
}

void pipeline_cache_writer() {
  for (;;) {
    std::deque<PipelineCacheWrite> batch;
    {
      std::unique_lock lock{g_pipelineCacheWriterMutex};
      g_pipelineCacheWriterCv.wait(lock,
                                   [] { return g_pipelineCacheWriterStop || !g_pipelineCacheWriteQueue.empty(); });
      // Stops once the queue is empty, so writes queued before the stop are still stored.
      if (g_pipelineCacheWriterStop && g_pipelineCacheWriteQueue.empty()) return;
      // The batch is taken whole, so threads that queue writes do not wait for the disk.
      batch.swap(g_pipelineCacheWriteQueue);
    }
    sqlite::Transaction transaction{g_pipelineCacheDb, PipelineLog, sqlite::TransactionKind::Immediate};
    if (!transaction.active()) {
      PipelineLog.error("Failed to begin pipeline cache write transaction");
      // Here and below, the flags are set without closing the database; shutdown_pipeline_cache
      // closes it after joining this thread.
      g_pipelineCacheBroken.store(true);
      g_databaseOpen.store(false);
      return;
    }
    for (const PipelineCacheWrite& write : batch) {
      if (!write_pipeline_cache_record(write)) {
        g_pipelineCacheBroken.store(true);
        g_databaseOpen.store(false);
        return;
      }
    }
    transaction.commit();
  }
}

}  // namespace

void enqueue_pipeline_cache_write(PipelineCacheWrite&& write) {
  // Without a usable database no writer would take the row, so it is dropped here rather than left
  // to pile up.
  if (g_pipelineCacheBroken.load() || !g_databaseOpen.load()) return;
  {
    std::lock_guard lock{g_pipelineCacheWriterMutex};
    g_pipelineCacheWriteQueue.push_back(std::move(write));
  }
  g_pipelineCacheWriterCv.notify_one();
}

void initialize_pipeline_cache() {
  g_pipelineCacheGeneration.fetch_add(1);
  g_pipelineCacheBroken.store(false);
  g_pipelineCacheWriterStop = false;
  // Must be cleared before the threads start, or they would leave at once.
  g_pipelineThreadEnd.store(false);
  g_cachePrunePending.store(false);
  // Started before the load, so workers can build the first configs while later rows are still
  // being read.
  start_compile_threads();
  {
    std::lock_guard lock{g_pipelineMutex};
    // Holds back the report while loading, when the pending set may run empty between two rows.
    g_cacheLoadReported = true;
    g_cacheLoadStart = std::chrono::steady_clock::now();
  }
  if (prepare_pipeline_cache_db()) {
    // Rows of a newer config version survive the prune, but loading leaves them out because it
    // asks for the exact version.
    static constexpr std::pair<const char*, std::pair<int, std::uint32_t>> kPrunes[] = {
        {"Failed to prune clear pipeline cache rows: {}", {0, clear::kConfigVersion}},
        {"Failed to prune GX pipeline cache rows: {}", {1, kGxPipelineConfigVersion}},
        {"Failed to prune GXCore pipeline cache rows: {}", {3, gxcore::kPipelineConfigVersion}},
    };
    for (const auto& [message, row] : kPrunes) {
      const std::string sql =
          fmt::format("DELETE FROM pipeline_cache WHERE type = {} AND config_version < {}", row.first, row.second);
      if (sqlite3_exec(g_pipelineCacheDb, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        PipelineLog.error(fmt::runtime(message), db_error());
        break_cache();
        break;
      }
    }
  }
  const std::size_t loaded = g_pipelineCacheBroken.load() ? 0 : load_all();
  {
    std::lock_guard lock{g_pipelineMutex};
    if (loaded > 0 && g_hasPipelineThread) {
      g_cacheLoadCount = loaded;
      // If the workers have already caught up, there is nothing left to wait for and no line is
      // printed.
      g_cacheLoadReported = g_pendingPipelines.empty();
    }
    // Lets workers start ubershader variants that the cache did not hold, hence the wake-up below.
    g_cacheQueued = true;
  }
  g_pipelineQueueCv.notify_all();
  // Arms finish_build_bookkeeping, which calls cache_prune when the last queued build ends.
  if (loaded > 0 && !g_pipelineCacheBroken.load()) g_cachePrunePending.store(true);
  if (!g_pipelineCacheBroken.load() && g_pipelineCacheDb != nullptr) {
    g_pipelineCacheWriterStop = false;
    // Started last, since until here this thread uses the connection itself.
    g_pipelineCacheWriterThread = std::thread{pipeline_cache_writer};
  }
}

void shutdown_pipeline_cache() {
  g_pipelineCacheGeneration.fetch_add(1);
  // Builds under way finish here; entries still queued are dropped by reset_registry below.
  stop_compile_threads();
  if (g_pipelineCacheWriterThread.joinable()) {
    {
      std::lock_guard lock{g_pipelineCacheWriterMutex};
      g_pipelineCacheWriterStop = true;
    }
    g_pipelineCacheWriterCv.notify_all();
    // The writer uses the connection and the upsert statement, so it has to end before
    // close_database.
    g_pipelineCacheWriterThread.join();
  } else {
    g_pipelineCacheWriterStop = false;
  }
  {
    std::lock_guard lock{g_pipelineCacheWriterMutex};
    // Rows can remain here if the writer gave up early after an error.
    g_pipelineCacheWriteQueue.clear();
  }
  close_database();
  g_pipelineCacheBroken.store(false);
  g_cachePrunePending.store(false);
  reset_registry();
  reset_uber_state();
  // Dropped entries will not reach finish_build_bookkeeping, so their count is cleared by hand.
  queuedPipelines.exchange(0);
  createdPipelines.exchange(0);
}

}  // namespace orlith::gfx
