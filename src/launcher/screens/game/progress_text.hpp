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
// The bar's value: the job's fraction once the worker reports one (which the model's poll keeps from
// falling back), else a value below zero, which the bar draws as a sweeping band, not as progress.
float bar_value(const LauncherModel& m);

// Pixel width of one line of text.
using LineWidth = std::function<float(std::string_view text)>;

// `text` with some of its spaces turned into line feeds, so that no line passes `wrap` pixels while a
// break at a space can help: lines break at spaces only, so that a word keeps its punctuation
// ("minutes)..." is never left as "minutes)." and ".."). A word wider than a line stands on a line of its
// own. The text keeps its length.
std::string break_at_spaces(std::string_view text, float wrap, const LineWidth& width);

// `text` when it fits `limit` pixels high at `wrap` pixels wide; else its longest prefix, cut between UTF-8
// characters, that fits with "…" after it. The result never exceeds kMessageRoom - 1 bytes.
std::string cut_to_height(std::string_view text, float wrap, float limit, const WrappedHeight& height);

}  // namespace launcher_progress
