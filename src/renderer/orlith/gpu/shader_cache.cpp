/*
 * Keeps byte blobs in a SQLite file under 128-bit hashes of their keys, zstd-compressed where that
 * makes them smaller. Loads, stores and pruning take the same mutex and open the database on first
 * use; if opening fails, the cache stays off for the rest of the process and lookups miss. Loads
 * that deliver data and successful inserts note their key, and cache_prune deletes the rows whose
 * keys were not noted, so it belongs after the work that uses the cache.
 */
#include "renderer/orlith/gpu/shader_cache.hpp"

#include <SDL3/SDL_stdinc.h>
#include <sqlite3.h>
#include <xxhash.h>
#include <zstd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/path_text.hpp"
#include "renderer/orlith/gpu/sqlite_util.hpp"
#include "renderer/orlith/start_config.hpp"

namespace morvik {

int open_shader_cache(const char* path, sqlite3** db) {
  // Without a long-path VFS (every system but one) the path is opened as given.
  return sqlite3_open_v2(path, db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
}

}  // namespace morvik

namespace orlith::webgpu {

namespace {

constexpr Module Log{"orlith::gpu::cache"};
constexpr int kSchemaVersion = 2;

using KeyHash = std::array<std::uint8_t, 16>;

sqlite3* db = nullptr;
sqlite3_stmt* load_stmt = nullptr;
sqlite3_stmt* store_stmt = nullptr;
std::mutex cache_mutex;
bool cache_broken = false;
// Keys delivered or inserted since the start or the last cache_shutdown, repeats included;
// cache_prune treats the others as stale.
std::vector<KeyHash> cache_keys_used;
std::vector<std::uint8_t> compress_buffer;
std::atomic<std::uint64_t> hits{0};

// Only logs the failure; the caller carries on with its next step.
void check(int result) {
  if (result != SQLITE_OK) Log.error("SQLite operation failed: {}", sqlite3_errmsg(db));
}

// Writes the low half first and the least significant byte first, so the stored key does not
// depend on the machine's byte order: a low64 of 0x0102030405060708 starts with byte 0x08.
KeyHash hash_key(const void* key, std::size_t size) {
  const XXH128_hash_t hash = XXH3_128bits(key, size);
  KeyHash bytes;
  for (int i = 0; i < 8; ++i) {
    bytes[i] = static_cast<std::uint8_t>(hash.low64 >> (8 * i));
    bytes[8 + i] = static_cast<std::uint8_t>(hash.high64 >> (8 * i));
  }
  return bytes;
}

// The environment variable, if set and not empty, wins over the configured folder.
std::string database_path() {
  const char* folder = SDL_getenv("MORVIK_DEVICE_CACHE_DIRECTORY");
  if (folder == nullptr || *folder == '\0') folder = g_config.cacheDir != nullptr ? g_config.cacheDir : "";
  // The folder is UTF-8 text, and so is the name SQLite takes.
  return sablon::platform::path_to_utf8(sablon::platform::path_from_utf8(folder) / "dawn_cache.db");
}

bool ensure_schema_up_to_date() {
  // Check and rebuild share one transaction with the commit at the end, so the new table and its
  // version row become permanent together.
  sqlite::Transaction transaction{db, Log, sqlite::TransactionKind::Immediate};
  if (!transaction.active()) {
    Log.error("Failed to open schema check transaction");
    return false;
  }
  char* error = nullptr;
  const auto failed = [&](const char* what) {
    Log.error("{}{}", what, error != nullptr ? error : sqlite3_errmsg(db));
    sqlite3_free(error);
    return false;
  };
  if (sqlite::exec(db, "CREATE TABLE IF NOT EXISTS orlith_schema (value INTEGER)", {}, &error) != SQLITE_OK) {
    return failed("Failed to create schema table: ");
  }
  bool found = false;
  const auto mark_found = [&](int, char**, char**) {
    found = true;
    return 0;
  };
  if (sqlite::exec(db, "SELECT value FROM orlith_schema WHERE value = 2", mark_found, &error) != SQLITE_OK) {
    return failed("Failed to check schema table: ");
  }
  if (found) return true;
  // Reached when the version row is missing or different. Old rows are dropped, not converted,
  // since a cache can be filled again.
  static constexpr const char* kRebuild =
      "DROP TABLE IF EXISTS cache;"
      "CREATE TABLE cache (key BLOB PRIMARY KEY NOT NULL, value BLOB NOT NULL, size INTEGER NOT NULL,"
      " compressed INTEGER NOT NULL);"
      "DELETE FROM orlith_schema;"
      "INSERT INTO orlith_schema (value) VALUES (2);";
  if (sqlite::exec(db, kRebuild, {}, &error) != SQLITE_OK) return failed("Failed to update schema: ");
  return transaction.commit();
}

bool cache_init_core() {
  Log.debug("SQLite version {}", sqlite3_libversion());
  const std::string path = database_path();
  Log.debug("Using dawn cache at {}", path);
  // SQLite creates a missing file but not a missing folder. A failed open usually still leaves a
  // handle in db, which supplies the error text here and is closed by lazy_open.
  if (morvik::open_shader_cache(path.c_str(), &db) != SQLITE_OK) {
    Log.error("Failed to open database: {}", sqlite3_errmsg(db));
    return false;
  }
  char* error = nullptr;
  // With a write-ahead log, NORMAL syncs less often: a power cut may lose the latest commits,
  // which here means a later miss, but does not corrupt the file.
  if (sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, &error) != SQLITE_OK) {
    Log.error("Failed to set pragmas: {}", error != nullptr ? error : "");
    sqlite3_free(error);
    return false;
  }
  if (!ensure_schema_up_to_date()) {
    Log.error("Failed to validate schema");
    return false;
  }
  static constexpr const char* kLoad = "SELECT value, size, compressed FROM cache WHERE key = ?";
  static constexpr const char* kStore = "REPLACE INTO cache (key, value, size, compressed) VALUES (?, ?, ?, ?)";
  for (auto [sql, statement] : {std::pair{kLoad, &load_stmt}, std::pair{kStore, &store_stmt}}) {
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) != SQLITE_OK) {
      Log.error("Failed to prepare statement: {}", sqlite3_errmsg(db));
      return false;
    }
  }
  return true;
}

