// The DSP code's settings, strings and files. Embedded in this program the DSP has no configuration store
// and no user folder: every setting answers with its default, and file operations fail.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/types.hpp"

namespace Common {
void ToLower(std::string& text);
// Accepts "1", "0", "true", "True", "TRUE", "false", "False", "FALSE"; anything else leaves `out` alone.
bool TryParse(std::string_view text, bool* out);
}  // namespace Common

namespace Config {

struct Location {
  int system;
  std::string_view section;
  std::string_view key;
};

template <typename T>
struct Info {
  Location location;
  T default_value;
  T cached_value;
  u64 cached_version;
  std::atomic<u8> lock;

  constexpr Info(Location where, T fallback)
      : location(where), default_value(fallback), cached_value(fallback), cached_version(0), lock(0) {}
};

u64 GetConfigVersion();
std::optional<std::string> GetAsString(const Location& location);
bool GetUncached(const Info<bool>& info);
bool Get(Info<bool>& info);

extern Info<bool> MAIN_DUMP_UCODE;

}  // namespace Config

namespace File {
std::filesystem::path GetUserPath(int index);
std::filesystem::path GetSysDirectory();
bool ReadFileToString(const std::filesystem::path& path, std::string& out);
bool WriteStringToFile(const std::filesystem::path& path, std::string_view text);

// What stands behind the two file operations. The program installs nothing, so both fail; tests put real
// files behind them. An empty function keeps its operation failing.
struct FileServices {
  std::function<bool(const std::filesystem::path&, std::string&)> read;
  std::function<bool(const std::filesystem::path&, std::string_view)> write;
};
void SetFileServices(FileServices services);
}  // namespace File
