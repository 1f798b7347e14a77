// Which program the default cover fetch runs: the system's own curl, in the system folder on Windows.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <filesystem>
#include <fstream>
#include <string>

#include "launcher/net/cover.hpp"
#include "launcher/net/cover_testing.hpp"
#include "platform/library.hpp"
#include "platform/path_text.hpp"
#include "support/temporary_folder.hpp"

namespace {

using sablon::platform::path_from_utf8;
using sablon::platform::path_to_utf8;

constexpr const char* kTemplate = "https://covers.example/{serial}.jpg";
constexpr const char* kAddress = "https://covers.example/SLUS-01234.jpg";
#ifdef _WIN32
constexpr const char* kTool = "\\curl.exe";
#else
constexpr const char* kTool = "/curl";
#endif

struct CoverTool : ::testing::Test {
  void SetUp() override { std::filesystem::create_directories(path_from_utf8(game)); }
  void TearDown() override { launcher_cover_use_system_folder_for_testing(nullptr); }
  sablon::testing::TemporaryFolder folder{"cover-tool"};
  // The game's folder, whose name goes beyond ASCII, as a user's often does.
  std::string game = folder.file("jeu \xC3\xA9t\xC3\xA9 \xE6\x97\xA5");
  std::string out = game + "/cover.jpg.part";

