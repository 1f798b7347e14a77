// Keyboard profiles on real folders, through a console store kept in memory.
#include "launcher/binds/stores/keyboard_profiles.hpp"

#include <SDL3/SDL_keyboard.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "outside_tools.hpp"
#include "platform/environment.hpp"
#include "platform/file.hpp"
#include "platform/path_text.hpp"
#include "platform/process_faults.hpp"
#include "support/linux_tools.hpp"
#include "support/scoped_environment.hpp"
#include "support/temporary_folder.hpp"

namespace sablon::testing {
namespace {

constexpr int kPlayers = 4;
constexpr int kKeys = 32;
constexpr int kSlots = 2;
// A key's place in this table is its index in the store. The last name has eleven letters, more
// than the ten columns to which names are padded in a profile file, so it tests a line that breaks
// the alignment.
constexpr const char* kKeyIds[kKeys] = {"Up",  "Down", "Left",  "Right", "A",   "B",   "X",   "Y",
                                        "L",   "R",    "Start", "Sel",   "K12", "K13", "K14", "K15",
                                        "K16", "K17",  "K18",   "K19",   "K20", "K21", "K22", "K23",
                                        "K24", "K25",  "K26",   "K27",   "K28", "K29", "K30", "SomeLongKey"};

// A console's keys in memory: player x key x slot; defaults are 4 + key on slot 0 and nothing on slot 1.
struct Store {
  // Indexed by player, key and slot, all from 0. The value 0 means that the slot is unbound.
  std::array<std::array<std::array<s32, kSlots>, kKeys>, kPlayers> codes{};
  int applies = 0;
};
// The adapter's callbacks are plain functions and find the store through this pointer. It must be
// set before any call that reads or applies keys, and must not outlive the store it names.
Store* g_store = nullptr;

s32 get(const TkuiKbpAdapter*, const char*, int p, int k, int s) { return g_store->codes[p][k][s]; }
// The same for all players: key 0 gets scancode 4, which is A, and key 31 gets 35, which is 6.
s32 def(const TkuiKbpAdapter*, int, int k, int s) { return s == 0 ? 4 + k : 0; }
void apply(const TkuiKbpAdapter*, const char*, int p, const s32* codes) {
  for (int k = 0; k < kKeys; ++k) {
    // The codes arrive as one flat array with the slots of a key side by side: key 5, slot 1 is
    // element 11.
    for (int s = 0; s < kSlots; ++s) g_store->codes[p][k][s] = codes[k * kSlots + s];
  }
  ++g_store->applies;
}

// Fields not set here stay null or zero, among them the folder variable and the default folder.
// The counts are parameters so that a test can pass one the profiles refuse.
TkuiKbpAdapter adapter_for(const char* system, int keys = kKeys, int slots = kSlots) {
  TkuiKbpAdapter a{};
  a.system = system;
  a.player_count = kPlayers;
  a.key_count = keys;
  a.slot_count = slots;
  a.key_ids = kKeyIds;
  a.get = get;
  a.def = def;
  a.apply = apply;
  return a;
}

// The folder in dir is not created here, so the first save into it also shows that saving makes
// the missing folders. root must stay declared before dir, whose initializer uses it.
struct Profiles : ::testing::Test {
  TemporaryFolder root{"kbp"};
  std::string dir = (root.path() / "profiles" / "nes").string();
  Store store;
  TkuiKbpAdapter a = adapter_for("nes");

  // Starts all players on the default keys, which makes "Default" the profile in use. The cached
  // answers outlive a test, so they are dropped here before they can speak for an earlier store.
  void SetUp() override {
    g_store = &store;
    for (int p = 0; p < kPlayers; ++p) {
      for (int k = 0; k < kKeys; ++k) store.codes[p][k] = {def(&a, p, k, 0), 0};
    }
    tkui_kbp_invalidate();
  }
  void TearDown() override { g_store = nullptr; }

