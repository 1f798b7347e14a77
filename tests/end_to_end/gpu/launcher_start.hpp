// What the launcher's start tests share: a game package beside a copy of the real program, the demo packed
// into a WAD under a key made for the test, the runs of the launcher hand, and what a played run leaves in
// the user folder's game.log.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "end_to_end/gpu/window_capture.hpp"
#include "end_to_end/program_runner.hpp"
#include "import/aes128.hpp"
#include "import/hex_text.hpp"
#include "launch/wii_bindings.hpp"
#include "platform/random.hpp"
#include "support/permission_bits.hpp"
#include "support/temporary_folder.hpp"

namespace sablon::end_to_end::launcher_start {

namespace fs = std::filesystem;
using sablon::testing::TemporaryFolder;

constexpr const char* kName = "Sablon Launcher Demo";
// The launcher's OpenGL driver is unloaded with its window as well, so it is kept too.
const std::pair<std::string, std::string> kXlibKept{
    "LD_PRELOAD", "libX11.so.6 libGLX_mesa.so.0 /usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"};

inline std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

struct LauncherPackage {
  explicit LauncherPackage(const fs::path& root, const std::string& guest = "demo")
      : root(root), folder(root / "package"), user(root / "user"), key(root / "key.txt"), wad(root / "demo.wad") {
    fs::create_directories(folder);
    fs::copy_file(SABLON_PROGRAM, program());
    // A package holds the launcher's fonts and pictures beside its program, as the build lays them out.
    fs::copy(fs::path(SABLON_PROGRAM).parent_path() / "assets", folder / "assets", fs::copy_options::recursive);
    sablon::testing::write_text(folder / "game.ini",
                                std::string("[Game]\nBoot=0001000153424c4e\nGraphics=") + RENDERER_LIBRARY +
                                    "\nDspRom=@hle\nDspCoef=@hle\nUid=0x1000\nGid=0x3031\nIos=37\nImport=wad\n"
                                    "Name=" +
                                    kName + "\n");
    import::AesKey bytes;
    platform::fill_random(bytes);
    key_hex = import::encode_hex(bytes);
    sablon::testing::write_text(key, key_hex + "\n");
    std::error_code error;
    const auto made = platform::run_process(
        MAKE_WAD, {"0001000153424c4e", "3031", key.string(), wad.string(), guest_dol(guest)}, {}, error);
    EXPECT_TRUE(made && made->status == 0) << (made ? made->err : error.message());
  }
  fs::path program() const { return folder / "sablon-native"; }
  // The program that drives its own launcher by hand, copied beside the package.
  fs::path hand() const {
    const fs::path copy = folder / "sablon-launcher-hand";
    fs::copy_file(LAUNCHER_HAND, copy, fs::copy_options::overwrite_existing);
    return copy;
  }
  platform::ProcessOptions options(const std::string& script, bool hidden) const {
    platform::ProcessOptions options;
    options.environment = {{"SABLON_USER_DIR", user.string()},
                           {"ZAV_SCRIPT", script},
                           {"SABLON_SYNC_CYCLES", "20000000"},
                           {"SDL_AUDIO_DRIVER", "dummy"},
                           kXlibKept};
    if (hidden) options.environment.emplace_back("MORVIK_RENDER_HIDDEN", "1");
    return options;
  }
  platform::ProcessResult run(const std::vector<std::string>& arguments, const std::string& script,
                              bool hidden = true) const {
    std::error_code error;
    auto result = platform::run_process(program().string(), arguments, options(script, hidden), error);
    EXPECT_TRUE(result) << error.message();
    return result.value_or(platform::ProcessResult{});
  }
  // The key and the WAD set and imported by a launcher script, as by an earlier start.
  void install() const {
    const auto imported = run({}, "media-key:" + key.string() + ";media:" + wad.string() + ";wait-ready");
    ASSERT_EQ(imported.status, 0) << read_text(user / "game.log");
  }
  fs::path starts() const { return user / "nand/0001000153424c4e/title/00010001/53424c4e/data/starts"; }
  std::string starts_hex() const {
    std::error_code error;
    const auto xxd = platform::run_process("/usr/bin/xxd", {"-p", starts().string()}, {}, error);
    EXPECT_TRUE(xxd) << error.message();
    return xxd ? xxd->out : "";
  }
  fs::path root, folder, user, key, wad;
  std::string key_hex;
};

// The distinct colours of a picture, as ImageMagick counts them; 0 when it cannot be read. A frame in
// which nothing was drawn holds one or two.
inline int colours_of(const fs::path& picture) {
  std::error_code error;
  const auto counted =
      platform::run_process("/usr/bin/convert", {picture.string(), "-format", "%k", "info:"}, {}, error);
  return counted && counted->status == 0 ? std::atoi(counted->out.c_str()) : 0;
}

// The demo's clear colour and its cube, as the demo's window test reads them.
inline bool near(const Rgb& a, const Rgb& b, int within) {
  return std::abs(a.r - b.r) <= within && std::abs(a.g - b.g) <= within && std::abs(a.b - b.b) <= within;
}
inline bool grey(const Rgb& p) {
  return std::abs(p.r - p.g) <= 10 && std::abs(p.g - p.b) <= 10 && std::min({p.r, p.g, p.b}) > 24;
}
constexpr Rgb kClearColour{16, 32, 64};

// A launcher start's JSON lines in game.log: the launch decision, naming the key's file only, then the
// run's end line with status 0 last (the renderer's own reports of its stop follow that on standard error).
inline void expect_played(const std::string& log) {
  const auto lines = lines_of(log);
  std::vector<std::string> json;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(json),
               [](const std::string& line) { return line.starts_with("{"); });
  ASSERT_FALSE(json.empty()) << log;
  EXPECT_TRUE(json.back().starts_with("{\"sablon_run\":\"end\"")) << json.back();
  EXPECT_NE(json.back().find("\"status\":0"), std::string::npos) << json.back();
  const auto decision = std::find_if(json.begin(), json.end(),
                                     [](const std::string& line) { return line.starts_with("{\"launch_decision\""); });
  ASSERT_NE(decision, json.end()) << log;
  EXPECT_NE(decision->find("\"common_key\":\"wii-common-key.bin\""), std::string::npos) << *decision;
}

