#include "platform/process.hpp"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/utf8.hpp"
#include "platform/clock.hpp"
#include "platform/environment.hpp"
#include "platform/win32/command_line.hpp"
#include "platform/win32/errors.hpp"
#include "platform/win32/inherited_handles.hpp"
#include "platform/win32/owner_only_access.hpp"
#include "platform/win32/this_program.hpp"

namespace sablon::platform {
namespace {

struct Handle {
  HANDLE value = nullptr;
  ~Handle() {
    if (value && value != INVALID_HANDLE_VALUE) CloseHandle(value);
  }
};

bool same_name(std::wstring_view entry, const std::wstring& name) {
  return entry.size() > name.size() && entry[name.size()] == L'=' &&
         CompareStringOrdinal(entry.data(), static_cast<int>(name.size()), name.data(), static_cast<int>(name.size()),
                              TRUE) == CSTR_EQUAL;
}

// An entry's name: up to its first '=' past the first character (the per-drive folders' entries, such as
// "=C:=C:\\games", begin with one).
std::wstring_view entry_name(std::wstring_view entry) {
  const std::size_t equals = entry.find(L'=', 1);
  return entry.substr(0, equals == std::wstring_view::npos ? entry.size() : equals);
}

// The parent's environment with the additions, as the block that CreateProcessW takes: sorted by name
// without regard to letter case, as its documentation asks.
std::wstring environment_block(const ProcessOptions& options) {
  std::vector<std::pair<std::wstring, std::wstring>> added;
  for (const auto& [name, value] : options.environment)
    added.emplace_back(win32::to_utf16(name), win32::to_utf16(value));
  std::vector<std::wstring> entries;
  wchar_t* parent = GetEnvironmentStringsW();
  for (const wchar_t* entry = parent; entry && *entry; entry += wcslen(entry) + 1) {
    bool replaced = false;
    for (const auto& [name, value] : added) replaced |= same_name(entry, name);
    if (!replaced) entries.emplace_back(entry);
  }
  if (parent) FreeEnvironmentStringsW(parent);
  for (const auto& [name, value] : added) entries.push_back(name + L"=" + value);
  std::stable_sort(entries.begin(), entries.end(), [](const std::wstring& left, const std::wstring& right) {
    const std::wstring_view a = entry_name(left), b = entry_name(right);
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_LESS_THAN;
  });
  std::wstring block;
  for (const std::wstring& entry : entries) block.append(entry).push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

// True when the program, every argument and every addition to the environment are UTF-8 text: any
// other would reach the child as other text, or as none.
bool all_utf8(const std::string& program, const std::vector<std::string>& arguments, const ProcessOptions& options) {
  if (!is_valid_utf8(program)) return false;
  for (const std::string& argument : arguments) {
    if (!is_valid_utf8(argument)) return false;
  }
  for (const auto& [name, value] : options.environment) {
    if (!is_valid_utf8(name) || !is_valid_utf8(value)) return false;
  }
  return true;
}

// A child's start with its three standard handles and the list of what it inherits.
STARTUPINFOEXW standard_streams(HANDLE input, HANDLE output, HANDLE errors, const win32::InheritedHandles& inherited) {
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input;
  startup.StartupInfo.hStdOutput = output;
  startup.StartupInfo.hStdError = errors;
  startup.lpAttributeList = inherited.list();
  return startup;
}

void drain(HANDLE pipe, std::string& sink) {
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) sink.append(buffer, got);
}

}  // namespace

// A signal is delivered as the end a signal would bring by default: the child is terminated with the
// status 128 + the signal's number.
std::optional<ProcessResult> run_process(const std::string& program, const std::vector<std::string>& arguments,
                                         const ProcessOptions& options, std::error_code& error) {
  if (!all_utf8(program, arguments, options)) {
    error = std::make_error_code(std::errc::illegal_byte_sequence);
    return std::nullopt;
  }
  const std::wstring application = win32::to_utf16(program);
  std::wstring line;
  win32::append_quoted(line, application);
  for (const std::string& argument : arguments) {
    line += L' ';
    win32::append_quoted(line, win32::to_utf16(argument));
  }
  std::wstring environment = environment_block(options);

  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle out_read, out_write, err_read, err_write;
  if (!CreatePipe(&out_read.value, &out_write.value, &inherit, 0) ||
      !CreatePipe(&err_read.value, &err_write.value, &inherit, 0)) {
    error = win32::last_error();
    return std::nullopt;
  }
  // The input is the null device, as a tool run's is.
  Handle input{
      CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr)};
  if (input.value == INVALID_HANDLE_VALUE) {
    error = win32::last_error();
    return std::nullopt;
  }
  // The child's three ends are all it inherits: a child that held another run's write end would keep that
  // run's reader waiting until it ended.
  const win32::InheritedHandles inherited{input.value, out_write.value, err_write.value};
  STARTUPINFOEXW startup = standard_streams(input.value, out_write.value, err_write.value, inherited);
  PROCESS_INFORMATION child{};
  if (!startup.lpAttributeList || !CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE,
                                                  CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT,
                                                  environment.data(), nullptr, &startup.StartupInfo, &child)) {
    error = win32::last_error();
    return std::nullopt;
  }
  Handle process{child.hProcess}, thread{child.hThread};
  CloseHandle(std::exchange(input.value, nullptr));
  CloseHandle(std::exchange(out_write.value, nullptr));
  CloseHandle(std::exchange(err_write.value, nullptr));

  ProcessResult result;
  std::thread err_reader([&] { drain(err_read.value, result.err); });
  std::thread out_reader([&] { drain(out_read.value, result.out); });
  if (options.signal_after_ms > 0) {
    // The wait for the signal begins once the caller's condition holds, polled about every millisecond.
    bool running = true;
    while (options.signal_clock_starts && !options.signal_clock_starts()) {
      if (WaitForSingleObject(process.value, 1) != WAIT_TIMEOUT) {
        running = false;
        break;
      }
    }
    if (running && WaitForSingleObject(process.value, static_cast<DWORD>(options.signal_after_ms)) == WAIT_TIMEOUT)
      TerminateProcess(process.value, static_cast<UINT>(128 + options.signal));
  }
  WaitForSingleObject(process.value, INFINITE);
  out_reader.join();
  err_reader.join();
  DWORD status = 0;
  if (!GetExitCodeProcess(process.value, &status)) {
    error = win32::last_error();
    return std::nullopt;
  }
  result.status = static_cast<int>(status);
  return result;
}