  std::vector<std::string> list() {
    char names[200][kTkuiKbpNameSize];
    const int n = tkui_kbp_list(dir.c_str(), names, 200);
    // The pointers are to whole name buffers, not to characters, so the braces select the vector's
    // range constructor and each row becomes one string.
    return {names, names + n};
  }
  std::string in_use(int player) {
    char name[kTkuiKbpNameSize];
    // The result is ignored, because the name itself comes back empty when no profile matches the
    // player's keys.
    tkui_kbp_in_use(&a, dir.c_str(), "ctx", player, name, sizeof name);
    return name;
  }
  void write(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/" + name, std::ios::binary) << text;
  }
};

TEST(KeyboardProfileNames, FollowTheRules) {
  struct Case {
    const char* name;
    int expected;
  };
  // One character over the limit of 32, which the next name just meets.
  const std::string long_name(33, 'a');
  const std::string longest(32, 'z');
  // The expected value is 0 for a good name, 1 for a bad one and 2 for the reserved "Default" in
  // any letter case. Device names are refused with an extension too, as in "Nul.ini", but a longer
  // word that starts with one is fine: "console" and "com10" pass.
  for (const Case& c : {Case{"con", 1},
                        {"Nul.ini", 1},
                        {"LPT1", 1},
                        {"com0.x", 1},
                        {" lead", 1},
                        {"trail.", 1},
                        {"trail ", 1},
                        {".hidden", 1},
                        {"../x", 1},
                        {"a/b", 1},
                        {"a\\b", 1},
                        {"", 1},
                        {long_name.c_str(), 1},
                        {"tab\tname", 1},
                        {"console", 0},
                        {"com10", 0},
                        {"My keys (2)+_-.x", 0},
                        {longest.c_str(), 0},
                        {"DEFAULT", 2},
                        {"default", 2}}) {
    EXPECT_EQ(tkui_kbp_check_name(c.name), c.expected) << '"' << c.name << '"';
  }
  EXPECT_EQ(tkui_kbp_check_name(nullptr), 1);
}

// The variables that name a folder, each saved for a test and given back after it.
class FolderVariables {
 public:
  FolderVariables() {
    for (const char* name :
         {"OSTRAND_KEYBOARD_PROFILES_DIR", "TRELK_UI_KEYBOARD_PROFILES_DIR", "XDG_CONFIG_HOME", "HOME", "APPDATA"}) {
      // A variable that is not set is kept as an empty optional, apart from one that is set to
      // empty text.
      saved_.emplace_back(name, platform::environment_variable(name));
    }
  }
  ~FolderVariables() {
    for (const auto& [name, value] : saved_) platform::set_environment_variable(name, value);
  }
  // A copy would put the saved values back a second time when it is destroyed.
  FolderVariables(const FolderVariables&) = delete;
  FolderVariables& operator=(const FolderVariables&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(KeyboardProfileFolder, ComesFromTheVariablesInOrder) {
  const FolderVariables saved;
  struct Case {
    // nullopt stands for an unset variable and an empty string for one set to nothing; both must
    // lead on to the next source.
    std::optional<std::string> own, all, xdg, home, appdata;
    const char* dir_default;
    std::string on_linux, on_windows;  // empty: no folder
  };
  // The adapter's own variable is taken as it stands, while the shared one gets the system's name
  // added: "/all" becomes "/all/psx". A default folder in the adapter replaces the whole
  // "trelk-ui/keyboard-profiles/psx" tail, so no "psx" follows it. With XDG_CONFIG_HOME empty, the
  // folder comes from ".config" under HOME.
  const Case cases[] = {
      {"/own", "/all", "/xdg", "/home", "C:\\data", nullptr, "/own", "/own"},
      {"/\xC3\xA9t\xC3\xA9-\xE6\x97\xA5", "/all", "/xdg", "/home", "C:\\data", nullptr,
       "/\xC3\xA9t\xC3\xA9-\xE6\x97\xA5", "/\xC3\xA9t\xC3\xA9-\xE6\x97\xA5"},  // UTF-8 text
      {std::string(), "/all", "/xdg", "/home", "C:\\data", nullptr, "/all/psx", "/all\\psx"},
      // The user's application-data folder: the configuration folder of a Linux home, the roaming folder
      // of Windows, with the system's separator throughout.
      {std::nullopt, std::nullopt, "/xdg", "/home", "C:\\data", nullptr, "/xdg/trelk-ui/keyboard-profiles/psx",
       "C:\\data\\trelk-ui\\keyboard-profiles\\psx"},
      {std::nullopt, std::nullopt, "", "/home", "C:\\data", "ostrand/keyboard-profiles",
       "/home/.config/ostrand/keyboard-profiles", "C:\\data\\ostrand\\keyboard-profiles"},
      {std::nullopt, std::nullopt, "/xdg", "/home", std::nullopt, nullptr, "/xdg/trelk-ui/keyboard-profiles/psx", ""},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, "C:\\data", nullptr, "",
       "C:\\data\\trelk-ui\\keyboard-profiles\\psx"},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, nullptr, "", ""},
  };
  for (const Case& c : cases) {
    // An empty value reads as unset; where the system holds none, it is unset.
    set_environment("OSTRAND_KEYBOARD_PROFILES_DIR", c.own);
    set_environment("TRELK_UI_KEYBOARD_PROFILES_DIR", c.all);
    set_environment("XDG_CONFIG_HOME", c.xdg);
    set_environment("HOME", c.home);
    set_environment("APPDATA", c.appdata);
#ifdef _WIN32
    const std::string& expected = c.on_windows;
#else
    const std::string& expected = c.on_linux;
#endif
    TkuiKbpAdapter psx = adapter_for("psx");
    psx.dir_env = "OSTRAND_KEYBOARD_PROFILES_DIR";
    psx.dir_default = c.dir_default;
    // Filled beforehand, so that a case without a folder must empty the buffer and not merely
    // leave it alone.
    char buffer[256] = "x";
    EXPECT_EQ(tkui_kbp_dir(&psx, buffer, sizeof buffer), !expected.empty()) << expected;
    EXPECT_EQ(buffer, expected);
    if (!expected.empty()) {
      // Room for three characters and the terminator. Even "/own" needs five bytes, so the call
      // must fail and give an empty text, not a shortened path.
      char small[4] = "x";
      EXPECT_FALSE(tkui_kbp_dir(&psx, small, sizeof small));
      EXPECT_STREQ(small, "");
    }
  }
}

// Profiles saved, listed, renamed, loaded and deleted in the folder that the environment names, whose
// name goes beyond ASCII.
TEST(KeyboardProfileFolder, HoldsProfilesWhenItsNameGoesBeyondAscii) {
  const FolderVariables saved;
  TemporaryFolder home{"profile-home"};
  const std::string base = home.file("d\xC3\xA9j\xC3\xA0 \xE6\x97\xA5");
  // This variable would win over the two set below, so a value from the outer environment has to
  // go.
  set_environment("TRELK_UI_KEYBOARD_PROFILES_DIR", std::nullopt);
  // Linux reads the first of these and Windows the second; giving both the same folder lets one
  // expected path serve both systems.
  set_environment("XDG_CONFIG_HOME", base);
  set_environment("APPDATA", base);
  Store store;
  g_store = &store;
  const TkuiKbpAdapter nes = adapter_for("nes");
  char dir[1024] = "x";
  ASSERT_TRUE(tkui_kbp_dir(&nes, dir, sizeof dir));
  const std::filesystem::path folder = platform::path_from_utf8(base) / "trelk-ui" / "keyboard-profiles" / "nes";
  EXPECT_EQ(platform::path_from_utf8(dir), folder);
  store.codes[0][0] = {SDL_SCANCODE_W, 0};
  EXPECT_EQ(tkui_kbp_save_as(&nes, dir, "Pad", "", 0, 0), kKbpDone);
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "Pad.ini"));
  char names[3][kTkuiKbpNameSize] = {};
  // The built-in Default counts as an entry and comes first, so one saved profile makes two.
  ASSERT_EQ(tkui_kbp_list(dir, names, 3), 2);
  EXPECT_STREQ(names[1], "Pad");
  EXPECT_EQ(tkui_kbp_rename(dir, "Pad", "Pad two"), kKbpDone);
  // Clears the key on the player to be loaded, so that W below must come from the file.
  store.codes[1][0] = {0, 0};
  EXPECT_EQ(tkui_kbp_load(&nes, dir, "Pad two", "", 1), kKbpDone);
  EXPECT_EQ(store.codes[1][0][0], SDL_SCANCODE_W);
  char in_use[kTkuiKbpNameSize] = "";
  EXPECT_TRUE(tkui_kbp_in_use(&nes, dir, "", 1, in_use, sizeof in_use));
  EXPECT_STREQ(in_use, "Pad two");
  EXPECT_EQ(tkui_kbp_delete(dir, "Pad two"), kKbpDone);
  EXPECT_EQ(tkui_kbp_list(dir, names, 3), 1);
  // The store is a local variable, so the pointer is dropped before it goes out of scope.
  g_store = nullptr;
}

