// The binding adapter over every console that keeps its bindings in its own files: edits go to the
// console's store, a new process shows the same labels, and the lines of the files that are not the
// store's survive.
#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_keycode.h>
#include <SDL3/SDL_scancode.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "launcher/binds/binds.hpp"
#include "launcher/model/model.hpp"
#include "launcher_host/launcher_host.hpp"
#include "platform/process.hpp"
#include "stores/outside_tools.hpp"
#include "support/linux_tools.hpp"
#include "support/temporary_folder.hpp"

namespace sablon::testing {
namespace {

// Drives the launcher's binding adapter against files in temporary folders, with two of the tests
// run for every row of a console table. A run may seed the files, then loads a model from them,
// edits it through the adapter's setters and checks both the model and the text left on disk. The
// main test also reloads in a child process, so labels that match there must have come from the
// files and not from the editing process's memory. Host settings and capabilities have to be set
// before the load, because the model is initialised from them at that point.
constexpr const char* kGuid = "03000000de280000ff11000001000000";

// Null members switch steps off. Without foreign the binding file does not exist before the load,
// without pad_file no mapping file is seeded, and without ini_check the configparser step is
// skipped. ini_check is a Python expression over the parsed file c, and ini_expect is the exact
// printed output, newline included.
struct ConsoleCase {
  const char* id;
  const char* file;       // the binding file
  int rows;               // rows the adapter labels
  const char* foreign;    // lines of the binding file that are not the store's; null when it is rewritten whole
  const char* pad_file;   // the gamepad mapping file the console keeps beside it, or null
  const char* ini_check;  // what configparser reads from the binding file; null for files that are not INI
  const char* ini_expect;
};

// Other tests pick rows by position (0 psx, 2 n64, 3 nes), so a row inserted above those would
// silently change what they test. The expected texts follow the edits made below: psx prints row 0
// as "," and row 1 as "Down, Keypad ,", while genesis stores scancodes, so its comma key reads
// back as 54.
const ConsoleCase kConsoles[] = {
    {"psx", "keybinds.ini", 24, nullptr, "input.ini", "c['player1']['up'], c['player1']['down']", ", Down, Keypad ,\n"},
    {"ps2", "keybinds.ini", 24, nullptr, "input.ini", "c['player1']['up']", ",\n"},
    {"n64", "input.cfg", 18, nullptr, "input.ini", nullptr, nullptr},
    {"nes", "keybinds.ini", 8, "[gamepad1]\na = b\nforeign = 1\n\n[runner]\nforeign = 2\n", nullptr,
     "c['player1']['up'], c['gamepad1']['foreign']", ", 1\n"},
    {"genesis", "settings.ini", 12, "[video]\nforeign = 3\n\n[input.p1]\nforeign = 4\n", nullptr,
     "c['input.p1']['key.Up'], c['video']['foreign']", "54 3\n"},
    {"gb", "runtime_prefs.ini", 8, "foreign.volume=3\n# foreign comment\n", nullptr, nullptr, nullptr},
    {"gbc", "runtime_prefs.ini", 8, "foreign.palette=2\n", nullptr, nullptr, nullptr},
    {"snes", "keybinds.ini", 12, nullptr, nullptr, "c['player1']['up']", ",\n"},
    {"gba", "keybinds.ini", 10, nullptr, "input.ini", "c['player1']['up']", ",\n"},
    {"3do", "keybinds.ini", 11, nullptr, nullptr, "c['player1']['up']", ",\n"},
    {"psp", "keybinds.ini", 12, nullptr, nullptr, "c['player1']['up']", ",\n"},
};

// The Fullscreen hotkey is written to [KeyMap], so that edit lands in a section which already
// holds a foreign line.
constexpr const char* kConfigForeign = "[Video]\nforeign = 5\n[KeyMap]\nforeign = 6\n";
constexpr const char* kPadForeign = "[controller]\nforeign = 7\n\n[gamepad3]\nforeign = 8\n";

// This is not the same set as the rows with a pad_file: snes and genesis get a gamepad here
// although the table names no mapping file for them.
bool has_pad(const std::string& id) {
  return id == "psx" || id == "ps2" || id == "n64" || id == "gba" || id == "snes" || id == "genesis";
}

// Every label of player 1 as one text.
std::string labels(const LauncherModel& m, int rows) {
  // A row reads key|second key|pad|second pad. Index 0 is player 1 here, while the adapter's
  // setters count players from 1.
  std::string text;
  for (int r = 0; r < rows; ++r) {
    text += std::string(m.key_labels[0][r]) + "|" + m.alt_key_labels[0][r] + "|" + m.pad_labels[0][r] + "|" +
            m.alt_pad_labels[0][r] + "\n";
  }
  for (int h : {0, 1}) text += std::string(m.hotkey_labels[h]) + "\n";
  return text;
}

// The lines `before` had that `after` lacks, as diff reports them (through the kept run of the Linux
// build where diff cannot run).
std::vector<std::string> removed_lines(const std::string& before, const std::string& after) {
  // diff ends with 0 for equal files and 1 for differing ones; a higher status means it failed,
  // and its output would then prove nothing about lost lines.
  const auto result = ios::testing::run_kept_tool(
      "diff before after",
      {{"before", outside_tools::bytes_of(read_text(before))}, {"after", outside_tools::bytes_of(read_text(after))}});
  EXPECT_TRUE(result.status == 0 || result.status == 1) << result.output;
  std::vector<std::string> removed;
  std::string_view out = result.output;
  // Walks the output line by line without copying it; the views point into result.output, which
  // outlives the loop. A last line without a newline gives npos, so the whole rest is taken and
  // the loop ends.
  while (!out.empty()) {
    const size_t end = out.find('\n');
    const std::string_view line = out.substr(0, end);
    if (line.starts_with("< ")) removed.emplace_back(line.substr(2));
    out = end == std::string_view::npos ? std::string_view{} : out.substr(end + 1);
  }
  return removed;
}

// Replaces the whole file. Binary mode keeps "\n" as one byte on Windows too, and the temporary
// stream is closed by the end of the statement, so the text can be read straight afterwards.
void write_file(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// One launcher start on a folder; a second object on the same folder acts as a restart. The host
// config points into the config and binding strings of this object, so it must not be copied or
// moved, nor those strings changed, once it is built.
struct StoreRun {
  LauncherTestHost host;
  LauncherModel model{};
  std::string config;
  std::string binding;
  StoreRun(const ConsoleCase& c, const TemporaryFolder& folder) : host(c.id) {
    config = folder.file("config.ini");
    binding = folder.file(c.file);
    host.config.settings_path = config.c_str();
    host.config.keybinds_path = binding.c_str();
  }
  ~StoreRun() { launcher_model_release(&model); }
  // The controller choice is copied in after the init, which sets up the model, and before the
  // bindings load, so that the load already sees each player's gamepad. With null players the
  // model keeps what the init gave it.
  void load(const LauncherSettings* players) {
    launcher_model_init(&model, &host.settings, &host.config, nullptr);
    if (players != nullptr) {
      std::memcpy(model.settings.controller_source, players->controller_source, sizeof players->controller_source);
      std::memcpy(model.settings.controller_guid, players->controller_guid, sizeof players->controller_guid);
    }
    launcher_binds_load(&model, config.c_str(), binding.c_str());
  }
};

TEST(ConsoleStores, EditsReachTheConsolesFilesAndANewProcessShowsThem) {
  for (const ConsoleCase& c : kConsoles) {
    SCOPED_TRACE(c.id);
    TemporaryFolder folder{std::string("stores-") + c.id};
    StoreRun run(c, folder);
    write_file(run.config, kConfigForeign);
    if (c.foreign != nullptr) write_file(run.binding, c.foreign);
    const std::string pads = c.pad_file != nullptr ? folder.file(c.pad_file) : "";
    if (!pads.empty()) write_file(pads, kPadForeign);
    const std::string originals = folder.file("originals");
    std::filesystem::create_directory(originals);
    // Copies are taken before the load, so they hold the seeded text even if loading itself
    // rewrites a file. A binding file that was not seeded has no copy and is left out of the later
    // comparison.
    for (const std::string& path : {run.config, run.binding, pads}) {
      if (path.empty() || !std::filesystem::exists(path)) continue;
      // Made again where the test's child does its steps again (Windows).
      const std::string original = originals + "/" + std::filesystem::path(path).filename().string();
      std::filesystem::remove(original);
      std::filesystem::copy_file(path, original);
    }

    LauncherSettings players{};
    if (has_pad(c.id)) {
      players.controller_source[0] = kSourceGamepad;
      std::strcpy(players.controller_guid[0], kGuid);
    }
    run.load(&players);
    LauncherModel& m = run.model;
    // A failed ASSERT leaves the whole test, so the consoles further down the table would not run,
    // whereas a failed EXPECT lets the loop go on.
    ASSERT_FALSE(host_array_bindings(&m));
    // Players count from 1, rows and slots from 0: this sets player 1's first row, and the next
    // call sets slot 1 of the second row. A comma also separates the keys of a list, so "Down,
    // Keypad ," has to load again as two keys and not three.
    launcher_binds_set_button(&m, 1, 0, SDL_SCANCODE_COMMA);
    launcher_binds_set_button_slot(&m, 1, 1, 1, SDL_SCANCODE_KP_COMMA);
    launcher_binds_set_pad_button(&m, 1, 1, 1, 3, 0);
    launcher_binds_set_pad_button(&m, 1, 2, 2, 4, 1);
    launcher_binds_set_pad_button_slot(&m, 1, 3, 1, 1, 0, 0);
    launcher_binds_set_field(&m, 1, 4, 1, 1, SDL_SCANCODE_HOME);
    launcher_binds_set_hotkey(&m, 0, SDLK_HASH, SDL_KMOD_LSHIFT);
    EXPECT_STREQ(m.key_labels[0][0], ",");
    const std::string id = c.id;
    // The second key of a row is checked by name for these four alone. For the other consoles it
    // is covered only by comparing the labels before and after the restart.
    if (id == "psx" || id == "ps2" || id == "gb" || id == "gbc") {
      EXPECT_STREQ(m.alt_key_labels[0][1], "Keypad ,");
    }
    const std::string shown = labels(m, c.rows);

    TemporaryFolder out{"stores-child"};
    const std::string child_labels = out.file("labels");
    // The child's memory is not shared with the parent, so it hands its labels back through a file
    // and its success through the exit status. It passes the same players as the parent, since the
    // fresh host knows nothing of the gamepad set above.
    const int status = platform::run_in_child([&] {
      StoreRun fresh(c, folder);
      fresh.load(&players);
      std::ofstream(child_labels, std::ios::binary) << labels(fresh.model, c.rows);
      return 0;
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(read_text(child_labels), shown);

    // The lines no store owns are all still there.
    for (const std::string& path : {run.config, run.binding, pads}) {
      const std::string original = originals + "/" + std::filesystem::path(path).filename().string();
      // The test for an empty path is needed: with no file name, original would be the originals
      // folder itself, which exists.
      if (path.empty() || !std::filesystem::exists(original)) continue;
      // Edits may replace or reformat lines of their own, so a removed line counts as a loss only
      // if it carries the word "foreign".
      for (const std::string& line : removed_lines(original, path))
        EXPECT_EQ(line.find("foreign"), std::string::npos) << path << ": " << line;
    }
    // Left Shift is written as plain "Shift", and the # after it has to stay part of the value.
    // The Python check below reads the same value back, beside the seeded 5.
    EXPECT_NE(read_text(run.config).find("Fullscreen = Shift+#\n"), std::string::npos);
    EXPECT_EQ(python_ini(run.config, "c['KeyMap']['Fullscreen'], c['Video']['foreign']"), "Shift+# 5\n");
    if (!pads.empty()) {
      EXPECT_EQ(python_ini(pads, "c['controller']['foreign'], c['gamepad3']['foreign']"), "7 8\n");
    }
    if (c.ini_check != nullptr) {
      EXPECT_EQ(python_ini(run.binding, c.ini_check), c.ini_expect);
    }
  }
}

TEST(ConsoleStores, Ps1AssistKeysReadWholeKeyNamesFromKeyMap) {
  TemporaryFolder folder{"assist"};
  const ConsoleCase psx = kConsoles[0];
  StoreRun run(psx, folder);
  // Each value tests one rule: the comment after "Keypad +" is cut off, a lone # is a key and not
  // a comment, a comma is a key name, and "Ctrl+F9" is a chord and not a single key, so it loads
  // as 0.
  write_file(run.config, "[KeyMap]\nRewind = Keypad +  # mine\nSaveStateMenu = #\nTurbo = ,\nTurboToggle = Ctrl+F9\n");
  run.host.config.cap_host_shortcuts = 4;
  run.load(nullptr);
  const s32* keys = run.model.settings.host_shortcut_key;
  EXPECT_EQ(std::vector<s32>(keys, keys + 4), (std::vector<s32>{SDL_SCANCODE_KP_PLUS, SDL_SCANCODE_NONUSHASH,
                                                                SDL_SCANCODE_COMMA, 0}));  // SDL names 50 "#"
  EXPECT_STREQ(SDL_GetScancodeName(SDL_SCANCODE_NONUSHASH), "#");
  EXPECT_EQ(std::vector<s32>(run.model.host_shortcut_default_key, run.model.host_shortcut_default_key + 4),
            (std::vector<s32>{SDL_SCANCODE_F8, SDL_SCANCODE_F7, SDL_SCANCODE_TAB, SDL_SCANCODE_F9}));
  // Shortcut 1 is SaveStateMenu and 2 is Turbo; key 0 clears a shortcut, which the file records as
  // "None". Index 4 lies just past the four shortcuts compared above.
  launcher_binds_set_assist_key(&run.model, 1, SDL_SCANCODE_APOSTROPHE);
  launcher_binds_set_assist_key(&run.model, 2, 0);
  launcher_binds_set_assist_key(&run.model, 4, SDL_SCANCODE_A);
  EXPECT_EQ(python_ini(run.config, "c['KeyMap']['SaveStateMenu'], c['KeyMap']['Turbo']"), "' None\n");
  // A second load from the same folder must find the edited key 1 and also key 0, whose line no
  // edit touched.
  StoreRun again(psx, folder);
  again.host.config.cap_host_shortcuts = 4;
  again.load(nullptr);
  EXPECT_EQ(again.model.settings.host_shortcut_key[1], SDL_SCANCODE_APOSTROPHE);
  EXPECT_EQ(again.model.settings.host_shortcut_key[0], SDL_SCANCODE_KP_PLUS);
}

TEST(ConsoleStores, NesCameraKeysAndTheLightGun) {
  TemporaryFolder folder{"nes-camera"};
  StoreRun run(kConsoles[3], folder);
  run.load(nullptr);
  // Nothing was written to the folder before the load, so these are the defaults. Camera entry 6
  // is the one stored as zoom_in.
  EXPECT_STREQ(run.model.camera_labels[6], "Keypad +");
  EXPECT_TRUE(run.model.zapper_mouse);
  launcher_binds_set_camera(&run.model, 6, SDL_SCANCODE_COMMA);
  launcher_binds_set_camera(&run.model, 12, SDL_SCANCODE_A);
  EXPECT_STREQ(run.model.camera_labels[6], ",");
  launcher_model_toggle_zapper_mouse(&run.model);
  EXPECT_FALSE(run.model.zapper_mouse);
  EXPECT_EQ(python_ini(run.binding, "c['camera']['zoom_in'], c['zapper']['mouse'], c['zapper']['crosshair']"),
            ", false true\n");
  launcher_binds_reset_camera(&run.model);
  EXPECT_STREQ(run.model.camera_labels[6], "Keypad +");

  // A host that keeps the bindings keeps the light-gun options in its record and opens no file.
  TemporaryFolder hosted{"nes-hosted"};
  StoreRun host_run(kConsoles[3], hosted);
  host_run.host.config.cap_host_bindings = 1;
  // In this record -1 means off: the crosshair loads as false, and switching the mouse off below
  // stores -1 as well.
  host_run.host.settings.zapper_crosshair_override = -1;
  host_run.load(nullptr);
  EXPECT_TRUE(host_run.model.zapper_mouse);
  EXPECT_FALSE(host_run.model.zapper_crosshair);
  launcher_model_toggle_zapper_mouse(&host_run.model);
  EXPECT_EQ(host_run.model.settings.zapper_mouse_override, -1);
  EXPECT_FALSE(std::filesystem::exists(host_run.binding));
}

TEST(ConsoleStores, AnN64HostThatKeepsBindingsStillUsesTheN64Store) {
  TemporaryFolder folder{"n64-hosted"};
  StoreRun run(kConsoles[2], folder);
  run.host.config.cap_host_bindings = 1;
  run.load(nullptr);
  // A copy by value, so the memcmp below shows that the edit left the host's key array alone even
  // though the host claims to keep bindings.
  const LauncherSettings before = run.model.settings;
  launcher_binds_set_button(&run.model, 1, 0, SDL_SCANCODE_COMMA);
  EXPECT_EQ(std::memcmp(before.binding_key, run.model.settings.binding_key, sizeof before.binding_key), 0);
  // Row 0 is A, slot 0 is its first key, and 54 is SDL's scancode for the comma.
  EXPECT_NE(read_text(run.binding).find("kb.A.0=key:54\n"), std::string::npos);
  EXPECT_STREQ(run.model.key_labels[3][0], ",");  // the keyboard is shared by every N64 player
}

TEST(ConsoleStores, AnUnreadableBindingFileIsNeverWritten) {
  for (const ConsoleCase& c : kConsoles) {
    SCOPED_TRACE(c.id);
    TemporaryFolder folder{std::string("unreadable-") + c.id};
    StoreRun run(c, folder);
    // 5 << 20 is 5,242,880 bytes on a single line. The load, an edit of player 1 and a reset of
    // player 2 must all leave the file's hash as it was.
    write_file(run.binding, std::string(5u << 20, '#'));
    const std::string sum = sha256(run.binding);
    run.load(nullptr);
    launcher_binds_set_button(&run.model, 1, 0, SDL_SCANCODE_COMMA);
    launcher_binds_reset_player(&run.model, 2);
    EXPECT_EQ(sha256(run.binding), sum);
  }
}

}  // namespace
}  // namespace sablon::testing
