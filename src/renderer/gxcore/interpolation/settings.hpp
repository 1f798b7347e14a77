// How frame interpolation reads its settings from the environment. The parsers take the raw text (null
// when the variable is unset) so that the rules can be checked without touching the process environment.
#pragma once

#include <cstdint>

namespace orlith::gfx::frame_interp {

// A step count forced into 1..7.
int clamp_steps(int n);

// On when the text is set and begins with anything but '0'.
bool parse_switch(const char* text);

// The configured number of in-between frames: an unsigned decimal (no digit reads as 0, a leading minus
// wraps around to a huge value) clamped to 1..7; 1 when unset or empty.
int parse_steps(const char* text);

// Game frames whose draws are traced, first to last inclusive; 0, 0 traces nothing.
struct TraceRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
};
// "N" traces frame N, "N-M" frames N to M; "N-" leaves last at 0, so nothing.
TraceRange parse_trace(const char* text);

// Blend weight of a single in-between frame; 0.5 when unset or empty, 0 when the text starts with no number.
double parse_weight(const char* text);

// Pacing switch: -1 when unset or empty, 0 when it begins with '0', else 1.
int parse_pacing(const char* text);

// Unsigned decimal with the standard conversion's rules; 0 when unset or empty.
std::uint64_t parse_unsigned(const char* text);

// Where and which game frames are dumped as images.
struct DumpSettings {
  const char* directory = nullptr;  // null when unset or empty
  std::uint64_t from = 0;
  std::uint64_t to = 0;
};
DumpSettings parse_dump(const char* directory, const char* from, const char* to);
bool dump_selects(const DumpSettings& dump, std::uint64_t frame);

// Weight of in-between step `step` out of `frame_steps`: the configured single weight (unclamped, so it may
// extrapolate) when there is one step, else evenly spaced between the two game frames.
double weight_of_step(double single_weight, int frame_steps, int step);

}  // namespace orlith::gfx::frame_interp