// Play ran the demo to its end, and the demo found nothing wrong in the memory the run left.
inline void expect_demo_ran(const std::string& log, const fs::path& dump) {
  expect_played(log);
  EXPECT_EQ(static_cast<s32>(dump_word(read_dump(dump), guest_symbols("demo").at("demo_error"))), 0);
}

// A run of the launcher hand in one of its modes, with no script: HOME is the test's folder, the built-in
// browser's start, which holds the WAD and the key files; no desktop bus, so that no desktop picker is
// reachable. With `captures` named, the display is pictured all along into it.
// The hand's count of the launcher's frames: it looked at some, and every one of them was drawn.
inline void expect_every_frame_drawn(const std::string& log) {
  const std::string prefix = "[hand] frames shown: ";
  const auto at = log.rfind(prefix);
  ASSERT_NE(at, std::string::npos) << "the hand noted no count of frames";
  int shown = 0, undrawn = -1;
  std::sscanf(log.c_str() + at + prefix.size(), "%d, undrawn: %d", &shown, &undrawn);
  EXPECT_GT(shown, 0);
  EXPECT_EQ(undrawn, 0) << "frames shown with nothing drawn in them, of " << shown;
}

inline platform::ProcessOptions hand_options(const LauncherPackage& package, const std::string& mode, bool hidden,
                                             const std::vector<std::pair<std::string, std::string>>& more) {
  platform::ProcessOptions options = package.options("", hidden);
  options.environment.emplace_back("SABLON_HAND", mode);
  options.environment.emplace_back("HOME", package.root.string());
  options.environment.emplace_back("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (package.root / "no-bus").string());
  options.environment.insert(options.environment.end(), more.begin(), more.end());
  return options;
}
struct HandRun {
  platform::ProcessResult run;
  std::string log;                 // the user folder's game.log
  std::vector<std::string> notes;  // its "[hand] MODE: " lines, without that
};
inline HandRun hand_run(const LauncherPackage& package, const std::string& mode, platform::ProcessResult run) {
  HandRun hand{std::move(run), read_text(package.user / "game.log"), {}};
  const std::string prefix = "[hand] " + mode + ": ";
  for (const std::string& line : lines_of(hand.log))
    if (line.starts_with(prefix)) hand.notes.push_back(line.substr(prefix.size()));
  return hand;
}
inline HandRun run_hand(const LauncherPackage& package, const std::string& mode,
                        const std::vector<std::string>& arguments, const fs::path& captures = {},
                        const std::vector<std::pair<std::string, std::string>>& more = {}) {
  const platform::ProcessOptions options = hand_options(package, mode, captures.empty(), more);
  if (!captures.empty())
    return hand_run(package, mode, run_capturing(package.hand().string(), arguments, captures, options, kName));
  std::error_code error;
  const auto run = platform::run_process(package.hand().string(), arguments, options, error);
  EXPECT_TRUE(run) << error.message();
  return hand_run(package, mode, run.value_or(platform::ProcessResult{}));
}

}  // namespace sablon::end_to_end::launcher_start
