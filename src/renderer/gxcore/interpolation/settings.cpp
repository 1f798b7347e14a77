/*
 * Turns raw setting text into step counts, ranges, switches and blend weights. Null and empty text
 * is dealt with before any conversion, so the conversions never receive a null pointer. The
 * functions keep no state and need no order of calls.
 */
#include "renderer/gxcore/interpolation/settings.hpp"

#include <cstdlib>

#include "renderer/orlith/frame/frame_interp.hpp"

namespace orlith::gfx::frame_interp {

namespace {

bool is_empty(const char* text) { return text == nullptr || text[0] == '\0'; }

// The standard conversion, which also accepts leading blanks and a sign; base 10 only.
std::uint64_t to_unsigned(const char* text, char** end) { return std::strtoull(text, end, 10); }

}  // namespace

int clamp_steps(int n) { return n < kMinSteps ? kMinSteps : (n > kMaxSteps ? kMaxSteps : n); }

bool parse_switch(const char* text) { return !is_empty(text) && text[0] != '0'; }

int parse_steps(const char* text) {
  if (is_empty(text)) return kMinSteps;
  const std::uint64_t value = to_unsigned(text, nullptr);
  if (value == 0) return kMinSteps;
  // Compared while still 64 bits wide: a wrapped "-1" has to become kMaxSteps before the narrowing
  // cast.
  if (value > static_cast<std::uint64_t>(kMaxSteps)) return kMaxSteps;
  return static_cast<int>(value);
}

TraceRange parse_trace(const char* text) {
  TraceRange range;
  if (is_empty(text)) return range;
  char* end = nullptr;
  range.first = to_unsigned(text, &end);
  range.last = range.first;
  // For "5-9" the first conversion stops at '-' and the second starts just past it. Other trailing
  // text is ignored, so "5x" stays 5 to 5.
  if (end != nullptr && *end == '-') range.last = to_unsigned(end + 1, nullptr);
  return range;
}

double parse_weight(const char* text) {
  if (is_empty(text)) return 0.5;
  return std::strtod(text, nullptr);
}

int parse_pacing(const char* text) {
  if (is_empty(text)) return -1;
  return text[0] == '0' ? 0 : 1;
}

std::uint64_t parse_unsigned(const char* text) { return is_empty(text) ? 0 : to_unsigned(text, nullptr); }

DumpSettings parse_dump(const char* directory, const char* from, const char* to) {
  DumpSettings dump;
  dump.directory = is_empty(directory) ? nullptr : directory;
  dump.from = parse_unsigned(from);
  dump.to = parse_unsigned(to);
  return dump;
}

bool dump_selects(const DumpSettings& dump, std::uint64_t frame) {
  return dump.directory != nullptr && dump.from <= frame && frame <= dump.to;
}

double weight_of_step(double single_weight, int frame_steps, int step) {
  if (frame_steps == 1) return single_weight;
  // Three steps get the weights 1/4, 2/4 and 3/4, so no step repeats a game frame.
  return static_cast<double>(step + 1) / static_cast<double>(frame_steps + 1);
}

}  // namespace orlith::gfx::frame_interp
