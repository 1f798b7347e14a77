#include "launch/package.hpp"

#include <fmt/format.h>

#include <charconv>
#include <set>

#include "base/utf8.hpp"
#include "platform/file.hpp"
#include "platform/path_text.hpp"

namespace sablon::launch {

namespace {

namespace fs = std::filesystem;

constexpr u64 kLargestPackageFile = 64 * 1024;
constexpr std::string_view kDspHle = "@hle";

std::string_view trimmed(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// Decimal, or hexadecimal after 0x, up to `largest`.
std::optional<u64> parse_number(std::string_view text, u64 largest) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2), base = 16;
  u64 value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value > largest) return std::nullopt;
  return value;
}

struct Refusal {
  std::string reason;
};

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// UTF-16 text, with its byte-order mark or without: ASCII in it has a zero byte beside each character.
bool looks_like_utf16(std::string_view text) {
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) return true;
  return text.size() >= 2 && (text[0] == '\0') != (text[1] == '\0');
}

// Why a package name cannot be the name of the user's preference folder, which is made from it, nor the
// window's title; nothing when it can.
std::optional<std::string> name_problem(std::string_view name) {
  if (!is_valid_utf8(name)) return "is not UTF-8 text";
  if (name == "." || name == ".." || name.find_first_of("/\\") != name.npos)
    return "would name a folder outside the preference folder";
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "holds a control character";
  }
  if (auto problem = platform::path_text_problem(name)) {
    problem->pop_back();  // its full stop: it goes inside this sentence
    return "cannot name a folder here (" + *problem + ")";
  }
  return std::nullopt;
}

}  // namespace

