// Any bytes as moderation.ini load into entries the file gives back: saved and loaded again, each
// level keeps the same ids in the same order, with labels that stay on their line.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "launcher/moderation/moderation.hpp"

namespace {

const std::string& scratch_folder() {
  static const std::string folder = [] {
    char name[] = "/tmp/sablon-fuzz-moderation-XXXXXX";
    if (!::mkdtemp(name)) std::abort();
    return std::string(name);
  }();
  return folder;
}

struct Entry {
  std::string id, label;
  bool operator==(const Entry&) const = default;
};

std::vector<Entry> level_entries(int level) {
  std::vector<Entry> out;
  for (int i = 0; i < trelk_moderation_count(); ++i) {
    char id[40], label[64];
    s32 got = 0;
    if (!trelk_moderation_get(i, id, sizeof id, label, sizeof label, &got)) __builtin_trap();
    if (got == level) out.push_back({id, label});
  }
  return out;
}

// A label as the file gives it back: control characters as blanks, blanks at its ends gone.
std::string as_written(std::string label) {
  for (char& c : label)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  const auto first = label.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return label.substr(first, label.find_last_not_of(" \t") - first + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = scratch_folder() + "/moderation.ini";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  trelk_moderation_load(scratch_folder().c_str());
  if (trelk_moderation_count() < 0 || trelk_moderation_count() > 512) __builtin_trap();
  auto ignored = level_entries(kModerationIgnored);
  auto blocked = level_entries(kModerationBlocked);
  if (ignored.size() + blocked.size() != static_cast<std::size_t>(trelk_moderation_count())) __builtin_trap();
  for (auto* list : {&ignored, &blocked})
    for (auto& entry : *list) {
      if (entry.id.empty() || entry.id.size() > 39) __builtin_trap();
      entry.label = as_written(entry.label);
    }
  if (trelk_moderation_save() != 0) __builtin_trap();
  trelk_moderation_load(scratch_folder().c_str());
  if (level_entries(kModerationIgnored) != ignored || level_entries(kModerationBlocked) != blocked) __builtin_trap();
  return 0;
}
