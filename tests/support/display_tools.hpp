// The X programs of the test display (xdotool, ImageMagick's import, xprop, xkbcomp, openbox), run as a
// person's hands and eyes on a program's windows. A Linux program runs them through the shell; a Windows
// program under Wine asks the display's side to run them (cmake/wine-run gives it that side), since
// Wine can start a Linux program but not wait for one. Either way the X programs act on the program's
// X windows through the X server.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/process.hpp"

namespace sablon::testing {

// Runs `command` with the Linux shell, as std::system does on Linux, and waits for its end: answers its
// exit status, or -1 when it could not be run (on Windows: no display side, which the test then names).
int display_command(const std::string& command);
// The same, started in the background: answers at once whether it started.
bool display_command_in_background(const std::string& command);

// What `command` printed on its standard output, or nothing when it could not be run or failed.
std::optional<std::string> display_output(const std::string& command);
// The Linux program `program` run with `args` (no shell between on Linux): its status and what it wrote;
// the test fails when it cannot run. A file among `args` is named by its display_path.
platform::ProcessResult run_tool(const std::string& program, const std::vector<std::string>& args);
// What it printed; the test also fails when it fails.
std::string tool_out(const std::string& program, const std::vector<std::string>& args);

// The path by which the display's programs reach the file at `path` (UTF-8; a Windows path on Windows).
std::string display_path(const std::string& path);
// `text` quoted for the shell as one word.
std::string shell_word(const std::string& text);

// The X window that Wine made for a native window of this program (from the property it keeps on it);
// 0 when it has none. Only a Windows build has one to ask about.
unsigned long wine_x11_window(void* native_window);

}  // namespace sablon::testing
