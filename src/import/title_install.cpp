#include "import/title_install.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>

#include "base/big_endian.hpp"
#include "import/wad.hpp"
#include "ios/fs/es_records.hpp"
#include "ios/fs/wii_fs_record.hpp"
#include "platform/file.hpp"
#include "platform/folder.hpp"
#include "platform/path_text.hpp"
#include "platform/random.hpp"

namespace sablon::import {

namespace {

namespace fs = std::filesystem;
using platform::EntryKind;

constexpr u32 kContentMapRecord = 28;
constexpr u32 kFirstUserId = 0x1000;
constexpr char kLockFile[] = "owner";

// Raised inside the import with the clause that completes its sentence.
struct Refusal {
  std::string sentence;
};

std::string hex8(u32 value) { return fmt::format("{:08x}", value); }

std::vector<u8> text_bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The first link at or below `folder`, or an empty path.
fs::path first_link(const fs::path& folder) {
  if (platform::entry_kind(folder, false) == EntryKind::Link) return folder;
  std::error_code error;
  const auto entries = platform::list_folder(folder, error);
  if (!entries) return {};
  for (const auto& entry : *entries) {
    if (entry.kind == EntryKind::Link) return folder / platform::path_from_utf8(entry.name);
    if (entry.kind == EntryKind::Directory) {
      if (auto found = first_link(folder / platform::path_from_utf8(entry.name)); !found.empty()) return found;
    }
  }
  return {};
}

// A small file of the profile read whole; empty when it is absent.
std::vector<u8> read_profile_file(const fs::path& path, u64 limit) {
  const EntryKind kind = platform::entry_kind(path, false);
  if (kind == EntryKind::Missing) return {};
  std::error_code error;
  auto bytes = kind == EntryKind::File ? platform::read_file(path, error, limit) : std::nullopt;
  if (!bytes)
    throw Refusal{fmt::format("{} cannot be read ({})", path.string(), error ? error.message() : "not a file")};
  return std::move(*bytes);
}

void write_new_file(const fs::path& path, std::span<const u8> bytes) {
  std::error_code error;
  auto file = platform::File::open(path, {.mode = platform::OpenMode::CreateExclusive}, error);
  if (file && file->write_at(0, bytes, error) == bytes.size() && !error && file->sync(error) && file->close(error))
    return;
  throw Refusal{fmt::format("{} cannot be written ({})", path.string(), error.message())};
}

void make_folder(const fs::path& path, bool owner_only = false) {
  std::error_code error;
  if (!platform::make_folder(path, error, owner_only))
    throw Refusal{fmt::format("the folder {} cannot be made ({})", path.string(), error.message())};
}

// The moves that put the staged files into place, each remembered with what undoes it. Replaced files
// and folders are kept in the staging folder's "previous" folder until the whole commit has gone through.
class Commit {
 public:
  explicit Commit(fs::path previous) : previous_(std::move(previous)) {}

  void folder(const fs::path& path) {
    const EntryKind kind = platform::entry_kind(path, false);
    if (kind == EntryKind::Directory) return;
    if (kind != EntryKind::Missing) fail(path, "is not a folder");
    std::error_code error;
    if (!platform::make_folder(path, error)) fail(path, error.message());
    undo_.push_back({Undo::RemoveFolder, path, {}});
  }

  // Moves a staged file or folder to `target`, setting aside what was there.
  void place(const fs::path& staged, const fs::path& target) {
    std::error_code error;
    const EntryKind old = platform::entry_kind(target, false);
    if (old == EntryKind::File) {
      const fs::path aside = next_aside();
      if (!platform::hard_link(target, aside, error)) fail(target, error.message());
      if (!platform::rename_replace(staged, target, error)) {
        fs::remove(aside, error);
        fail(target, error.message());
      }
      undo_.push_back({Undo::Restore, target, aside});
    } else if (old == EntryKind::Directory) {
      const fs::path aside = next_aside();
      if (!platform::rename_replace(target, aside, error)) fail(target, error.message());
      undo_.push_back({Undo::Restore, target, aside});
      if (!platform::rename_replace(staged, target, error)) fail(target, error.message());
      undo_.back().kind = Undo::RestoreFolder;
    } else if (old == EntryKind::Missing) {
      if (!platform::rename_replace(staged, target, error)) fail(target, error.message());
      undo_.push_back({Undo::Remove, target, {}});
    } else {
      fail(target, "is neither a file nor a folder");
    }
    touched_.insert(target.parent_path());
  }

