/*
 * Reads a profile twice, as the host tree and as the metadata table, and joins both by path into
 * one line per entry. `walk` fills the host side and the leftovers, `read_record` the table side,
 * and `read_nand_state` merges them. `mismatches` takes those lines apart again by fixed offsets,
 * so the line layout has to change in both places at once.
 */
#include "nand_state.hpp"

#include <fmt/format.h>

#include <fstream>
#include <iterator>

#include "base/fnv1a.hpp"

namespace sablon::testing {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kRecord = 32;

u32 be32(const u8* p) { return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3]; }

// A file that cannot be opened gives an empty vector, so a missing fst.bin reads as a table cut
// short at its root.
std::vector<u8> bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

// One record and its descendants; false when the table ends inside them.
bool read_record(const std::vector<u8>& table, std::size_t& at, const std::string& parent, bool is_root,
                 std::map<std::string, std::string>& out) {
  // Records lie depth first: `at` passes this one before the recursion, so each child starts where
  // the previous subtree ended. Entries read before a cut stay in `out`.
  if (at + kRecord > table.size()) return false;
  const u8* record = &table[at];
  at += kRecord;
  std::size_t length = 0;
  while (length < 12 && record[length] != 0) ++length;
  const std::string path = is_root ? "" : parent + "/" + std::string(reinterpret_cast<const char*>(record), length);
  if (!is_root) {
    out[path] = fmt::format("{} {} {} {}/{}/{} {}", record[18] ? "file" : "dir", be32(record + 12),
                            u32(record[16]) << 8 | record[17], record[19], record[20], record[21], record[22]);
  }
  const u32 children = be32(record + 28);
  for (u32 i = 0; i < children; ++i) {
    if (!read_record(table, at, path, false, out)) return false;
  }
  return true;
}

void walk(const fs::path& folder, const std::string& nand_folder, bool is_root, std::map<std::string, std::string>& out,
          std::vector<std::string>& leftovers) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    const bool is_folder = entry.is_directory() && !entry.is_symlink();
    if (is_root && !is_folder) {
      if (name.starts_with("fst.bin.")) leftovers.push_back("/" + name);
      continue;
    }
    const std::string path = nand_folder + "/" + name;
    // Tested before descending, so nothing below a leftover folder is listed.
    if (name.size() > 12 || name.find("__") != std::string::npos) {
      leftovers.push_back(path);
      continue;
    }
    if (is_folder) {
      out[path] = "dir";
      walk(entry.path(), path, false, out, leftovers);
    } else {
      const auto content = bytes_of(entry.path());
      out[path] = fmt::format("file {} {:016x}", content.size(), fnv1a64(content));
    }
  }
}

std::string kind_word(const std::string& side) { return side.substr(0, side.find(' ')); }

}  // namespace

u32 NandState::mismatches() const {
  u32 count = 0;
  for (const auto& [path, line] : entries) {
    // In "host: dir | table: none" the bar is at 9, so the sides start at 6 and 19, and dir
    // against none counts. Differing owners, modes or sizes do not.
    const auto bar = line.find(" | table: ");
    if (kind_word(line.substr(6, bar - 6)) != kind_word(line.substr(bar + 10))) ++count;
  }
  return count;
}

NandState read_nand_state(const fs::path& root) {
  NandState state;
  std::map<std::string, std::string> host, table;
  walk(root, "", true, host, state.leftovers);
  const auto bytes = bytes_of(root / "fst.bin");
  std::size_t at = 0;
  state.table_read = read_record(bytes, at, "", true, table);
  for (const auto& [path, line] : host) state.entries[path] = "host: " + line + " | table: none";
  for (const auto& [path, line] : table) {
    auto& entry = state.entries[path];
    // A path found in the table alone first gets a blank line, so one replace serves both cases.
    if (entry.empty()) entry = "host: none | table: none";
    entry.replace(entry.find(" | table: ") + 10, std::string::npos, line);
  }
  return state;
}

}  // namespace sablon::testing
