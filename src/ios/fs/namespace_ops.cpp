// Creating, deleting, moving, listing and describing NAND entries, and the usage figures. Each change of
// the namespace is made as one unit on the host and in the metadata table (pending_change.cpp).
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "ios/fs/host_file_system.hpp"
#include "ios/fs/path_rules.hpp"
#include "platform/folder.hpp"
#include "platform/random.hpp"

namespace sablon::nand {

namespace {

// Checks requests on NAND entries and carries them out on the host and in the metadata table.
// Creating, deleting and plain moves hand ApplyChange a description of the change, a host step and
// a table step. The table step of a create or a move needs the host step done first, since
// GetFstEntryForPath answers null for what the host lacks. Moves that touch a redirect go through
// MoveRedirected and then save the table directly. Listings and usage figures come from a host
// scan cleaned by FixupDirectoryEntries, and the table adds the listing order.
void report(const std::string& text) { std::fprintf(stderr, "IOS FS: %s\n", text.c_str()); }

// Accepts 0x20 to 0x7E, so control bytes and the bytes of multi-byte UTF-8 characters are refused.
bool is_printable(const std::string& path) {
  return std::all_of(path.begin(), path.end(), [](char c) { return u8(c) >= 0x20 && u8(c) <= 0x7E; });
}

platform::EntryKind kind_at(const std::string& host_path) {
  return platform::entry_kind(host::Utf8Path(host_path), true);
}

// True when `inner` is `outer` or lies below it.
bool lies_within(const std::string& inner, const std::string& outer) {
  return inner.compare(0, outer.size(), outer) == 0 && (inner.size() == outer.size() || inner[outer.size()] == '/');
}

// The caller takes ownership of the first child of that name with its whole subtree, and dropping
// the result deletes both. Answers null when there is none.
std::unique_ptr<FstEntry> take_child(FstEntry& parent, const std::string& name) {
  for (auto it = parent.children.begin(); it != parent.children.end(); ++it) {
    if ((*it)->name == name) {
      auto child = std::move(*it);
      parent.children.erase(it);
      return child;
    }
  }
  return nullptr;
}

// Drops host names that a NAND listing cannot show: files at the root (fst.bin and the profile's side
// files) and names that are not valid NAND names once decoded. Answers how many entries went.
u64 FixupDirectoryEntries(host::FSTEntry& node, bool is_root) {
  // A folder's size counts the entries below it, so dropping a folder that holds 3 takes off 1 + 3
  // = 4 and dropping a file takes off 1. The inode figures depend on this total.
  u64 removed = 0;
  auto& children = node.children;
  for (auto it = children.begin(); it != children.end();) {
    if (is_root && !it->is_directory) {
      removed += 1;
      it = children.erase(it);
      continue;
    }
    // Decoded before the check, so the rule is applied to the NAND name. ReadDirectory also needs
    // the decoded form to find the name in the table.
    if (it->name.find("__") != std::string::npos) it->name = UnescapeFileName(it->name);
    if (!IsValidFilename(it->name)) {
      removed += 1 + (it->is_directory ? it->size : 0);
      it = children.erase(it);
      continue;
    }
    if (node.is_directory) removed += FixupDirectoryEntries(*it, false);
    ++it;
  }
  // Includes what was dropped at deeper levels, where the nested folders have already lowered
  // their own sizes.
  node.size -= removed;
  return removed;
}

// Rounds each file up to whole clusters: an empty file takes 0, one byte takes 1, and kClusterSize
// + 1 bytes take 2. Folders add nothing of their own.
u64 ComputeUsedClusters(const host::FSTEntry& node) {
  u64 clusters = 0;
  for (const auto& child : node.children) {
    clusters += child.is_directory ? ComputeUsedClusters(child) : (child.size + kClusterSize - 1) / kClusterSize;
  }
  return clusters;
}

}  // namespace

ResultCode HostFileSystem::CreateFile(u32 uid, u16 gid, const std::string& path, u8 attribute, Modes modes) {
  return CreateFileOrDirectory(uid, gid, path, attribute, modes, true);
}

ResultCode HostFileSystem::CreateDirectory(u32 uid, u16 gid, const std::string& path, u8 attribute, Modes modes) {
  return CreateFileOrDirectory(uid, gid, path, attribute, modes, false);
}

// Needs write access to the parent. That is checked before existence, so a caller without it gets
// NoAccess whether or not the name is taken.
ResultCode HostFileSystem::CreateFileOrDirectory(u32 uid, u16 gid, const std::string& path, u8 attribute, Modes modes,
                                                 bool is_file) {
  if (!IsValidNonRootPath(path) || !is_printable(path)) return ResultCode::BadArgument;
  // Slashes count as levels, so /a/b/c is 3 deep. The limit binds directories alone, so a file may
  // sit one level below the deepest directory.
  if (!is_file && std::count(path.begin(), path.end(), '/') > static_cast<long>(kMaxDirectoryDepth))
    return ResultCode::PathTooDeep;
  const auto [parent_path, file_name] = SplitPathAndBasename(path);
  const std::string host_path = BuildFilename(path).host_path;
  const FstEntry* parent = GetFstEntryForPath(parent_path);
  if (!parent) return ResultCode::Missing;
  if (!parent->CheckPermission(uid, gid, kModeWrite)) return ResultCode::NoAccess;
  if (platform::entry_kind(host::Utf8Path(host_path), false) != platform::EntryKind::Missing)
    return ResultCode::AlreadyPresent;
  const PendingChange change{.kind = is_file ? PendingChange::Kind::CreateFile : PendingChange::Kind::CreateDirectory,
                             .path = path};
  const auto create = [&] {
    if (!(is_file ? host::CreateEmptyFile(host_path) : host::CreateDir(host_path))) {
      report(fmt::format("Failed to create file or directory: {}", host_path));
      return ResultCode::HostFailure;
    }
    return ResultCode::Ok;
  };
  // Must run after create, because the lookup answers null while the host object is missing and
  // its result is used unchecked. The fields set here overwrite a fresh default entry or a stale
  // one, whose old children are cleared.
  const auto record = [&] {
    FstEntry* entry = GetFstEntryForPath(path);
    entry->name = file_name;
    entry->data = Metadata{.uid = uid, .gid = gid, .attribute = attribute, .modes = modes, .is_file = is_file};
    entry->children.clear();
  };
  return ApplyChange(change, create, record, {BuildFilename(parent_path).host_path});
}

// Write access to the parent decides; the entry's own modes are not consulted.
ResultCode HostFileSystem::Delete(u32 uid, u16 gid, const std::string& path) {
  if (!IsValidNonRootPath(path)) return ResultCode::BadArgument;
  const std::string host_path = BuildFilename(path).host_path;
  const auto [parent_path, file_name] = SplitPathAndBasename(path);
  FstEntry* parent = GetFstEntryForPath(parent_path);
  if (!parent) return ResultCode::Missing;
  if (!parent->CheckPermission(uid, gid, kModeWrite)) return ResultCode::NoAccess;
  const auto kind = kind_at(host_path);
  if (kind == platform::EntryKind::Missing) return ResultCode::Missing;
  // A file is busy when open at this exact path, a folder when a handle stands at or below it. A
  // host object of another kind also answers Busy.
  if (kind == platform::EntryKind::File ? IsFileOpened(path)
                                        : kind != platform::EntryKind::Directory || IsDirectoryInUse(path))
    return ResultCode::Busy;
  const PendingChange change{.kind = PendingChange::Kind::Delete, .path = path};
  // The entry goes to the set-aside folder in one step, and is removed from there once the table is saved.
  const auto set_aside = [&] {
    std::error_code error;
    return platform::rename_replace(host::Utf8Path(host_path), host::Utf8Path(SetAsideFor(change.kind)), error)
               ? ResultCode::Ok
               : ResultCode::HostFailure;
  };
  const auto record = [&] {
    // Looked up anew, as an earlier pointer would dangle if the tree had been reloaded. The taken
    // entry is dropped at once, and the metadata of everything below goes with it.
    if (FstEntry* parent_again = GetFstEntryForPath(parent_path)) take_child(*parent_again, file_name);
  };
  return ApplyChange(change, set_aside, record, {BuildFilename(parent_path).host_path});
}

// Moves a host object of which one side a redirect places outside the profile, where the set-aside folder
// may lie on another volume. A folder in the way is first moved to an unused sibling name, and is deleted
// only once the move succeeded, or put back when it failed; a file in the way is replaced by the move.
ResultCode HostFileSystem::MoveRedirected(const HostFilename& from, const HostFilename& to, bool replace_folder) {
  std::string set_aside;
  if (replace_folder) {
    // Six random bytes give a suffix of 12 hex digits. If 16 candidates are all taken, set_aside
    // stays empty and the move fails with the target untouched.
    for (int attempt = 0; attempt < 16 && set_aside.empty(); ++attempt) {
      std::array<u8, 6> noise;
      platform::fill_random(noise);
      std::string candidate = to.host_path + ".sablon-replaced-";
      for (const u8 byte : noise) candidate += fmt::format("{:02x}", byte);
      if (platform::entry_kind(host::Utf8Path(candidate), false) == platform::EntryKind::Missing)
        set_aside = std::move(candidate);
    }
    if (set_aside.empty() || !host::Rename(to.host_path, set_aside)) {
      report(fmt::format("Rename {} to {} - failed", from.host_path, to.host_path));
      return ResultCode::Missing;
    }
  }
  if (host::Rename(from.host_path, to.host_path)) {
    if (!set_aside.empty()) host::DeleteDirRecursively(set_aside);
    return ResultCode::Ok;
  }
  // Puts the folder back before the copy is tried, so a failed move does not leave it under the
  // sibling name.
  if (!set_aside.empty()) host::Rename(set_aside, to.host_path);
  if (!from.redirected && !to.redirected) {
    report(fmt::format("Rename {} to {} - failed", from.host_path, to.host_path));
    return ResultCode::Missing;
  }
  // A rename cannot cross volumes, which a redirect may call for, so a copy is tried instead. The
  // source is deleted only once the copy has succeeded.
  if (!host::CopyRegularFile(from.host_path, to.host_path)) {
    report(fmt::format("Copying {} to {} in Rename fallback failed", from.host_path, to.host_path));
    return ResultCode::Missing;
  }
  if (!host::Delete(from.host_path)) {
    report(fmt::format("Deleting {} in Rename fallback failed", from.host_path));
    return ResultCode::BadArgument;
  }
  return ResultCode::Ok;
}

ResultCode HostFileSystem::Rename(u32 uid, u16 gid, const std::string& old_path, const std::string& new_path) {
  if (!IsValidNonRootPath(old_path) || !IsValidNonRootPath(new_path)) return ResultCode::BadArgument;
  const auto [old_parent_path, old_name] = SplitPathAndBasename(old_path);
  const auto [new_parent_path, new_name] = SplitPathAndBasename(new_path);
  const FstEntry* new_parent = GetFstEntryForPath(new_parent_path);
  const FstEntry* old_parent = GetFstEntryForPath(old_parent_path);
  if (!old_parent || !new_parent) return ResultCode::Missing;
  if (!old_parent->CheckPermission(uid, gid, kModeWrite) || !new_parent->CheckPermission(uid, gid, kModeWrite))
    return ResultCode::NoAccess;
  const FstEntry* old_entry = GetFstEntryForPath(old_path);
  if (!old_entry) return ResultCode::Missing;
  if (old_entry->data.is_file) {
    // A file must keep its last component: /tmp/a may become /data/a but not /tmp/b. Folders are
    // free of this rule.
    if (old_name != new_name) return ResultCode::BadArgument;
    if (IsFileOpened(old_path)) return ResultCode::Busy;
  } else if (IsDirectoryInUse(old_path)) {
    return ResultCode::Busy;
  }
  // A move onto itself or into or over its own ancestor would destroy the source.
  if (lies_within(new_path, old_path) || lies_within(old_path, new_path)) return ResultCode::BadArgument;
  const HostFilename from = BuildFilename(old_path);
  const HostFilename to = BuildFilename(new_path);
  const auto old_kind = kind_at(from.host_path);
  const auto new_kind = kind_at(to.host_path);
  bool replace_folder = false;
  // A file may replace a file and a folder a folder, nothing else. The in-use test serves files
  // too, since IsDirectoryInUse also matches a handle on the path itself.
  if (new_kind != platform::EntryKind::Missing) {
    if (new_kind != old_kind || (new_kind != platform::EntryKind::File && new_kind != platform::EntryKind::Directory))
      return ResultCode::BadArgument;
    // Nothing that stands in the way may be in use, or removing it would strand its handles.
    if (IsDirectoryInUse(new_path)) return ResultCode::Busy;
    replace_folder = new_kind == platform::EntryKind::Directory;
  }
  // Must follow the host move, or the lookup of new_path would answer null. Data and children go
  // over to the new entry, so owners and modes survive for the whole subtree, and a replaced
  // target's metadata is overwritten. new_entry outlives the erase in take_child even when both
  // parents are the same, because each entry has its own allocation.
  const auto record = [&] {
    FstEntry* new_entry = GetFstEntryForPath(new_path);
    new_entry->name = new_name;
    if (FstEntry* old_parent_again = GetFstEntryForPath(old_parent_path)) {
      if (auto moved = take_child(*old_parent_again, old_name)) {
        new_entry->data = moved->data;
        new_entry->children = std::move(moved->children);
      }
    }
  };
  // No pending change is recorded on this route. The host moves first, and a failed move returns
  // with the table unedited.
  if (from.redirected || to.redirected) {
    if (const ResultCode moved = MoveRedirected(from, to, replace_folder); moved != ResultCode::Ok) return moved;
    record();
    SaveFst();
    return ResultCode::Ok;
  }
  const bool replaces = new_kind != platform::EntryKind::Missing;
  const PendingChange change{
      .kind = PendingChange::Kind::Rename, .path = old_path, .new_path = new_path, .replaces = replaces};
  // What stands at the target waits in the set-aside folder until the table records the move.
  const auto move = [&] {
    std::error_code error;
    // The && holds back the second rename when setting the target aside failed, so the source does
    // not land on a target still in place.
    const bool moved = (!replaces || platform::rename_replace(host::Utf8Path(to.host_path),
                                                              host::Utf8Path(SetAsideFor(change.kind)), error)) &&
                       platform::rename_replace(host::Utf8Path(from.host_path), host::Utf8Path(to.host_path), error);
    if (moved) return ResultCode::Ok;
    report(fmt::format("Rename {} to {} - failed", from.host_path, to.host_path));
    return ResultCode::Missing;
  };
  return ApplyChange(change, move, record,
                     {BuildFilename(old_parent_path).host_path, BuildFilename(new_parent_path).host_path});
}

// The host scan supplies the names and the table their order. With table children a and b and a
// host-only c, the keys are 0, 1 and -1, and the result is b, a, c.
Result<std::vector<std::string>> HostFileSystem::ReadDirectory(u32 uid, u16 gid, const std::string& path) {
  if (!IsValidPath(path)) return ResultCode::BadArgument;
  const FstEntry* entry = GetFstEntryForPath(path);
  if (!entry) return ResultCode::Missing;
  if (!entry->CheckPermission(uid, gid, kModeRead)) return ResultCode::NoAccess;
  if (entry->data.is_file) return ResultCode::BadArgument;
  host::FSTEntry scan = host::ScanDirectoryTree(BuildFilename(path).host_path, false);
  FixupDirectoryEntries(scan, path == "/");
  // The keys are views of names held in the tree, so the tree must not change while order is in
  // use. Of two equal names the first counts, as in GetFstEntryForPath.
  std::map<std::string_view, s64> order;
  for (std::size_t i = 0; i < entry->children.size(); ++i) order.try_emplace(entry->children[i]->name, s64(i));
  const auto key = [&](const std::string& name) {
    const auto found = order.find(name);
    return found == order.end() ? s64{-1} : found->second;
  };
  std::vector<std::pair<s64, std::string>> sorted;
  sorted.reserve(scan.children.size());
  for (auto& child : scan.children) sorted.emplace_back(key(child.name), std::move(child.name));
  // Entries with metadata newest first, then the others in descending byte order.
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first > b.first;
    return std::string_view(a.second) > std::string_view(b.second);
  });
  std::vector<std::string> names;
  names.reserve(sorted.size());
  for (auto& [ignored, name] : sorted) names.push_back(std::move(name));
  return names;
}