std::optional<TitlePackage> parse_title_package(std::string_view text, const fs::path& ini, const fs::path& folder,
                                                std::string& sentence) {
  TitlePackage package{.ini = ini, .folder = folder};
  std::set<std::string, std::less<>> seen;
  std::optional<std::string> dsp_rom, dsp_coef;
  bool in_game = false, had_game = false;
  try {
    if (looks_like_utf16(text)) throw Refusal{" is saved as UTF-16 text; save it as UTF-8 text"};
    // A byte-order mark, which some editors put before UTF-8 text, is no part of the first line.
    if (text.starts_with(kUtf8Mark)) text.remove_prefix(kUtf8Mark.size());
    unsigned line_number = 0;
    while (!text.empty()) {
      ++line_number;
      const std::size_t end = text.find('\n');
      const std::string_view line = trimmed(text.substr(0, end));
      text = end == text.npos ? std::string_view{} : text.substr(end + 1);
      const auto refuse = [&](const std::string& why) {
        throw Refusal{fmt::format(", line {}, {}", line_number, why)};
      };
      if (line.empty() || line.front() == ';' || line.front() == '#') continue;
      if (!is_valid_utf8(line)) refuse("is not UTF-8 text");
      if (line.front() == '[') {
        if (line != "[Game]") refuse(fmt::format("opens the section {}, but only [Game] belongs here", line));
        if (had_game) refuse("opens a second [Game] section");
        in_game = had_game = true;
        continue;
      }
      if (!in_game) refuse("stands before the [Game] section");
      const std::size_t equals = line.find('=');
      if (equals == line.npos) refuse("is not of the form Key=Value");
      const std::string_view key = trimmed(line.substr(0, equals));
      const std::string_view value = trimmed(line.substr(equals + 1));
      if (!seen.insert(std::string(key)).second) refuse(fmt::format("repeats the key {}", key));
      const auto path_of = [&](std::string_view given) {
        std::error_code error;
        const fs::path path = platform::path_from_utf8(given, error);
        if (error) refuse(fmt::format("gives {} a path that is not UTF-8 text", key));
        if (auto problem = platform::path_text_problem(given)) {
          problem->pop_back();  // its full stop: it goes inside this sentence
          refuse(fmt::format("gives {} a path that this system would read otherwise ({})", key, *problem));
        }
        return path.is_absolute() ? path : folder / path;
      };
      const auto number = [&](u64 largest) {
        const auto parsed = parse_number(value, largest);
        if (!parsed)
          refuse(fmt::format("gives {} the value \"{}\", which is not a number from 0 to {}", key, value, largest));
        return *parsed;
      };
      if (key == "Boot") {
        u64 title = 0;
        const auto [at, error] = std::from_chars(value.data(), value.data() + value.size(), title, 16);
        if (value.size() != 16 || error != std::errc{} || at != value.data() + value.size())
          refuse(fmt::format("gives Boot the value \"{}\", which is not a title id of 16 hexadecimal digits", value));
        package.boot_title = title;
      } else if (key == "Uid") {
        package.uid = static_cast<u32>(number(0xFFFFFFFF));
      } else if (key == "Gid") {
        package.gid = static_cast<u16>(number(0xFFFF));
      } else if (key == "Ios") {
        package.ios = static_cast<u32>(number(0xFFFFFFFF));
        if (package.ios != kGameIos) refuse(fmt::format("gives Ios the value {}, but this game runs on IOS 37", value));
      } else if (key == "Name") {
        if (value.empty()) refuse("gives Name no value");
        if (const auto problem = name_problem(value))
          refuse(fmt::format("gives Name the value \"{}\", which {}", value, *problem));
        package.name = std::string(value);
      } else if (key == "Graphics") {
        if (value.empty()) refuse("gives Graphics no value");
        package.graphics = value == kSoftwareGraphics ? platform::path_from_utf8(kSoftwareGraphics) : path_of(value);
      } else if (key == "DspRom" || key == "DspCoef") {
        if (value.empty()) refuse(fmt::format("gives {} no value", key));
        (key == "DspRom" ? dsp_rom : dsp_coef) =
            value == kDspHle ? std::string(kDspHle) : platform::path_to_utf8(path_of(value));
      } else if (key == "Nand") {
        if (value.empty()) refuse("gives Nand no value");
        package.nand = path_of(value);
      } else if (key == "Import") {
        if (value != "wad") refuse(fmt::format("gives Import the value \"{}\"; only Import=wad is known", value));
        package.import_wad = true;
      } else if (key == "DisableHomeMenu") {
        if (value != "0" && value != "1")
          refuse(fmt::format("gives DisableHomeMenu the value \"{}\", not 0 or 1", value));
        package.disable_home_menu = value == "1";
      } else {
        refuse(fmt::format("holds the unknown key {}", key));
      }
    }
    if (!had_game) throw Refusal{" has no [Game] section"};
    for (const char* required : {"Boot", "Uid", "Gid", "Ios", "Name"}) {
      if (!seen.contains(required)) throw Refusal{fmt::format(" has no {} key", required)};
    }
    if (package.nand && package.import_wad)
      throw Refusal{" gives both Nand and Import; the profile is one or the other"};
    if (!package.nand && !package.import_wad) throw Refusal{" gives neither Nand nor Import=wad"};
    if (dsp_rom.has_value() != dsp_coef.has_value())
      throw Refusal{" gives one of DspRom and DspCoef without the other"};
    if (dsp_rom && (*dsp_rom == kDspHle) != (*dsp_coef == kDspHle))
      throw Refusal{" gives \"@hle\" for one of DspRom and DspCoef only"};
    if (dsp_rom) package.dsp = {{*dsp_rom, *dsp_coef}};
  } catch (const Refusal& refusal) {
    sentence = fmt::format("The title package {}{}.", ini.string(), refusal.reason);
    return std::nullopt;
  }
  return package;
}

std::optional<TitlePackage> open_title_package(const fs::path& folder, std::string& sentence, bool* missing) {
  const fs::path ini = folder / kPackageFile;
  std::error_code error;
  // The package's author may have linked game.ini from elsewhere; the link is followed.
  const auto bytes = platform::read_file(ini, error, kLargestPackageFile, platform::Links::Follow);
  if (missing) *missing = !bytes && error == std::errc::no_such_file_or_directory;
  if (!bytes) {
    sentence = fmt::format("The title package {} cannot be read: {}.", ini.string(), error.message());
    return std::nullopt;
  }
  return parse_title_package(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), ini, folder,
                             sentence);
}

}  // namespace sablon::launch