namespace {

u64 monotonic_ms() { return monotonic_ns() / 1'000'000; }

// Waits until no process of `job` runs, or `deadline_ms` on `now_ms` has passed; true when none runs.
bool job_ended(HANDLE job, u64 deadline_ms, u64 (*now_ms)()) {
  while (true) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION facts{};
    if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &facts, sizeof facts, nullptr))
      return false;
    if (facts.ActiveProcesses == 0) return true;
    if (now_ms() >= deadline_ms) return false;
    Sleep(1);
  }
}

}  // namespace

// The tool and everything it starts run in a job of their own, which the kill ends whole. The job ends
// with the run: what the tool leaves running when it exits is ended with it, and so is the whole job when
// this process ends.
ToolRun run_tool_bounded(const char* path, const char* const* argv, const char* out_file, const ToolLimits& limits) {
  ToolRun run;
  if (path == nullptr || argv == nullptr || argv[0] == nullptr || out_file == nullptr) return run;
  // Text that is not UTF-8 would reach the system as no text at all: an empty argument, no file.
  if (!is_valid_utf8(path) || !is_valid_utf8(out_file)) return run;
  for (const char* const* argument = argv; *argument != nullptr; ++argument) {
    if (!is_valid_utf8(*argument)) return run;
  }
  u64 (*const now_ms)() = limits.now_ms != nullptr ? limits.now_ms : monotonic_ms;
  const std::wstring application = win32::to_utf16(path);
  std::wstring line;
  for (const char* const* argument = argv; *argument != nullptr; ++argument) {
    if (argument != argv) line += L' ';
    win32::append_quoted(line, win32::to_utf16(*argument));
  }
  const std::wstring out_path = win32::to_utf16(out_file);
  DeleteFileW(out_path.c_str());
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // For the owner alone, as on every host; a list that cannot be made starts nothing. Not shared for
  // deletion: while the tool or anything it started holds it, the file stays.
  win32::OwnerOnlyAccess owner(false, true);
  if (owner.attributes() == nullptr) return run;
  Handle out{CreateFileW(out_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, owner.attributes(),
                         CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)};
  Handle null{CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                          OPEN_EXISTING, 0, nullptr)};
  Handle job{CreateJobObjectW(nullptr, nullptr)};
  if (out.value == INVALID_HANDLE_VALUE || null.value == INVALID_HANDLE_VALUE || !job.value) return run;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION ends{};
  ends.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job.value, JobObjectExtendedLimitInformation, &ends, sizeof ends)) return run;

  // The two handles are the only ones the tool inherits.
  const win32::InheritedHandles inherited{out.value, null.value};
  const bool listed = inherited.list() != nullptr;
  STARTUPINFOEXW startup = standard_streams(null.value, out.value, null.value, inherited);
  PROCESS_INFORMATION child{};
  // Started held, so that it is in the job before it can start anything.
  const bool started = listed && CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE,
                                                CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW,
                                                nullptr, nullptr, &startup.StartupInfo, &child);
  if (!started) return run;
  Handle process{child.hProcess}, thread{child.hThread};
  if (!AssignProcessToJobObject(job.value, process.value)) {
    TerminateProcess(process.value, 1);
    return run;
  }
  ResumeThread(thread.value);
  CloseHandle(std::exchange(out.value, nullptr));
  CloseHandle(std::exchange(null.value, nullptr));

  const u64 deadline = now_ms() + limits.limit_ms;
  while (WaitForSingleObject(process.value, 2) == WAIT_TIMEOUT) {
    if (now_ms() < deadline) continue;
    TerminateJobObject(job.value, 128 + 9);
    job_ended(job.value, now_ms() + limits.reap_ms, now_ms);
    run.end = ToolEnd::Killed;
    return run;
  }
  DWORD status = 0;
  GetExitCodeProcess(process.value, &status);
  run.end = ToolEnd::Exited;
  run.exit_code = static_cast<int>(status);
  return run;
}