TEST_F(Profiles, SavedFromOnePlayerLoadOntoAnotherAndShowInUse) {
  // Three awkward shapes: two keys on one entry, keys whose own names hold the comma that
  // separates slots, and an empty first slot before a filled second one.
  store.codes[2][0] = {SDL_SCANCODE_W, SDL_SCANCODE_UP};
  store.codes[2][4] = {SDL_SCANCODE_COMMA, SDL_SCANCODE_KP_COMMA};
  store.codes[2][5] = {0, SDL_SCANCODE_KP_PLUS};
  EXPECT_EQ(in_use(2), "");
  EXPECT_EQ(in_use(0), "Default");
  ASSERT_EQ(tkui_kbp_save_as(&a, dir.c_str(), "Arrows", "ctx", 2, 0), kKbpDone);
  EXPECT_EQ(in_use(2), "Arrows");

  // Profile names match in any letter case, and the name shown in use is the file's own spelling.
  ASSERT_EQ(tkui_kbp_load(&a, dir.c_str(), "arrows", "ctx", 0), kKbpDone);
  EXPECT_EQ(store.codes[0], store.codes[2]);
  EXPECT_EQ(in_use(0), "Arrows");
  store.codes[0][1][0] = SDL_SCANCODE_9;  // a key change shows at once
  EXPECT_EQ(in_use(0), "");

  // Python's reader takes the file as INI.
  const std::string path = dir + "/Arrows.ini";
  // The section is player1 although the keys came from player index 2, which is what lets another
  // player load them. An empty first slot is written as None to hold its place. The last key has
  // its default 35, whose name is 6, and Python's reader turns option names to lower case.
  EXPECT_EQ(python_ini(path,
                       "c.sections(), c['player1']['up'], '|', c['player1']['a'], '|', c['player1']['b'], '|', "
                       "c['player1']['somelongkey']"),
            "['player1'] W, Up | ,, Keypad , | None, Keypad + | 6\n");

  EXPECT_EQ(tkui_kbp_rename(dir.c_str(), "arrows", "ARROWS"), kKbpDone);
  EXPECT_EQ(list(), (std::vector<std::string>{"Default", "ARROWS"}));
  // The rename reaches the cached answer too, with no call to invalidate it.
  EXPECT_EQ(in_use(2), "ARROWS");
  EXPECT_EQ(tkui_kbp_delete(dir.c_str(), "Arrows"), kKbpDone);
  EXPECT_EQ(list(), (std::vector<std::string>{"Default"}));
  EXPECT_EQ(tkui_kbp_delete(dir.c_str(), "Arrows"), kKbpMissing);
  EXPECT_EQ(tkui_kbp_load(&a, dir.c_str(), "Arrows", "ctx", 0), kKbpMissing);

  // Default loads although the folder holds no file for it.
  ASSERT_EQ(tkui_kbp_load(&a, dir.c_str(), "DEFAULT", "ctx", 0), kKbpDone);
  EXPECT_EQ(in_use(0), "Default");
}

