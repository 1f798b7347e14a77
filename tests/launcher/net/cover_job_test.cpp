// The cover fetch end to end, with a stand-in for curl: a script that checks how it was started, and
// answers each address with a status, a picture made by cjpeg, or no end at all.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#endif
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "launcher/net/cover.hpp"
#include "launcher/net/cover_testing.hpp"
#include "platform/file.hpp"
#include "support/linux_tools.hpp"
#include "support/temporary_folder.hpp"

namespace {

using sablon::testing::TemporaryFolder;

constexpr const char* kTemplate = "https://covers.example/{serial}.jpg";

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

#ifdef _WIN32
std::string sha256sum(const std::string&) { return {}; }
#else
std::string sha256sum(const std::string& path) {
  std::string out;
  if (std::FILE* pipe = ::popen(("sha256sum '" + path + "'").c_str(), "r")) {
    char buffer[128];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    ::pclose(pipe);
  }
  return out.substr(0, 64);
}
#endif

// A clock that stands still until the stand-in tool has started and said so and the test lets time pass,
// then jumps past every limit.
std::string g_started_mark;
std::atomic<bool> g_time_passes{true};
u64 clock_after_start() { return g_time_passes.load() && std::filesystem::exists(g_started_mark) ? u64{1} << 40 : 0; }

class CoverJob : public ::testing::Test {
 protected:
  void SetUp() override {
    SABLON_SKIP_ON_WINDOWS(
        "the stand-in for the download tool is a shell script, which a Windows program cannot start");
    // Per serial, a file in `answers` says what the stand-in does: <serial>.jpg is sent with status 200,
    // <serial>.exit22 is sent with status 200 by a tool that then fails, <serial>.hang never ends; any
    // other serial gets 404. Each run logs its arguments and where its standard streams lead.
    std::filesystem::create_directories(answers);
    std::filesystem::create_directories(std::filesystem::path(cover).parent_path());
    const std::string dir = answers.string();
    std::ofstream(tool) << "#!/bin/sh\n"
                        << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" << dir << "/args.log'\n"
                        << "echo \"in=$(readlink /proc/$$/fd/0) out=$(readlink /proc/$$/fd/1) "
                        << "err=$(readlink /proc/$$/fd/2)\" >> '" << dir << "/streams.log'\n"
                        << "serial=$(basename \"${14}\" .jpg)\n"
                        << "if [ -e '" << dir << "'/$serial.hang ]; then echo $$ > '" << dir << "/starting'; mv '"
                        << dir << "/starting' '" << dir << "/started'; exec sleep 100000; fi\n"
                        << "if [ -e '" << dir << "'/$serial.exit22 ]; then cp '" << dir
                        << "'/$serial.exit22 \"${11}\"; printf 200; exit 22; fi\n"
                        << "if [ -e '" << dir << "'/$serial.jpg ]; then cp '" << dir
                        << "'/$serial.jpg \"${11}\"; printf 200; exit 0; fi\n"
                        << "printf 404\n";
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    launcher_cover_use_tool_for_testing(tool.c_str(), nullptr);
  }
  void TearDown() override { launcher_cover_use_tool_for_testing(nullptr, nullptr); }