// Needs read access to the parent, not to the entry itself; the root is described to any caller.
Result<Metadata> HostFileSystem::GetMetadata(u32 uid, u16 gid, const std::string& path) {
  const FstEntry* entry;
  if (path == "/") {
    entry = &root_entry_;
  } else {
    if (!IsValidNonRootPath(path)) return ResultCode::BadArgument;
    const FstEntry* parent = GetFstEntryForPath(SplitPathAndBasename(path).first);
    if (!parent) return ResultCode::Missing;
    if (!parent->CheckPermission(uid, gid, kModeRead)) return ResultCode::NoAccess;
    entry = GetFstEntryForPath(path);
    if (!entry) return ResultCode::Missing;
  }
  // A copy, so the size read from the host does not enter the tree.
  Metadata out = entry->data;
  out.size = static_cast<u32>(host::GetSize(BuildFilename(path).host_path));
  return out;
}

ResultCode HostFileSystem::SetMetadata(u32 caller_uid, const std::string& path, u32 uid, u16 gid, u8 attribute,
                                       Modes modes) {
  if (!IsValidPath(path)) return ResultCode::BadArgument;
  FstEntry* entry = GetFstEntryForPath(path);
  if (!entry) return ResultCode::Missing;
  // A caller other than uid 0 must own the entry and cannot give it to another uid, but may change
  // group, attribute and modes.
  if (caller_uid != 0 && (caller_uid != entry->data.uid || uid != entry->data.uid)) return ResultCode::NoAccess;
  const u64 host_size = host::GetSize(BuildFilename(path).host_path);
  // Unchanged values return without writing the table. A new owner is refused for a file that
  // holds data, while folders and empty files pass.
  if (uid == entry->data.uid) {
    if (gid == entry->data.gid && attribute == entry->data.attribute && modes == entry->data.modes)
      return ResultCode::Ok;
  } else if (entry->data.is_file && host_size != 0) {
    return ResultCode::HasData;
  }
  const Metadata before = entry->data;
  entry->data.gid = gid;
  entry->data.uid = uid;
  entry->data.attribute = attribute;
  entry->data.modes = modes;
  try {
    SaveFst();
  } catch (const std::exception&) {
    // A change the table could not record is not made, lest a later save record it after all.
    entry->data = before;
    throw;
  }
  return ResultCode::Ok;
}

