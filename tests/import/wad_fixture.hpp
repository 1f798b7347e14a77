// Titles and keys for the import tests: every key is drawn at random for the test that uses it.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "import/aes128.hpp"
#include "import/wad_writer.hpp"
#include "platform/file.hpp"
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

// A title of a boot program, one more private content and one shared content.
inline WadTitle game_title(u16 version = 1, u8 seed = 0) {
  WadTitle title{.title_id = kGameTitle, .group_id = kGameGroup, .title_version = version, .boot_index = 1};
  title.contents.push_back({.id = 0, .index = 0, .shared = false, .data = sablon::testing::pattern(1000, seed)});
  title.contents.push_back({.id = 1, .index = 1, .shared = false, .data = sablon::testing::pattern(70001, seed + 1)});
  title.contents.push_back({.id = 2, .index = 2, .shared = true, .data = sablon::testing::pattern(333, seed + 2)});
  return title;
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
