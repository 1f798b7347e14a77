/*
 * Turns a run's argument list into a `GameRunArgs`, or into one sentence that says why it was
 * refused. A first pass takes the options with their values out of the list and collects the rest
 * as positionals, so options may stand anywhere among them. The positionals are then read by
 * place, with their count deciding which optional groups are present. File names are checked last,
 * and `result.args` is filled only after every check has passed.
 */
#include "app/command_line.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <vector>

#include "machine/boot.hpp"
#include "platform/path_text.hpp"

namespace sablon::app {
namespace {

// Accepts the text only if all of it is digits of `base`: "12x" stops before the end, and signs,
// spaces and values beyond 64 bits are refused too.
std::optional<u64> parse_number(std::string_view text, int base) {
  if (text.empty()) return std::nullopt;
  u64 value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string_view without_hex_prefix(std::string_view text) {
  // A bare "0x" keeps its prefix, so the number parse then stops at the x and refuses it.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  return text;
}

// Decimal, or hexadecimal after 0x.
std::optional<u64> parse_id(std::string_view text) {
  const std::string_view digits = without_hex_prefix(text);
  // A changed length means a prefix was removed: "0x10" gives 16, "10" gives 10.
  return parse_number(digits, digits.size() == text.size() ? 10 : 16);
}

// A single dash does not count, which lets "-" pass as the MEM1-OUTPUT positional.
bool is_option(const std::string& argument) { return argument.starts_with("--"); }

// The first of the run's file names that this host would read as something other than the file it
// spells (on Windows a device name, a drive-relative form and the like), with the host's sentence.
std::optional<std::string> path_refusal(const GameRunArgs& args) {
  std::vector<const std::string*> paths = {&args.dol};
  if (args.mem1_output) paths.push_back(&*args.mem1_output);
  // Testing the first name is enough, since the parser lets `kDspHle` through only when both names
  // are it.
  if (args.dsp && args.dsp->first != kDspHle) paths.insert(paths.end(), {&args.dsp->first, &args.dsp->second});
  if (args.nand) paths.push_back(&args.nand->profile);
  if (args.gx) paths.insert(paths.end(), {&args.gx->library, &args.gx->data_dir, &args.gx->cache_dir});
  if (args.disc) paths.insert(paths.end(), {&args.disc->image, &args.disc->common_key});
  for (const std::string* path : paths) {
    if (auto problem = platform::path_text_problem(*path)) return problem;
  }
  return std::nullopt;
}

}  // namespace

ParseResult parse_game_run(const std::vector<std::string>& arguments, bool window_run) {
  ParseResult result;
  const auto fail = [&result](std::string sentence) {
    result.error = std::move(sentence);
    return result;
  };
  std::vector<std::string> positional;
  GameRunArgs args;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!is_option(argument)) {
      positional.push_back(argument);
      continue;
    }
    // Hands out the next `count` arguments as consecutive elements and moves `i` onto the last of
    // them. With five arguments and `i` at 2, asking for three fails because index 5 does not
    // exist. An option among them also fails, so a forgotten value is not filled by the next
    // option.
    const auto take = [&](std::size_t count) -> const std::string* {
      if (i + count >= arguments.size()) return nullptr;
      for (std::size_t k = 1; k <= count; ++k) {
        if (is_option(arguments[i + k])) return nullptr;
      }
      const std::string* first = &arguments[i + 1];
      i += count;
      return first;
    };
    if (argument == "--gx") {
      const std::string* values = take(3);
      if (!values || args.gx) return fail("--gx takes three arguments: LIB DATA CACHE, once.");
      args.gx = GxGroup{values[0], values[1], values[2]};
    } else if (argument == "--ios-profile") {
      const std::string* values = take(1);
      const auto profile = values ? parse_number(*values, 10) : std::nullopt;
      const auto& known = machine::kIosProfiles;
      if (!profile || std::find(std::begin(known), std::end(known), *profile) == std::end(known)) {
        return fail("--ios-profile takes 4, 35, 37 or 80.");
      }
      args.ios_profile = static_cast<u32>(*profile);
    } else if (argument == "--disc") {
      const std::string* values = take(2);
      if (!values || args.disc) return fail("--disc takes two arguments: ISO COMMON-KEY, once.");
      args.disc = DiscGroup{values[0], values[1]};
    } else if (argument == "--launcher" || argument == "--launcher-settings" || argument == "--launcher-check") {
      return fail(fmt::format("{} is not available in this build: the launcher is not part of it.", argument));
    } else {
      return fail(fmt::format("unknown option {}.", argument));
    }
  }

  // Two extras are the DSP pair, three the NAND group and five both; one or four fit no
  // combination. `extra` is set to 0 below four positionals because the subtraction would wrap.
  const std::size_t extra = positional.size() < 4 ? 0 : positional.size() - 4;
  if (positional.size() < 4 || (extra != 0 && extra != 2 && extra != 3 && extra != 5)) {
    return fail(
        "expected ORIGINAL-DOL MAX-CYCLES MEM1-OUTPUT STOP-PC, then optionally DSP-ROM DSP-COEF and "
        "NAND-PROFILE UID GID.");
  }
  args.dol = positional[0];
  if (args.dol.empty()) return fail("ORIGINAL-DOL is empty.");

  const u64 limit = window_run ? kMaxWindowCycles : kMaxCycles;
  const auto cycles = parse_number(positional[1], 10);
  if (!cycles || *cycles < 1 || *cycles > limit) {
    return fail(fmt::format("MAX-CYCLES must be a whole number from 1 to {}, not \"{}\".", limit, positional[1]));
  }
  args.max_cycles = *cycles;

  if (positional[2].empty()) return fail("MEM1-OUTPUT is empty; give \"-\" for no dump.");
  if (positional[2] != "-") args.mem1_output = positional[2];

  // Read as hexadecimal with or without 0x, unlike UID and GID: "100" is 256 here. Zero is
  // accepted and leaves `stop_pc` unset.
  const auto stop = parse_number(without_hex_prefix(positional[3]), 16);
  if (!stop || *stop > 0xFFFFFFFFull || *stop % 4 != 0) {
    return fail(fmt::format("STOP-PC must be a word-aligned hexadecimal address, not \"{}\".", positional[3]));
  }
  if (*stop != 0) args.stop_pc = static_cast<u32>(*stop);

  std::size_t next = 4;
  if (extra == 2 || extra == 5) {
    const std::string& rom = positional[next];
    const std::string& coef = positional[next + 1];
    if ((rom == kDspHle) != (coef == kDspHle)) return fail("DSP-ROM and DSP-COEF are both \"@hle\" or both files.");
    args.dsp = std::pair{rom, coef};
    next += 2;
  }
  // `next` is 6 if a DSP pair came first and 4 otherwise.
  if (extra == 3 || extra == 5) {
    const auto uid = parse_id(positional[next + 1]);
    const auto gid = parse_id(positional[next + 2]);
    if (positional[next].empty()) return fail("NAND-PROFILE is empty.");
    if (!uid || *uid > 0xFFFFFFFFull)
      return fail(fmt::format("UID must be a 32-bit number, not \"{}\".", positional[next + 1]));
    if (!gid || *gid > 0xFFFF)
      return fail(fmt::format("GID must be a 16-bit number, not \"{}\".", positional[next + 2]));
    args.nand = NandGroup{positional[next], static_cast<u32>(*uid), static_cast<u16>(*gid)};
  }
  // Runs before the move because the check borrows pointers to the strings inside `args`.
  if (auto problem = path_refusal(args)) return fail(std::move(*problem));
  result.args = std::move(args);
  return result;
}

}  // namespace sablon::app