TEST_F(Profiles, RefusalsAndTheirCodes) {
  ASSERT_EQ(tkui_kbp_save_as(&a, dir.c_str(), "One", "ctx", 0, 0), kKbpDone);
  ASSERT_EQ(tkui_kbp_save_as(&a, dir.c_str(), "Two", "ctx", 0, 0), kKbpDone);
  // The last argument allows replacing an existing profile. It is 1 here, so the refusals below
  // come from the names and not from a file in the way.
  EXPECT_EQ(tkui_kbp_save_as(&a, dir.c_str(), "../x", "ctx", 0, 1), kKbpBadName);
  EXPECT_EQ(tkui_kbp_save_as(&a, dir.c_str(), "con", "ctx", 0, 1), kKbpBadName);
  EXPECT_EQ(tkui_kbp_save_as(&a, dir.c_str(), std::string(33, 'q').c_str(), "ctx", 0, 1), kKbpBadName);
  EXPECT_EQ(tkui_kbp_save_as(&a, dir.c_str(), "DEFAULT", "ctx", 0, 1), kKbpDefault);
  EXPECT_EQ(tkui_kbp_save_as(&a, dir.c_str(), "ONE", "ctx", 0, 0), kKbpExists);
  // Players count from 0, so kPlayers is the first index out of range.
  EXPECT_EQ(tkui_kbp_save_as(&a, dir.c_str(), "New", "ctx", kPlayers, 0), kKbpFailed);
  EXPECT_EQ(tkui_kbp_save_as(&a, "", "New", "ctx", 0, 0), kKbpFailed);
  // One key more than the 32 in the tables. The count must be refused before the ids are read,
  // since kKeyIds has no entry 32.
  TkuiKbpAdapter broken = adapter_for("nes", 33);
  EXPECT_EQ(tkui_kbp_save_as(&broken, dir.c_str(), "New", "ctx", 0, 0), kKbpFailed);

  store.codes[0][0][0] = SDL_SCANCODE_Q;
  EXPECT_EQ(tkui_kbp_save_as(&a, dir.c_str(), "ONE", "ctx", 0, 1), kKbpDone);
  EXPECT_EQ(list(), (std::vector<std::string>{"Default", "One", "Two"}));  // the file keeps its spelling
  EXPECT_NE(read_text(dir + "/One.ini").find("Up        = Q\n"), std::string::npos) << read_text(dir + "/One.ini");

  // "two" collides with "Two", because names that differ in letter case alone count as the same
  // profile.
  EXPECT_EQ(tkui_kbp_rename(dir.c_str(), "One", "two"), kKbpExists);
  EXPECT_EQ(tkui_kbp_rename(dir.c_str(), "Default", "x"), kKbpDefault);
  EXPECT_EQ(tkui_kbp_rename(dir.c_str(), "One", "default"), kKbpDefault);
  EXPECT_EQ(tkui_kbp_rename(dir.c_str(), "Three", "Four"), kKbpMissing);
  EXPECT_EQ(tkui_kbp_rename(dir.c_str(), "One", "a/b"), kKbpBadName);
  EXPECT_EQ(tkui_kbp_delete(dir.c_str(), "default"), kKbpDefault);
  // None of the refused calls above may have added, renamed or removed a file.
  EXPECT_EQ(list(), (std::vector<std::string>{"Default", "One", "Two"}));
}