// Statements go first because sqlite3_close refuses a connection that still has unfinalized ones.
// It also cleans up after an init that stopped half way, hence the null checks.
void close_database() {
  if (load_stmt != nullptr) check(sqlite3_finalize(load_stmt));
  if (store_stmt != nullptr) check(sqlite3_finalize(store_stmt));
  if (db != nullptr) check(sqlite3_close(db));
  load_stmt = store_stmt = nullptr;
  db = nullptr;
}

// Under cache_mutex: opens on first use; false while the cache is inert.
bool lazy_open() {
  if (cache_broken) return false;
  if (db != nullptr) return true;
  if (!cache_init_core()) {
    Log.error("SQLite DB init failed");
    // Without this flag each lookup would try to open the database again, since close_database
    // sets db back to null.
    cache_broken = true;
    close_database();
    return false;
  }
  Log.debug("SQLite cache init succeeded");
  return true;
}

// Works in two steps: a call with no buffer, or one of another size, returns the needed size and
// copies nothing; a call with exactly that size gets the data. For a 4096-byte entry the first
// call returns 4096, and a second with 4096 bytes fills the buffer. A result of 0 stands for a
// damaged row and for an empty one alike. It must run before load_stmt is reset, which ends the
// life of the blob pointer.
std::size_t read_row(void* buffer, std::size_t bufferSize, const KeyHash& key) {
  const void* blob = sqlite3_column_blob(load_stmt, 0);
  const auto blob_size = static_cast<std::size_t>(sqlite3_column_bytes(load_stmt, 0));
  const sqlite3_int64 stored = sqlite3_column_int64(load_stmt, 1);
  const bool compressed = sqlite3_column_int(load_stmt, 2) == 1;
  if (stored < 0) {
    Log.error("Cache entry has a negative size {}", stored);
    return 0;
  }
  const auto size = static_cast<std::size_t>(stored);
  if (buffer == nullptr || bufferSize != size) return size;
  if (compressed) {
    const std::size_t result = ZSTD_decompress(buffer, bufferSize, blob, blob_size);
    if (ZSTD_isError(result)) {
      Log.error("zstd decompression error: {}", ZSTD_getErrorName(result));
      return 0;
    }
    if (result != size) {
      Log.error("zstd decompression size mismatch: expected {}, got {}", size, result);
      return 0;
    }
  } else if (size > 0) {
    if (blob == nullptr) {
      Log.error("Cache entry is missing raw value data");
      return 0;
    }
    // A raw row of another length than it records is damaged: copying would read past the blob.
    if (blob_size != size) {
      Log.error("Cache entry raw value holds {} bytes, expected {}", blob_size, size);
      return 0;
    }
    std::memcpy(buffer, blob, size);
  }
  // Only a delivered value counts as used and as a hit; asking for the size does not.
  cache_keys_used.push_back(key);
  hits.fetch_add(1, std::memory_order_relaxed);
  return size;
}

}  // namespace

