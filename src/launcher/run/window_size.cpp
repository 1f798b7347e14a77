/*
 * Carries the launcher window's size from one run to the next in a small text file beside the
 * host's settings file. Reading and writing keep to the same range, so a size that was written
 * parses back unchanged. Problems do not reach the caller as errors: reading falls back to the
 * default size and writing does nothing. An empty path, which a host without a settings file gets,
 * takes the same way out.
 */
#include "launcher/run/window_size.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "launcher/api/host_config.hpp"
#include "launcher/ini/ini_kv.hpp"

namespace sablon::launcher {
namespace {

constexpr int kMinDimension = 200;
constexpr int kMaxDimension = 16384;
// The longest path the file may have, terminator included.
constexpr u64 kPathRoom = 1024;
// Lines are read at most this many bytes at a time; the rest of a longer line reads as a new one.
constexpr u64 kLineRoom = 255;
constexpr std::string_view kFileName = "launcher-window.ini";

bool in_range(s32 value) { return value >= kMinDimension && value <= kMaxDimension; }

}  // namespace

int window_dimension(const char* text) {
  if (text == nullptr) return 0;
  // strtol sets errno only on failure, so a value left from an earlier call would reject a good
  // number.
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || errno != 0) return 0;
  // "1100\r\n" gives 1100, while "1100px" and "1100.5" give 0.
  for (; *end != '\0'; ++end) {
    if (*end != ' ' && *end != '\t' && *end != '\r' && *end != '\n') return 0;
  }
  // The range is tested on the long, before the cast could cut it.
  return value >= kMinDimension && value <= kMaxDimension ? static_cast<int>(value) : 0;
}

std::string window_size_path(const TrelkLauncherCConfig* host) {
  if (host == nullptr || host->settings_path == nullptr || host->settings_path[0] == '\0') return {};
  const std::string_view settings = host->settings_path;
  const auto separator = settings.find_last_of("/\\");
  // The separator stays in the folder: "cfg/config.ini" gives "cfg/launcher-window.ini", and a
  // bare "config.ini" gives just the file name.
  const std::string_view folder =
      separator == std::string_view::npos ? std::string_view{} : settings.substr(0, separator + 1);
  if (folder.size() + kFileName.size() + 1 > kPathRoom) return {};
  return std::string(folder) + std::string(kFileName);
}

WindowSize window_size_parse(std::string_view text) {
  s32 width = 0, height = 0;
  while (!text.empty()) {
    u64 length = std::min<u64>(text.size(), kLineRoom);
    if (const auto feed = text.substr(0, length).find('\n'); feed != std::string_view::npos) length = feed + 1;
    const std::string line(text.substr(0, length));
    text.remove_prefix(length);
    // The key must start the line. The last matching line wins, even an invalid one, which sets
    // the dimension back to 0 and so brings the default size.
    if (line.rfind("logical_width=", 0) == 0) width = window_dimension(line.c_str() + 14);
    if (line.rfind("logical_height=", 0) == 0) height = window_dimension(line.c_str() + 15);
  }
  if (width == 0 || height == 0) return kDefaultWindowSize;
  return {width, height};
}

WindowSize window_size_read(const std::string& path) {
  if (path.empty()) return kDefaultWindowSize;
  bool missing = false;
  std::error_code failure;
  const auto content = ini_read_file(path.c_str(), missing, std::uint64_t{1} << 32, &failure);
  // A missing file is normal on a first start and is not reported.
  if (!content && !missing) ini_report_unreadable(path.c_str(), failure);
  return content ? window_size_parse(*content) : kDefaultWindowSize;
}

std::string window_size_text(WindowSize size) {
  // The empty text makes window_size_write() keep the old file.
  if (!in_range(size.width) || !in_range(size.height)) return {};
  return "# Launcher dimensions in logical UI units.\nlogical_width=" + std::to_string(size.width) +
         "\nlogical_height=" + std::to_string(size.height) + "\n";
}

void window_size_write(const std::string& path, WindowSize size) {
  const std::string text = window_size_text(size);
  if (path.empty() || text.empty()) return;
  launcher_file_replace(path.c_str(), text);
}

}  // namespace sablon::launcher

int launcher_window_dimension(const char* text) { return sablon::launcher::window_dimension(text); }