Result<ExtendedDirectoryStats> HostFileSystem::GetExtendedDirectoryStats(const std::string& path) {
  if (!IsValidPath(path)) return ResultCode::BadArgument;
  const std::string host_path = BuildFilename(path).host_path;
  const auto kind = kind_at(host_path);
  if (kind == platform::EntryKind::Missing || kind == platform::EntryKind::Other) return ResultCode::Missing;
  if (kind != platform::EntryKind::Directory) return ResultCode::BadArgument;
  host::FSTEntry scan = host::ScanDirectoryTree(host_path, true, &*usage_watch_);
  FixupDirectoryEntries(scan, path == "/");
  // The added 1 is the folder itself: one holding an empty file and a one-byte file gives 1
  // cluster and 3 inodes. The fixup has to come first, as it lowers scan.size.
  return ExtendedDirectoryStats{ComputeUsedClusters(scan), scan.size + 1};
}

// A host folder can exceed what the NAND holds, so the figures are capped before they are narrowed
// to 32 bits; narrowing first could wrap a huge count to a small one.
Result<DirectoryStats> HostFileSystem::GetDirectoryStats(const std::string& path) {
  const auto stats = GetExtendedDirectoryStats(path);
  if (!stats) return stats.code();
  return DirectoryStats{static_cast<u32>(std::min<u64>(stats->used_clusters, kUsableClusters)),
                        static_cast<u32>(std::min<u64>(stats->used_inodes, kTotalInodes))};
}