TEST_F(Profiles, ARenameInLetterCaseOnlyNeverReplacesAnotherFile) {
  SABLON_SKIP_ON_WINDOWS("a Windows folder holds no two names that differ in letter case only");
  write("Pad.ini", "[player1]\nUp = W\n");
  write("pad.ini", "[player1]\nUp = Q\n");
  // Allowed although pad.ini also matches when case is ignored, as no file has the exact name
  // PAD.ini.
  EXPECT_EQ(tkui_kbp_rename(dir.c_str(), "Pad", "PAD"), kKbpDone);
  // Here the exact target exists, and a plain rename would replace it without a word.
  EXPECT_EQ(tkui_kbp_rename(dir.c_str(), "PAD", "pad"), kKbpExists);
  EXPECT_EQ(read_text(dir + "/pad.ini"), "[player1]\nUp = Q\n");
  EXPECT_EQ(read_text(dir + "/PAD.ini"), "[player1]\nUp = W\n");
}

TEST_F(Profiles, TheListIsDefaultThenProfileOrderWithoutDefaultIni) {
  SABLON_SKIP_ON_WINDOWS("a Windows folder holds no two names that differ in letter case only");
  // The extension matches in any letter case, so Alpha.INI is listed. default.ini would repeat the
  // built-in entry, "con" is no valid name, ".ini" has no name at all and x.txt is no profile.
  for (const char* file : {"beta.ini", "Alpha.INI", "alpha.ini", "default.ini", "con.ini", "x.txt", ".ini", "b c.ini"})
    write(file, "[player1]\nUp = W\n");
  std::filesystem::create_directories(dir + "/folder.ini");
  // The order ignores letter case first, then puts "Alpha" before "alpha". "b c" precedes "beta"
  // because a space sorts before a letter.
  EXPECT_EQ(list(), (std::vector<std::string>{"Default", "Alpha", "alpha", "b c", "beta"}));
  char two[2][kTkuiKbpNameSize];
  // The result is the number of names written, not the number found, so a short buffer is never
  // overrun.
  EXPECT_EQ(tkui_kbp_list(dir.c_str(), two, 2), 2);
  EXPECT_STREQ(two[1], "Alpha");
}

