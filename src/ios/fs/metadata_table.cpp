// The metadata table: construction of the file system, host paths of NAND paths, entry lookup, the
// permission rule, and fst.bin (32-byte records, depth first, parent before children, big-endian).
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "base/big_endian.hpp"
#include "base/fnv1a.hpp"
#include "ios/fs/host_file_system.hpp"
#include "ios/fs/path_rules.hpp"
#include "platform/folder.hpp"
#include "platform/path_text.hpp"

namespace sablon::nand {

namespace {

// Turns the tree of NAND entries into fst.bin records and back, and maps NAND paths to host paths.
// Construction sets a default root, loads fst.bin over it, then runs Recover. GetFstEntryForPath
// asks the host first and then finds or makes the matching entry, so the host decides what exists
// and the tree holds owners and modes. RecordChange puts a pending change on disk behind the saved
// tree, while SaveFst writes a whole new table without one. Both keep to saved_tree_bytes_, the
// length of the tree on disk.
constexpr std::size_t kRecordSize = 32;
constexpr std::size_t kRecordNameSize = 12;

// Appends the entry's record, then its descendants'. The writer points into out, so the record
// must be complete before the recursion: a nested resize may move the buffer. The fields add up to
// 12 + 4 + 2 + 5 + 5 + 4 = 32 bytes.
void encode_entry(const FstEntry& entry, std::vector<u8>& out) {
  const std::size_t at = out.size();
  out.resize(at + kRecordSize, 0);
  BigEndianWriter record{std::span(out).subspan(at, kRecordSize)};
  std::array<u8, kRecordNameSize> name{};
  // A longer name is cut to 12 bytes; one of exactly 12 has no zero after it, which decode_entry
  // allows for.
  std::copy_n(entry.name.begin(), std::min(entry.name.size(), kRecordNameSize), name.begin());
  record.bytes(name);
  record.u32(entry.data.uid);
  record.u16(entry.data.gid);
  record.u8(entry.data.is_file ? 1 : 0);
  record.u8(entry.data.modes.owner);
  record.u8(entry.data.modes.group);
  record.u8(entry.data.modes.other);
  record.u8(entry.data.attribute);
  record.fill(0, 5);
  record.u32(static_cast<u32>(entry.children.size()));
  for (const auto& child : entry.children) encode_entry(*child, out);
}

// Reads one record and its descendants; false when a record is cut short or lies too deep.
bool decode_entry(BigEndianReader& in, u32 depth, FstEntry& entry) {
  // Bounds the recursion on a corrupt table; the root counts as depth 0.
  if (depth > kMaxFstDepth) return false;
  const auto name = in.bytes(kRecordNameSize);
  const u32 uid = in.u32();
  const u16 gid = in.u16();
  const u8 is_file = in.u8();
  const u8 owner = in.u8(), group = in.u8(), other = in.u8();
  const u8 attribute = in.u8();
  in.skip(5);
  const u32 child_count = in.u32();
  if (!in.ok()) return false;
  std::size_t name_length = 0;
  while (name_length < kRecordNameSize && name[name_length] != 0) ++name_length;
  entry.name.assign(reinterpret_cast<const char*>(name.data()), name_length);
  entry.data =
      Metadata{.uid = uid, .gid = gid, .attribute = attribute, .modes = {owner, group, other}, .is_file = is_file != 0};
  // Each child needs a whole record, so a count beyond what remains fails before anything is allocated.
  if (child_count > in.remaining() / kRecordSize) return false;
  // With 96 bytes left, a count of 3 passes the test above and 4 fails. Dividing there avoids the
  // overflow that multiplying a huge count could cause.
  entry.children.reserve(child_count);
  for (u32 i = 0; i < child_count; ++i) {
    auto child = std::make_unique<FstEntry>();
    if (!decode_entry(in, depth + 1, *child)) return false;
    entry.children.push_back(std::move(child));
  }
  return true;
}

void report(const std::string& text) { std::fprintf(stderr, "IOS FS: %s\n", text.c_str()); }

// A change under way is recorded after the last record of the tree, where readers of the table stop: a
// header record (magic, kind, whether a move replaces its target, a check value), then the two paths of
// 64 bytes each.
constexpr std::string_view kPendingMagic = "sablon-chg-1";
constexpr std::size_t kPendingHeaderSize = 32;
constexpr std::size_t kPendingPathSize = 64;
constexpr std::size_t kPendingSize = kPendingHeaderSize + 2 * kPendingPathSize;
static_assert(kPendingMagic.size() == kRecordNameSize && kPendingSize % kRecordSize == 0);

// Hashes the first 16 header bytes (magic, kind, replaces flag, two zeros) and carries the result
// into the hash of both paths. The check value is stored right behind those 16 bytes, so it stays
// out of its own sum.
u64 pending_check(std::span<const u8> header, std::span<const u8> paths) {
  return fnv1a64(paths, fnv1a64(header.first(16)));
}

}  // namespace

// The resize zeroes the 160-byte block, so a path shorter than 64 bytes ends in zeros, where
// DecodePending stops reading it.
void HostFileSystem::EncodePending(const PendingChange& pending, std::vector<u8>& out) {
  const std::size_t at = out.size();
  out.resize(at + kPendingSize, 0);
  const auto block = std::span(out).subspan(at, kPendingSize);
  BigEndianWriter header{block.first(kPendingHeaderSize)};
  header.bytes(std::span(reinterpret_cast<const u8*>(kPendingMagic.data()), kPendingMagic.size()));
  header.u8(static_cast<u8>(pending.kind));
  header.u8(pending.replaces ? 1 : 0);
  header.fill(0, 2);
  for (const auto& [offset, path] : {std::pair{kPendingHeaderSize, &pending.path},
                                     std::pair{kPendingHeaderSize + kPendingPathSize, &pending.new_path}}) {
    std::copy_n(path->begin(), std::min(path->size(), kPendingPathSize), block.begin() + offset);
  }
  // Written last because it covers the paths copied in just above.
  header.u64(pending_check(block.first(kPendingHeaderSize), block.subspan(kPendingHeaderSize)));
}

// Answers nothing for a table that ends with its tree, a block cut short, a wrong magic or check
// value, or a malformed path, so the caller gets a whole change or none.
std::optional<HostFileSystem::PendingChange> HostFileSystem::DecodePending(BigEndianReader& in) {
  const auto block = in.bytes(kPendingSize);
  if (!in.ok()) return std::nullopt;
  BigEndianReader header{block.first(kPendingHeaderSize)};
  const auto magic = header.bytes(kPendingMagic.size());
  if (!std::equal(magic.begin(), magic.end(), kPendingMagic.begin())) return std::nullopt;
  const u8 kind = header.u8();
  const u8 replaces = header.u8();
  header.skip(2);
  if (header.u64() != pending_check(block.first(kPendingHeaderSize), block.subspan(kPendingHeaderSize)))
    return std::nullopt;
  // Relies on CreateFile and Rename being the lowest and highest kinds; a kind added outside them
  // would be refused here.
  if (kind < u8(PendingChange::Kind::CreateFile) || kind > u8(PendingChange::Kind::Rename)) return std::nullopt;
  const auto path_at = [&](std::size_t offset) {
    const auto bytes = block.subspan(offset, kPendingPathSize);
    const auto end = std::find(bytes.begin(), bytes.end(), u8{0});
    return std::string(bytes.begin(), end);
  };
  PendingChange pending{.kind = static_cast<PendingChange::Kind>(kind),
                        .path = path_at(kPendingHeaderSize),
                        .new_path = path_at(kPendingHeaderSize + kPendingPathSize),
                        .replaces = replaces != 0};
  if (!IsValidNonRootPath(pending.path)) return std::nullopt;
  if (pending.kind == PendingChange::Kind::Rename && !IsValidNonRootPath(pending.new_path)) return std::nullopt;
  return pending;
}

// Past uid 0, exactly one class applies: an owner is judged by the owner mode even where group or
// other would grant more. With requested bits 3 and granted bits 1, 3 & ~1 leaves 2, so the
// request is refused.
bool FstEntry::CheckPermission(u32 uid, u16 gid, Mode requested) const {
  if (uid == 0) return true;
  Mode granted = data.modes.other;
  if (uid == data.uid) {
    granted = data.modes.owner;
  } else if (gid == data.gid) {
    granted = data.modes.group;
  }
  return (requested & ~granted & 0xFF) == 0;
}

HostFileSystem::HostFileSystem(std::string root_path, std::vector<NandRedirect> redirects)
    : root_path_(std::move(root_path)), redirects_(std::move(redirects)) {
  while (!root_path_.empty() && root_path_.back() == '/') root_path_.pop_back();
  usage_watch_.emplace(sablon::platform::path_from_utf8(root_path_));
  host::CreateFullPath(root_path_ + "/");
  // The default root must stand before LoadFst, which leaves root_entry_ alone when fst.bin cannot
  // be read or parsed.
  ResetFst();
  LoadFst();
  Recover();
}

HostFileSystem::~HostFileSystem() = default;

void HostFileSystem::SetNandRedirects(std::vector<NandRedirect> redirects) { redirects_ = std::move(redirects); }

// The first matching redirect wins, so the order of the list matters. A source matches whole
// components: /title/0001 covers /title/0001/data but not /title/00012. The rest of the path is
// escaped for the host, while target_path is used as given.
HostFilename HostFileSystem::BuildFilename(const std::string& path) const {
  for (const auto& redirect : redirects_) {
    const std::string& source = redirect.source_path;
    if (path.compare(0, source.size(), source) != 0) continue;
    if (path.size() != source.size() && path[source.size()] != '/') continue;
    return {redirect.target_path + EscapePath(path.substr(source.size())), true};
  }
  if (!path.empty() && path.front() == '/') return {root_path_ + EscapePath(path), false};
  return {root_path_, false};
}

// Entries the table lacks are made on the way, open to all three classes, so even a lookup can
// change the tree. The pointer survives added siblings, since unique_ptr holds each child, but not
// the erasure of its entry or a replaced parent tree.
FstEntry* HostFileSystem::GetFstEntryForPath(const std::string& path) {
  if (path == "/") return &root_entry_;
  if (!IsValidNonRootPath(path)) return nullptr;
  const HostFilename host = BuildFilename(path);
  const auto kind = platform::entry_kind(host::Utf8Path(host.host_path), true);
  // Nothing there, a failed query, or a host object that is neither file nor folder: no entry.
  if (kind != platform::EntryKind::File && kind != platform::EntryKind::Directory) return nullptr;
  // Redirected paths have a tree of their own, which EncodeFst does not write, so their metadata
  // stays out of fst.bin.
  FstEntry* entry = host.redirected ? &redirect_root_ : &root_entry_;
  std::size_t start = 1;
  while (true) {
    const std::size_t slash = path.find('/', start);
    const std::string_view component =
        std::string_view(path).substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    FstEntry* next = nullptr;
    for (const auto& child : entry->children) {
      if (child->name == component) {
        next = child.get();
        break;
      }
    }
    if (!next) {
      auto created = std::make_unique<FstEntry>();
      created->name = std::string(component);
      created->data.modes = {kModeReadWrite, kModeReadWrite, kModeReadWrite};
      next = created.get();
      entry->children.push_back(std::move(created));
    }
    entry = next;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  entry->data.is_file = kind == platform::EntryKind::File;
  if (entry->data.is_file && !entry->children.empty()) {
    report(fmt::format("{} is a file but also has children; clearing children", path));
    entry->children.clear();
  }
  return entry;
}

bool HostFileSystem::IsFileOpened(const std::string& path) const {
  for (const Handle& handle : handles_) {
    if (handle.in_use && handle.nand_path == path) return true;
  }
  return false;
}

// Counts a handle on the path itself or below it; the slash test keeps a handle on /tmp/ab from
// blocking /tmp/a.
bool HostFileSystem::IsDirectoryInUse(const std::string& path) const {
  for (const Handle& handle : handles_) {
    if (!handle.in_use || handle.nand_path.compare(0, path.size(), path) != 0) continue;
    if (handle.nand_path.size() == path.size() || handle.nand_path[path.size()] == '/') return true;
  }
  return false;
}

// No class may write to this root, so while these modes stand, uid 0 alone can create entries in
// it.
void HostFileSystem::ResetFst() {
  root_entry_.name = "/";
  root_entry_.data = Metadata{.modes = {kModeNone, kModeRead, kModeRead}};
  root_entry_.children.clear();
}

void HostFileSystem::LoadFst() {
  std::error_code error;
  const auto bytes = platform::read_file(host::Utf8Path(GetFstFilePath()), error);
  if (!bytes) return;
  BigEndianReader in{*bytes};
  FstEntry loaded;
  if (!decode_entry(in, 0, loaded)) {
    report("Failed to parse FST: at least one of the entries was invalid");
    fst_damaged_ = true;
    return;
  }
  root_entry_ = std::move(loaded);
  // The reader stands just past the last tree record. A root with two files takes 3 * 32 = 96
  // bytes, and a pending block would fill bytes 96 to 255.
  saved_tree_bytes_ = in.offset();
  pending_ = DecodePending(in);
}

std::vector<u8> HostFileSystem::EncodeFst(const PendingChange* pending) const {
  std::vector<u8> records;
  encode_entry(root_entry_, records);
  if (pending) EncodePending(*pending, records);
  return records;
}

// Returns to the tree on disk, dropping unsaved edits; the current tree stays if the file cannot
// be read or parsed. Pointers to entries below the root dangle after a reload.
void HostFileSystem::ReloadFst() {
  std::error_code error;
  const auto bytes = platform::read_file(host::Utf8Path(GetFstFilePath()), error);
  if (!bytes) return;
  BigEndianReader in{*bytes};
  FstEntry reloaded;
  if (decode_entry(in, 0, reloaded)) root_entry_ = std::move(reloaded);
}

// Appends the block only when the file ends exactly where the tree does. With no saved tree, or
// with other bytes behind it, the whole table is rewritten with the block at its end.
void HostFileSystem::RecordChange(const PendingChange& change) {
  std::vector<u8> record;
  EncodePending(change, record);
  std::error_code error;
  std::optional<platform::File> file;
  if (saved_tree_bytes_ != 0)
    file = platform::File::open(host::Utf8Path(GetFstFilePath()), {.mode = platform::OpenMode::ReadWrite}, error);
  const auto size = file ? file->size(error) : std::nullopt;
  if (!size || *size != saved_tree_bytes_) {
    file.reset();
    const std::vector<u8> records = EncodeFst(&change);
    // The length passed leaves the block out, so DropChangeRecord can later cut the file back to
    // the tree.
    WriteFst(records, records.size() - record.size(), {});
    return;
  }
  // A record cut short fails its check value, and the tree before it stands.
  if (file->write_at(saved_tree_bytes_, record, error) != record.size() || error || !file->sync(error)) {
    file->truncate(saved_tree_bytes_, error);
    throw std::runtime_error("IOS_FS: Failed to write new FST");
  }
}

// Best effort: errors go unreported. The test for zero matters, as truncating to 0 would wipe the
// table.
void HostFileSystem::DropChangeRecord() {
  std::error_code error;
  auto file = platform::File::open(host::Utf8Path(GetFstFilePath()), {.mode = platform::OpenMode::ReadWrite}, error);
  if (file && saved_tree_bytes_ != 0 && file->truncate(saved_tree_bytes_, error)) file->sync(error);
}

void HostFileSystem::SaveFst(const std::vector<std::string>& settle) {
  const std::vector<u8> records = EncodeFst(nullptr);
  WriteFst(records, records.size(), settle);
}

// Replaces the table by writing, syncing and closing a temporary, then renaming it over the
// target. Without the sync before the rename, a power loss could leave fst.bin with unwritten
// contents. Failures up to and including the rename throw, and the old table stays.
void HostFileSystem::WriteFst(std::span<const u8> records, std::size_t tree_bytes,
                              const std::vector<std::string>& settle) {
  const auto target = host::Utf8Path(GetFstFilePath());
  const auto temporary = host::Utf8Path(host::GetTempFilenameForAtomicWrite(GetFstFilePath()));
  std::error_code error;
  // A regular temporary left by an interrupted save is simply overwritten; a link there is refused.
  auto file = platform::File::open(temporary, {.mode = platform::OpenMode::CreateOrTruncate}, error);
  const auto abandon = [&](const char* message) {
    file.reset();
    std::error_code ignored;
    if (platform::entry_kind(temporary, false) == platform::EntryKind::File)
      std::filesystem::remove(temporary, ignored);
    throw std::runtime_error(message);
  };
  if (!file) throw std::runtime_error("IOS_FS: Failed to write new FST");
  if (file->write_at(0, records, error) != records.size() || error || !file->sync(error) || !file->close(error))
    abandon("IOS_FS: Failed to write new FST");
  // The host changes this table records reach the disk before the table does.
  for (std::size_t i = 0; i < settle.size(); ++i) {
    if (std::find(settle.begin(), settle.begin() + static_cast<std::ptrdiff_t>(i), settle[i]) !=
        settle.begin() + static_cast<std::ptrdiff_t>(i))
      continue;
    if (!platform::sync_folder(host::Utf8Path(settle[i]), error)) abandon("IOS_FS: Failed to write new FST");
  }
  if (!platform::rename_replace(temporary, target, error)) abandon("IOS_FS: Failed to rename temporary FST file");
  // Set after the rename, so a failed save keeps the length of the table still in place.
  saved_tree_bytes_ = tree_bytes;
  platform::sync_folder(target.parent_path(), error);
}

ResultCode HostFileSystem::Format(u32 uid) {
  // With an empty root path, BuildFilename("/") could name the host's own root folder, which the
  // code below would then delete.
  if (uid != 0 || root_path_.empty()) return ResultCode::NoAccess;
  const std::string host_root = BuildFilename("/").host_path;
  // The handles go first, closing their files: a host that keeps an open file's name until it closes
  // (Windows before its POSIX deletes, Wine) could not empty a folder that holds one.
  for (Handle& handle : handles_) handle = Handle{};
  if (!host::DeleteDirRecursively(host_root) || !host::CreateDir(host_root)) return ResultCode::HostFailure;
  ResetFst();
  SaveFst();
  return ResultCode::Ok;
}

}  // namespace sablon::nand
