// File pick requests and the built-in browser's listing, through their public functions.
#include "launcher/screens/widgets/pickers.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "platform/path_text.hpp"
#include "support/links.hpp"
#include "temporary_folder.hpp"

namespace {

namespace fs = std::filesystem;
using sablon::testing::TemporaryFolder;

// The temporary stream closes at the end of the statement, so the file and its one byte are on
// disk before any listing reads the folder. A failed write is not reported here; it shows later as
// a name missing from a listing.
void touch(const fs::path& path) { std::ofstream(path) << "x"; }

// Keeps the order of the entries and marks folders with "dir:", so that a single vector comparison
// checks order, kind and name together. Only the last part of each path is used, which keeps the
// temporary folder's own path out of the expected values.
std::vector<std::string> names(const std::vector<PickerEntry>& entries) {
  std::vector<std::string> out;
  for (const PickerEntry& e : entries) out.push_back((e.is_dir ? "dir:" : "") + e.path.filename().string());
  return out;
}

// A star counts only at the start of a pattern: "a*b" does not fit "axb", while "*wad" fits
// "mywad". Without a star the whole name has to agree, so ".wad" refuses "game.wad" but takes
// ".wad". Only the last part of the path is compared, which is why "/folder.wad/file" fails. "*.*"
// takes a name without a dot, and an empty list or an empty pattern takes any name.
TEST(PickerMatches, FollowsStarSuffixesAndWholeNamesIgnoringCase) {
  struct Case {
    std::vector<std::string> filters;
    const char* name;
    bool fits;
  };
  const Case cases[] = {
      {{}, "anything.bin", true},
      {{"*.wad"}, "Game.WAD", true},
      {{"*.wad"}, "x.Wad", true},
      {{"*.wad"}, "game.wad.bak", false},
      {{"*.tar.gz"}, "a.tar.gz", true},
      {{"*wad"}, "mywad", true},
      {{"boot.bin"}, "BOOT.BIN", true},
      {{".wad"}, "game.wad", false},
      {{".wad"}, ".wad", true},
      {{"a*b"}, "axb", false},
      {{"*.iso", "*"}, "notes.txt", true},
      {{"*.*"}, "noext", true},
      {{""}, "empty-filter", true},
      {{"*.wad"}, "/folder.wad/file", false},
      {{"*.WAD"}, "low.wad", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(picker_matches(fs::path(c.name), c.filters), c.fits) << c.name;
  }
}

TEST(PickerFilterText, ListsEachPatternOnceAfterTheLabel) {
  // The two spellings of .iso count as one pattern, shown as first written. The bare star is not
  // listed as a pattern but turns into the note about other filenames.
  EXPECT_EQ(picker_filter_text({"*.iso", "*.ISO", "*"}, "Disc"), "Disc (.iso (other filenames also shown))");
  EXPECT_EQ(picker_filter_text({}, ""), "Any file");
  // A star and an empty pattern leave no extension to show, so the text is the same as for no
  // filters.
  EXPECT_EQ(picker_filter_text({"*", ""}, ""), "Any file");
  // With no label the patterns stand alone, without parentheses; a whole name such as boot.bin is
  // listed as it is.
  EXPECT_EQ(picker_filter_text({"*.wad", "boot.bin"}, ""), ".wad, boot.bin");
  // A label that names its extensions already is not followed by them again.
  EXPECT_EQ(picker_filter_text({"*.wad"}, "Original WiiWare game (*.wad)"), "Original WiiWare game (*.wad)");
  // The label's "*.wad" covers "*.WAD" whatever the case, so only the star's note is added.
  EXPECT_EQ(picker_filter_text({"*.WAD", "*"}, "Game (*.wad)"), "Game (*.wad) (other filenames also shown)");
  // The label names .iso but not .cue. One extension left unnamed is enough to add the full list,
  // .iso included.
  EXPECT_EQ(picker_filter_text({"*.iso", "*.cue"}, "Disc (*.iso)"), "Disc (*.iso) (.iso, .cue)");
}

TEST(BuiltinPickerList, FoldersFirstThenNamesByLowerCaseBytes) {
  TemporaryFolder tree("picker-list");
  for (const char* f : {"b.wad", "A.wad", "x.txt"}) touch(tree.path() / f);
  for (const char* d : {"sub", "Zeta"}) fs::create_directory(tree.path() / d);
  // Starts empty because the listing leaves the buffer alone on success; the last check of the
  // test relies on that.
  char message[256] = {};
  const auto listed = builtin_picker_list(sablon::platform::path_to_utf8(tree.path()).c_str(), kPickOpenFile, {"*.wad"},
                                          message, sizeof message);
  // "sub" before "Zeta" is what proves the lower-casing: by raw bytes "Z" (0x5A) would sort ahead
  // of "s" (0x73). The filter drops x.txt but does not apply to folders.
  EXPECT_EQ(names(listed), (std::vector<std::string>{"dir:sub", "dir:Zeta", "A.wad", "b.wad"}));
  // Picking a folder leaves out files altogether, even the two that fit the filter.
  EXPECT_EQ(names(builtin_picker_list(sablon::platform::path_to_utf8(tree.path()).c_str(), kPickFolder, {"*.wad"},
                                      message, sizeof message)),
            (std::vector<std::string>{"dir:sub", "dir:Zeta"}));
  EXPECT_STREQ(message, "");
}

TEST(BuiltinPickerList, LeavesOutLinksToNowhereAndKeepsOddNames) {
  TemporaryFolder tree("picker-odd");
  // The link's name fits the "*.wad" filter, so its absence from the list can only come from its
  // missing target.
  SABLON_MAKE_LINK(tree.path() / "missing", tree.path() / "dangling.wad");
  fs::create_directory(tree.path() / "real");
  SABLON_MAKE_LINK(tree.path() / "real", tree.path() / "linked");
  // Dear ImGui hides the part of a label from "##" on, so a name holding it must still come back
  // whole in the entry's path.
  touch(tree.path() / "two##marks.wad");
  // The bytes 0xFF and 0xFE cannot occur in UTF-8. The entry has to keep them unchanged, or its
  // path would no longer name the file on disk.
  touch(tree.path() / std::string("bad\xff\xfe.wad"));
  char message[256] = {};
  const auto listed = builtin_picker_list(sablon::platform::path_to_utf8(tree.path()).c_str(), kPickOpenFile, {"*.wad"},
                                          message, sizeof message);
  EXPECT_EQ(names(listed),
            (std::vector<std::string>{"dir:linked", "dir:real", std::string("bad\xff\xfe.wad"), "two##marks.wad"}));
  // A folder reached through a link lists what the link points to.
  touch(tree.path() / "real" / "inside.wad");
  EXPECT_EQ(names(builtin_picker_list(sablon::platform::path_to_utf8(tree.path() / "linked").c_str(), kPickOpenFile, {},
                                      message, sizeof message)),
            (std::vector<std::string>{"inside.wad"}));
  EXPECT_STREQ(message, "");
}

TEST(BuiltinPickerList, AFolderThatCannotBeOpenedSaysSoOnceNoOtherWarningShows) {
  char message[256] = {};
  EXPECT_TRUE(builtin_picker_list("/no/such/folder", kPickOpenFile, {}, message, sizeof message).empty());
  EXPECT_STREQ(message, "Unable to open this folder.");
  // A buffer that already holds text stands for a warning on show; the failed listing must not
  // write over it.
  char earlier[256] = "That folder does not exist.";
  builtin_picker_list("/no/such/folder", kPickOpenFile, {}, earlier, sizeof earlier);
  EXPECT_STREQ(earlier, "That folder does not exist.");
}

// A desktop dialog the test scripts: its answer and what it was asked.
struct FakeDesktop {
  // The answers and records are static because the table of operations holds plain function
  // pointers, which carry no object. They outlive each test, so the fixture has to reset them.
  static inline int result = 1;
  static inline std::string answer;
  static inline int calls = 0;
  static inline std::vector<std::string> messages;
  static inline bool start_given = false;
  static bool available() { return true; }
  // Returns 1 for an answer, 0 for a cancel and -1 for a dialog that failed, as the test sets it.
  // Like a real dialog it cannot write past the caller's buffer: snprintf cuts a longer answer to
  // size - 1 characters.
  static int pick(const char*, const char* const*, int, const char*, char* out, u64 size) {
    ++calls;
    snprintf(out, size, "%s", answer.c_str());
    return result;
  }
  // Notes whether a start folder was passed, then shares pick's answer and counter, so calls
  // counts folder dialogs too.
  static int folder(const char*, const char* start, char* out, u64 size) {
    start_given = start != nullptr;
    return pick(nullptr, nullptr, 0, nullptr, out, size);
  }
  static void message(const char*, const char* text) { messages.emplace_back(text); }
};
const PickerNativeOps kFake = {FakeDesktop::available, FakeDesktop::pick, FakeDesktop::pick, FakeDesktop::folder,
                               FakeDesktop::message};

class UiPick : public ::testing::Test {
 protected:
  void SetUp() override {
    picker_set_native_ops(&kFake);
    FakeDesktop::result = 1;
    FakeDesktop::calls = 0;
    FakeDesktop::messages.clear();
    builtin_picker_reset();
  }
  // Removes the fake from the picker's global state and drops a browser left open, as the start
  // file test leaves one. Callbacks in these tests capture locals by reference, so none may stay
  // behind after its test.
  void TearDown() override {
    picker_set_native_ops(nullptr);
    builtin_picker_reset();
  }
};

TEST_F(UiPick, ALongNativeAnswerIsACancelWithAMessageNotACutPath) {
  // "unset" tells a callback that never ran apart from one that ran with null, which is stored as
  // an empty optional.
  std::optional<std::string> got = "unset";
  const auto pick = [&](std::string answer) {
    FakeDesktop::answer = std::move(answer);
    got = "unset";
    ui_pick_file(nullptr, "Pick", {"*.wad"}, nullptr,
                 [&](const char* path) { got = path != nullptr ? std::optional<std::string>(path) : std::nullopt; });
  };
  // 1 + 1022 = 1023 characters, which with the terminator fill 1024 bytes. This path must come
  // through whole and without a message.
  const std::string fits = "/" + std::string(1022, 'a');
  pick(fits);
  EXPECT_EQ(got, fits);
  EXPECT_TRUE(FakeDesktop::messages.empty());
  pick("/" + std::string(1500, 'b'));
  EXPECT_EQ(got, std::nullopt);
  ASSERT_EQ(FakeDesktop::messages.size(), 1u);
  EXPECT_NE(FakeDesktop::messages[0].find("too long"), std::string::npos);
}

TEST_F(UiPick, AFailedDialogHandsTheSameRequestToTheBuiltInBrowser) {
  FakeDesktop::result = -1;
  // Counts answers, so that both a lost callback and a doubled one are noticed.
  int answered = 0;
  ui_pick_file(nullptr, "Choose a WAD", {"*.wad"}, "Game", [&](const char*) { ++answered; });
  EXPECT_TRUE(g_native_picker_failed);
  EXPECT_TRUE(g_picker.open);
  EXPECT_STREQ(g_picker.title, "Choose a WAD");
  EXPECT_EQ(g_picker.filter_text, "Game (.wad)");
  // Opening the browser is not an answer: the request stays pending until the browser finishes,
  // here with null for a cancel.
  EXPECT_EQ(answered, 0);
  builtin_picker_finish(nullptr);
  EXPECT_EQ(answered, 1);
  EXPECT_FALSE(g_picker.open);
  // The next pick still asks the desktop first.
  FakeDesktop::result = 0;
  ui_pick_folder(nullptr, "Folder", [&](const char* path) { answered += path == nullptr ? 10 : 100; });
  // 1 from before plus 10 for a null path. Had the request gone to the browser, it would still be
  // waiting and the sum would be 1.
  EXPECT_EQ(answered, 11);
  EXPECT_FALSE(FakeDesktop::start_given);
}

TEST_F(UiPick, SeveralFilesAlwaysGoToTheBuiltInBrowser) {
  PickRequest request;
  request.mode = kPickManyFiles;
  std::optional<std::vector<std::string>> got;
  request.on_pick_many = [&](std::vector<std::string> paths) { got = std::move(paths); };
  ui_pick(nullptr, request);
  EXPECT_EQ(FakeDesktop::calls, 0);
  ASSERT_TRUE(g_picker.open);
  // An empty list is how a cancel reaches a request for several files; the optional shows that the
  // callback did run.
  builtin_picker_finish_many({});
  ASSERT_TRUE(got.has_value());
  EXPECT_TRUE(got->empty());
}

TEST_F(UiPick, ReplacingAnOpenBrowserNeverCallsTheFirstRequest) {
  int first = 0, second = 0;
  PickRequest a;
  a.on_pick = [&](const char*) { ++first; };
  open_builtin_picker(nullptr, std::move(a));
  PickRequest b;
  b.on_pick = [&](const char*) { ++second; };
  open_builtin_picker(nullptr, std::move(b));
  builtin_picker_finish("/x");
  // The replaced request is dropped without even a cancel: its callback would count a null path as
  // well.
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

TEST_F(UiPick, AStartFileOpensItsFolderWithTheFileNamed) {
  TemporaryFolder tree("picker-start");
  touch(tree.path() / "game.wad");
  PickRequest request;
  request.start_path = (tree.path() / "game.wad").string();
  open_builtin_picker(nullptr, std::move(request));
  EXPECT_EQ(fs::path(g_picker.dir), tree.path());
  // The name field holds the file's full path, not just "game.wad".
  EXPECT_EQ(std::string(g_picker.name), (tree.path() / "game.wad").string());
  PickRequest folder;
  folder.mode = kPickFolder;
  folder.start_path = (tree.path() / "game.wad").string();
  open_builtin_picker(nullptr, std::move(folder));
  // In folder mode the start file is not carried into the name field, and the earlier browser's
  // name does not linger there.
  EXPECT_STREQ(g_picker.name, "");
  EXPECT_STREQ(g_picker.title, "Select folder");
}

}  // namespace
