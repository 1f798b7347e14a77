/*
 * Supplies text helpers, a boolean setting with a versioned cache, and file access through
 * replaceable functions. Get answers from the cache while its version is current and otherwise
 * asks GetUncached, which falls back to the default when there is no usable text.
 */
#include "dsp/settings.hpp"

namespace Common {

void ToLower(std::string& text) {
  for (char& c : text) {
    // Only ASCII letters change, whatever the locale.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

bool TryParse(std::string_view text, bool* out) {
  if (text == "1" || text == "true" || text == "True" || text == "TRUE") {
    *out = true;
    return true;
  }
  if (text == "0" || text == "false" || text == "False" || text == "FALSE") {
    *out = false;
    return true;
  }
  return false;
}

}  // namespace Common

namespace Config {
namespace {

class SpinLock {
 public:
  explicit SpinLock(std::atomic<u8>& flag) : flag_(flag) {
    // Whoever swaps in 1 and gets 0 back owns the lock. It is not recursive: taking it twice on
    // one thread spins forever.
    while (flag_.exchange(1, std::memory_order_acquire) != 0) {
    }
  }
  ~SpinLock() { flag_.store(0, std::memory_order_release); }
  SpinLock(const SpinLock&) = delete;
  SpinLock& operator=(const SpinLock&) = delete;

 private:
  std::atomic<u8>& flag_;
};

}  // namespace

Info<bool> MAIN_DUMP_UCODE{{0, "DSP", "DumpUCode"}, false};

u64 GetConfigVersion() { return 0; }

std::optional<std::string> GetAsString(const Location&) { return std::nullopt; }

bool GetUncached(const Info<bool>& info) {
  bool value = info.default_value;
  if (const auto text = GetAsString(info.location)) {
    if (!Common::TryParse(*text, &value)) value = info.default_value;
  }
  return value;
}

bool Get(Info<bool>& info) {
  const u64 version = GetConfigVersion();
  {
    SpinLock hold{info.lock};
    // The version stays 0 and a new Info starts at 0 with its default cached, so the answer comes
    // from here.
    if (info.cached_version >= version) return info.cached_value;
  }
  // Looked up without the lock, which the inner scope has released; the second lock would
  // otherwise never be gained.
  const bool value = GetUncached(info);
  SpinLock hold{info.lock};
  // A result for an older version must not replace a newer one stored in the meantime.
  if (info.cached_version <= version) {
    info.cached_value = value;
    info.cached_version = version;
  }
  return value;
}

}  // namespace Config

namespace File {
std::filesystem::path GetUserPath(int) { return {}; }
std::filesystem::path GetSysDirectory() { return {}; }
namespace {
FileServices& services() {
  static FileServices installed;
  return installed;
}
}  // namespace

void SetFileServices(FileServices replacement) { services() = std::move(replacement); }

bool ReadFileToString(const std::filesystem::path& path, std::string& out) {
  return services().read ? services().read(path, out) : false;
}

bool WriteStringToFile(const std::filesystem::path& path, std::string_view text) {
  return services().write ? services().write(path, text) : false;
}
}  // namespace File
