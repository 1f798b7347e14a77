// sablon-translate PROGRAM.dol OUT-DIR [--hooks menu|game] [--parts N]: writes one page file per 4 KiB
// code page of the program, the page registry, and N part files (one unless given) that include them
// for the build to compile, into OUT-DIR.
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.hpp"
#include "platform/path_text.hpp"
#include "translator/translate.hpp"

namespace {

constexpr const char* kUsage = "usage: sablon-translate PROGRAM.dol OUT-DIR [--hooks menu|game] [--parts 1-1024]\n";
// The usage text above repeats this limit as plain text, so the two must change together.
constexpr u32 kMostParts = 1024;

}  // namespace

int main(int argc, char** raw_argv) {
  using namespace sablon::translator;
  const std::vector<std::string> arguments = sablon::platform::program_arguments(argc, raw_argv);
  // These pointers lead into the strings of `arguments`, which must stay alive and unchanged while
  // argv is in use; from here on argc counts the converted words.
  std::vector<const char*> texts;
  for (const std::string& argument : arguments) texts.push_back(argument.c_str());
  const char* const* argv = texts.data();
  argc = static_cast<int>(texts.size());
  // The program's name, the two paths and flags in pairs make an odd count: 3, 5 or 7. `--parts`
  // without its value makes 4 and is refused here, so the loop below can read argv[i + 1]
  // unchecked.
  if (argc < 3 || argc % 2 == 0) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  HookSet hooks = HookSet::kNone;
  u32 parts = 1;
  for (int i = 3; i < argc; i += 2) {
    const std::string_view flag = argv[i];
    const std::string_view value = argv[i + 1];
    if (flag == "--hooks" && (value == "menu" || value == "game")) {
      hooks = value == "menu" ? HookSet::kMenu : HookSet::kGame;
    } else if (flag == "--parts") {
      // from_chars stops at the first character that is no digit, so "4x" parses as 4 and only the
      // comparison with the end refuses it. A minus sign or a number too large for u32 comes back
      // as an error.
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), parts);
      if (error != std::errc{} || end != value.data() + value.size() || parts == 0 || parts > kMostParts) {
        std::fputs(kUsage, stderr);
        return 2;
      }
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  std::ifstream in(sablon::platform::path_from_utf8(argv[1]), std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "sablon-translate: %s cannot be read.\n", argv[1]);
    return 1;
  }
  // The bytes stay in memory until the end, since translate_program reads the pages' contents from
  // them beside the parsed image.
  const std::vector<u8> bytes{std::istreambuf_iterator<char>(in), {}};
  std::string error;
  const std::optional<DolImage> dol = sablon::machine::parse_dol(bytes, sablon::machine::kWiiDolMemory, error);
  if (!dol) {
    std::fprintf(stderr, "sablon-translate: the program %s %s.\n", argv[1], error.c_str());
    return 1;
  }
  const TranslateResult result = translate_program(
      *dol, bytes, hooks, sablon::platform::path_from_utf8(argv[2]), parts,
      [](u32 done, u32 total) { std::fprintf(stderr, "sablon-translate: %u of %u pages written\n", done, total); });
  if (!result.ok) {
    std::fprintf(stderr, "sablon-translate: %s\n", result.error.c_str());
    return 1;
  }
  return 0;
}
