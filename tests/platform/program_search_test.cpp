// Finding a program as a shell would: by its path when it names a folder, else in PATH's folders in their
// order, passing files that may not be run.
#include "platform/program_search.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/scoped_environment.hpp"
#include "support/temporary_folder.hpp"

// Whether a file may be run is read from its permission bits, which Windows does not keep; there a name
// is found with the extensions that PATHEXT lists.
#ifndef _WIN32
namespace sablon::platform {
namespace {

namespace fs = std::filesystem;

void make_file(const fs::path& file, bool runnable) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "#!/bin/sh\n";
  fs::permissions(file, runnable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
}

TEST(FindProgram, ABareNameIsTheFirstRunnableFileOfThatNameInPathsFolders) {
  const sablon::testing::TemporaryFolder root{"program-search"};
  const fs::path first = root.path() / "first", second = root.path() / "second", third = root.path() / "third";
  make_file(first / "cc", false);  // found first, but it may not be run
  make_file(second / "cc", true);
  make_file(third / "cc", true);
  make_file(third / "only-here", true);
  make_file(root.path() / "here", true);
  const sablon::testing::ScopedEnvironment path(
      "PATH", (root.path() / "missing").string() + ":" + first.string() + ":" + second.string() + ":" + third.string());
  const fs::path before = fs::current_path();
  fs::current_path(root.path());

  struct Case {
    const char* program;
    std::optional<fs::path> found;
  };
  const Case cases[] = {
      {"cc", second / "cc"},
      {"only-here", third / "only-here"},
      {"absent", std::nullopt},
      {"", std::nullopt},
      // Not a bare name: the file it names, whatever PATH holds.
      {"./here", fs::path("./here")},
      {"./cc", std::nullopt},
      {"here", std::nullopt},  // the current folder is searched only where PATH lists it
  };
  for (const Case& c : cases) EXPECT_EQ(find_program(c.program), c.found) << c.program;

  // An empty entry, at either end or between two, is the current folder, as for a shell.
  for (const std::string& list : {":" + third.string(), third.string() + ":", third.string() + "::" + first.string()}) {
    const sablon::testing::ScopedEnvironment empty_entry("PATH", list);
    EXPECT_EQ(find_program("here"), fs::path(".") / "here") << list;
  }
  fs::current_path(before);
}

}  // namespace
}  // namespace sablon::platform
#else
namespace sablon::platform {
namespace {

namespace fs = std::filesystem;

// On Windows a bare name without an extension is found with PATHEXT's, in their order; one with an
// extension as it is.
TEST(FindProgram, ANameWithoutAnExtensionIsFoundWithOneOfPathext) {
  const sablon::testing::TemporaryFolder root{"program-search"};
  const fs::path tools = root.path() / "tools";
  fs::create_directories(tools);
  for (const char* name : {"cc.bat", "cc.exe", "ld.cmd", "notes.txt"}) std::ofstream(tools / name) << "x";
  const sablon::testing::ScopedEnvironment path("PATH", tools.string());
  const sablon::testing::ScopedEnvironment extensions("PATHEXT", ".COM;.EXE;.BAT;.CMD");
  struct Case {
    const char* program;
    std::optional<fs::path> found;
  };
  const Case cases[] = {
      {"cc", tools / "cc.EXE"},  // .EXE comes before .BAT in PATHEXT
      {"ld", tools / "ld.CMD"}, {"cc.bat", tools / "cc.bat"},
      {"notes", std::nullopt},  {"notes.txt", tools / "notes.txt"},
  };
  for (const Case& c : cases) {
    const std::optional<fs::path> found = find_program(c.program);
    ASSERT_EQ(found.has_value(), c.found.has_value()) << c.program;
    if (found) {
      EXPECT_TRUE(fs::equivalent(*found, *c.found)) << c.program;
    }
  }
}

}  // namespace
}  // namespace sablon::platform
#endif