std::size_t load_from_cache(const void* key, std::size_t keySize, void* value, std::size_t valueSize, void*) {
  std::lock_guard lock{cache_mutex};
  if (!lazy_open()) return 0;
  sqlite::Transaction transaction{db, Log, sqlite::TransactionKind::Deferred};
  if (!transaction.active()) {
    Log.error("Failed to open load transaction");
    return 0;
  }
  const KeyHash hash = hash_key(key, keySize);
  check(sqlite3_bind_blob(load_stmt, 1, hash.data(), static_cast<int>(hash.size()), SQLITE_TRANSIENT));
  std::size_t result = 0;
  const int step = sqlite3_step(load_stmt);
  if (step == SQLITE_ROW) {
    result = read_row(value, valueSize, hash);
  } else if (step != SQLITE_DONE) {
    Log.error("Looking up cache key failed: {}", sqlite3_errmsg(db));
  }
  // Without the reset the statement would keep its read open, and the next bind on it would fail.
  sqlite3_reset(load_stmt);
  return result;
}

void store_to_cache(const void* key, std::size_t keySize, const void* value, std::size_t valueSize, void*) {
  std::lock_guard lock{cache_mutex};
  if (!lazy_open()) return;
  sqlite::Transaction transaction{db, Log, sqlite::TransactionKind::Immediate};
  if (!transaction.active()) {
    Log.error("Failed to open store transaction");
    return;
  }
  const std::size_t bound = ZSTD_compressBound(valueSize);
  if (ZSTD_isError(bound)) {
    Log.error("Failed to calculate ZSTD_compressBound: {}", ZSTD_getErrorName(bound));
    return;
  }
  if (compress_buffer.size() < bound) compress_buffer.resize(bound);
  const std::size_t packed = ZSTD_compress(compress_buffer.data(), compress_buffer.size(), value, valueSize, 0);
  if (ZSTD_isError(packed)) {
    Log.error("ZSTD compression error: {}", ZSTD_getErrorName(packed));
    return;
  }
  // Data is packed only where that gains something: 1000 bytes that compress to 1000 or more are
  // stored raw. The size column holds the original length either way, because read_row compares it
  // with the caller's buffer.
  const bool compressed = packed < valueSize;
  const KeyHash hash = hash_key(key, keySize);
  check(sqlite3_bind_blob(store_stmt, 1, hash.data(), static_cast<int>(hash.size()), SQLITE_TRANSIENT));
  if (compressed) {
    // SQLITE_STATIC saves a copy; the mutex keeps compress_buffer unchanged until the bindings are
    // cleared below.
    check(sqlite3_bind_blob64(store_stmt, 2, compress_buffer.data(), packed, SQLITE_STATIC));
  } else {
    // A null pointer would bind as SQL NULL, which the NOT NULL value column rejects.
    check(sqlite3_bind_blob64(store_stmt, 2, value != nullptr ? value : "", valueSize, SQLITE_TRANSIENT));
  }
  check(sqlite3_bind_int64(store_stmt, 3, static_cast<sqlite3_int64>(valueSize)));
  check(sqlite3_bind_int(store_stmt, 4, compressed ? 1 : 0));
  const bool inserted = sqlite3_step(store_stmt) == SQLITE_DONE;
  if (!inserted) Log.error("Failed to insert row: {}", sqlite3_errmsg(db));
  // Every path leaves the statement reset with nothing bound to our buffers.
  sqlite3_reset(store_stmt);
  sqlite3_clear_bindings(store_stmt);
  if (!inserted) return;
  cache_keys_used.push_back(hash);
  transaction.commit();
}

