#include "launcher/screens/game/progress_text.hpp"

#include <algorithm>
#include <vector>

#include "launcher/model/model_record.hpp"

namespace launcher_progress {

namespace {

bool empty(const char* text) { return text == nullptr || text[0] == '\0'; }

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

}  // namespace

const char* title(const LauncherModel& m) {
  if (!empty(m.job_title)) return m.job_title;
  if (!empty(m.media_import_button)) return m.media_import_button;
  return "Setup";
}

std::string wait_line(const LauncherModel& m, bool close_taken) {
  std::string line = "Please wait \xE2\x80\x94 ";
  line += empty(m.title) ? "this game" : m.title;
  line += close_taken ? " is working." : " is working. Do not close this window.";
  return line;
}

const char* message(const LauncherModel& m) { return empty(m.status_text) ? "Working\xE2\x80\xA6" : m.status_text; }

bool message_warns(std::string_view text) {
  return text.starts_with("WARNING") || text.find("Do not close") != std::string_view::npos ||
         text.find("DO NOT") != std::string_view::npos;
}

float bar_value(const LauncherModel& m) {
  if (m.job_progress >= 0.0f) return m.job_progress;
  // A band that sweeps across the bar with the poll's phase, and, being below zero at every phase, never a
  // fill that could read as done work.
  return -(1.0f + m.job_phase);
}

std::string break_at_spaces(std::string_view text, float wrap, const LineWidth& width) {
  std::string out(text);
  std::size_t line = 0;                   // where the current line starts
  std::size_t space = std::string::npos;  // the last space of the current line
  for (std::size_t at = 0; at <= out.size(); ++at) {
    const bool word_ends = at == out.size() || out[at] == ' ' || out[at] == '\n';
    if (!word_ends) continue;
    const std::string_view so_far = std::string_view(out).substr(line, at - line);
    if (space != std::string::npos && width(so_far) > wrap) {
      out[space] = '\n';
      line = space + 1;
    }
    if (at == out.size()) break;
    if (out[at] == '\n') {
      line = at + 1;
      space = std::string::npos;
    } else {
      space = at;
    }
  }
  return out;
}

std::string cut_to_height(std::string_view text, float wrap, float limit, const WrappedHeight& height) {
  constexpr std::size_t room = kMessageRoom - 1;
  if (text.size() <= room && height(text, wrap) <= limit) return std::string(text);
  // The places a cut may fall: the start, before any byte that does not continue a UTF-8 sequence, and at
  // the end, leaving room for the ellipsis.
  const std::size_t most = std::min(text.size(), room - kEllipsis.size());
  std::vector<std::size_t> cuts;
  cuts.reserve(most + 1);
  for (std::size_t i = 0; i <= most; ++i) {
    if (i == 0 || i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) cuts.push_back(i);
  }
  std::string candidate;
  const auto fits = [&](std::size_t length) {
    candidate.assign(text.substr(0, length));
    candidate += kEllipsis;
    return height(candidate, wrap) <= limit;
  };
  // The empty prefix always stands: a window too narrow for anything still shows the ellipsis.
  std::size_t lo = 0;
  std::size_t hi = cuts.size() - 1;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo + 1) / 2;
    if (fits(cuts[mid])) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  std::string out(text.substr(0, cuts[lo]));
  out += kEllipsis;
  return out;
}

}  // namespace launcher_progress
