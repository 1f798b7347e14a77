// Namespace changes as one unit across the host tree and the metadata table. The table is saved with a
// record of the change before the host is touched, and saved again without it once the host change is
// made: whichever table a kill leaves, the mount finds the host to match it, undoing a change that was
// cut short. What a change moves out of the way waits in the set-aside folder until the change is
// recorded, and goes then or at the next mount.
#include <optional>
#include <string_view>

#include "ios/fs/host_file_system.hpp"
#include "platform/folder.hpp"
#include "platform/path_text.hpp"

namespace sablon::nand {

namespace {

using platform::EntryKind;

EntryKind kind_of(const std::string& host_path) { return platform::entry_kind(host::Utf8Path(host_path), false); }

bool move(const std::string& from, const std::string& to) {
  std::error_code error;
  return platform::rename_replace(host::Utf8Path(from), host::Utf8Path(to), error);
}

}  // namespace

std::optional<std::string_view> OldSetAsideOwner(std::string_view name) {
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

void ClearOldSetAsides(const std::vector<std::filesystem::path>& folders) {
  for (const auto& folder : folders) {
    const std::string name = platform::path_to_utf8(folder.filename());
    const auto owner = OldSetAsideOwner(name);
    if (!owner) continue;
    const auto original = folder.parent_path() / platform::path_from_utf8(*owner);
    std::error_code error;
    // The replacing folder had not arrived: the replaced one is what the table still describes.
    if (platform::entry_kind(original, false) == EntryKind::Missing) {
      platform::rename_replace(folder, original, error);
    } else {
      std::filesystem::remove_all(folder, error);
    }
  }
}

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
  RecordChange(change);
  const auto put_back = [&](bool table_changed) {
    UndoHostChange(change);
    if (table_changed) ReloadFst();
    DropChangeRecord();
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
  // Should this fail, the record stays, and undoing it again at the next mount finds nothing to do.
  if (pending_) DropChangeRecord();
  pending_.reset();
}

}  // namespace sablon::nand
