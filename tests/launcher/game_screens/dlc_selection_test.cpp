// The DLC picker's completion: which files reach the host's import, in which order, and what a bad pick
// leaves on the model.
#include "launcher/screens/game/dlc_selection.hpp"

#include <gtest/gtest.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../model/model_fixture.hpp"
#include "launcher/model/model.hpp"
#include "launcher_host/launcher_host.hpp"
#include "support/links.hpp"
#include "temporary_folder.hpp"

namespace {

using sablon::testing::LauncherTestHost;
using sablon::testing::ModelHolder;
using sablon::testing::TemporaryFolder;
using sablon::testing::tool_output;

// The picker's "*.wad" test as the browser applies it: the suffix, in any case.
bool wad_name(const char* name) {
  const std::size_t n = std::strlen(name);
  return n >= 4 && ::strcasecmp(name + n - 4, ".wad") == 0;
}

void touch(const std::string& path) { std::ofstream(path) << "x"; }

void poll_until_idle(LauncherModel* m) {
  while (m->job_busy) {
    launcher_model_poll_prepare_disc(m);
    std::this_thread::yield();
  }
}

std::vector<std::string> imported(const LauncherTestHost& host) {
  std::vector<std::string> paths;
  for (const auto& call : host.calls("host.dlc_import")) paths.push_back(call.args.at(1));
  return paths;
}

struct WiiDlc : ::testing::Test {
  LauncherTestHost host{"wii"};
  ModelHolder m;
  TemporaryFolder folder{"dlc-pick"};
  void SetUp() override {
    host.config.media_key_required = 0;
    host.config.dlc_installed_count = nullptr;
    host.answer("host.dlc_import", 1);
    m.init(&host.settings, &host.config);
  }
  std::string dir() const { return folder.path().string(); }
};

TEST_F(WiiDlc, AFolderGivesItsMatchingFilesInByteOrderOnce) {
  touch(folder.file("b.wad"));
  touch(folder.file("A.WAD"));
  touch(folder.file("notes.txt"));
  std::filesystem::create_directory(folder.file("inner.wad"));  // a folder named like a pack
  SABLON_MAKE_LINK(folder.file("b.wad"), folder.file("linked.wad"));
  SABLON_MAKE_LINK(folder.file("gone"), folder.file("dangling.wad"));
  touch(folder.file("inner.wad/deep.wad"));  // not entered

  launcher_dlc::complete(m.get(), {dir(), folder.file("A.WAD"), dir() + "/"}, wad_name);
  poll_until_idle(m.get());

  // The order an outside sort gives to the files that belong in the import.
  const std::string sorted = tool_output(
      "cd '" + dir() + "' && for f in b.wad A.WAD linked.wad A.WAD; do echo \"$PWD/$f\"; done | LC_ALL=C sort -u");
  std::string got;
  for (const std::string& path : imported(host)) got += path + "\n";
  EXPECT_EQ(got, sorted);
  EXPECT_STREQ(m->dlc_status, "3 installed");
  EXPECT_FALSE(m->dlc_failed);
}

TEST_F(WiiDlc, ChosenFilesAreTakenWithoutThePatternAndAPrefixSortsFirst) {
  touch(folder.file("pack"));
  touch(folder.file("pack.bin"));
  launcher_dlc::complete(m.get(), {folder.file("pack.bin"), folder.file("pack")}, wad_name);
  poll_until_idle(m.get());
  EXPECT_EQ(imported(host), (std::vector<std::string>{folder.file("pack"), folder.file("pack.bin")}));
}

TEST_F(WiiDlc, APickThatYieldsNothingImportsNothingAndSaysWhy) {
  touch(folder.file("good.wad"));
  std::filesystem::create_directory(folder.file("empty"));
  touch(folder.file("empty/readme.txt"));
  std::filesystem::create_directory(folder.file("locked"));
#ifdef _WIN32
  const bool root = true;  // a folder's mode bits do not keep its owner out on Windows
#else
  ::chmod(folder.file("locked").c_str(), 0);
  const bool root = ::geteuid() == 0;  // root reads any folder
#endif
  struct Case {
    std::vector<std::string> chosen;
    const char* sentence;
  };
  std::vector<Case> cases = {
      {{folder.file("empty")}, "No DLC files found"},
      {{folder.file("good.wad"), folder.file("missing.wad")}, "Folder could not be read"},
  };
  if (!root) cases.push_back({{folder.file("good.wad"), folder.file("locked")}, "Folder could not be read"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sentence);
    m->dlc_report = static_cast<char*>(std::malloc(16));
    std::strcpy(m->dlc_report, "old.wad: Failed");
    m->dlc_failed = false;
    launcher_dlc::complete(m.get(), c.chosen, wad_name);
    EXPECT_FALSE(m->job_busy);
    EXPECT_EQ(m->dlc_report, nullptr);
    EXPECT_TRUE(m->dlc_failed);
    EXPECT_STREQ(m->dlc_status, c.sentence);
  }
#ifndef _WIN32
  ::chmod(folder.file("locked").c_str(), 0755);
#endif
  EXPECT_EQ(host.count("host.dlc_import"), 0u);
}

TEST_F(WiiDlc, ACancelledPickKeepsTheLastImportsReport) {
  host.answer_once("host.dlc_import", 0);
  host.out_text("host.dlc_import", 0, "Title key does not match");
  touch(folder.file("a.wad"));
  touch(folder.file("b.wad"));
  launcher_dlc::complete(m.get(), {dir()}, wad_name);
  poll_until_idle(m.get());
  ASSERT_NE(m->dlc_report, nullptr);
  const std::string report = m->dlc_report;
  const std::string status = m->dlc_status;

  launcher_dlc::complete(m.get(), {}, wad_name);
  ASSERT_NE(m->dlc_report, nullptr);
  EXPECT_EQ(report, m->dlc_report);
  EXPECT_EQ(status, m->dlc_status);
  EXPECT_EQ(status, "1 installed, 1 failed");
  EXPECT_TRUE(m->dlc_failed);
  EXPECT_EQ(host.count("host.dlc_import"), 2u);
}

}  // namespace

