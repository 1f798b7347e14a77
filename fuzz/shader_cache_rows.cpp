// Rows of the device shader cache are outside input (a file that another run, a crash or a person may have
// damaged): whatever a row holds, a load is a hit of exactly the recorded size or a miss, never an overread.
// The input is one row: a flag byte (bit 0: compressed), the recorded size (8 bytes, little-endian, signed),
// then the stored value.
#include <sqlite3.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "renderer/orlith/gpu/shader_cache.hpp"
#include "renderer/orlith/start_config.hpp"

namespace {

constexpr std::size_t kHeader = 9;
constexpr std::int64_t kLargestLoad = 1 << 20;  // Dawn's blobs are far smaller; larger sizes are only asked

const std::string& folder() {
  static const std::string path = [] {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const auto dir = std::filesystem::temp_directory_path() / ("shader-cache-rows-" + std::to_string(stamp));
    std::filesystem::create_directories(dir);
    return dir.string();
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeader) return 0;
  orlith::g_config.logLevel = static_cast<OrlithLogLevel>(5);  // silence the misses' error lines
  orlith::g_config.cacheDir = folder().c_str();
  const std::vector<std::uint8_t> seed(64, 7);
  orlith::webgpu::store_to_cache("key", 3, seed.data(), seed.size(), nullptr);
  orlith::webgpu::cache_shutdown();

  std::int64_t recorded = 0;
  for (int i = 7; i >= 0; --i) recorded = recorded << 8 | data[1 + i];
  sqlite3* db = nullptr;
  const std::string path = folder() + "/dawn_cache.db";
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) __builtin_trap();
  sqlite3_stmt* update = nullptr;
  sqlite3_prepare_v2(db, "UPDATE cache SET value = ?, size = ?, compressed = ?", -1, &update, nullptr);
  sqlite3_bind_blob(update, 1, data + kHeader, static_cast<int>(size - kHeader), SQLITE_TRANSIENT);
  sqlite3_bind_int64(update, 2, recorded);
  sqlite3_bind_int(update, 3, data[0] & 1);
  if (sqlite3_step(update) != SQLITE_DONE) __builtin_trap();
  sqlite3_finalize(update);
  sqlite3_close(db);

  const std::size_t asked = orlith::webgpu::load_from_cache("key", 3, nullptr, 0, nullptr);
  if (asked != 0 && static_cast<std::int64_t>(asked) != recorded) __builtin_trap();
  if (asked != 0 && recorded <= kLargestLoad) {
    std::vector<std::uint8_t> value(asked);
    const std::size_t loaded = orlith::webgpu::load_from_cache("key", 3, value.data(), value.size(), nullptr);
    if (loaded != 0 && loaded != asked) __builtin_trap();
    // A raw row is taken only whole.
    if (loaded != 0 && (data[0] & 1) == 0 &&
        (size - kHeader != asked || std::memcmp(value.data(), data + kHeader, asked) != 0)) {
      __builtin_trap();
    }
  }
  orlith::webgpu::cache_shutdown();
  return 0;
}
