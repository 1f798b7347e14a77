// Namespace changes as one unit across the host tree and the metadata table. The table is saved with a
// record of the change before the host is touched, and saved again without it once the host change is
// made: whichever table a kill leaves, the mount finds the host to match it, undoing a change that was
// cut short. What a change moves out of the way waits in the set-aside folder until the change is
// recorded, and goes then or at the next mount.
#include <optional>
#include <string_view>

#include "ios/fs/host_file_system.hpp"
#include "platform/folder.hpp"

namespace sablon::nand {

namespace {

using platform::EntryKind;

EntryKind kind_of(const std::string& host_path) { return platform::entry_kind(host::Utf8Path(host_path), false); }

bool move(const std::string& from, const std::string& to) {
  std::error_code error;
  return platform::rename_replace(host::Utf8Path(from), host::Utf8Path(to), error);
}

// What earlier versions left beside a folder that a move replaced: the folder, renamed to its name with
// this suffix and 12 hexadecimal digits, until the move was done. Answers the folder's own name, or none.
std::optional<std::string_view> old_set_aside_of(std::string_view name) {
  constexpr std::string_view kSuffix = ".sablon-replaced-";
  constexpr std::size_t kDigits = 12;
  if (name.size() <= kSuffix.size() + kDigits) return std::nullopt;
  const std::size_t at = name.size() - kSuffix.size() - kDigits;
  if (name.substr(at, kSuffix.size()) != kSuffix) return std::nullopt;
  for (const char c : name.substr(name.size() - kDigits)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
  }
  return name.substr(0, at);
}

// Puts back or removes those leftovers below `folder`.
void clear_old_set_asides(const std::string& folder, const std::vector<platform::FolderTree>& entries) {
  for (const auto& entry : entries) {
    if (entry.entry.kind != EntryKind::Directory) continue;
    const std::string path = folder + "/" + entry.entry.name;
    const auto own_name = old_set_aside_of(entry.entry.name);
    if (!own_name) {
      clear_old_set_asides(path, entry.children);
      continue;
    }
    const std::string original = folder + "/" + std::string(*own_name);
    // The replacing folder had not arrived: the replaced one is what the table still describes.
    if (kind_of(original) == EntryKind::Missing) {
      move(path, original);
    } else {
      host::DeleteDirRecursively(path);
    }
  }
}

}  // namespace

std::string HostFileSystem::SetAsideFor(PendingChange::Kind kind) const {
  return GetSetAsidePath() + (kind == PendingChange::Kind::Delete ? "/deleted" : "/replaced");
}

void HostFileSystem::UndoHostChange(const PendingChange& change) {
  const std::string path = BuildFilename(change.path).host_path;
  switch (change.kind) {
    case PendingChange::Kind::CreateFile:
      // Only the empty file the change made; anything else there is not its work.
      if (kind_of(path) == EntryKind::File && host::GetSize(path) == 0) host::Delete(path);
      break;
    case PendingChange::Kind::CreateDirectory:
      if (kind_of(path) == EntryKind::Directory) host::Delete(path);  // only while it is empty
      break;
    case PendingChange::Kind::Delete: {
      const std::string aside = SetAsideFor(change.kind);
      if (kind_of(path) == EntryKind::Missing && kind_of(aside) != EntryKind::Missing) move(aside, path);
      break;
    }
    case PendingChange::Kind::Rename: {
      const std::string target = BuildFilename(change.new_path).host_path;
      if (kind_of(path) == EntryKind::Missing && kind_of(target) != EntryKind::Missing) move(target, path);
      const std::string aside = SetAsideFor(change.kind);
      if (change.replaces && kind_of(target) == EntryKind::Missing && kind_of(aside) != EntryKind::Missing)
        move(aside, target);
      break;
    }
  }
}

ResultCode HostFileSystem::ApplyChange(const PendingChange& change, const std::function<ResultCode()>& host_change,
                                       const std::function<void()>& table_change, std::vector<std::string> settle) {
  const bool sets_aside = change.kind == PendingChange::Kind::Delete || change.replaces;
  const std::vector<u8> before = EncodeFst(&change);
  WriteFst(before, {});
  const auto put_back = [&](bool table_changed) {
    UndoHostChange(change);
    if (table_changed) RestoreFst(before);
    // When this save fails too, the record of the change stays, and the mount finds nothing to undo.
    try {
      SaveFst();
    } catch (const std::exception&) {
    }
  };
  if (sets_aside) {
    if (host::CreateDir(GetSetAsidePath())) settle.push_back(root_path_);
    // Whatever an earlier change left there is no longer needed.
    if (kind_of(SetAsideFor(change.kind)) != EntryKind::Missing) host::DeleteDirRecursively(SetAsideFor(change.kind));
    settle.push_back(GetSetAsidePath());
  }
  if (const ResultCode made = host_change(); made != ResultCode::Ok) {
    put_back(false);
    return made;
  }
  table_change();
  try {
    SaveFst(settle);
  } catch (const std::exception&) {
    put_back(true);
    throw;
  }
  if (sets_aside) host::DeleteDirRecursively(SetAsideFor(change.kind));
  return ResultCode::Ok;
}

void HostFileSystem::Recover() {
  // A table that cannot be read says nothing about the host, which stays as it is.
  if (fst_damaged_) return;
  if (pending_) UndoHostChange(*pending_);
  if (kind_of(GetSetAsidePath()) == EntryKind::Directory) host::DeleteDirRecursively(GetSetAsidePath());
  const std::string temporary = host::GetTempFilenameForAtomicWrite(GetFstFilePath());
  if (kind_of(temporary) == EntryKind::File) host::Delete(temporary);
  std::error_code error;
  if (const auto tree = platform::read_folder_tree(host::Utf8Path(root_path_), error))
    clear_old_set_asides(root_path_, *tree);
  if (pending_) {
    pending_.reset();
    try {
      SaveFst();
    } catch (const std::exception&) {
      // The record stays; undoing it again at the next mount finds nothing to do.
    }
  }
}

}  // namespace sablon::nand