namespace {

// Names the call a program started again comes back to: its count, then what each call before it answered.
constexpr char kChildCallVariable[] = "SABLON_CHILD_CALL";

struct ChildCalls {
  std::mutex lock;
  std::function<ChildReturn()> how;
  std::vector<int> answered;  // here: what each call of the running test answered
  int made = 0;               // the calls so far since the count began again
  int awaited = 0;            // in a program started again: the call it is to come to (from 1); else 0
  std::vector<int> earlier;   // in such a program: what the calls before it answered in the parent
};

ChildCalls& child_calls() {
  static ChildCalls* const calls = [] {
    auto* made = new ChildCalls;
    if (const auto value = environment_variable(kChildCallVariable)) {
      set_environment_variable(kChildCallVariable, std::nullopt);
      std::istringstream in(*value);
      int answer = 0;
      if (in >> made->awaited && made->awaited > 0) {
        while (in >> answer) made->earlier.push_back(answer);
      }
      if (made->awaited <= 0 || made->earlier.size() != static_cast<std::size_t>(made->awaited) - 1) made->awaited = 0;
    }
    return made;
  }();
  return *calls;
}

void write_standard_error(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

void set_child_return(std::function<ChildReturn()> how) {
  ChildCalls& calls = child_calls();
  const std::lock_guard hold(calls.lock);
  calls.how = std::move(how);
}

void restart_child_calls() {
  ChildCalls& calls = child_calls();
  const std::lock_guard hold(calls.lock);
  calls.made = 0;
  calls.answered.clear();
}

bool awaiting_child_call() { return child_calls().awaited != 0; }

// The child is this program started again with the arguments that select the running code and the call's
// count; its exit status and output are read back when it ends.
int run_in_child(const std::function<int()>& work) {
  ChildCalls& calls = child_calls();
  std::unique_lock hold(calls.lock);
  const int call = ++calls.made;
  if (calls.awaited != 0) {
    if (call < calls.awaited) return calls.earlier[static_cast<std::size_t>(call) - 1];
    hold.unlock();
    const int status = work() & 0xff;
    std::fflush(nullptr);
    ExitProcess(static_cast<UINT>(status));
  }
  if (!calls.how) {
    write_standard_error("run_in_child: nothing says how this program comes back to its call\n");
    return -1;
  }
  ChildReturn again = calls.how();
  std::string selector = std::to_string(call);
  for (const int answer : calls.answered) selector += ' ' + std::to_string(answer);
  again.environment.emplace_back(kChildCallVariable, selector);
  hold.unlock();

  ProcessOptions options;
  options.environment = std::move(again.environment);
  std::error_code error;
  std::optional<ProcessResult> run;
  try {
    run = run_process(win32::to_utf8(win32::this_program()), again.arguments, options, error);
  } catch (const std::exception& failure) {
    write_standard_error(std::string("run_in_child: ") + failure.what() + "\n");
    return -1;
  }
  if (!run) {
    write_standard_error("run_in_child: the child did not start: " + error.message() + "\n");
    return -1;
  }
  const int status = run->status == kChildCallMissed ? -1 : run->status;
  if (status != 0) {
    write_standard_error(run->status == kChildCallMissed
                             ? "run_in_child: the child ended without coming to its work; its output:\n"
                             : "run_in_child: the child ended with status " + std::to_string(run->status) +
                                   "; its output:\n");
    write_standard_error(run->out + run->err);
  }
  hold.lock();
  calls.answered.push_back(status);
  return status;
}

bool narrow_programs_read(std::string_view text) {
  const std::wstring wide = win32::to_utf16(text);
  if (wide.empty()) return text.empty();
  // A character without a form of its own in the code page is left out or given a look-alike; either way
  // the text read back is another.
  const UINT page = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
  const int size = static_cast<int>(wide.size());
  BOOL lacked = FALSE;
  const int length = WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0, nullptr, &lacked);
  if (length <= 0 || lacked) return false;
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, wide.data(), size, narrow.data(), length, nullptr, nullptr);
  const int back = MultiByteToWideChar(page, 0, narrow.data(), length, nullptr, 0);
  std::wstring read(static_cast<std::size_t>(std::max(back, 0)), L'\0');
  if (back > 0) MultiByteToWideChar(page, 0, narrow.data(), length, read.data(), back);
  return read == wide;
}

}  // namespace sablon::platform
