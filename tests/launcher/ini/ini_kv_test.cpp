/*
 * Pins down how an INI writer sets one key while the rest of the file stays as it was. Most tests
 * put exact bytes on disk, call launcher_ini_kv_write and compare the whole file afterwards, so a
 * stray blank line or a changed comment fails as surely as a wrong value. No result of that call
 * is checked: a refused or failed write shows only as an unchanged or absent file. The last test
 * applies the same edits to lines held in memory and expects the same bytes.
 */
#include "launcher/ini/ini_kv.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file.hpp"
#include "support/temporary_folder.hpp"

namespace {

using sablon::testing::read_text;
using sablon::testing::TemporaryFolder;

// Binary mode keeps "\r\n" and lone "\n" exactly as given on every platform. The stream is a
// temporary, so it is flushed and closed before the function returns and the writer under test
// sees the full text.
void write_text(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Writes one key to a file holding `before` (or to no file) and answers the file afterwards.
std::string after_write(const char* before, const char* section, const char* key, const char* value) {
  TemporaryFolder folder("ini");
  const std::string path = folder.file("config.ini");
  // Null and "" differ here: null leaves the path without a file, while "" creates one of zero
  // bytes.
  if (before) write_text(path, before);
  launcher_ini_kv_write(path.c_str(), section, key, value);
  // The marker keeps a file that was never created apart from one that exists but is empty.
  return std::filesystem::exists(path) ? read_text(path) : "(none)";
}

TEST(IniKeyWriter, EditsOneLineAndKeepsTheRest) {
  struct Case {
    const char* name;
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
  };
  // Section and key match whatever their case, a replaced line takes the caller's spelling of the
  // key, and CRLF comes out as LF. A commented line is reused only if no active one exists. In the
  // last case the first [S] has no k, so it gains "k = 3", and the k = 2 under the second [S]
  // becomes 3 as well.
  const Case cases[] = {
      {"missing file", nullptr, "Graphics", "VSync", "1", "[Graphics]\nVSync = 1\n"},
      {"empty file", "", "Graphics", "VSync", "1", "[Graphics]\nVSync = 1\n"},
      {"null value", nullptr, "S", "K", nullptr, "[S]\nK = \n"},
      {"crlf, case of the section, insert after the last line with text", "[A]\r\nx = 1\r\n\r\n[B]\r\ny = 2\r\n", "a",
       "z", "3", "[A]\nx = 1\nz = 3\n\n[B]\ny = 2\n"},
      {"comment replaced when alone", "[S]\n# x = old\n", "S", "X", "5", "[S]\nX = 5\n"},
      {"active line replaced, comment kept", "[S]\n#x=old\nx = 1\n", "S", "X", "5", "[S]\n#x=old\nX = 5\n"},
      {"new section after text", "[S]\na = 1", "T", "b", "2", "[S]\na = 1\n\n[T]\nb = 2\n"},
      {"new section after an empty line", "[S]\na = 1\n\n", "T", "b", "2", "[S]\na = 1\n\n[T]\nb = 2\n"},
      {"blanks inside the brackets are another section", "[ KeyMap ]\nk = 1\n", "KeyMap", "k", "2",
       "[ KeyMap ]\nk = 1\n\n[KeyMap]\nk = 2\n"},
      {"Key1 is not Key10", "[S]\nKey10 = 7\n", "S", "Key1", "1", "[S]\nKey10 = 7\nKey1 = 1\n"},
      {"blank body: the key goes first", "[S]\n  \n\t\n[T]\n", "S", "k", "1", "[S]\nk = 1\n  \n\t\n[T]\n"},
      {"empty body: right after the header", "[S]\n[T]\n", "S", "k", "1", "[S]\nk = 1\n[T]\n"},
      {"unknown keys and comments kept", "; mine\n[S]\nother=1 ; note\nk=0\n", "S", "k", "9",
       "; mine\n[S]\nother=1 ; note\nk = 9\n"},
      {"a header without its bracket still names a section", "[S\nk = 1\n", "S", "k", "2", "[S\nk = 2\n"},
      // The reader keeps the last line of a key, so every later active line takes the new value.
      {"repeated key in one section", "[S]\nk = 1\nk = 2\n", "S", "k", "3", "[S]\nk = 3\nk = 3\n"},
      {"repeated section", "[S]\nk = 1\n[T]\nk = 1\n[s]\nk = 2\n", "S", "k", "3",
       "[S]\nk = 3\n[T]\nk = 1\n[s]\nk = 3\n"},
      {"active line only in a later section of the name", "[S]\n[S]\nk = 2\n", "S", "k", "3",
       "[S]\nk = 3\n[S]\nk = 3\n"},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the name tells which row failed.
  for (const Case& c : cases) EXPECT_EQ(after_write(c.before, c.section, c.key, c.value), c.after) << c.name;
}

TEST(IniKeyWriter, RefusesLinesThatWouldBreakOrBeCut) {
  const std::string before = "[S]\nk = 1\n";
  // 763 characters plus the four of "k = " make a line of 767, which is accepted; one more "v"
  // below makes 768 and is refused.
  const std::string longest(767 - 4, 'v');  // "k = " and the value fill the line's room exactly
  EXPECT_EQ(after_write(before.c_str(), "S", "k", longest.c_str()), "[S]\nk = " + longest + "\n");
  // A line feed in a value would start new lines, here a whole extra section. A carriage return is
  // refused too, in the middle or at the end.
  for (const std::string& value :
       {longest + "v", std::string("1\n[Evil]\nx = 1"), std::string("1\r"), std::string("a\rb")})
    EXPECT_EQ(after_write(before.c_str(), "S", "k", value.c_str()), before) << value.size();
  EXPECT_EQ(after_write(before.c_str(), "S\n[T]", "k", "1"), before);
  EXPECT_EQ(after_write(before.c_str(), "S", "k\nx", "1"), before);
  // With no file there beforehand, a refused section name must not leave even an empty file
  // behind.
  EXPECT_EQ(after_write(nullptr, std::string(94, 's').c_str(), "k", "1"), "(none)");
}

TEST(IniKeyWriter, AFileThatCannotBeReadIsNotReplaced) {
  TemporaryFolder folder("ini");
  const std::string path = folder.file("config.ini");
  // A folder at the path can be opened by no one, whoever runs the test.
  std::filesystem::create_directory(path);
  // The inner file shows that the folder's contents survive, not just its name.
  write_text(path + "/inside", "kept");
  launcher_ini_kv_write(path.c_str(), "S", "k", "1");
  EXPECT_TRUE(std::filesystem::is_directory(path));
  EXPECT_EQ(read_text(path + "/inside"), "kept");
}

TEST(IniKeyWriter, AFailedWriteKeepsTheOldFile) {
  TemporaryFolder folder("ini");
  const std::string path = folder.file("config.ini");
  write_text(path, "[S]\nkeep = 1\n");
  // The fault lives for one pass, so each step of the replacement fails on its own, and every pass
  // starts from the same old text.
  for (auto step : {sablon::platform::ReplaceStep::Write, sablon::platform::ReplaceStep::Commit,
                    sablon::platform::ReplaceStep::Close, sablon::platform::ReplaceStep::Rename}) {
    sablon::platform::ScopedReplaceFault fault(step);
    launcher_ini_kv_write(path.c_str(), "S", "k", "1");
    EXPECT_EQ(read_text(path), "[S]\nkeep = 1\n");
  }
  // The empty braces give the end iterator, so this counts folder entries: config.ini alone.
  // Counting after the loop catches leftovers from any of the four failures.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "no temporary left";
}

// Path texts are UTF-8: a folder named beyond ASCII (as many a user's own folder is) holds the file that
// a second write reads back and extends.
TEST(IniKeyWriter, APathBeyondAsciiNamesTheFileItSays) {
  // The escapes spell UTF-8 bytes for accented Latin letters and a Cyrillic one, a mix that the
  // usual single-byte Western or Cyrillic code pages cannot hold.
  TemporaryFolder folder("ini-\xC3\xA9t\xC3\xA9-\xD0\x94");
  const std::string path = folder.file("config.ini");
  launcher_ini_kv_write(path.c_str(), "S", "a", "1");
  launcher_ini_kv_write(path.c_str(), "S", "b", "2");
  // Reading through the folder's path object avoids turning the narrow string into a path again,
  // which on Windows could name a different folder.
  EXPECT_EQ(read_text(folder.path() / "config.ini"), "[S]\na = 1\nb = 2\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(IniKeyWriter, WritesThroughALinkAndKeepsThePermissionBits) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows files carry no permission bits: a replaced file takes its folder's access list";
#else
  TemporaryFolder folder("ini");
  const std::string real = folder.file("real.ini");
  const std::string link = folder.file("config.ini");
  write_text(real, "[S]\nk = 1\n");
  ::chmod(real.c_str(), 0640);
  // The relative target resolves against the link's own folder, so it reaches real.ini there.
  std::filesystem::create_symlink("real.ini", link);
  launcher_ini_kv_write(link.c_str(), "S", "k", "2");
  // Renaming a new file onto the link's name would turn it into a regular file and leave real.ini
  // with the old value.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(read_text(real), "[S]\nk = 2\n");
  struct stat info{};
  ASSERT_EQ(::stat(real.c_str(), &info), 0);
  // The mask drops the file type bits. Under the common umask of 022 a newly created file would
  // get 0644, so 0640 shows the bits were carried over.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
#endif
}

TEST(IniKeyWriter, InMemoryWritesGiveTheBytesOfKeyByKeyWrites) {
  // A line ending in two carriage returns loses one per reread; the in-memory lines follow that.
  const std::string before = "[S]\r\nodd = 1\r\r\n[T]\nx = 1";
  TemporaryFolder folder("ini");
  const std::string path = folder.file("config.ini");
  // Two writes mean two rereads: "odd = 1\r\r\n" becomes "odd = 1\r\n" after the first and "odd =
  // 1\n" after the second. The last line has no line end, which the new section U must cope with.
  write_text(path, before);
  launcher_ini_kv_write(path.c_str(), "S", "a", "1");
  launcher_ini_kv_write(path.c_str(), "U", "b", "2");
  // One split and one join surround the same two edits in the same order, so the number of edits
  // matches the number of file writes above.
  auto lines = sablon::launcher::ini_split_lines(before);
  ASSERT_TRUE(sablon::launcher::ini_set_key(lines, "S", "a", "1"));
  ASSERT_TRUE(sablon::launcher::ini_set_key(lines, "U", "b", "2"));
  EXPECT_EQ(sablon::launcher::ini_join_lines(lines), read_text(path));
}

}  // namespace