TEST_F(Profiles, ASaveOrRenameNeverReplacesAProfileBeyondTheListedOnes) {
  std::vector<std::string> names;
  for (int i = 0; i < 130; ++i) {
    names.push_back("p" + std::to_string(1000 + i));
    // The key differs from file to file, so a replaced file would show in its text.
    write(names.back() + ".ini", "[player1]\nUp = " + std::to_string(i % 10) + "\n");
  }
  // Default and 128 profiles: two of the 130 files are not listed, though the buffer has room for
  // 200.
  EXPECT_EQ(list().size(), 129u);
  // Goes through all 130 names, so whichever two the list left out are tried as well. A check for
  // existing names that relied on the list would miss them.
  for (const std::string& name : names) {
    const std::string before = read_text(dir + "/" + name + ".ini");
    EXPECT_EQ(tkui_kbp_save_as(&a, dir.c_str(), name.c_str(), "ctx", 0, 0), kKbpExists) << name;
    EXPECT_EQ(read_text(dir + "/" + name + ".ini"), before) << name;
  }
  // Renames in both directions between the names that sort first and last, so that each is once
  // the target.
  for (const std::string& name : {names.front(), names.back()}) {
    const std::string other = name == names.front() ? names.back() : names.front();
    const std::string before = read_text(dir + "/" + other + ".ini");
    EXPECT_EQ(tkui_kbp_rename(dir.c_str(), name.c_str(), other.c_str()), kKbpExists);
    EXPECT_EQ(read_text(dir + "/" + other + ".ini"), before);
  }
}

