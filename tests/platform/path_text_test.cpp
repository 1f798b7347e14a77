#include "platform/path_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file.hpp"
#include "platform/folder.hpp"
#include "platform/random.hpp"
#include "support/temporary_folder.hpp"

namespace sablon::platform {
namespace {

TEST(PathText, WindowsRefusesNamesItWouldReadOtherwise) {
  const std::string long_name(261, 'a');
  const struct {
    std::string text;
    bool refused;
  } cases[] = {
      {"C:\\Users\\me\\nand\\title", false},
      {"relative/sub/file.bin", false},
      {"/shared2/sys/SYSCONF", false},
      {"C:\\a\\..\\b\\.\\c", false},
      {"CONSOLE.txt", false},
      {"COM0", false},
      {"C:\\nand\\CON", true},
      {"nul.txt", true},
      {"dir/Aux /x", true},
      {"LPT9.log", true},
      {"com1", true},
      {"C:\\nand\\name.", true},
      {"C:\\nand\\name ", true},
      {"C:nand\\file", true},
      {"D:", true},
      {"\\\\server\\share\\file", true},
      {"//server/share", true},
      {"\\\\?\\C:\\file", true},
      {long_name, true},
      {std::string(130, 'a') + "/" + std::string(129, 'b'), false},
  };
  for (const auto& [text, refused] : cases) {
    const auto problem = windows_path_text_problem(text);
    EXPECT_EQ(problem.has_value(), refused) << text << ": " << problem.value_or("accepted");
    if (problem) {
      EXPECT_EQ(problem->back(), '.') << "one sentence: " << *problem;
      EXPECT_EQ(problem->find('\n'), std::string::npos) << *problem;
    }
  }
  // UTF-16 units, not bytes: 260 two-byte characters fit.
  std::string accented;
  for (int i = 0; i < 260; ++i) accented += "\xC3\xA9";
  EXPECT_FALSE(windows_path_text_problem(accented));
  EXPECT_TRUE(windows_path_text_problem(accented + "x"));
  // A character beyond the Basic Multilingual Plane takes two of the 260 units.
  std::string emoji;
  for (int i = 0; i < 130; ++i) emoji += "\xF0\x9F\x8E\xAE";
  EXPECT_FALSE(windows_path_text_problem(emoji));
  EXPECT_TRUE(windows_path_text_problem(emoji + "x"));
#ifdef _WIN32
  EXPECT_TRUE(path_text_problem("C:\\nand\\CON"));
#else
  EXPECT_FALSE(path_text_problem("/nand/CON")) << "an ordinary name elsewhere";
#endif
}

TEST(PathText, NamesBeyondAsciiReachTheHostAndComeBackUnchanged) {
  u8 noise[4];
  fill_random(noise);
  const std::string tag = std::to_string(noise[0] | noise[1] << 8 | noise[2] << 16);
  const std::string folder_text =
      path_to_utf8(std::filesystem::temp_directory_path()) + "/sablon-path-text-" + tag + "-\xC3\xA9t\xC3\xA9";
  const std::filesystem::path folder = path_from_utf8(folder_text);
  std::filesystem::create_directories(folder);
  const std::string name = "\xE6\x97\xA5\xE6\x9C\xAC-\xF0\x9F\x8E\xAE.bin";  // CJK and a character beyond the BMP
  std::error_code error;
  auto file = File::open(folder / path_from_utf8(name), {.mode = OpenMode::CreateExclusive}, error);
  ASSERT_TRUE(file) << error.message();
  file.reset();
  const auto entries = list_folder(folder, error);
  ASSERT_TRUE(entries) << error.message();
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ(entries->front().name, name);
  EXPECT_EQ(path_to_utf8(path_from_utf8(folder_text)), folder_text);
  std::filesystem::remove_all(folder);
}

// The tests' own folders name files beyond ASCII as the code does: the label and the file's name come
// back as the UTF-8 they were given, and the file's text reaches the same file through this layer.
TEST(PathText, TheTestsTemporaryFolderKeepsNamesBeyondAscii) {
  const testing::TemporaryFolder folder("\xC3\xA9t\xC3\xA9");
  const std::string folder_text = path_to_utf8(folder.path());
  EXPECT_NE(folder_text.find("sablon-\xC3\xA9t\xC3\xA9-"), std::string::npos) << folder_text;
  const std::string name = "\xE6\x97\xA5\xE6\x9C\xAC-\xF0\x9F\x8E\xAE.bin";
  const std::string file_text = folder.file(name);
  EXPECT_EQ(path_from_utf8(file_text), folder.path() / path_from_utf8(name));
  std::error_code error;
  ASSERT_TRUE(File::open(path_from_utf8(file_text), {.mode = OpenMode::CreateExclusive}, error)) << error.message();
  const auto entries = list_folder(folder.path(), error);
  ASSERT_TRUE(entries) << error.message();
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ(entries->front().name, name);

  // The tests' text helpers take the same UTF-8 text as a path.
  const std::string text_name =
      "\xC3\xBC"
      "ber-\xD0\xB6.txt";
  testing::write_text(folder.file(text_name), "\xC3\xA9");
  EXPECT_EQ(testing::read_text(folder.file(text_name)), "\xC3\xA9");
  EXPECT_EQ(testing::read_text(folder.path() / path_from_utf8(text_name)), "\xC3\xA9");
  const auto both = list_folder(folder.path(), error);
  ASSERT_TRUE(both) << error.message();
  std::vector<std::string> names;
  for (const auto& entry : *both) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{text_name, name}));
}

}  // namespace
}  // namespace sablon::platform
