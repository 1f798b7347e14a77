// The DLC pick's completion over a folder tree the fuzzer's bytes build: files, folders, links to entries
// of the tree or to nothing, and names that match no pattern, then a choice of some of them. What it hands
// to the import is sorted byte-wise without repeats, and each path is a chosen file as it stands or a
// matching regular file directly inside a chosen folder; a spoiled choice hands over nothing.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "launcher/screens/game/dlc_selection.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char* kNames[] = {"a.wad", "B.WAD", "notes.txt", "sub", "c.wad.txt", "d.WaD", ".wad", "wad", "e f.wad"};

bool wad(const char* name) {
  const std::size_t n = std::strlen(name);
  if (n < 4) return false;
  const char* tail = name + n - 4;
  return (tail[0] == '.') && (tail[1] | 0x20) == 'w' && (tail[2] | 0x20) == 'a' && (tail[3] | 0x20) == 'd';
}

bool before(const std::string& a, const std::string& b) {
  const int order = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  return order != 0 ? order < 0 : a.size() < b.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fs::path root = fs::temp_directory_path() / ("dlc-trees-" + std::to_string(getpid()));
  std::error_code error;
  fs::remove_all(root, error);
  fs::create_directories(root / "sub", error);
  std::vector<fs::path> entries = {root, root / "sub"};
  std::size_t i = 0;
  for (; i + 1 < size && data[i] != 0xFF; i += 2) {
    const fs::path folder = (data[i] & 0x80) != 0 ? root / "sub" : root;
    const fs::path path = folder / kNames[data[i + 1] % std::size(kNames)];
    switch (data[i] % 4) {
      case 0: std::ofstream(path) << "x"; break;
      case 1: fs::create_directory(path, error); break;
      case 2: fs::create_symlink(entries[data[i + 1] % entries.size()], path, error); break;
      default: fs::create_symlink(root / "nowhere", path, error); break;
    }
    entries.push_back(path);
  }
  std::vector<std::string> chosen;
  for (++i; i < size && chosen.size() < 4; ++i) {
    chosen.push_back(data[i] == 0xFE ? (root / "missing").string() : entries[data[i] % entries.size()].string());
  }
  if (chosen.empty()) chosen.push_back(root.string());

  const launcher_dlc::Selection got = launcher_dlc::collect(chosen, wad);
  if (got.outcome != launcher_dlc::Outcome::Import && !got.paths.empty()) std::abort();
  if (got.outcome == launcher_dlc::Outcome::Import && got.paths.empty()) std::abort();
  for (std::size_t k = 0; k < got.paths.size(); ++k) {
    if (k > 0 && !before(got.paths[k - 1], got.paths[k])) std::abort();
    const fs::path path(got.paths[k]);
    bool allowed = false;
    for (const std::string& c : chosen) {
      std::error_code e;
      if (got.paths[k] == c && !fs::is_directory(c, e)) allowed = true;
      if (path.parent_path() == fs::path(c) && fs::is_directory(c, e) && fs::is_regular_file(path, e) &&
          wad(path.filename().c_str())) {
        allowed = true;
      }
    }
    if (!allowed) std::abort();
  }
  fs::remove_all(root, error);
  return 0;
}