  // Commits the moved entries to the disk.
  void sync() const {
    std::error_code ignored;
    for (const auto& folder : touched_) platform::sync_folder(folder, ignored);
  }

  // Undoes every move and new folder, last first.
  void roll_back() {
    std::error_code error;
    for (auto step = undo_.rbegin(); step != undo_.rend(); ++step) {
      switch (step->kind) {
        case Undo::RemoveFolder: fs::remove(step->target, error); break;
        case Undo::Remove: fs::remove_all(step->target, error); break;
        case Undo::Restore: platform::rename_replace(step->aside, step->target, error); break;
        case Undo::RestoreFolder: {
          const fs::path undone = next_aside();
          if (platform::rename_replace(step->target, undone, error))
            platform::rename_replace(step->aside, step->target, error);
          break;
        }
      }
    }
    undo_.clear();
    sync();
  }

 private:
  struct Undo {
    enum Kind { RemoveFolder, Remove, Restore, RestoreFolder } kind;
    fs::path target;
    fs::path aside;
  };

  [[noreturn]] static void fail(const fs::path& path, const std::string& why) {
    throw Refusal{fmt::format("{} cannot be replaced ({})", path.string(), why)};
  }

  fs::path next_aside() { return previous_ / platform::path_from_utf8(std::to_string(asides_++)); }