namespace {

TEST_F(WiiDlc, TheBlocksTextsAndItsPicker) {
  EXPECT_EQ(launcher_dlc::summary(*m.get()), "");
  std::snprintf(m->dlc_source, sizeof m->dlc_source, "/dlc/Pack\\One.wad");
  m->dlc_installed = 1;
#ifdef _WIN32
  EXPECT_EQ(launcher_dlc::summary(*m.get()), "One.wad");  // either slash separates there
#else
  EXPECT_EQ(launcher_dlc::summary(*m.get()), "Pack\\One.wad");
#endif
  EXPECT_STREQ(launcher_dlc::summary_tooltip(*m.get()), "/dlc/Pack\\One.wad");
  m->dlc_installed = 3;
  EXPECT_EQ(launcher_dlc::summary(*m.get()), "3 files");

  EXPECT_TRUE(launcher_dlc::add_button(*m.get()).enabled);
  m->media_key_required = true;
  m->media_key_present = false;
  EXPECT_FALSE(launcher_dlc::add_button(*m.get()).enabled);
  EXPECT_STREQ(launcher_dlc::add_button(*m.get()).tooltip, "Select the common key in Settings first.");
  m->media_key_present = true;
  m->job_busy = true;
  EXPECT_FALSE(launcher_dlc::add_button(*m.get()).enabled);
  EXPECT_EQ(launcher_dlc::add_button(*m.get()).tooltip, nullptr);
  EXPECT_FALSE(launcher_dlc::picker_allowed(m.get()));
  m->job_busy = false;
  EXPECT_TRUE(launcher_dlc::picker_allowed(m.get()));
  EXPECT_FALSE(launcher_dlc::picker_allowed(nullptr));

  const char* const patterns[] = {nullptr, "*.wad", nullptr};
  m->dlc_filters = patterns;
  m->dlc_filter_count = 3;
  const auto pick = launcher_dlc::picker(*m.get());
  EXPECT_EQ(pick.title, "DLC");
  EXPECT_EQ(pick.filters, std::vector<std::string>{"*.wad"});
  EXPECT_EQ(pick.filter_label, "Original Wii downloadable content (*.wad)");
  EXPECT_EQ(pick.start_path, "/dlc/Pack\\One.wad");
  m->dlc_filter_text = nullptr;
  EXPECT_EQ(launcher_dlc::picker(*m.get()).filter_label, "DLC pack");

  std::snprintf(m->dlc_status, sizeof m->dlc_status, "No DLC files found");
  EXPECT_STREQ(launcher_dlc::failure_tooltip(*m.get()), "No DLC files found");
  m->dlc_import = nullptr;
  EXPECT_FALSE(launcher_dlc::picker_allowed(m.get()));
}

}  // namespace