TEST_F(Profiles, HandWrittenFilesLoadThePlayersSection) {
  // Slots are split at commas, yet a comma can also be a key. "Left = ," is the comma key itself,
  // "Keypad ,, Keypad +" is two keypad keys, and "B = B," leaves the second slot empty. "X" names
  // no key and ends unbound, and the line for "Unknown" is ignored.
  write("two.ini",
        "; a note\n"
        "[player2]\n"
        "  up = Return  \n"
        "DOWN=enter, esc\n"
        "Left = ,\n"
        "Right = Keypad ,, Keypad +\n"
        "A = Keypad +\n"
        "B = B,\n"
        "X = nothing-at-all\n"
        "Unknown = Z\n"
        "[Player1]\n"
        "Up = Q\n");
  // Sections count players from 1, so player index 1 reads [player2].
  ASSERT_EQ(tkui_kbp_load(&a, dir.c_str(), "two", "ctx", 1), kKbpDone);
  const auto& p = store.codes[1];
  EXPECT_EQ(p[0], (std::array<s32, 2>{SDL_SCANCODE_RETURN, 0}));
  EXPECT_EQ(p[1], (std::array<s32, 2>{SDL_SCANCODE_RETURN, SDL_SCANCODE_ESCAPE}));
  EXPECT_EQ(p[2], (std::array<s32, 2>{SDL_SCANCODE_COMMA, 0}));
  EXPECT_EQ(p[3], (std::array<s32, 2>{SDL_SCANCODE_KP_COMMA, SDL_SCANCODE_KP_PLUS}));
  EXPECT_EQ(p[4], (std::array<s32, 2>{SDL_SCANCODE_KP_PLUS, 0}));
  EXPECT_EQ(p[5], (std::array<s32, 2>{SDL_SCANCODE_B, 0}));
  EXPECT_EQ(p[6], (std::array<s32, 2>{0, 0}));
  EXPECT_EQ(p[7], (std::array<s32, 2>{def(&a, 1, 7, 0), 0}));  // missing keys keep their defaults
  const auto before = store.codes[0];
  // The load must fail before anything is applied, as the unchanged store below confirms.
  EXPECT_EQ(tkui_kbp_load(&a, dir.c_str(), "two", "ctx", 0), kKbpNoKeys);  // "[Player1]" is not "[player1]"
  EXPECT_EQ(store.codes[0], before);

  // Written back, Return and enter both become SDL's name of the key.
  ASSERT_EQ(tkui_kbp_save_as(&a, dir.c_str(), "back", "ctx", 1, 0), kKbpDone);
  EXPECT_NE(read_text(dir + "/back.ini").find("Down      = Return, Escape\n"), std::string::npos);
}

TEST_F(Profiles, MouseButtonsAreNamedOnlyOnTheSnes) {
  write("m.ini", "[player1]\nUp = Mouse2\n");
  for (const char* system : {"snes", "genesis"}) {
    TkuiKbpAdapter adapter = adapter_for(system);
    // Both systems read the same file. On the SNES, Mouse2 becomes 512 + 2 = 514; elsewhere the
    // name is unknown and the slot ends at 0.
    ASSERT_EQ(tkui_kbp_load(&adapter, dir.c_str(), "m", "ctx", 0), kKbpDone);
    const bool snes = std::string(system) == "snes";
    EXPECT_EQ(store.codes[0][0][0], snes ? 514 : 0) << system;
    // Replacing is allowed, since the second round writes over the first one's file.
    ASSERT_EQ(tkui_kbp_save_as(&adapter, dir.c_str(), "back", "ctx", 0, 1), kKbpDone);
    EXPECT_NE(read_text(dir + "/back.ini").find(snes ? "Up        = Mouse2\n" : "Up        = None\n"),
              std::string::npos)
        << system;
  }
}

