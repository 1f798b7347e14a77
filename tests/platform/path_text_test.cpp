#include "platform/path_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "platform/file.hpp"
#include "platform/folder.hpp"
#include "platform/random.hpp"
#include "support/temporary_folder.hpp"

#ifdef _WIN32
#include "platform/win32/errors.hpp"
#endif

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
      // Windows takes the superscript digits of Latin-1 for digits in a device's number.
      {"C:\\saves\\COM\xC2\xB9.ini", true},
      {"lpt\xC2\xB3", true},
      {"COM\xC2\xBD", false},
      // The drive's colon is the only one: another names a hidden stream of the file before it.
      {"C:\\saves\\slot:old", true},
      {"saves/what?.bin", true},
      {"a<b", true},
      {"line\tbreak", true},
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

// Seeded random texts, some with one malformed piece: a valid text becomes exactly the UTF-16 name built
// beside it (on Windows) or the same bytes (elsewhere) and comes back unchanged; a malformed one is refused
// with the one error on Windows, never by an exception from the conversion, and is a name of bytes elsewhere.
TEST(PathText, TheConversionKeepsValidTextAndRefusesTheRest) {
  const std::string malformed[] = {
      "\x80",              // a continuation byte with no lead
      "\xC3",              // a lead byte with its continuation missing
      "\xE6\x97",          // a three-byte sequence cut short
      "\xC0\xAF",          // an overlong '/'
      "\xE0\x80\xAF",      // the same in three bytes
      "\xF0\x80\x80\xAF",  // and in four
      "\xED\xA0\x80",      // an encoded high surrogate
      "\xED\xBF\xBF",      // an encoded low surrogate
      "\xF4\x90\x80\x80",  // past U+10FFFF
      "\xF8\x88\x80\x80\x80",
      "\xFE",
      "\xFF",
  };
  std::mt19937 random(20261230);
  const auto pick = [&](std::uint32_t low, std::uint32_t high) {
    return std::uniform_int_distribution<std::uint32_t>(low, high)(random);
  };
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    std::wstring wide;
    const int length = static_cast<int>(pick(0, 24));
    const int broken_at = round % 2 ? static_cast<int>(pick(0, static_cast<std::uint32_t>(length))) : -1;
    for (int i = 0; i <= length; ++i) {
      if (i == broken_at) text += malformed[pick(0, std::size(malformed) - 1)];
      if (i == length) break;
      std::uint32_t code;
      switch (pick(0, 3)) {
        case 0: code = pick(0x20, 0x7E); break;
        case 1: code = pick(0x80, 0x7FF); break;
        case 2:
          code = pick(0x800, 0xFFFD - 0x800);
          code += code >= 0xD800 ? 0x800 : 0;
          break;
        default: code = pick(0x10000, 0x10FFFF); break;
      }
      if (code < 0x80) {
        text += static_cast<char>(code);
      } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | code >> 6);
        text += static_cast<char>(0x80 | (code & 0x3F));
      } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | code >> 12);
        text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
      } else {
        text += static_cast<char>(0xF0 | code >> 18);
        text += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
      }
      if (code < 0x10000) {
        wide += static_cast<wchar_t>(code);
      } else {
        wide += static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10));
        wide += static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
      }
    }
    std::error_code error;
    std::filesystem::path path;
    ASSERT_NO_THROW(path = path_from_utf8(text, error)) << ::testing::PrintToString(text);
#ifdef _WIN32
    if (broken_at >= 0) {
      EXPECT_EQ(error, std::errc::illegal_byte_sequence) << ::testing::PrintToString(text);
      EXPECT_TRUE(path.empty());
      EXPECT_THROW(path_from_utf8(text), std::system_error);
      continue;
    }
    EXPECT_EQ(path.native(), wide) << ::testing::PrintToString(text);
#endif
    ASSERT_FALSE(error) << ::testing::PrintToString(text) << ": " << error.message();
    EXPECT_EQ(path_to_utf8(path), text);
    EXPECT_EQ(path_from_utf8(text), path);
  }
  // One sentence on every host, and the condition callers compare with.
  EXPECT_EQ(path_text_not_utf8().message(), "The path is not valid UTF-8 text.");
  EXPECT_EQ(path_text_not_utf8(), std::errc::illegal_byte_sequence);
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

#ifdef _WIN32
// NTFS keeps any UTF-16 units in a name, also a surrogate without its partner, which no UTF-8 text spells:
// such a name is none (a listing that meets one fails), never another name with U+FFFD in its place.
TEST(PathText, ANameWithALoneSurrogateIsNoName) {
  EXPECT_EQ(win32::name_to_utf8(L"disc \u00e9\u65e5"), "disc \u00e9\u65e5");
  EXPECT_EQ(win32::name_to_utf8(std::wstring{L'a', 0xD83D, 0xDE00, L'z'}), "a\xF0\x9F\x98\x80z");
  EXPECT_EQ(win32::name_to_utf8(L""), "");
  for (const std::wstring& name :
       {std::wstring{L'a', 0xD800, L'z'}, std::wstring{L'a', 0xDC00}, std::wstring{0xDE00, 0xD83D}}) {
    EXPECT_EQ(win32::name_to_utf8(name), std::nullopt) << name.size();
  }
}
#endif

}  // namespace
}  // namespace sablon::platform
