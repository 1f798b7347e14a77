// A bounded tool run: the arguments reach the program as they are, with no shell between; the standard
// streams lead where they should; a tool that outruns its limit is killed with everything it started.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/environment.hpp"
#include "platform/process.hpp"
#include "platform/process_faults.hpp"
#include "support/owner_only.hpp"
#include "support/temporary_folder.hpp"

namespace sablon::platform {
namespace {

using sablon::testing::TemporaryFolder;

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string g_mark;
int g_clock_reads = 0;
// Stands still until the tool has written its mark, then jumps past the run's limit and stays there, so the
// reap after the kill waits as long as it takes. The first read, the run's start, is always 0: a tool that
// writes its mark before the run reads its start must not start the limit at the jump.
u64 clock_after_mark() { return g_clock_reads++ > 0 && std::filesystem::exists(g_mark) ? u64{1} << 40 : 0; }

// No output file, no run; no program, no run.
void expect_no_start(const TemporaryFolder& folder, const std::string& program, const char* const* argv) {
  EXPECT_EQ(run_tool_bounded(program.c_str(), argv, folder.file("missing/out.txt").c_str(), {.limit_ms = 1}).end,
            ToolEnd::NotStarted);
  EXPECT_EQ(
      run_tool_bounded(folder.file("no-such-tool").c_str(), argv, folder.file("out.txt").c_str(), {.limit_ms = 1}).end,
      ToolEnd::NotStarted);
}

// Writes the texts after the first, one a line, to the file the first names.
[[maybe_unused]] const bool kEchoRegistered =
    register_child_work("echo texts", [](const std::vector<std::string>& texts) {
      std::ofstream out(platform::path_from_utf8(texts.at(0)), std::ios::binary);
      for (std::size_t i = 1; i < texts.size(); ++i) out << texts[i] << '\n';
    });

// A child's texts arrive as they were given, whatever blanks, quotes and backslashes they hold (on Windows
// they cross one command line, which the child splits again).
TEST(ChildWork, TextsArriveAsTheyAreGiven) {
  TemporaryFolder folder("child-texts");
  const std::string out = folder.file("texts.txt");
  const std::vector<std::string> texts = {out,
                                          "",
                                          "plain",
                                          "two words",
                                          "tab\there",
                                          "a \"quoted\" word",
                                          "\"",
                                          "back\\slash",
                                          "trailing\\",
                                          "trailing blank\\",
                                          "\\\\server\\share\\",
                                          "\\\"",
                                          "\xC3\xA9t\xC3\xA9 \xE6\x97\xA5"};
  EXPECT_FALSE(run_child_work("echo texts", texts, kChildNeverKilled));
  std::string expected;
  for (std::size_t i = 1; i < texts.size(); ++i) expected += texts[i] + "\n";
  EXPECT_EQ(read_all(out), expected);
}

// Each call's work runs in a child of its own, which finds the files the test made before it and changes
// nothing of this process's own but those files: its status comes back, cut to eight bits as an exit
// status is on Linux. On Windows the child is this program started again, doing the test's steps again up
// to the call; the calls before it answer there what they answered here.
TEST(RunInChild, EachCallRunsItsWorkInAChildOfItsOwn) {
  TemporaryFolder folder("in-child");
  const std::string mark = folder.file("mark");
  sablon::testing::write_text(mark, "from the parent");
  for (int call = 0; call < 3; ++call) {
    const std::string out = folder.file("call" + std::to_string(call));
    const int status = run_in_child([&] {
      sablon::testing::write_text(out, sablon::testing::read_text(mark) + " " + std::to_string(call));
      set_environment_variable("SABLON_CHILD_MARK", "set");
      return 256 * call + 40 + call;
    });
    EXPECT_EQ(status, 40 + call);
    EXPECT_EQ(sablon::testing::read_text(out), "from the parent " + std::to_string(call));
  }
  EXPECT_FALSE(environment_variable("SABLON_CHILD_MARK"));
}

#ifdef _WIN32
// A child that does not come back to the call it was started for (its steps took another way) ends
// without running the work, and the call answers -1.
TEST(RunInChild, AChildThatNeverComesToItsCallAnswersMinusOne) {
  if (awaiting_child_call()) return;
  bool ran = false;
  EXPECT_EQ(run_in_child([&] {
              ran = true;
              return 0;
            }),
            -1);
  EXPECT_FALSE(ran);
}
#endif

#ifdef _WIN32
// The system's command interpreter stands in for a tool there.
std::string command_interpreter() {
  const char* root = std::getenv("SystemRoot");
  return std::string(root ? root : "C:\\windows") + "\\system32\\cmd.exe";
}

TEST(ToolRun, TheExitStatusAndTheOutputReachTheCaller) {
  TemporaryFolder folder("tool-run");
  const std::string out = folder.file("out.txt");
  std::ofstream(out) << "old";
  const std::string cmd = command_interpreter();
  // Reading the standard input ends at once: it is the null device.
  const char* const argv[] = {"cmd.exe", "/d", "/c", "more & echo two words& exit 3", nullptr};
  const ToolRun run = run_tool_bounded(cmd.c_str(), argv, out.c_str(), {.limit_ms = 60'000, .reap_ms = 5'000});
  EXPECT_EQ(run.end, ToolEnd::Exited);
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_EQ(read_all(out), "two words\r\n");
  EXPECT_TRUE(sablon::testing::owner_only(out)) << "the output is made anew for the owner alone";
  expect_no_start(folder, cmd, argv);
}

TEST(ToolRun, AToolPastItsLimitIsKilledWithWhatItStarted) {
  TemporaryFolder folder("tool-kill");
  g_mark = folder.file("started");
  g_clock_reads = 0;
  const std::string out = folder.file("out.txt");
  const std::string cmd = command_interpreter();
  // The tool starts a second interpreter that turns for ever, marks that it has, and turns for ever too.
  // The interpreter reads quotes its own way; the paths here hold no blank and need none.
  const std::string script =
      "start /b " + cmd + " /d /c for /l %i in (0,0,1) do rem & echo.> " + g_mark + " & for /l %i in (0,0,1) do rem";
  const char* const argv[] = {"cmd.exe", "/d", "/c", script.c_str(), nullptr};
  const ToolRun run = run_tool_bounded(cmd.c_str(), argv, out.c_str(),
                                       {.limit_ms = 30'000, .reap_ms = 60'000, .now_ms = clock_after_mark});
  EXPECT_EQ(run.end, ToolEnd::Killed);
  // Both interpreters held the output file, which cannot go while anything holds it.
  std::error_code error;
  EXPECT_TRUE(std::filesystem::remove(out, error)) << "still held: " << error.message();
}

// A child run gets the null device for its input and inherits its own pipe ends only: a handle this
// process made inheritable (as another run's pipe end is while its child starts) stays out of it, so the
// handle's reader sees its end as soon as this process closes it.
TEST(ProcessRun, TheChildInheritsItsOwnPipesAndReadsNothing) {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, &inheritable, 0));
  // The child holds on, once started, until this process says so through a pipe of its own.
  const std::wstring hold = L"\\\\.\\pipe\\sablon-process-run-" + std::to_wstring(GetCurrentProcessId());
  HANDLE held =
      CreateNamedPipeW(hold.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_NOWAIT, 1, 64, 64, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::optional<ProcessResult> result;
  std::error_code error;
  std::atomic<bool> ended = false;
  std::thread run([&] {
    const std::string script =
        "type \\\\.\\pipe\\sablon-process-run-" + std::to_string(GetCurrentProcessId()) + " & more & echo ran& exit 4";
    result = run_process(command_interpreter(), {"/d", "/c", script}, {}, error);
    ended = true;
  });
  while (!ended && !ConnectNamedPipe(held, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED)
    std::this_thread::yield();
  CloseHandle(write_end);
  DWORD available = 0;
  const BOOL open = PeekNamedPipe(read_end, nullptr, 0, nullptr, &available, nullptr);
  const DWORD why = GetLastError();
  DWORD wrote = 0;
  WriteFile(held, "go\r\n", 4, &wrote, nullptr);
  FlushFileBuffers(held);
  CloseHandle(held);
  run.join();
  CloseHandle(read_end);
  EXPECT_FALSE(open) << "the child holds this process's write end";
  EXPECT_EQ(why, static_cast<DWORD>(ERROR_BROKEN_PIPE));
  ASSERT_TRUE(result) << error.message();
  EXPECT_EQ(result->status, 4);
  EXPECT_EQ(result->out, "go\r\nran\r\n");
}

// Text that is not UTF-8 would reach the child as other text or none; the run is refused.
TEST(ProcessRun, TextThatIsNotUtf8StartsNoChild) {
  TemporaryFolder folder("process-text");
  const std::string mark = folder.file("ran");
  const std::string cmd = command_interpreter();
  const std::vector<std::string> script = {"/d", "/c", "echo.> " + mark};
  const struct {
    std::vector<std::string> arguments;
    ProcessOptions options;
  } cases[] = {
      {{"/d", "/c", "echo.> " + mark, "\xFF"}, {}},
      {script, {.environment = {{"SABLON_TEXT", "caf\xC3"}}}},
      {script, {.environment = {{"SABLON_\xED\xA0\x80", "x"}}}},
  };
  for (const auto& [arguments, options] : cases) {
    std::error_code error;
    EXPECT_FALSE(run_process(cmd, arguments, options, error));
    EXPECT_EQ(error, std::errc::illegal_byte_sequence);
  }
  std::error_code error;
  EXPECT_FALSE(run_process(cmd + "\xFF", script, {}, error));
  EXPECT_EQ(error, std::errc::illegal_byte_sequence);
  EXPECT_FALSE(std::filesystem::exists(mark));
  // The same run with UTF-8 text runs.
  ASSERT_TRUE(run_process(cmd, script, {.environment = {{"SABLON_TEXT", "caf\xC3\xA9"}}}, error)) << error.message();
  EXPECT_TRUE(std::filesystem::exists(mark));
}

// The same for a bounded tool run: no text that is not UTF-8 reaches the tool as an empty argument.
TEST(ToolRun, TextThatIsNotUtf8StartsNoTool) {
  TemporaryFolder folder("tool-text");
  const std::string mark = folder.file("ran"), out = folder.file("out.txt");
  const std::string cmd = command_interpreter(), script = "echo.> " + mark;
  const char* const broken[] = {"cmd.exe", "/d", "/c", script.c_str(), "\xFF", nullptr};
  const char* const plain[] = {"cmd.exe", "/d", "/c", script.c_str(), nullptr};
  const ToolLimits limits{.limit_ms = 60'000, .reap_ms = 5'000};
  EXPECT_EQ(run_tool_bounded(cmd.c_str(), broken, out.c_str(), limits).end, ToolEnd::NotStarted);
  EXPECT_EQ(run_tool_bounded(cmd.c_str(), plain, (out + "\xFF").c_str(), limits).end, ToolEnd::NotStarted);
  EXPECT_EQ(run_tool_bounded((cmd + "\xFF").c_str(), plain, out.c_str(), limits).end, ToolEnd::NotStarted);
  EXPECT_FALSE(std::filesystem::exists(mark));
  EXPECT_EQ(run_tool_bounded(cmd.c_str(), plain, out.c_str(), limits).end, ToolEnd::Exited);
  EXPECT_TRUE(std::filesystem::exists(mark));
}
#else

TEST(ToolRun, ArgumentsArriveAsTheyAreAndOutputGoesToTheFile) {
  TemporaryFolder folder("tool-run");
  const std::string out = folder.file("out.txt");
  std::ofstream(out) << "old";
  const char* const argv[] = {
      "/bin/sh",    "-c",        "printf '%s|' \"$@\"; readlink /proc/$$/fd/0 /proc/$$/fd/2; exit 3",
      "sh",         "two words", "$(touch injected)",
      "; rm -rf x", nullptr};
  const ToolRun run = run_tool_bounded("/bin/sh", argv, out.c_str(), {.limit_ms = 60'000, .reap_ms = 5'000});
  EXPECT_EQ(run.end, ToolEnd::Exited);
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_EQ(read_all(out), "two words|$(touch injected)|; rm -rf x|/dev/null\n/dev/null\n");
  EXPECT_FALSE(std::filesystem::exists("injected"));
  EXPECT_EQ(std::filesystem::status(out).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  expect_no_start(folder, "/bin/sh", argv);
}

TEST(ToolRun, AToolPastItsLimitIsKilledWithWhatItStarted) {
  TemporaryFolder folder("tool-kill");
  g_mark = folder.file("started");
  g_clock_reads = 0;
  const std::string pids = folder.file("pids");
  // The tool starts a child of its own, says which processes they are, and waits for ever.
  const std::string script = "sleep 100000 & echo $$ $! > '" + pids + "'; touch '" + g_mark + "'; wait";
  const char* const argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
  const ToolRun run = run_tool_bounded("/bin/sh", argv, folder.file("out.txt").c_str(),
                                       {.limit_ms = 30'000, .reap_ms = 5'000, .now_ms = clock_after_mark});
  EXPECT_EQ(run.end, ToolEnd::Killed);
  std::istringstream ids(read_all(pids));
  pid_t tool = 0, child = 0;
  ids >> tool >> child;
  ASSERT_GT(tool, 0);
  ASSERT_GT(child, 0);
  errno = 0;
  EXPECT_EQ(::kill(tool, 0), -1) << "the tool is reaped";
  EXPECT_EQ(errno, ESRCH);
  // The child was killed with the group: it dies on its own time, and a child that the kill missed would
  // keep this loop, and the test, from ever ending.
  auto running = [&] {
    std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
    std::string pid_text, name, state;
    return static_cast<bool>(stat >> pid_text >> name >> state) && state != "Z";
  };
  while (running()) ::usleep(1000);
}

#endif

}  // namespace
}  // namespace sablon::platform
