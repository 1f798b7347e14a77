/*
 * Exercises the shader cache against a real SQLite file in a temporary folder made for each test.
 * Values go in and out through store_to_cache and load_from_cache, while a second connection edits
 * the file behind the cache's back to imitate damage, refused writes and an old schema. The cache
 * opens its file on the first load or store and opens it again after cache_shutdown, so the
 * configuration has to be in place before the first call. Failures show up as misses and log
 * lines, not as exceptions.
 */
#include "renderer/orlith/gpu/shader_cache.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/path_text.hpp"
#include "renderer/orlith/start_config.hpp"

namespace {

namespace fs = std::filesystem;
using orlith::webgpu::load_from_cache;
using orlith::webgpu::store_to_cache;

class ShaderCache : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = orlith::g_config;
    folder_ = fs::temp_directory_path() /
              ("orlith-shader-cache-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(folder_);
    folder_text_ = folder_.string();
    // The configuration keeps only a pointer, so the text lives in a member that outlasts the test
    // body.
    orlith::g_config.cacheDir = folder_text_.c_str();
    // The callback captures nothing and reaches log_ because that is static; being static, the log
    // also survives from one test to the next and has to be cleared below.
    orlith::g_config.logCallback = [](OrlithLogLevel, const char*, const char* message, std::uint32_t length) {
      log_.emplace_back(message, length);
    };
    orlith::g_config.logLevel = kOrlithLogWarning;
    log_.clear();
  }
  void TearDown() override {
    // Closing the database comes first: Windows refuses to delete a file that is still open, and
    // the cache directory setting must stay valid until then.
    orlith::webgpu::cache_shutdown();
    orlith::g_config = saved_;
    fs::remove_all(folder_);
  }

  // Asks for the size with a null buffer, then reads into a buffer of exactly that size. A miss
  // has size 0 and comes back as an empty vector.
  std::vector<std::uint8_t> load(const std::string& key) {
    const std::size_t size = load_from_cache(key.data(), key.size(), nullptr, 0, nullptr);
    std::vector<std::uint8_t> value(size);
    if (size == 0) return value;
    EXPECT_EQ(load_from_cache(key.data(), key.size(), value.data(), value.size(), nullptr), size);
    return value;
  }

