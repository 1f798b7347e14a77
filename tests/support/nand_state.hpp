// What a managed NAND profile holds, read from its folder without the file system under test: each NAND
// path below the root with what the host tree and the metadata table (fst.bin, read by its published
// record layout) say of it, and the host names no NAND name leads to. Tests and the kill check compare it
// before and after a change, and count entries on which host and table disagree.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/types.hpp"

namespace sablon::testing {

struct NandState {
  // "host: dir" or "host: file SIZE CONTENT-HASH" or "host: none", then " | table: dir UID GID MODES ATTRIBUTE",
  // " | table: file ..." or " | table: none".
  std::map<std::string, std::string> entries;
  // Host paths below the root whose names are no NAND name (longer than 12 bytes, or holding "__"), and
  // temporary files of the table.
  std::vector<std::string> leftovers;
  bool table_read = false;

  // Entries that one side has and the other lacks, or that are a file on one side and a folder on the other.
  u32 mismatches() const;
};

NandState read_nand_state(const std::filesystem::path& root);

}  // namespace sablon::testing
