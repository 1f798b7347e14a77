#include "display_tools.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/path_text.hpp"
#include "platform/process.hpp"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#else
#include <process.h>
#include <windows.h>

#include <mutex>
#include <optional>

#include "platform/environment.hpp"
#endif

namespace sablon::testing {

std::string shell_word(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

#ifndef _WIN32

int display_command(const std::string& command) {
  const int status = std::system(command.c_str());
  if (status == -1) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool display_command_in_background(const std::string& command) {
  return display_command("( " + command + " ) </dev/null >&2 &") == 0;
}

std::string display_path(const std::string& path) { return path; }

unsigned long wine_x11_window(void*) { return 0; }

#else

namespace {

// Wine's own conversions between its paths and the Linux ones, kept in its kernel32.
using UnixFromDos = char*(__cdecl*)(const wchar_t*);
using DosFromUnix = wchar_t*(__cdecl*)(const char*);

template <typename Function>
Function wine_call(const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), name)));
}

std::wstring wide(const std::string& text) {
  std::wstring out(
      static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0)),
      L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), static_cast<int>(out.size()));
  return out;
}

// The two named pipes to the display's side, opened on first use for the rest of the process; one
// request at a time.
class DisplaySide {
 public:
  static DisplaySide& get() {
    static DisplaySide side;
    return side;
  }

  // The reply to one request, or nothing when there is no display side.
  std::optional<int> ask(const char* kind, const std::string& command) {
    const std::lock_guard hold(lock_);
    if (requests_ == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string line = std::string(kind) + "\n";
    for (const char c : command) line += c == '\\' ? "\\\\" : c == '\n' ? "\\n" : std::string(1, c);
    line += "\n";
    DWORD written = 0;
    if (!WriteFile(requests_, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) ||
        written != line.size()) {
      return std::nullopt;
    }
    std::string reply;
    char c = 0;
    DWORD got = 0;
    while (ReadFile(replies_, &c, 1, &got, nullptr) && got == 1 && c != '\n') reply += c;
    if (c != '\n') return std::nullopt;
    return std::atoi(reply.c_str());
  }

 private:
  DisplaySide() {
    const auto folder = platform::environment_variable("SABLON_DISPLAY_TOOLS");
    const auto dos_name = wine_call<DosFromUnix>("wine_get_dos_file_name");
    if (!folder || dos_name == nullptr) {
      std::fputs(
          "no display side for the X programs: run the Windows program through cmake/wine-run on a test "
          "display (scripts/with-display)\n",
          stderr);
      return;
    }
    // Opened for reading and writing, which never waits for the other end.
    const auto open = [&](const char* name) {
      wchar_t* path = dos_name((*folder + "/" + name).c_str());
      if (path == nullptr) return INVALID_HANDLE_VALUE;
      HANDLE handle = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
      HeapFree(GetProcessHeap(), 0, path);
      return handle;
    };
    requests_ = open("requests");
    replies_ = open("replies");
    if (requests_ == INVALID_HANDLE_VALUE || replies_ == INVALID_HANDLE_VALUE) {
      std::fprintf(stderr, "the display side's pipes in %s would not open\n", folder->c_str());
      requests_ = INVALID_HANDLE_VALUE;
    }
  }

  std::mutex lock_;
  HANDLE requests_ = INVALID_HANDLE_VALUE;
  HANDLE replies_ = INVALID_HANDLE_VALUE;
};

}  // namespace

int display_command(const std::string& command) { return DisplaySide::get().ask("wait", command).value_or(-1); }

bool display_command_in_background(const std::string& command) {
  return DisplaySide::get().ask("detach", command).value_or(-1) == 0;
}

std::string display_path(const std::string& path) {
  const auto unix_name = wine_call<UnixFromDos>("wine_get_unix_file_name");
  char* name = unix_name != nullptr ? unix_name(wide(path).c_str()) : nullptr;
  if (name == nullptr) return path;
  std::string out = name;
  HeapFree(GetProcessHeap(), 0, name);
  return out;
}

unsigned long wine_x11_window(void* native_window) {
  return static_cast<unsigned long>(
      reinterpret_cast<std::uintptr_t>(GetPropA(static_cast<HWND>(native_window), "__wine_x11_whole_window")));
}

#endif

namespace {

// A file of the system's temporary folder for one run's output, by its UTF-8 name.
std::string output_file(const char* kind) {
  static int made = 0;
  return platform::path_to_utf8(
      std::filesystem::temp_directory_path() /
      ("display-" + std::string(kind) + "-" + std::to_string(getpid()) + "-" + std::to_string(++made)));
}

// The file's contents, and the file gone.
std::string take_file(const std::string& name) {
  const std::filesystem::path file = platform::path_from_utf8(name);
  std::string text;
  {
    std::ifstream in(file, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  return text;
}

}  // namespace

std::optional<std::string> display_output(const std::string& command) {
  const std::string out = output_file("output");
  const int status = display_command("( " + command + " ) >" + shell_word(display_path(out)));
  std::string text = take_file(out);
  if (status != 0) return std::nullopt;
  return text;
}

platform::ProcessResult run_tool(const std::string& program, const std::vector<std::string>& args) {
#ifdef _WIN32
  std::string command = shell_word(program);
  for (const std::string& arg : args) command += " " + shell_word(arg);
  const std::string out = output_file("out"), err = output_file("err");
  platform::ProcessResult result;
  result.status =
      display_command(command + " >" + shell_word(display_path(out)) + " 2>" + shell_word(display_path(err)));
  EXPECT_NE(result.status, -1) << command << " did not run";
  result.out = take_file(out);
  result.err = take_file(err);
  return result;
#else
  std::error_code error;
  const auto result = platform::run_process(program, args, {}, error);
  EXPECT_TRUE(result.has_value()) << program << ": " << error.message();
  return result.value_or(platform::ProcessResult{});
#endif
}

std::string tool_out(const std::string& program, const std::vector<std::string>& args) {
  const auto result = run_tool(program, args);
  EXPECT_EQ(result.status, 0) << program << ": " << result.err;
  return result.out;
}

}  // namespace sablon::testing