  // Puts a stand-in for the tool in a system folder of its own, which the fetch then looks in: one that
  // ends at once without a status. Answers the mark it leaves where it can (not on Windows).
  std::filesystem::path put_stand_in() {
    const std::string tool_folder = folder.file("system \xC3\xA9t\xC3\xA9");
    std::filesystem::create_directories(path_from_utf8(tool_folder));
    const std::filesystem::path tool = path_from_utf8(tool_folder + kTool);
    const std::filesystem::path mark = path_from_utf8(tool_folder) / "ran";
#ifdef _WIN32
    // The system's command interpreter, under the tool's name, reads its empty input and ends.
    std::filesystem::copy_file(sablon::platform::system_library_folder() / "cmd.exe", tool);
#else
    std::ofstream(tool) << "#!/bin/sh\n: > '" << mark.string() << "'\n";
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
#endif
    launcher_cover_use_system_folder_for_testing(tool_folder.c_str());
    return mark;
  }
};

// A fetch that answers with the start of a 300 x 200 PNG, which is all that the picture check reads.
int fetch_picture(void*, const char*, const char* path) {
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x01\x2c\0\0\0\xc8", 24);
  png.resize(2048, '\0');
  std::ofstream(path_from_utf8(path), std::ios::binary) << png;
  return 0;
}

TEST_F(CoverTool, ACoverIsPutInPlaceInAFolderBeyondAscii) {
  const std::string cover = game + "/launcher-cover.jpg";
  std::ofstream(path_from_utf8(cover), std::ios::binary) << "old cover";
  const char* serials[] = {"SLUS-01234"};
  char serial[16] = "";
  EXPECT_EQ(launcher_cover_fetch_sync(kTemplate, serials, 1, cover.c_str(), fetch_picture, nullptr, serial),
            kCoverSaved);
  EXPECT_STREQ(serial, "SLUS-01234");
  int width = 0, height = 0;
  EXPECT_TRUE(launcher_cover_check_file(cover.c_str(), &width, &height));
  EXPECT_EQ(width, 300);
  EXPECT_EQ(height, 200);
  EXPECT_FALSE(std::filesystem::exists(path_from_utf8(cover + ".part"))) << "the working file was moved";
}

TEST_F(CoverTool, IsTheSystemsCurlAndItsAbsenceIsSaid) {
#ifdef _WIN32
  const std::string system_tool = path_to_utf8(sablon::platform::system_library_folder()) + kTool;
#else
  const std::string system_tool = std::string("/usr/bin") + kTool;
#endif
  EXPECT_EQ(launcher_cover_tool_path(), system_tool);
  std::error_code error;
  const bool present = std::filesystem::is_regular_file(path_from_utf8(system_tool), error);
  EXPECT_EQ(launcher_cover_tool_available(), present);
  // Without the tool nothing is started and nothing reaches the network (Wine's system folder has none).
  if (!present) {
    EXPECT_EQ(launcher_cover_fetch_curl(nullptr, kAddress, out.c_str()), 3);
  }

  // A system folder without the tool: the fetch says so in its sentence.
  const std::string empty_folder = path_to_utf8(folder.path());
  launcher_cover_use_system_folder_for_testing(empty_folder.c_str());
  EXPECT_EQ(launcher_cover_tool_path(), empty_folder + kTool);
  EXPECT_FALSE(launcher_cover_tool_available());
  EXPECT_EQ(launcher_cover_fetch_curl(nullptr, kAddress, out.c_str()), 3);
  const char* serials[] = {"SLUS-01234"};
  const int result =
      launcher_cover_fetch_sync(kTemplate, serials, 1, folder.file("cover.jpg").c_str(), nullptr, nullptr, nullptr);
  EXPECT_EQ(result, kCoverNoTool);
  EXPECT_STREQ(launcher_cover_state_text(result), "This system has no curl to fetch the cover with.");
  // A folder that is a tool's name is no tool.
  std::filesystem::create_directory(folder.path() / path_from_utf8(kTool + 1));
  EXPECT_FALSE(launcher_cover_tool_available());
#ifdef _WIN32
  // A system folder name of 291 UTF-16 units or more leaves no room for the tool's name.
  const std::string long_folder = "C:\\" + std::string(288, 'f');
  launcher_cover_use_system_folder_for_testing(long_folder.c_str());
  EXPECT_EQ(launcher_cover_tool_path(), "");
  EXPECT_FALSE(launcher_cover_tool_available());
  const std::string shorter = "C:\\" + std::string(287, 'f');
  launcher_cover_use_system_folder_for_testing(shorter.c_str());
  EXPECT_EQ(launcher_cover_tool_path(), shorter + kTool);
#endif
}

// The program at that place is the one that runs: a stand-in that ends at once without a status makes
// the fetch fail, where no program there says that there is no tool.
TEST_F(CoverTool, TheProgramInTheSystemFolderIsTheOneRun) {
  const std::filesystem::path mark = put_stand_in();
  EXPECT_TRUE(launcher_cover_tool_available());
  // A working file that the tool can be given on every host.
  const std::string part = folder.file("cover.jpg.part");
  EXPECT_EQ(launcher_cover_fetch_curl(nullptr, kAddress, part.c_str()), 2);
  EXPECT_FALSE(std::filesystem::exists(path_from_utf8(part)));
  EXPECT_FALSE(std::filesystem::exists(path_from_utf8(part + ".code")));
#ifndef _WIN32
  EXPECT_TRUE(std::filesystem::exists(mark)) << "the stand-in ran";
#endif
}

// The tool reads its arguments in the system's code page, where a character the page lacks would turn
// into another and the cover be written elsewhere: a game folder whose name the page cannot say is
// refused before the tool runs, in the sentence that the cover cannot be saved there. A name it can say
// is handed over (the stand-in then ends without a status). Elsewhere arguments are bytes.
TEST_F(CoverTool, AGameFolderTheToolCannotReadIsRefusedInOneSentence) {
  const std::filesystem::path mark = put_stand_in();
  const char* serials[] = {"SLUS-01234"};
  const std::string unsaid = folder.file("jeu \xF0\x9F\x8E\xAE");  // a game controller, in no legacy code page
  const std::string said = folder.file("jeu \xC3\xA9t\xC3\xA9");
  for (const std::string& game_folder : {unsaid, said})
    std::filesystem::create_directories(path_from_utf8(game_folder));
  const int refused = launcher_cover_fetch_sync(kTemplate, serials, 1, (unsaid + "/launcher-cover.jpg").c_str(),
                                                nullptr, nullptr, nullptr);
#ifdef _WIN32
  ASSERT_NE(GetACP(), static_cast<UINT>(CP_UTF8)) << "this system's code page says every text";
  EXPECT_EQ(refused, kCoverNotSaved);
  EXPECT_STREQ(launcher_cover_state_text(refused), "The cover could not be saved in the game folder.");
  EXPECT_EQ(launcher_cover_fetch_curl(nullptr, kAddress, (unsaid + "/cover.jpg.part").c_str()), 2);
#else
  EXPECT_EQ(refused, kCoverNoNetwork);
  EXPECT_TRUE(std::filesystem::exists(mark)) << "the stand-in ran";
  std::filesystem::remove(mark);
#endif
  EXPECT_EQ(launcher_cover_fetch_sync(kTemplate, serials, 1, (said + "/launcher-cover.jpg").c_str(), nullptr, nullptr,
                                      nullptr),
            kCoverNoNetwork);
#ifndef _WIN32
  EXPECT_TRUE(std::filesystem::exists(mark)) << "the stand-in ran";
#endif
}

}  // namespace