void cache_prune() {
  std::lock_guard lock{cache_mutex};
  if (!lazy_open()) return;
  // With no noted keys, the delete below would empty the whole cache.
  if (cache_keys_used.empty()) {
    Log.warn("Skipping Dawn cache prune because no cache keys were used");
    return;
  }
  std::uint64_t deleted = 0;
  sqlite3_int64 rows = 0;
  {
    // The enclosing block ends this transaction before VACUUM, which SQLite refuses to run inside
    // one.
    sqlite::Transaction transaction{db, Log, sqlite::TransactionKind::Immediate};
    if (!transaction.active()) {
      Log.error("Failed to open dawn cache prune transaction");
      return;
    }
    // The temporary table lives as long as the connection, so keys from an earlier prune are
    // cleared first.
    if (sqlite3_exec(db,
                     "CREATE TEMP TABLE IF NOT EXISTS cache_keys_used (key BLOB PRIMARY KEY NOT NULL);"
                     "DELETE FROM cache_keys_used;",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
      Log.error("Failed to prepare dawn cache prune key table: {}", sqlite3_errmsg(db));
      return;
    }
    sqlite3_stmt* insert = nullptr;
    // OR IGNORE absorbs keys that were noted more than once.
    if (sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO cache_keys_used (key) VALUES (?)", -1, &insert, nullptr) !=
        SQLITE_OK) {
      Log.error("Failed to prepare dawn cache prune key insert: {}", sqlite3_errmsg(db));
      return;
    }
    bool ok = true;
    for (const KeyHash& key : cache_keys_used) {
      if (sqlite3_bind_blob(insert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC) != SQLITE_OK) {
        Log.error("Failed to bind dawn cache prune key: {}", sqlite3_errmsg(db));
        ok = false;
      } else if (sqlite3_step(insert) != SQLITE_DONE) {
        Log.error("Failed to insert dawn cache prune key: {}", sqlite3_errmsg(db));
        ok = false;
      }
      sqlite3_reset(insert);
      sqlite3_clear_bindings(insert);
      if (!ok) break;
    }
    sqlite3_finalize(insert);
    if (!ok) return;
    static constexpr const char* kCount = "SELECT COUNT(*) FROM cache";
    sqlite3_stmt* count = nullptr;
    if (sqlite3_prepare_v2(db, kCount, -1, &count, nullptr) != SQLITE_OK) {
      Log.error("Failed to prepare statement '{}': {}", kCount, sqlite3_errmsg(db));
      return;
    }
    if (sqlite3_step(count) != SQLITE_ROW) {
      Log.error("Failed to execute statement '{}': {}", kCount, sqlite3_errmsg(db));
      sqlite3_finalize(count);
      return;
    }
    // Taken before the delete, so the share worked out below is of the old total.
    rows = sqlite3_column_int64(count, 0);
    sqlite3_finalize(count);
    // NOT IN would match nothing if the list held a NULL; the NOT NULL on the temporary key column
    // rules that out.
    if (sqlite3_exec(db, "DELETE FROM cache WHERE key NOT IN (SELECT key FROM cache_keys_used)", nullptr, nullptr,
                     nullptr) != SQLITE_OK) {
      Log.error("Failed to prune dawn cache rows: {}", sqlite3_errmsg(db));
      return;
    }
    deleted = static_cast<std::uint64_t>(sqlite3_changes64(db));
    if (!transaction.commit()) return;
  }
  if (deleted == 0) {
    Log.debug("Dawn cache prune completed; no stale entries found");
    return;
  }
  Log.info("Pruned {} stale Dawn cache entries", deleted);
  // The file is rewritten only when at least a quarter of the rows went: of 200 rows, 50 deleted
  // give 5000 >= 5000 and a VACUUM, while 49 give 4900 and none.
  if (rows > 0 && deleted * 100 >= static_cast<std::uint64_t>(rows) * 25) {
    if (sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr) != SQLITE_OK) {
      Log.warn("Failed to vacuum dawn cache after pruning: {}", sqlite3_errmsg(db));
      return;
    }
  }
  // Moves the logged changes into the database file and cuts the log file to zero length.
  if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) != SQLITE_OK) {
    Log.warn("Failed to checkpoint dawn cache WAL: {}", sqlite3_errmsg(db));
  }
}

std::uint64_t cache_hits() { return hits.load(std::memory_order_relaxed); }

// A later load or store opens the database again, unless an earlier open had failed.
void cache_shutdown() {
  compress_buffer.clear();
  cache_keys_used.clear();
  close_database();
}

}  // namespace orlith::webgpu