  // A 300 x 300 picture through cjpeg with the given coding.
  void picture(const std::string& name, const std::string& cjpeg_flags) {
    const std::string ppm = folder.file("source.ppm");
    ASSERT_EQ(std::system(("convert -size 300x300 plasma:fractal -depth 8 " + ppm).c_str()), 0);
    const std::string command = "cjpeg " + cjpeg_flags + " -outfile '" + (answers / name).string() + "' " + ppm;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  int run_job(const std::vector<const char*>& serials) {
    EXPECT_TRUE(launcher_cover_job_start(kTemplate, serials.data(), static_cast<int>(serials.size()), cover.c_str(),
                                         nullptr, nullptr));
    return finish_job();
  }
  int finish_job() {
    int state = kCoverRunning;
    while ((state = launcher_cover_job_poll(nullptr)) == kCoverRunning) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(launcher_cover_job_take_finished());
    EXPECT_FALSE(launcher_cover_job_take_finished()) << "the flag falls once read";
    return state;
  }
  bool leftovers() const {
    return std::filesystem::exists(cover + ".part") || std::filesystem::exists(cover + ".part.code");
  }

  TemporaryFolder folder{"cover-job"};
  std::filesystem::path answers = folder.file("answers");
  std::string tool = folder.file("curl");
  std::string cover = folder.file("user/launcher-cover.jpg");
};

TEST_F(CoverJob, A404ThenAProgressivePictureSavesTheSecond) {
  picture("SLUS-00200.jpg", "-progressive");
  EXPECT_EQ(run_job({"slus_004.04", "SLUS00404", "bad serial", "SLUS-00200"}), kCoverSaved);
  char serial[16];
  EXPECT_EQ(launcher_cover_job_poll(serial), kCoverSaved) << "the finished state stays";
  EXPECT_STREQ(serial, "SLUS-00200");
  EXPECT_EQ(sha256sum(cover), sha256sum((answers / "SLUS-00200.jpg").string()));
  EXPECT_FALSE(leftovers());
  // Each serial once, each run with the arguments in their order, no shell, and the streams in place.
  const std::string part = cover + ".part";
  std::string expected;
  for (const char* asked : {"SLUS-00404", "SLUS-00200"}) {
    for (const std::string& argument :
         {std::string("-s"), std::string("-S"), std::string("-L"), std::string("--max-time"), std::string("20"),
          std::string("--proto"), std::string("=https"), std::string("--proto-redir"), std::string("=https"),
          std::string("-o"), part, std::string("-w"), std::string("%{http_code}"),
          "https://covers.example/" + std::string(asked) + ".jpg"}) {
      expected += argument + "\n";
    }
  }
  EXPECT_EQ(read_all((answers / "args.log").string()), expected);
  const std::string streams = "in=/dev/null out=" + part + ".code err=/dev/null\n";
  EXPECT_EQ(read_all((answers / "streams.log").string()), streams + streams);
}

TEST_F(CoverJob, AnArithmeticPictureIsNoPictureAndTheOldCoverStays) {
  picture("SLUS-00300.jpg", "-arithmetic");
  std::ofstream(cover, std::ios::binary) << std::string(2048, 'c');
  const std::string before = sha256sum(cover);
  EXPECT_EQ(run_job({"SLUS-00300"}), kCoverNotPicture);
  EXPECT_EQ(sha256sum(cover), before);
  EXPECT_FALSE(leftovers());
  // A first serial that gives 404 and a second that gives a non-picture: the job ends with the bad file.
  EXPECT_EQ(run_job({"SLUS-00404", "SLUS-00300"}), kCoverNotPicture);
  EXPECT_EQ(sha256sum(cover), before);
}

TEST_F(CoverJob, AToolThatNeverEndsIsKilledAndReaped) {
  std::ofstream(answers / "SLUS-00500.hang") << "";
  g_started_mark = (answers / "started").string();
  g_time_passes = false;
  launcher_cover_use_tool_for_testing(tool.c_str(), clock_after_start);
  const char* serials[] = {"SLUS-00500"};
  ASSERT_TRUE(launcher_cover_job_start(kTemplate, serials, 1, cover.c_str(), nullptr, nullptr));
  // The clock stands until the test lets it go, so the job is surely still running here.
  while (!std::filesystem::exists(g_started_mark) && launcher_cover_job_poll(nullptr) == kCoverRunning) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(launcher_cover_job_poll(nullptr), kCoverRunning);
  EXPECT_FALSE(launcher_cover_job_start(kTemplate, serials, 1, cover.c_str(), nullptr, nullptr)) << "one job at a time";
  EXPECT_FALSE(launcher_cover_job_take_finished());
  g_time_passes = true;
  EXPECT_EQ(finish_job(), kCoverNoNetwork);
#ifndef _WIN32
  const pid_t pid = std::stoi(read_all(g_started_mark));
  errno = 0;
  EXPECT_EQ(::kill(pid, 0), -1) << "the tool's process is gone, not a zombie";
  EXPECT_EQ(errno, ESRCH);
#endif
  EXPECT_FALSE(leftovers());
}

TEST_F(CoverJob, StatusesTheToolAndTheRename) {
  picture("SLUS-00600.exit22", "");
  picture("SLUS-00700.jpg", "");
  EXPECT_EQ(run_job({"SLUS-00600"}), kCoverNoNetwork) << "status 200 from a tool that failed";
  EXPECT_EQ(run_job({"SLUS-00404"}), kCoverNotFound);
  EXPECT_EQ(run_job({"bad", ""}), kCoverNoSerial);
  EXPECT_FALSE(leftovers());
  // The rename that would put the picture in place fails: the working file goes, the old cover stays.
  std::ofstream(cover, std::ios::binary) << "old cover";
  const char* serials[] = {"SLUS-00700"};
  char serial[16] = "x";
  {
    sablon::platform::ScopedReplaceFault fault(sablon::platform::ReplaceStep::Rename);
    EXPECT_EQ(launcher_cover_fetch_sync(kTemplate, serials, 1, cover.c_str(), nullptr, nullptr, serial),
              kCoverNotSaved);
  }
  EXPECT_STREQ(serial, "");
  EXPECT_EQ(read_all(cover), "old cover");
  EXPECT_FALSE(leftovers());
  EXPECT_EQ(launcher_cover_fetch_sync(kTemplate, serials, 1, cover.c_str(), nullptr, nullptr, serial), kCoverSaved);
  EXPECT_EQ(sha256sum(cover), sha256sum((answers / "SLUS-00700.jpg").string()));
  // No tool at all, and refusals before any fetch.
  launcher_cover_use_tool_for_testing(folder.file("no-such-curl").c_str(), nullptr);
  EXPECT_FALSE(launcher_cover_tool_available());
  EXPECT_EQ(run_job({"SLUS-00700"}), kCoverNoTool);
  EXPECT_EQ(launcher_cover_fetch_sync("http://a/{serial}", serials, 1, cover.c_str(), nullptr, nullptr, nullptr),
            kCoverNoSource);
  EXPECT_EQ(launcher_cover_fetch_sync(kTemplate, serials, 1, "", nullptr, nullptr, nullptr), kCoverNotSaved);
  EXPECT_FALSE(launcher_cover_job_start(kTemplate, serials, 1, std::string(1025, 'p').c_str(), nullptr, nullptr));
  EXPECT_EQ(sha256sum(cover), sha256sum((answers / "SLUS-00700.jpg").string()));
}

}  // namespace
