// Titles and keys for the import tests: every key is drawn at random for the test that uses it.
#pragma once

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/big_endian.hpp"
#include "import/aes128.hpp"
#include "import/hex_text.hpp"
#include "import/title_install.hpp"
#include "import/wad_writer.hpp"
#include "platform/file.hpp"
#include "platform/path_text.hpp"
#include "platform/process_faults.hpp"
#include "platform/random.hpp"
#include "support/nand_profile.hpp"

namespace sablon::import::testing {

inline constexpr u64 kGameTitle = 0x000100015342414eull;
inline constexpr u16 kGameGroup = 0x3031;
inline constexpr u32 kGameUser = 0x1001;

inline AesKey random_key() {
  AesKey key;
  platform::fill_random(key);
  return key;
}

// A program of `size` bytes that the loader takes: the 256-byte header and one text section of pattern
// bytes loaded at 0x80004000, where it is entered.
inline std::vector<u8> boot_program(u32 size, u8 seed) {
  constexpr u32 kHeader = 0x100, kLoadAt = 0x80004000;
  std::vector<u8> dol = sablon::testing::pattern(size, seed);
  std::fill_n(dol.begin(), kHeader, u8{0});
  store_be32(&dol[0x00], kHeader);         // text0's offset in the file
  store_be32(&dol[0x48], kLoadAt);         // its address
  store_be32(&dol[0x90], size - kHeader);  // its size
  store_be32(&dol[0xE0], kLoadAt);         // the entry point
  return dol;
}

// A title of a boot program, one more private content and one shared content.
inline WadTitle game_title(u16 version = 1, u8 seed = 0) {
  WadTitle title{.title_id = kGameTitle, .group_id = kGameGroup, .title_version = version, .boot_index = 1};
  title.contents.push_back({.id = 0, .index = 0, .shared = false, .data = sablon::testing::pattern(1000, seed)});
  title.contents.push_back({.id = 1, .index = 1, .shared = false, .data = boot_program(70001, seed + 1)});
  title.contents.push_back({.id = 2, .index = 2, .shared = true, .data = sablon::testing::pattern(333, seed + 2)});
  return title;
}

// Child work of the import tests: the import of the WAD texts[0] into the user folder texts[1] under the
// common key texts[2] (hexadecimal digits) as the game, killed just before its texts[3]-th change to the
// disk when a fourth text is given.
inline void import_in_child(const std::vector<std::string>& texts) {
  AesKey common{};
  if (!decode_hex(texts.at(2), common)) return;
  std::optional<platform::ScopedChangeFault> fault;
  if (texts.size() > 3) fault.emplace(static_cast<u32>(std::stoul(texts.at(3))), platform::ChangeFault::Kill);
  std::string ignored;
  import_game_wad({.wad = platform::path_from_utf8(texts.at(0)),
                   .user_folder = platform::path_from_utf8(texts.at(1)),
                   .title_id = kGameTitle,
                   .uid = kGameUser,
                   .gid = kGameGroup},
                  common, ignored);
}

// Every entry below a folder: "/" for a folder, else the file's bytes, keyed by the path below it.
inline std::map<std::string, std::string> tree_of(const std::filesystem::path& root) {
  std::map<std::string, std::string> tree;
  if (!std::filesystem::exists(root)) return tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = std::filesystem::relative(entry.path(), root).string();
    if (entry.is_symlink()) {
      std::error_code error;
      tree[name] = "-> " + sablon::platform::read_link(entry.path(), error).value_or("?").string();
    } else if (entry.is_directory()) {
      tree[name] = "/";
    } else {
      const auto bytes = sablon::testing::read_text(entry.path());
      tree[name] = bytes;
    }
  }
  return tree;
}

}  // namespace sablon::import::testing