Result<NandStats> HostFileSystem::GetNandStats() {
  const auto stats = GetExtendedDirectoryStats("/");
  if (!stats) return stats.code();
  // The caps also keep the unsigned subtractions below from wrapping: an overfull host folder
  // reports 0 free.
  const u32 clusters = static_cast<u32>(std::min<u64>(stats->used_clusters, kUsableClusters));
  const u32 inodes = static_cast<u32>(std::min<u64>(stats->used_inodes, kTotalInodes));
  return NandStats{kClusterSize,      kUsableClusters - clusters, clusters, 0,
                   kReservedClusters, kTotalInodes - inodes,      inodes};
}

// Makes the folders up to the last slash: /a/b/c yields /a and /a/b and leaves c alone, while
// /a/b/ includes b. Existing folders keep their metadata, and those made before a failure stay.
ResultCode FileSystem::CreateFullPath(u32 uid, u16 gid, const std::string& path, u8 attribute, Modes modes) {
  std::size_t p = 1;
  while (p < path.size()) {
    const std::size_t slash = path.find('/', p);
    if (slash == std::string::npos) return ResultCode::Ok;
    const std::string prefix = path.substr(0, slash);
    const auto metadata = GetMetadata(uid, gid, prefix);
    if (!metadata) {
      if (metadata.code() != ResultCode::Missing) return metadata.code();
      if (const ResultCode made = CreateDirectory(uid, gid, prefix, attribute, modes); made != ResultCode::Ok)
        return made;
    } else if (metadata->is_file) {
      return ResultCode::BadArgument;
    }
    p = slash + 1;
  }
  return ResultCode::Ok;
}

// Opens first, so an existing file keeps its modes. Whatever made the open fail, creation is tried
// next and its code is returned: a file that exists but cannot be opened gives AlreadyPresent if
// the caller may write to the parent.
Result<FileHandle> FileSystem::CreateAndOpenFile(u32 uid, u16 gid, const std::string& path, Modes modes) {
  if (auto opened = OpenFile(uid, gid, path, kModeReadWrite)) return opened;
  if (const ResultCode made = CreateFile(uid, gid, path, 0, modes); made != ResultCode::Ok) return made;
  return OpenFile(uid, gid, path, kModeReadWrite);
}

}  // namespace sablon::nand
