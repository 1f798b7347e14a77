#include "platform/process_faults.hpp"

#include <windows.h>
// after windows.h, which they need
#include <psapi.h>
#include <shellapi.h>

#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/child_work.hpp"
#include "platform/clock.hpp"
#include "platform/win32/command_line.hpp"
#include "platform/win32/errors.hpp"
#include "platform/win32/file_size_limit.hpp"
#include "platform/win32/inherited_handles.hpp"
#include "platform/win32/this_program.hpp"

namespace sablon::platform {

namespace {

// Marks a command line that starts this program to run child work rather than its own main.
constexpr wchar_t kChildSwitch[] = L"--sablon-child-work";
// The status a killed child ends with, as a fork killed by SIGKILL reports 128 + 9 on Linux.
constexpr DWORD kKilledStatus = 128 + 9;

struct Handle {
  HANDLE value = nullptr;
  ~Handle() {
    if (value) CloseHandle(value);
  }
};

}  // namespace

// The child is this program started again with the switch, the handle of the event that tells the parent
// the work has begun, the work's name and its texts.
void run_child_work_if_asked() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!arguments) return;
  if (count < 4 || std::wstring_view(arguments[1]) != kChildSwitch) {
    LocalFree(arguments);
    return;
  }
  const auto started = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::wcstoull(arguments[2], nullptr, 10)));
  const ChildWork work = find_child_work(win32::to_utf8(arguments[3]));
  std::vector<std::string> texts;
  for (int i = 4; i < count; ++i) texts.push_back(win32::to_utf8(arguments[i]));
  LocalFree(arguments);
  if (!work) ExitProcess(2);
  SetEvent(started);
  CloseHandle(started);
  work(texts);
  ExitProcess(0);
}

bool run_child_work(std::string_view name, const std::vector<std::string>& texts, u64 delay_us) {
  if (!find_child_work(name)) throw std::runtime_error("no child work is registered as " + std::string(name));
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  Handle started{CreateEventW(&inherited, TRUE, FALSE, nullptr)};
  if (!started.value) throw std::runtime_error("the child's start event could not be made");
  const std::wstring program = win32::this_program();
  std::wstring line =
      L"\"" + program + L"\" " + kChildSwitch + L" " + std::to_wstring(reinterpret_cast<std::uintptr_t>(started.value));
  line += L' ';
  win32::append_quoted(line, win32::to_utf16(name));
  for (const auto& text : texts) {
    line += L' ';
    win32::append_quoted(line, win32::to_utf16(text));
  }

  // Only the start event is handed down; the standard handles are shared so that the child's failures show.
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  const win32::InheritedHandles handed{started.value};
  const bool listed = handed.list() != nullptr;
  startup.lpAttributeList = handed.list();
  PROCESS_INFORMATION child{};
  const bool made =
      listed && CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, EXTENDED_STARTUPINFO_PRESENT,
                               nullptr, nullptr, &startup.StartupInfo, &child);
  if (!made) throw std::runtime_error("the child could not be started: " + win32::last_error().message());
  Handle process{child.hProcess}, thread{child.hThread};

  // The delay counts from the start of the work: starting a program takes far longer here than a fork.
  HANDLE either[] = {started.value, process.value};
  const DWORD first = WaitForMultipleObjects(2, either, FALSE, INFINITE);
  if (first == WAIT_OBJECT_0 && delay_us != kChildNeverKilled) {
    sleep_until_ns(monotonic_ns() + delay_us * 1000);
    if (WaitForSingleObject(process.value, 0) == WAIT_TIMEOUT) TerminateProcess(process.value, kKilledStatus);
  }
  WaitForSingleObject(process.value, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.value, &status);
  return status == kKilledStatus;
}

// Windows has no per-process file size limit; File itself refuses the writes that would pass it.
FileSizeLimit::FileSizeLimit(u64 bytes) : previous_soft_(win32::file_size_limit().exchange(bytes)) {}

FileSizeLimit::~FileSizeLimit() { win32::file_size_limit().store(previous_soft_); }

// The limit is that of a job of this process alone: the memory it commits, from what it has committed now.
MemoryGrowthLimit::MemoryGrowthLimit(u64 bytes) : previous_(0) {
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  if (!K32GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                               sizeof counters))
    throw std::runtime_error("the committed size of this process cannot be read");
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY;
  limits.ProcessMemoryLimit = static_cast<SIZE_T>(counters.PrivateUsage + bytes);
  if (!job || !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
      !AssignProcessToJobObject(job, GetCurrentProcess()))
    throw std::runtime_error("the memory of this process cannot be limited");
  previous_ = reinterpret_cast<std::uintptr_t>(job);
}

MemoryGrowthLimit::~MemoryGrowthLimit() {
  // A process stays in its job; the limit is lifted instead.
  const HANDLE job = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(previous_));
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  CloseHandle(job);
}

// Mounting a file system in memory is for Linux's namespaces; a test needs a full disk by other means here.
std::optional<ScratchDisk> ScratchDisk::mount(const std::filesystem::path&, u64, std::error_code& error) {
  error = std::make_error_code(std::errc::function_not_supported);
  return std::nullopt;
}

ScratchDisk::~ScratchDisk() = default;

}  // namespace sablon::platform
