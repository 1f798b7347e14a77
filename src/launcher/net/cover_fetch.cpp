// The default cover fetch: the system's curl, run directly with a fixed argument list, writes the body to
// the working file and the HTTP status to a status file beside it.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "launcher/net/cover.hpp"
#include "launcher/net/cover_files.hpp"
#include "launcher/net/cover_testing.hpp"
#include "platform/c_file.hpp"
#include "platform/library.hpp"
#include "platform/path_text.hpp"
#include "platform/process.hpp"

namespace {

// The system's own curl: in the Windows system folder there, in /usr/bin elsewhere.
#ifdef _WIN32
constexpr const char* kToolName = "curl.exe";
// A system folder this long or longer (in UTF-16 units) leaves no room for the tool's name.
constexpr std::size_t kFolderUnitsMax = 290;
#else
constexpr const char* kToolName = "curl";
#endif
constexpr std::size_t kPathRoom = 1039;
constexpr u64 kToolLimitMs = 30'000;
constexpr u64 kReapMs = 5'000;

std::atomic<const char*> s_tool_for_testing{nullptr};
std::atomic<const char*> s_system_folder_for_testing{nullptr};
std::atomic<u64 (*)()> s_clock_for_testing{nullptr};

std::filesystem::path system_folder() {
  if (const char* folder = s_system_folder_for_testing.load()) return sablon::platform::path_from_utf8(folder);
#ifdef _WIN32
  return sablon::platform::system_library_folder();
#else
  return "/usr/bin";
#endif
}

// UTF-8 text; empty when the system names no folder to look in.
std::string tool_path() {
  if (const char* path = s_tool_for_testing.load()) return path;
  const std::filesystem::path folder = system_folder();
#ifdef _WIN32
  if (folder.empty() || folder.native().size() > kFolderUnitsMax) return {};
  return sablon::platform::path_to_utf8(folder) + "\\" + kToolName;
#else
  if (folder.empty()) return {};
  return sablon::platform::path_to_utf8(folder / kToolName);
#endif
}

enum class Status { Ok, NotFound, Other };

// Three digits and nothing more that is a digit: the status curl wrote with "-w %{http_code}".
Status read_status(const char* code_path) {
  char text[8] = {};
  std::size_t got = 0;
  if (std::FILE* file = sablon::platform::open_regular_c_file(cover_files::path(code_path), "rb")) {
    got = std::fread(text, 1, sizeof text, file);
    std::fclose(file);
  }
  cover_files::remove(code_path);
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (got < 3 || !digit(text[0]) || !digit(text[1]) || !digit(text[2]) || (got > 3 && digit(text[3]))) {
    return Status::Other;
  }
  if (std::memcmp(text, "200", 3) == 0) return Status::Ok;
  return std::memcmp(text, "404", 3) == 0 ? Status::NotFound : Status::Other;
}

}  // namespace

void launcher_cover_use_tool_for_testing(const char* path, u64 (*now_ms)()) {
  // Kept in a copy of its own; a test sets it only while no fetch runs.
  static char kept[4096];
  std::snprintf(kept, sizeof kept, "%s", path != nullptr ? path : "");
  s_tool_for_testing = path != nullptr ? kept : nullptr;
  s_clock_for_testing = now_ms;
}

void launcher_cover_use_system_folder_for_testing(const char* folder) {
  static char kept[4096];
  std::snprintf(kept, sizeof kept, "%s", folder != nullptr ? folder : "");
  s_system_folder_for_testing = folder != nullptr ? kept : nullptr;
}

std::string launcher_cover_tool_path() { return tool_path(); }

bool launcher_cover_tool_available() {
  const std::string tool = tool_path();
  if (tool.empty()) return false;
  std::error_code error;
  const std::filesystem::path path = sablon::platform::path_from_utf8(tool);
  return std::filesystem::exists(path, error) && !std::filesystem::is_directory(path, error);
}

int launcher_cover_fetch_curl(void*, const char* url, const char* out_path) {
  if (!launcher_cover_tool_available()) return 3;
  if (!launcher_cover_address_ok(url)) return 2;
  if (!out_path || !*out_path || std::strlen(out_path) > kPathRoom) return 2;
  // The tool reads its arguments in the system's code page: a path it would read as another is not given.
  if (!sablon::platform::narrow_programs_read(out_path)) return 2;
  char code_path[kPathRoom + 8];
  std::snprintf(code_path, sizeof code_path, "%s.code", out_path);
  cover_files::remove(out_path);
  const std::string tool_text = tool_path();
  const char* tool = tool_text.c_str();
  // Silent but for errors, redirects followed, 20 seconds at most, HTTPS only, also after a redirect.
  const char* const argv[] = {
      tool,     "-s", "-S",     "-L", "--max-time",   "20", "--proto", "=https", "--proto-redir",
      "=https", "-o", out_path, "-w", "%{http_code}", url,  nullptr};
  const sablon::platform::ToolRun run = sablon::platform::run_tool_bounded(
      tool, argv, code_path, {.limit_ms = kToolLimitMs, .reap_ms = kReapMs, .now_ms = s_clock_for_testing.load()});
  const bool succeeded = run.end == sablon::platform::ToolEnd::Exited && run.exit_code == 0;
  const Status status = run.end == sablon::platform::ToolEnd::NotStarted ? Status::Other : read_status(code_path);
  cover_files::remove(code_path);
  if (succeeded && status == Status::Ok) return 0;
  cover_files::remove(out_path);
  return succeeded && status == Status::NotFound ? 1 : 2;
}
