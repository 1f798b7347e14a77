// The setup progress window's texts: its title, the job message and how much of it fits two lines.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

struct LauncherModel;

namespace launcher_progress {

// Pixel height of two lines of text wrapped at `wrap` pixels.
using WrappedHeight = std::function<float(std::string_view text, float wrap)>;

// The message buffer's room, terminator included.
inline constexpr std::size_t kMessageRoom = 260;

// The job's own title, else the host's import caption, else "Setup".
const char* title(const LauncherModel& m);
// "Please wait — <game> is working. Do not close this window."; once the window's close has been taken
// (it waits for the job), the request not to close is left out.
std::string wait_line(const LauncherModel& m, bool close_taken = false);
// The job's message, or "Working…" while it has none.
const char* message(const LauncherModel& m);
// A message that warns the user is drawn in the warning colour.
bool message_warns(std::string_view text);
// The bar's fill: the worker's progress when it reports one, else the running animation. `shown` is what
// the bar showed on the frame before, negative at a job's start: once the worker reports, the bar never
// falls back below it, also not from where the animation had got to.
float bar_value(const LauncherModel& m, float& shown);

// `text` when it fits `limit` pixels high at `wrap` pixels wide; else its longest prefix, cut between UTF-8
// characters, that fits with "…" after it. The result never exceeds kMessageRoom - 1 bytes.
std::string cut_to_height(std::string_view text, float wrap, float limit, const WrappedHeight& height);

}  // namespace launcher_progress
