// Pictures of the virtual display taken while a program runs, read as plain RGB images.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/types.hpp"
#include "platform/process.hpp"

namespace sablon::end_to_end {

struct Rgb {
  int r = 0, g = 0, b = 0;
};

struct Screen {
  int width = 0, height = 0;
  std::vector<u8> rgb;
  Rgb at(int x, int y) const {
    const auto i = (static_cast<std::size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

// A binary PPM as `import` writes it (P6, maximum 255).
inline std::optional<Screen> read_ppm(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maximum = 0;
  Screen screen;
  if (!(in >> magic >> screen.width >> screen.height >> maximum) || magic != "P6" || maximum != 255) return {};
  in.get();
  screen.rgb.resize(static_cast<std::size_t>(screen.width) * screen.height * 3);
  if (!in.read(reinterpret_cast<char*>(screen.rgb.data()), static_cast<std::streamsize>(screen.rgb.size()))) return {};
  return screen;
}

// The rectangle of the screen that is not black: the window's picture on the bare virtual display.
struct Box {
  int left = 0, top = 0, right = -1, bottom = -1;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

inline Box lit_box(const Screen& screen) {
  Box box{screen.width, screen.height, -1, -1};
  for (int y = 0; y < screen.height; ++y) {
    for (int x = 0; x < screen.width; ++x) {
      const Rgb p = screen.at(x, y);
      if (std::max({p.r, p.g, p.b}) <= 8) continue;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x);
      box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

// Runs the program with its arguments in the background and takes a picture of the whole display every
// fifth of a second until it ends, into `folder`/screen-N.ppm. With a window name, each time also the
// windows of that name and the processes they belong to (`xdotool getwindowpid`) go to
// `folder`/windows.txt as "WINDOW PID" lines, and the program's process id to `folder`/pid. What the
// program wrote and its status come back as the run's.
// Runs a bash `script` whose positional parameters are `program` and its `arguments` ("$@" runs it).
inline platform::ProcessResult run_script(const std::string& script, const std::string& program,
                                          const std::vector<std::string>& arguments,
                                          const platform::ProcessOptions& options) {
  std::vector<std::string> shell{"-c", script, "script", program};
  shell.insert(shell.end(), arguments.begin(), arguments.end());
  std::error_code error;
  auto run = platform::run_process("/bin/bash", shell, options, error);
  EXPECT_TRUE(run) << error.message();
  return run.value_or(platform::ProcessResult{});
}

inline platform::ProcessResult run_capturing(const std::string& program, const std::vector<std::string>& arguments,
                                             const std::filesystem::path& folder,
                                             const platform::ProcessOptions& options,
                                             const std::string& window_name = {}) {
  // The windows are looked for on their own, far more often than pictures are taken (a picture of the whole
  // display takes a while on a loaded machine), so that a window that is up for a moment is still seen.
  const std::string script =
      "\"$@\" & run=$!\n"
      "echo \"$run\" >\"$CAPTURE_FOLDER/pid\"\n"
      "watcher=\n"
      "if [ -n \"$CAPTURE_WINDOW_NAME\" ]; then\n"
      "  while kill -0 \"$run\" 2>/dev/null; do\n"
      "    for window in $(xdotool search --name \"$CAPTURE_WINDOW_NAME\" 2>/dev/null); do\n"
      "      echo \"$window $(xdotool getwindowpid \"$window\" 2>/dev/null)\"\n"
      "    done\n"
      "    sleep 0.01\n"
      "  done >>\"$CAPTURE_FOLDER/windows.txt\" &\n"
      "  watcher=$!\n"
      "fi\n"
      "n=0\n"
      "while kill -0 \"$run\" 2>/dev/null; do\n"
      "  import -window root -depth 8 \"ppm:$CAPTURE_FOLDER/screen-$n.ppm\" && n=$((n + 1))\n"
      "  sleep 0.2\n"
      "done\n"
      "wait \"$run\"\n"
      "status=$?\n"
      "[ -z \"$watcher\" ] || wait \"$watcher\"\n"
      "exit $status\n";
  platform::ProcessOptions with_folder = options;
  with_folder.environment.emplace_back("CAPTURE_FOLDER", folder.string());
  with_folder.environment.emplace_back("CAPTURE_WINDOW_NAME", window_name);
  return run_script(script, program, arguments, with_folder);
}

// The pictures `run_capturing` left, in the order they were taken.
inline std::vector<Screen> captured_screens(const std::filesystem::path& folder) {
  std::vector<Screen> screens;
  for (int n = 0;; ++n) {
    const auto path = folder / ("screen-" + std::to_string(n) + ".ppm");
    if (!std::filesystem::exists(path)) break;
    if (auto screen = read_ppm(path)) screens.push_back(std::move(*screen));
  }
  return screens;
}

}  // namespace sablon::end_to_end