// Every key SDL names, comma keys among them, comes back from a profile file as the same key.
TEST_F(Profiles, EveryNamedScancodeRoundTrips) {
  std::vector<s32> named;
  // Stops at 511 because the codes from 512 up stand for mouse buttons.
  for (int code = 1; code < SDL_SCANCODE_COUNT && code <= 511; ++code) {
    if (SDL_GetScancodeName(static_cast<SDL_Scancode>(code))[0] != '\0') named.push_back(code);
  }
  ASSERT_GT(named.size(), 200u);
  for (size_t first = 0; first < named.size(); first += kKeys * kSlots) {
    for (int k = 0; k < kKeys; ++k) {
      for (int s = 0; s < kSlots; ++s) {
        // Each batch takes 64 keys. In the second, where first is 64, key 5 on slot 1 takes number
        // 64 + 11 = 75.
        const size_t i = first + static_cast<size_t>(k * kSlots + s);
        // The last batch may run out of keys; its remaining slots are set to unbound, so nothing
        // is left over from the batch before.
        store.codes[3][k][s] = i < named.size() ? named[i] : 0;
      }
    }
    // Saved from player 3 and loaded onto player 0, so the original codes stay in the store to be
    // compared.
    ASSERT_EQ(tkui_kbp_save_as(&a, dir.c_str(), "all", "ctx", 3, 1), kKbpDone);
    ASSERT_EQ(tkui_kbp_load(&a, dir.c_str(), "all", "ctx", 0), kKbpDone);
    for (int k = 0; k < kKeys; ++k) {
      for (int s = 0; s < kSlots; ++s) {
        const s32 want = store.codes[3][k][s];
        // Two scancodes that share a name come back as the one SDL finds by that name.
        const s32 expected =
            want == 0 ? 0 : SDL_GetScancodeFromName(SDL_GetScancodeName(static_cast<SDL_Scancode>(want)));
        EXPECT_EQ(store.codes[0][k][s], expected) << SDL_GetScancodeName(static_cast<SDL_Scancode>(want));
      }
    }
  }
}

TEST_F(Profiles, AFailedSaveKeepsTheOldFile) {
  ASSERT_EQ(tkui_kbp_save_as(&a, dir.c_str(), "Keep", "ctx", 0, 0), kKbpDone);
  const std::string path = dir + "/Keep.ini";
  const std::string sum = sha256(path);
  // The keys must differ from those in the file; otherwise a save that went through would leave
  // the same checksum.
  store.codes[0][0][0] = SDL_SCANCODE_Z;
  for (const platform::ReplaceStep step : {platform::ReplaceStep::Write, platform::ReplaceStep::Commit,
                                           platform::ReplaceStep::Close, platform::ReplaceStep::Rename}) {
    platform::ScopedReplaceFault fault(step);
    EXPECT_EQ(tkui_kbp_save_as(&a, dir.c_str(), "Keep", "ctx", 0, 1), kKbpFailed);
  }
  {
    // A profile has a line for each of its 32 keys, far more than 64 bytes, so the write is cut
    // short.
    platform::FileSizeLimit limit(64);
    EXPECT_EQ(tkui_kbp_save_as(&a, dir.c_str(), "Keep", "ctx", 0, 1), kKbpFailed);
  }
  EXPECT_EQ(sha256(path), sum);
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++files;
  // Keep.ini alone: a failed save must also clear away any temporary file it made in the folder.
  EXPECT_EQ(files, 1u);
}

TEST_F(Profiles, AFileChangedOnDiskShowsAfterInvalidation) {
  ASSERT_EQ(tkui_kbp_save_as(&a, dir.c_str(), "Mine", "ctx", 1, 0), kKbpDone);
  store.codes[1][0][0] = SDL_SCANCODE_M;
  // This call also fills the cache with "no match", the answer that the next check relies on.
  EXPECT_EQ(in_use(1), "");
  write("Mine.ini", "[player1]\nUp = M\n");
  EXPECT_EQ(in_use(1), "");  // the cached answer holds
  tkui_kbp_invalidate();
  // The file names one key, and the others count as defaults, which is what player index 1 holds.
  // The file has no [player2], so a player without a section of their own is matched against
  // [player1].
  EXPECT_EQ(in_use(1), "Mine");
}

}  // namespace
}  // namespace sablon::testing
