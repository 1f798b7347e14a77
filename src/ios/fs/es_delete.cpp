// Deleting an installed title from a managed profile, refusing anything that could reach outside it.
#include <filesystem>

#include "ios/fs/es_records.hpp"
#include "ios/fs/wii_es.hpp"
#include "platform/folder.hpp"
#include "platform/path_text.hpp"

namespace sablon::nand {

namespace {

namespace fs = std::filesystem;

// Answered when a path guard stops the delete; bad requests get kEsInvalid and exceptions
// kEsInternal.
constexpr s32 kEsRefused = -102;
// Titles 00000001-00000001 to 00000001-00000101: the boot programs, the System Menu and the IOS set.
constexpr u32 kLastProtectedSystemTitle = 0x101;

// Compares path text without touching the disk, so both paths must already be canonical. With base
// /n, /n/title gives "title" and passes, while /x gives "../x" and fails. Equal paths give "." and
// pass too, which is why delete_title tests for equality itself.
bool within(const fs::path& path, const fs::path& base) {
  const fs::path relative = path.lexically_relative(base);
  if (relative.empty() || (relative.has_root_name() && relative.has_root_directory())) return false;
  for (const auto& component : relative) {
    if (component == "..") return false;
  }
  return true;
}

// True when the tree below `folder` holds a link, a ".git" entry, or an entry that resolves outside it.
bool tree_is_unsafe(const fs::path& folder, const fs::path& top) {
  // Recursion changes `folder` but keeps `top`, so deep entries are still measured against the
  // title folder. A folder that cannot be listed raises, which ends the delete before anything is
  // removed.
  std::error_code error;
  const auto entries = platform::list_folder(folder, error);
  if (!entries) throw std::system_error(error, "cannot list " + platform::path_to_utf8(folder));
  for (const auto& entry : *entries) {
    const fs::path path = folder / platform::path_from_utf8(entry.name);
    // Links are turned away before the recursion below, so the walk does not descend through one.
    if (entry.kind == platform::EntryKind::Link || entry.name == ".git") return true;
    if (!within(fs::weakly_canonical(path), top)) return true;
    if (entry.kind == platform::EntryKind::Directory && tree_is_unsafe(path, top)) return true;
  }
  return false;
}

s32 delete_title(WiiFs& profile, u64 title_id) {
  if (title_id >> 32 == 1 && static_cast<u32>(title_id) <= kLastProtectedSystemTitle) return kEsInvalid;
  const std::string nand_path = title_path(kTitlePath, title_id);
  check_path(profile, nand_path);
  if (!has_profile_marker(profile.root)) return kEsRefused;
  // Looks at the root and each parent as spelled, since weakly_canonical below would resolve links
  // and hide them.
  for (fs::path at = profile.root; at != at.root_path(); at = at.parent_path()) {
    if (platform::entry_kind(at, false) == platform::EntryKind::Link) return kEsRefused;
  }
  const fs::path base = fs::weakly_canonical(profile.root);
  // The leading slash is dropped because joining an absolute path with operator/ would discard the
  // profile root.
  const fs::path target = fs::weakly_canonical(profile.root / platform::path_from_utf8(nand_path.substr(1)));
  if (target == base || !within(target, base)) return kEsRefused;
  const auto kind = platform::entry_kind(target, false);
  // A missing target skips the tree walk, and Delete's own result is then what the caller gets.
  if (kind != platform::EntryKind::Missing) {
    if (kind != platform::EntryKind::Directory) return kEsInvalid;
    if (tree_is_unsafe(target, target)) return kEsRefused;
  }
  return ConvertResult(profile.fs.Delete(0, 0, nand_path));
}

}  // namespace

}  // namespace sablon::nand

s32 wii_es_delete_title(WiiFs* fs, u64 title_id) {
  if (!fs) return sablon::nand::kEsInvalid;
  try {
    return sablon::nand::delete_title(*fs, title_id);
  } catch (const std::exception&) {
    return sablon::nand::kEsInternal;
  }
}