  void exec(const std::string& sql) {
    sqlite3* db = nullptr;
    // A failed ASSERT here leaves only exec, and the calling test goes on.
    ASSERT_EQ(sqlite3_open(sablon::platform::path_to_utf8(folder_ / "dawn_cache.db").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }

  bool logged(const std::string& text) const {
    for (const std::string& line : log_) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  static inline std::vector<std::string> log_;
  OrlithStartConfig saved_{};
  fs::path folder_;
  std::string folder_text_;
};

TEST_F(ShaderCache, StoresCompressibleAndIncompressibleValuesAndReadsThemBack) {
  const std::vector<std::uint8_t> zeros(4096, 0);
  std::vector<std::uint8_t> noise(64);
  // The factor 151 is odd, so the 64 bytes are all different modulo 256 (7, 158, 53, ...) and give
  // a compressor no repeats to use.
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 151 + 7);
  EXPECT_TRUE(load("zeros").empty());  // a new file starts empty
  store_to_cache("zeros", 5, zeros.data(), zeros.size(), nullptr);
  store_to_cache("noise", 5, noise.data(), noise.size(), nullptr);
  EXPECT_EQ(load("zeros"), zeros);
  EXPECT_EQ(load("noise"), noise);
  std::vector<std::uint8_t> wrong(10);
  EXPECT_EQ(load_from_cache("zeros", 5, wrong.data(), wrong.size(), nullptr), zeros.size());
  EXPECT_EQ(wrong, std::vector<std::uint8_t>(10, 0));  // a buffer of another size is left untouched

  orlith::webgpu::cache_shutdown();  // the next start reads the same file
  exec("SELECT 1");
  EXPECT_EQ(load("zeros"), zeros);
  // Storing under an existing key replaces the value, here 4096 bytes by 3.
  const std::vector<std::uint8_t> replaced(3, 9);
  store_to_cache("zeros", 5, replaced.data(), replaced.size(), nullptr);
  EXPECT_EQ(load("zeros"), replaced);
}

// The cache folder is UTF-8 text: a folder named beyond ASCII holds the cache file.
TEST_F(ShaderCache, AFolderNamedBeyondAsciiHoldsTheCache) {
  const fs::path inner = folder_ / sablon::platform::path_from_utf8("\xC3\xA9t\xC3\xA9-\xD0\x94");
  fs::create_directories(inner);
  // The narrow string() of a path uses the system code page on Windows, which may lack these
  // characters, so the text is made as UTF-8 explicitly.
  const std::string inner_text = sablon::platform::path_to_utf8(inner);
  orlith::g_config.cacheDir = inner_text.c_str();
  const std::vector<std::uint8_t> value(16, 3);
  store_to_cache("key", 3, value.data(), value.size(), nullptr);
  EXPECT_EQ(load("key"), value);
  EXPECT_TRUE(fs::exists(inner / "dawn_cache.db"));
}

TEST_F(ShaderCache, DamagedRowsAreLoggedMisses) {
  const std::vector<std::uint8_t> value(100, 1);
  // In the new table "a" becomes rowid 1 and "b" rowid 2, which the updates below rely on.
  store_to_cache("a", 1, value.data(), value.size(), nullptr);
  store_to_cache("b", 1, value.data(), value.size(), nullptr);
  orlith::webgpu::cache_shutdown();
  // A raw row claiming more bytes than it holds, and a compressed row that is no zstd frame.
  exec("UPDATE cache SET value = x'0102', size = 100, compressed = 0 WHERE rowid = 1");
  exec("UPDATE cache SET value = x'00112233', size = 100, compressed = 1 WHERE rowid = 2");
  // Matches the size the rows claim, so the load goes on to the stored bytes instead of stopping
  // at a size mismatch.
  std::vector<std::uint8_t> buffer(100);
  EXPECT_EQ(load_from_cache("a", 1, buffer.data(), buffer.size(), nullptr), 0u);
  EXPECT_EQ(load_from_cache("b", 1, buffer.data(), buffer.size(), nullptr), 0u);
  EXPECT_TRUE(logged("raw value holds 2 bytes, expected 100")) << log_.size();
  EXPECT_TRUE(logged("zstd decompression error"));
  // Even a mere size query has to refuse this row: -5 converted to an unsigned size would be
  // enormous, and a caller would try to allocate it.
  exec("UPDATE cache SET size = -5 WHERE rowid = 1");
  EXPECT_EQ(load_from_cache("a", 1, nullptr, 0, nullptr), 0u);
  EXPECT_TRUE(logged("negative size"));
}

TEST_F(ShaderCache, AFailedStoreLeavesNothingBoundForTheNextOne) {
  const std::vector<std::uint8_t> first(200, 3);  // compressible: bound straight from the store's buffer
  const std::vector<std::uint8_t> second{1, 2, 3, 4, 5, 6, 7};
  // Opening also creates the cache table, without which the trigger could not be made.
  EXPECT_TRUE(load("warm").empty());  // opens the file
  exec("CREATE TRIGGER refuse BEFORE INSERT ON cache BEGIN SELECT RAISE(ABORT, 'refused'); END");
  store_to_cache("first", 5, first.data(), first.size(), nullptr);
  EXPECT_TRUE(logged("Failed to insert row"));
  exec("DROP TRIGGER refuse");
  // SQLite keeps a statement's bindings across a reset. Values left from the refused store could
  // otherwise be written now, or point into a buffer that is already gone.
  store_to_cache("second", 6, second.data(), second.size(), nullptr);
  EXPECT_EQ(load("second"), second);
  EXPECT_TRUE(load("first").empty()) << "the refused row must not come back with the next store";
  EXPECT_FALSE(logged("SQLite operation failed"));
}

TEST_F(ShaderCache, AnotherSchemaVersionLosesEveryEntry) {
  const std::vector<std::uint8_t> value(10, 2);
  store_to_cache("k", 1, value.data(), value.size(), nullptr);
  orlith::webgpu::cache_shutdown();
  // The version is examined when the file is opened, hence the shutdown before this edit and the
  // load after it.
  exec("UPDATE orlith_schema SET value = 1");
  EXPECT_TRUE(load("k").empty());
}

TEST_F(ShaderCache, AFileThatIsNoDatabaseLeavesTheCacheInert) {
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // cache opens the file.
  std::ofstream{folder_ / "dawn_cache.db"} << "this is not an SQLite database, only text that fills the header";
  const std::vector<std::uint8_t> value(10, 2);
  store_to_cache("k", 1, value.data(), value.size(), nullptr);
  EXPECT_TRUE(load("k").empty());
  EXPECT_TRUE(logged("SQLite DB init failed"));
}

}  // namespace
