// sablon-make-wad TITLE-ID GROUP-ID COMMON-KEY OUTPUT.wad BOOT-CONTENT [CONTENT...]
//
// Packs the files as the contents of one title, the first as its boot content (index 0, content id 0),
// the others after it, under a fresh random title key encrypted with the common key in COMMON-KEY (16
// bytes or 32 hexadecimal digits). TITLE-ID is 16 hexadecimal digits, GROUP-ID 4. A file larger than one
// part of a title may hold is refused, as the launcher's import would refuse the WAD.
#include <fmt/format.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "import/common_key.hpp"
#include "import/wad.hpp"
#include "import/wad_writer.hpp"
#include "ios/fs/es_records.hpp"
#include "platform/environment.hpp"
#include "platform/file.hpp"
#include "platform/path_text.hpp"
#include "platform/random.hpp"

namespace {

using namespace sablon;

template <typename T>
bool parse_hex(std::string_view text, std::size_t digits, T& out) {
  if (text.size() != digits) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out, 16);
  return error == std::errc{} && end == text.data() + text.size();
}

int fail(const std::string& sentence) {
  std::fprintf(stderr, "sablon-make-wad: %s\n", sentence.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** raw_argv) {
  const std::vector<std::string> arguments = platform::program_arguments(argc, raw_argv);
  std::vector<const char*> texts;
  for (const std::string& argument : arguments) texts.push_back(argument.c_str());
  const char* const* argv = texts.data();
  argc = static_cast<int>(texts.size());
  if (argc < 6) return fail("usage: sablon-make-wad TITLE-ID GROUP-ID COMMON-KEY OUTPUT.wad BOOT-CONTENT [CONTENT...]");
  import::WadTitle title;
  if (!parse_hex(argv[1], 16, title.title_id)) return fail("the title id must be 16 hexadecimal digits.");
  if (!parse_hex(argv[2], 4, title.group_id)) return fail("the group id must be 4 hexadecimal digits.");
  std::string sentence;
  const auto common_key = import::read_common_key(platform::path_from_utf8(argv[3]), sentence);
  if (!common_key) return fail(sentence);
  for (int i = 5; i < argc; ++i) {
    std::error_code error;
    const auto path = platform::path_from_utf8(argv[i]);
    auto bytes = platform::read_file(path, error, nand::kMaxContentSize);
    if (!bytes && error == std::errc::file_too_large) {
      std::error_code ignored;
      return fail(
          fmt::format("{} holds {}, more than the {} that one part of a title may hold, so the launcher "
                      "would refuse the WAD.",
                      argv[i], import::size_text(std::filesystem::file_size(path, ignored)),
                      import::size_text(nand::kMaxContentSize)));
    }
    if (!bytes) return fail(fmt::format("{} cannot be read: {}.", argv[i], error.message()));
    const u16 index = static_cast<u16>(i - 5);
    title.contents.push_back({.id = index, .index = index, .shared = false, .data = std::move(*bytes)});
  }
  import::AesKey title_key;
  platform::fill_random(title_key);
  const auto wad = import::write_wad(title, *common_key, title_key);
  std::error_code error;
  if (!platform::durable_replace(platform::path_from_utf8(argv[4]), wad, error))
    return fail(fmt::format("{} cannot be written: {}.", argv[4], error.message()));
  return 0;
}