  fs::path previous_;
  unsigned asides_ = 0;
  std::vector<Undo> undo_;
  std::set<fs::path> touched_;
};

struct ContentMap {
  std::vector<u8> bytes;
  std::map<Sha1Digest, std::string> names;
  u32 next_name = 0;
};

ContentMap read_content_map(const fs::path& shared) {
  ContentMap map;
  const fs::path path = shared / "content.map";
  map.bytes = read_profile_file(path, 0x1000000);
  if (map.bytes.size() % kContentMapRecord != 0) throw Refusal{fmt::format("{} is damaged", path.string())};
  for (std::size_t at = 0; at < map.bytes.size(); at += kContentMapRecord) {
    const std::string name(reinterpret_cast<const char*>(&map.bytes[at]), 8);
    const auto number = nand::parse_hex8(name);
    if (!number) throw Refusal{fmt::format("{} is damaged", path.string())};
    Sha1Digest digest;
    std::copy_n(&map.bytes[at + 8], digest.size(), digest.begin());
    map.names.emplace(digest, name);
    map.next_name = std::max(map.next_name, *number + 1);
  }
  // A file the map does not name may still take a name; new contents go past it too.
  std::error_code error;
  if (const auto entries = platform::list_folder(shared, error)) {
    for (const auto& entry : *entries) {
      if (entry.name.size() == 12 && entry.name.ends_with(".app")) {
        if (const auto number = nand::parse_hex8(entry.name.substr(0, 8)))
          map.next_name = std::max(map.next_name, *number + 1);
      }
    }
  }
  return map;
}

// uid.sys with the title's entry, or nothing when it already holds it.
std::optional<std::vector<u8>> user_ids_with(const fs::path& path, u64 title_id, u32 uid) {
  std::vector<u8> bytes = read_profile_file(path, nand::kMaxUidDatabaseSize);
  if (bytes.size() % nand::kUidEntrySize != 0) throw Refusal{fmt::format("{} is damaged", path.string())};
  for (std::size_t at = 0; at < bytes.size(); at += nand::kUidEntrySize) {
    const u64 title = load_be64(&bytes[at]);
    const u32 user = load_be32(&bytes[at + 8]);
    if (title == title_id && user == uid) return std::nullopt;
    if (title == title_id)
      throw Refusal{fmt::format("{} gives title {:016x} the user id {:08x}, not this game's {:08x}", path.string(),
                                title_id, user, uid)};
    if (user == uid)
      throw Refusal{fmt::format("{} gives the user id {:08x} to another title, {:016x}", path.string(), uid, title)};
  }
  const std::size_t at = bytes.size();
  bytes.resize(at + nand::kUidEntrySize);
  store_be64(&bytes[at], title_id);
  store_be32(&bytes[at + 8], uid);
  return bytes;
}

// The profile folder, made with its marker when it is missing (`made` then set).
fs::path ensure_profile(const GameImport& request, bool& made) {
  const fs::path nand = request.user_folder / "nand";
  const fs::path profile = managed_profile(request.user_folder, request.title_id);
  for (const fs::path& folder : {request.user_folder, nand}) {
    const EntryKind kind = platform::entry_kind(folder, false);
    if (kind == EntryKind::Link) throw Refusal{fmt::format("the folder {} is a link", folder.string())};
    if (kind == EntryKind::Missing && folder == nand) make_folder(nand, true);
  }
  const EntryKind kind = platform::entry_kind(profile, false);
  if (kind == EntryKind::Missing) {
    make_folder(profile);
    made = true;
    std::error_code error;
    const std::string marker = std::string(nand::kProfileMarker) + "\n";
    if (!platform::durable_replace(profile / platform::path_from_utf8(nand::kProfileMarkerName), text_bytes(marker),
                                   error))
      throw Refusal{fmt::format("the profile marker in {} cannot be written ({})", profile.string(), error.message())};
  } else if (kind != EntryKind::Directory) {
    throw Refusal{fmt::format("the profile {} is not a folder", profile.string())};
  } else if (!nand::has_profile_marker(profile)) {
    throw Refusal{fmt::format("the folder {} has no profile marker, so it is not a managed profile", profile.string())};
  }
  if (const fs::path link = first_link(profile); !link.empty())
    throw Refusal{fmt::format("the profile {} holds a link, {}", profile.string(), link.string())};
  return profile;
}

platform::File take_lock(const fs::path& lock_folder, bool& made) {
  made = platform::entry_kind(lock_folder, false) == EntryKind::Missing;
  if (made) make_folder(lock_folder, true);
  std::error_code error;
  const fs::path path = lock_folder / kLockFile;
  auto lock = platform::File::open(path, {.mode = platform::OpenMode::ReadWrite}, error);
  if (!lock) lock = platform::File::open(path, {.mode = platform::OpenMode::CreateExclusive}, error);
  if (!lock) throw Refusal{fmt::format("the import lock {} cannot be opened ({})", path.string(), error.message())};
  // A holder that ends removes the lock it made; a lock taken on a file no longer at the path is no lock.
  if (!lock->try_lock_exclusive(error) || !lock->is_at(path))
    throw Refusal{fmt::format("another import into {} is running", lock_folder.parent_path().string())};
  // Staging folders left by an import that was cut short.
  if (const auto entries = platform::list_folder(lock_folder, error)) {
    for (const auto& entry : *entries) {
      if (entry.name.starts_with(kStagingPrefix))
        fs::remove_all(lock_folder / platform::path_from_utf8(entry.name), error);
    }
  }
  return std::move(*lock);
}

fs::path new_staging(const fs::path& lock_folder) {
  u8 noise[8];
  platform::fill_random(noise);
  std::string name = kStagingPrefix;
  for (const u8 byte : noise) name += fmt::format("{:02x}", byte);
  const fs::path staging = lock_folder / platform::path_from_utf8(name);
  make_folder(staging, true);
  return staging;
}

struct Decrypted {
  Wad wad;
  std::vector<std::vector<u8>> contents;  // in TMD order
  torvane::runner::Sha256Digest wad_sha256;
};

Decrypted open_wad(const GameImport& request, const AesKey& common_key, const ImportProgress& progress) {
  const std::string name = request.wad.string();
  std::error_code error;
  // The user's own link to their WAD is followed, as any desktop program would.
  const auto file = platform::read_file(request.wad, error, kLargestWad, platform::Links::Follow);
  if (!file) throw Refusal{fmt::format("The game WAD {} cannot be read: {}.", name, error.message())};
  std::string reason;
  auto wad = read_wad(*file, reason);
  if (!wad) throw Refusal{fmt::format("The game WAD {} {}.", name, reason)};
  if (wad->title_id != request.title_id)
    throw Refusal{fmt::format("The game WAD {} holds title {}, not this game's {}.", name, title_text(wad->title_id),
                              title_text(request.title_id))};
  if (wad->group_id != request.gid)
    throw Refusal{fmt::format("The game WAD {} has the group id {:04x}, not this game's {:04x}.", name, wad->group_id,
                              request.gid)};
  Decrypted out{std::move(*wad), {}, torvane::runner::sha256(*file)};
  const AesKey key = title_key(out.wad, common_key);
  for (std::size_t i = 0; i < out.wad.contents.size(); ++i) {
    if (progress)
      progress(0.8f * static_cast<float>(i) / static_cast<float>(out.wad.contents.size()),
               fmt::format("Checking content {} of {}", i + 1, out.wad.contents.size()));
    auto bytes = decrypt_content(*file, out.wad.contents[i], key, reason);
    if (!bytes) throw Refusal{fmt::format("The game WAD {} {}.", name, reason)};
    out.contents.push_back(std::move(*bytes));
  }
  return out;
}

BootRecord install(const GameImport& request, Decrypted& title, const fs::path& profile, const fs::path& staging,
                   const ImportProgress& progress) {
  const Wad& wad = title.wad;
  const u32 high = static_cast<u32>(wad.title_id >> 32);
  const u32 low = static_cast<u32>(wad.title_id);
  const fs::path shared = profile / "shared1";
  ContentMap map = read_content_map(shared);
  const auto user_ids = user_ids_with(profile / "sys" / "uid.sys", wad.title_id, request.uid);

  if (progress) progress(0.85f, "Writing the title");
  make_folder(staging / "content");
  make_folder(staging / "shared1");
  make_folder(staging / "previous", true);
  write_new_file(staging / "content" / "title.tmd", wad.tmd);
  write_new_file(staging / "ticket.tik", wad.ticket);
  std::vector<std::string> new_shared;
  BootRecord record{
      .title_id = wad.title_id, .wad_path = fs::absolute(request.wad).string(), .wad_sha256 = title.wad_sha256};
  for (std::size_t i = 0; i < wad.contents.size(); ++i) {
    const WadContent& content = wad.contents[i];
    std::string name = hex8(content.id);
    if (content.shared()) {
      const auto known = map.names.find(content.sha1);
      if (known != map.names.end()) {
        name = known->second;
      } else {
        name = hex8(map.next_name++);
        write_new_file(staging / "shared1" / platform::path_from_utf8(name + ".app"), title.contents[i]);
        map.names.emplace(content.sha1, name);
        map.bytes.insert(map.bytes.end(), name.begin(), name.end());
        map.bytes.insert(map.bytes.end(), content.sha1.begin(), content.sha1.end());
        new_shared.push_back(name);
      }
    } else {
      write_new_file(staging / "content" / platform::path_from_utf8(name + ".app"), title.contents[i]);
    }
    if (content.index == wad.boot_index) {
      record.boot_content_id = *nand::parse_hex8(name);
      record.boot_shared = content.shared();
      record.boot_sha256 = torvane::runner::sha256(title.contents[i]);
    }
  }
  if (!new_shared.empty()) write_new_file(staging / "content.map", map.bytes);
  if (user_ids) write_new_file(staging / "uid.sys", *user_ids);
  write_new_file(staging / kBootRecordFile, text_bytes(boot_record_text(record)));
  write_new_file(staging / kSelectionFile, text_bytes(record.wad_path + "\n"));

  if (progress) progress(0.95f, "Installing the title");
  Commit commit{staging / "previous"};
  try {
    const fs::path title_folder =
        profile / "title" / platform::path_from_utf8(hex8(high)) / platform::path_from_utf8(hex8(low));
    for (const char* top : {"title", "ticket", "sys", "shared1", "shared2", "tmp"})
      commit.folder(profile / platform::path_from_utf8(top));
    commit.folder(profile / "title" / platform::path_from_utf8(hex8(high)));
    commit.folder(title_folder);
    commit.folder(title_folder / "data");
    commit.folder(profile / "ticket" / platform::path_from_utf8(hex8(high)));
    for (const auto& name : new_shared)
      commit.place(staging / "shared1" / platform::path_from_utf8(name + ".app"),
                   shared / platform::path_from_utf8(name + ".app"));
    if (!new_shared.empty()) commit.place(staging / "content.map", shared / "content.map");
    commit.place(staging / "ticket.tik", profile / "ticket" / platform::path_from_utf8(hex8(high)) /
                                             platform::path_from_utf8(hex8(low) + ".tik"));
    commit.place(staging / "content", title_folder / "content");
    if (user_ids) commit.place(staging / "uid.sys", profile / "sys" / "uid.sys");
    commit.place(staging / kBootRecordFile, request.user_folder / kBootRecordFile);
    commit.place(staging / kSelectionFile, request.user_folder / kSelectionFile);
  } catch (const Refusal&) {
    commit.roll_back();
    throw;
  }
  commit.sync();
  if (progress) progress(1.0f, "Installed");
  return record;
}

}  // namespace

fs::path managed_profile(const fs::path& user_folder, u64 title_id) {
  return user_folder / "nand" / platform::path_from_utf8(fmt::format("{:016x}", title_id));
}

std::optional<BootRecord> import_game_wad(const GameImport& request, const AesKey& common_key, std::string& sentence,
                                          const ImportProgress& progress) {
  if (auto problem = wad_path_problem(request.wad)) {
    sentence = std::move(*problem);
    return std::nullopt;
  }
  try {
    Decrypted title = open_wad(request, common_key, progress);
    bool made_profile = false;
    const fs::path profile = [&] {
      try {
        return ensure_profile(request, made_profile);
      } catch (const Refusal& refusal) {
        std::error_code ignored;
        if (made_profile) fs::remove_all(managed_profile(request.user_folder, request.title_id), ignored);
        throw Refusal{fmt::format("The game WAD {} cannot be installed: {}.", request.wad.string(), refusal.sentence)};
      }
    }();
    const fs::path lock_folder = profile / kImportLockFolder;
    std::optional<platform::File> lock;
    std::optional<fs::path> staging;
    bool made_lock = false;
    try {
      lock = take_lock(lock_folder, made_lock);
      staging = new_staging(lock_folder);
      BootRecord record = install(request, title, profile, *staging, progress);
      std::error_code ignored;
      fs::remove_all(*staging, ignored);
      return record;
    } catch (const Refusal& refusal) {
      std::error_code ignored;
      if (staging) fs::remove_all(*staging, ignored);
      // A profile or lock folder this import made goes with it, so that the user folder is left as it was.
      // The lock closes first, since Windows removes no file that is open; an import that opens it in
      // between finds it gone from its path, which is no lock.
      const bool held = lock.has_value();
      lock.reset();
      if (made_profile) {
        fs::remove_all(profile, ignored);
      } else if (made_lock && held) {
        fs::remove_all(lock_folder, ignored);
      }
      throw Refusal{fmt::format("The game WAD {} cannot be installed in {}: {}.", request.wad.string(),
                                profile.string(), refusal.sentence)};
    }
  } catch (const Refusal& refusal) {
    sentence = refusal.sentence;
  } catch (const std::exception& error) {
    sentence = fmt::format("The game WAD {} cannot be imported: {}.", request.wad.string(), error.what());
  }
  return std::nullopt;
}

}  // namespace sablon::import
