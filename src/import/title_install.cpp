#include "import/title_install.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "base/big_endian.hpp"
#include "import/common_key.hpp"
#include "import/install_commit.hpp"
#include "import/wad.hpp"
#include "import/wad_stream.hpp"
#include "ios/fs/es_records.hpp"
#include "ios/fs/wii_fs_record.hpp"
#include "machine/dol/dol.hpp"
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
  ImportRefusal kind = ImportRefusal::kOther;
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

// The sentence of a profile file that is not what the title services read, with what the person can do.
Refusal damaged(const fs::path& path, const std::string& what, const char* remedy) {
  return Refusal{fmt::format("{} is damaged ({}); {}", path.string(), what, remedy)};
}

constexpr char kRewrittenAtImport[] =
    "delete it, or move it out of the profile, and import the game WAD again, which writes it afresh";

struct ContentMap {
  std::vector<u8> bytes;
  std::map<Sha1Digest, std::string> names;
  u32 next_name = 0;
};

ContentMap read_content_map(const fs::path& shared) {
  ContentMap map;
  const fs::path path = shared / "content.map";
  map.bytes = read_profile_file(path, 0x1000000);
  if (map.bytes.size() % kContentMapRecord != 0)
    throw damaged(path, fmt::format("{} bytes, not a whole number of 28-byte records", map.bytes.size()),
                  kRewrittenAtImport);
  for (std::size_t at = 0; at < map.bytes.size(); at += kContentMapRecord) {
    const std::string name(reinterpret_cast<const char*>(&map.bytes[at]), 8);
    const auto number = nand::parse_hex8(name);
    if (!number)
      throw damaged(path, fmt::format("record {} names no content file", at / kContentMapRecord + 1),
                    kRewrittenAtImport);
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
  if (bytes.size() % nand::kUidEntrySize != 0)
    throw damaged(path, fmt::format("{} bytes, not a whole number of 12-byte entries", bytes.size()),
                  kRewrittenAtImport);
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

// A profile folder that a first import cut short made: no marker yet, and nothing in it but the marker's
// temporary files. Nothing there is anyone's, so the import takes the folder up again.
bool cut_short_profile(const fs::path& profile) {
  std::error_code error;
  const auto entries = platform::list_folder(profile, error);
  if (!entries) return false;
  const std::string temporary = std::string(nand::kProfileMarkerName) + ".tmp-";
  return std::all_of(entries->begin(), entries->end(), [&](const platform::FolderEntry& entry) {
    return entry.kind == EntryKind::File && entry.name.starts_with(temporary);
  });
}

void write_profile_marker(const fs::path& profile) {
  std::error_code error;
  const std::string marker = std::string(nand::kProfileMarker) + "\n";
  if (!platform::durable_replace(profile / platform::path_from_utf8(nand::kProfileMarkerName), text_bytes(marker),
                                 error))
    throw Refusal{fmt::format("the profile marker in {} cannot be written ({})", profile.string(), error.message())};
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
    write_profile_marker(profile);
  } else if (kind != EntryKind::Directory) {
    throw Refusal{fmt::format("the profile {} is not a folder", profile.string())};
  } else if (!nand::has_profile_marker(profile)) {
    if (!cut_short_profile(profile))
      throw Refusal{fmt::format(
          "the folder {} has no profile marker, so it is not a managed profile; move it out of {} to import the "
          "game afresh",
          profile.string(), nand.string())};
    std::error_code ignored;
    for (const auto& entry : platform::list_folder(profile, ignored).value_or(std::vector<platform::FolderEntry>{}))
      fs::remove(profile / platform::path_from_utf8(entry.name), ignored);
    made = true;
    write_profile_marker(profile);
  }
  if (const fs::path link = first_link(profile); !link.empty())
    throw Refusal{fmt::format(
        "the profile {} holds a link, {}, and links are refused inside a profile so that nothing outside it is "
        "written: put what it points to in its place",
        profile.string(), link.string())};
  return profile;
}

// The import lock of a profile, or nothing while another import holds it.
std::optional<platform::File> open_lock(const fs::path& lock_folder) {
  std::error_code error;
  const fs::path path = lock_folder / kLockFile;
  auto lock = platform::File::open(path, {.mode = platform::OpenMode::ReadWrite}, error);
  if (!lock && error == std::errc::no_such_file_or_directory)
    lock = platform::File::open(path, {.mode = platform::OpenMode::CreateExclusive}, error);
  if (!lock)
    throw Refusal{fmt::format("the import lock {} cannot be opened ({}); the folder {} must be yours to read and write",
                              path.string(), error.message(), lock_folder.parent_path().string())};
  // A holder that ends removes the lock it made; a lock taken on a file no longer at the path is no lock.
  if (!lock->try_lock_exclusive(error) || !lock->is_at(path)) return std::nullopt;
  return lock;
}

// Completes or undoes what the staging folders of an import that was cut short record.
void settle_stagings(const fs::path& user_folder, const fs::path& lock_folder) {
  std::error_code error;
  const auto entries = platform::list_folder(lock_folder, error);
  if (!entries) return;
  for (const auto& entry : *entries) {
    std::string sentence;
    if (entry.name.starts_with(kStagingPrefix) &&
        !settle_staging(user_folder, lock_folder / platform::path_from_utf8(entry.name), sentence))
      throw Refusal{sentence};
  }
}

platform::File take_lock(const fs::path& user_folder, const fs::path& lock_folder, bool& made) {
  made = platform::entry_kind(lock_folder, false) == EntryKind::Missing;
  if (made) make_folder(lock_folder, true);
  auto lock = open_lock(lock_folder);
  if (!lock) throw Refusal{fmt::format("another import into {} is running", lock_folder.parent_path().string())};
  settle_stagings(user_folder, lock_folder);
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

// The WAD, read through once: every content proved against its digest and the boot content against the
// loader's checks, none of them kept.
struct CheckedWad {
  WadFile file;
  AesKey title_key{};
  torvane::runner::Sha256Digest wad_sha256{};
  torvane::runner::Sha256Digest boot_sha256{};
};

// The refusal of a WAD whose contents miss their digests under the key. Under a wrong key every content
// decrypts to noise; damage spares what it does not touch: a content that matches, or a boot content that
// still decrypts to a program the loader takes, tells a damaged file.
Refusal digest_refusal(const std::string& name, const DigestTally& tally, bool boot_is_program,
                       const std::function<bool()>& key_opens_installed) {
  if (tally.matched > 0 || boot_is_program)
    return {fmt::format("The game WAD {} is damaged: copy it again from where it came.", name)};
  if (key_opens_installed())
    return {fmt::format(
        "The game WAD {} does not open with the common key that opens the installed game: the WAD is damaged, or "
        "it belongs to another key.",
        name)};
  return {"The WAD does not open with this common key. Choose the key that belongs to it.", ImportRefusal::kWrongKey};
}

// The bar's shares of the import, weighed by the work each step does, so that a person can read the bar as
// the time left. Both passes over the contents read, decrypt and hash every byte; the second also writes
// each byte and commits it to the disk, which costs about a third of that again: a WAD of seven parts,
// 380 MB, took 1.4 s to check and 1.7 to 1.9 s to write, and the commit's moves a few milliseconds.
constexpr double kWriteCost = 1.3;  // the write pass's work on a byte, the check's being 1
constexpr float kCommitShare = 0.01f;
constexpr float kCheckShare = static_cast<float>((1.0 - kCommitShare) / (1.0 + kWriteCost));
constexpr float kInstallAt = 1.0f - kCommitShare;

// A pass over the WAD's contents told as the bar's span from `from` to `to`, moving with the contents'
// bytes, so that one large content fills its share as it is read rather than at its end.
class ContentsProgress {
 public:
  ContentsProgress(const Wad& wad, const ImportProgress& progress, float from, float to, const char* doing)
      : wad_(wad), progress_(progress), from_(from), to_(to), doing_(doing) {
    for (const WadContent& content : wad.contents) total_ += content.size;
  }
  // A content's start (no bytes), or its next plain bytes.
  void operator()(std::size_t content, std::size_t bytes) {
    if (!progress_) return;
    if (bytes == 0) {
      status_ = fmt::format("{} content {} of {}", doing_, content + 1, wad_.contents.size());
    } else {
      done_ = std::min(total_, done_ + bytes);
    }
    const double part = total_ > 0 ? static_cast<double>(done_) / static_cast<double>(total_)
                                   : static_cast<double>(content) / static_cast<double>(wad_.contents.size());
    // Never past the span's end, where the next step begins.
    const float fraction = std::min(to_, from_ + (to_ - from_) * static_cast<float>(part));
    // A step of a percent at least, and each content's start, reach the bar.
    if (bytes != 0 && fraction - told_ < 0.01f) return;
    told_ = fraction;
    progress_(fraction, status_);
  }

 private:
  const Wad& wad_;
  const ImportProgress& progress_;
  float from_, to_;
  const char* doing_;
  u64 total_ = 0, done_ = 0;
  float told_ = 0.0f;
  std::string status_;
};

constexpr const char* kChooseThisGame = "Choose this game's WAD.";

// A WAD refused for what is in the file, or for how it reads, with what the person can do about it.
Refusal file_refusal(const std::string& name, const WadRefusal& reason) {
  const std::string_view action = wad_refusal_action(reason.fault);
  if (action.empty()) return {fmt::format("The game WAD {} {}.", name, reason.text)};
  return {fmt::format("The game WAD {} {}. {}", name, reason.text, action)};
}

CheckedWad open_wad(const GameImport& request, const AesKey& common_key, const ImportProgress& progress) {
  const std::string name = request.wad.string();
  WadRefusal reason;
  auto file = open_wad_file(request.wad, kLargestWad, reason);
  if (!file) throw file_refusal(name, reason);
  if (file->wad.title_id != request.title_id)
    throw Refusal{fmt::format("The game WAD {} holds title {}, not this game's {}. {}", name,
                              title_text(file->wad.title_id), title_text(request.title_id), kChooseThisGame)};
  if (file->wad.group_id != request.gid)
    throw Refusal{fmt::format("The game WAD {} has the group id {:04x}, not this game's {:04x}. {}", name,
                              file->wad.group_id, request.gid, kChooseThisGame)};
  const AesKey key = title_key(file->wad, common_key);
  CheckedWad out{std::move(*file), key};
  const Wad& wad = out.file.wad;
  // Only the program a run boots is held whole, for the loader's checks; a content is never larger than
  // the title services take.
  std::vector<u8> boot;
  DigestTally tally;
  ContentsProgress checked{wad, progress, 0.0f, kCheckShare, "Checking"};
  const auto digest = stream_wad(
      out.file, out.title_key,
      [&](std::size_t i, std::span<const u8> plain) {
        checked(i, plain.size());
        if (wad.contents[i].index == wad.boot_index) boot.insert(boot.end(), plain.begin(), plain.end());
      },
      reason, &tally);
  if (!digest && tally.unmatched > 0) {
    std::string ignored;
    const bool boot_is_program = machine::parse_dol(boot, machine::kWiiDolMemory, ignored).has_value();
    throw digest_refusal(name, tally, boot_is_program,
                         [&] { return key_opens_installed_title(request.user_folder, common_key) == true; });
  }
  if (!digest) throw file_refusal(name, reason);
  out.wad_sha256 = *digest;
  // The program a run boots passes the loader's checks now, not only once it is installed.
  std::string program;
  if (!machine::parse_dol(boot, machine::kWiiDolMemory, program))
    throw Refusal{
        fmt::format("The game WAD {} holds a boot content {:08x} that is no program the console runs: it {}. {}", name,
                    wad.boot_content().id, program, kWadCopyAgain)};
  out.boot_sha256 = torvane::runner::sha256(boot);
  return out;
}

// The staged file a content is written to as it is read, or none for a shared content already installed.
class StagedContents {
 public:
  explicit StagedContents(std::vector<std::optional<fs::path>> paths) : paths_(std::move(paths)) {}

  void take(std::size_t i, std::span<const u8> plain) {
    if (i != current_) {
      finish();
      current_ = i;
      if (paths_[i]) open(*paths_[i]);
    }
    if (!paths_[i] || plain.empty()) return;
    std::error_code error;
    if (file_.write_at(written_, plain, error) != plain.size() || error) fail(*paths_[i], error);
    written_ += plain.size();
  }

  // Commits the last content to the disk.
  void finish() {
    if (current_ == kNone || !paths_[current_]) return;
    std::error_code error;
    if (!file_.sync(error) || !file_.close(error)) fail(*paths_[current_], error);
  }

 private:
  static constexpr std::size_t kNone = ~std::size_t{0};

  void open(const fs::path& path) {
    std::error_code error;
    auto file = platform::File::open(path, {.mode = platform::OpenMode::CreateExclusive}, error);
    if (!file) fail(path, error);
    file_ = std::move(*file);
    written_ = 0;
  }

  [[noreturn]] static void fail(const fs::path& path, const std::error_code& error) {
    throw Refusal{fmt::format("{} cannot be written ({})", path.string(), error.message())};
  }

  std::vector<std::optional<fs::path>> paths_;
  std::size_t current_ = kNone;
  platform::File file_;
  u64 written_ = 0;
};

// The moves of an install and the folders they need, each path relative to the user folder.
class PlanBuilder {
 public:
  PlanBuilder(fs::path user_folder, fs::path previous)
      : user_(std::move(user_folder)), previous_(std::move(previous)) {}

  void folder(const fs::path& path) {
    const EntryKind kind = platform::entry_kind(path, false);
    if (kind != EntryKind::Missing && kind != EntryKind::Directory)
      throw Refusal{fmt::format("{} is in the way of a folder of the title: it is not a folder", path.string())};
    plan_.folders.push_back({relative(path), kind == EntryKind::Missing});
  }

  void place(const fs::path& staged, const fs::path& target, bool is_folder = false) {
    const EntryKind kind = platform::entry_kind(target, false);
    const EntryKind expected = is_folder ? EntryKind::Directory : EntryKind::File;
    if (kind != EntryKind::Missing && kind != expected)
      throw Refusal{fmt::format("{} is in the way of the title's {}: it is not a {}", target.string(),
                                is_folder ? "folder" : "file", is_folder ? "folder" : "file")};
    const fs::path aside = previous_ / platform::path_from_utf8(std::to_string(plan_.moves.size()));
    plan_.moves.push_back({.staged = relative(staged),
                           .target = relative(target),
                           .aside = relative(aside),
                           .folder = is_folder,
                           .replaces = kind != EntryKind::Missing});
  }

  const CommitPlan& plan() const { return plan_; }

 private:
  fs::path relative(const fs::path& path) const {
    fs::path below = path.lexically_normal().lexically_relative(user_.lexically_normal());
    if (below.empty() || *below.begin() == "..")
      throw Refusal{fmt::format("{} is not below the user folder {}", path.string(), user_.string())};
    return below;
  }

  fs::path user_;
  fs::path previous_;
  CommitPlan plan_;
};

void sync_staged(const fs::path& staging) {
  std::error_code error;
  for (const fs::path& folder : {staging / "content", staging / "shared1", staging}) {
    if (!platform::sync_folder(folder, error))
      throw Refusal{
          fmt::format("the folder {} cannot be committed to the disk ({})", folder.string(), error.message())};
  }
}

BootRecord install(const GameImport& request, CheckedWad& title, const fs::path& profile, const fs::path& staging,
                   const ImportProgress& progress) {
  const Wad& wad = title.file.wad;
  const u32 high = static_cast<u32>(wad.title_id >> 32);
  const u32 low = static_cast<u32>(wad.title_id);
  const fs::path shared = profile / "shared1";
  ContentMap map = read_content_map(shared);
  const auto user_ids = user_ids_with(profile / "sys" / "uid.sys", wad.title_id, request.uid);

  if (progress) progress(kCheckShare, "Writing the title");
  make_folder(staging / "content");
  make_folder(staging / "shared1");
  make_folder(staging / "previous", true);
  write_new_file(staging / "content" / "title.tmd", wad.tmd);
  write_new_file(staging / "ticket.tik", wad.ticket);
  std::vector<std::string> new_shared;
  BootRecord record{
      .title_id = wad.title_id, .wad_path = fs::absolute(request.wad).string(), .wad_sha256 = title.wad_sha256};
  std::vector<std::optional<fs::path>> staged;
  for (std::size_t i = 0; i < wad.contents.size(); ++i) {
    const WadContent& content = wad.contents[i];
    std::string name = hex8(content.id);
    staged.emplace_back();
    if (content.shared()) {
      const auto known = map.names.find(content.sha1);
      if (known != map.names.end()) {
        name = known->second;
      } else {
        name = hex8(map.next_name++);
        staged.back() = staging / "shared1" / platform::path_from_utf8(name + ".app");
        map.names.emplace(content.sha1, name);
        map.bytes.insert(map.bytes.end(), name.begin(), name.end());
        map.bytes.insert(map.bytes.end(), content.sha1.begin(), content.sha1.end());
        new_shared.push_back(name);
      }
    } else {
      staged.back() = staging / "content" / platform::path_from_utf8(name + ".app");
    }
    if (content.index == wad.boot_index) {
      record.boot_content_id = *nand::parse_hex8(name);
      record.boot_shared = content.shared();
      record.boot_sha256 = title.boot_sha256;
    }
  }
  // The contents are read from the WAD a second time and written as they come; the bytes must be those
  // that were checked.
  StagedContents contents{std::move(staged)};
  WadRefusal reason;
  ContentsProgress written{wad, progress, kCheckShare, kInstallAt, "Writing"};
  const auto digest = stream_wad(
      title.file, title.title_key,
      [&](std::size_t i, std::span<const u8> plain) {
        written(i, plain.size());
        contents.take(i, plain);
      },
      reason);
  if (!digest) throw Refusal{fmt::format("the game WAD {}", reason.text)};
  contents.finish();
  if (*digest != title.wad_sha256) throw Refusal{"the game WAD changed while it was imported"};
  if (!new_shared.empty()) write_new_file(staging / "content.map", map.bytes);
  if (user_ids) write_new_file(staging / "uid.sys", *user_ids);
  write_new_file(staging / kBootRecordFile, text_bytes(boot_record_text(record)));
  write_new_file(staging / kSelectionFile, text_bytes(record.wad_path + "\n"));

  if (progress) progress(kInstallAt, "Installing the title");
  const fs::path title_folder =
      profile / "title" / platform::path_from_utf8(hex8(high)) / platform::path_from_utf8(hex8(low));
  PlanBuilder plan{request.user_folder, staging / "previous"};
  for (const char* top : {"title", "ticket", "sys", "shared1", "shared2", "tmp"})
    plan.folder(profile / platform::path_from_utf8(top));
  plan.folder(profile / "title" / platform::path_from_utf8(hex8(high)));
  plan.folder(title_folder);
  plan.folder(title_folder / "data");
  plan.folder(profile / "ticket" / platform::path_from_utf8(hex8(high)));
  for (const auto& name : new_shared)
    plan.place(staging / "shared1" / platform::path_from_utf8(name + ".app"),
               shared / platform::path_from_utf8(name + ".app"));
  if (!new_shared.empty()) plan.place(staging / "content.map", shared / "content.map");
  plan.place(staging / "ticket.tik",
             profile / "ticket" / platform::path_from_utf8(hex8(high)) / platform::path_from_utf8(hex8(low) + ".tik"));
  plan.place(staging / "content", title_folder / "content", true);
  if (user_ids) plan.place(staging / "uid.sys", profile / "sys" / "uid.sys");
  plan.place(staging / kBootRecordFile, request.user_folder / kBootRecordFile);
  plan.place(staging / kSelectionFile, request.user_folder / kSelectionFile);

  // Once the record is on the disk the install is decided: what a kill interrupts from here on, the next
  // start completes.
  sync_staged(staging);
  std::error_code error;
  if (!platform::durable_replace(staging / kCommitRecordFile, encode_commit_plan(plan.plan()), error)) {
    // A record that reached its name but not the disk is not one: this import is refused, so none stays.
    std::error_code ignored;
    fs::remove(staging / kCommitRecordFile, ignored);
    throw Refusal{
        fmt::format("the record of the install cannot be written in {} ({})", staging.string(), error.message())};
  }
  std::string why;
  if (!commit_forward(request.user_folder, plan.plan(), why)) {
    std::string back;
    if (!commit_backward(request.user_folder, plan.plan(), back))
      throw Refusal{
          fmt::format("{}, and what was already in place cannot be put back ({}): the install is completed "
                      "or undone at the next start",
                      why, back)};
    remove_staging(staging);
    throw Refusal{why};
  }
  remove_staging(staging);
  if (progress) progress(1.0f, "Installed");
  return record;
}

}  // namespace

fs::path managed_profile(const fs::path& user_folder, u64 title_id) {
  return user_folder / "nand" / platform::path_from_utf8(fmt::format("{:016x}", title_id));
}

bool settle_cut_short_install(const fs::path& user_folder, u64 title_id, std::string& sentence) {
  const fs::path profile = managed_profile(user_folder, title_id);
  const fs::path lock_folder = profile / kImportLockFolder;
  try {
    std::error_code error;
    const auto entries = platform::list_folder(lock_folder, error);
    if (!entries || std::none_of(entries->begin(), entries->end(), [](const platform::FolderEntry& entry) {
          return entry.name.starts_with(kStagingPrefix);
        }))
      return true;
    // An import that holds the lock settles what it finds itself.
    const auto lock = open_lock(lock_folder);
    if (lock) settle_stagings(user_folder, lock_folder);
    return true;
  } catch (const Refusal& refusal) {
    sentence = fmt::format("The installed game in {} cannot be used yet: {}.", profile.string(), refusal.sentence);
  } catch (const std::exception& error) {
    sentence = fmt::format("The installed game in {} cannot be used yet: {}.", profile.string(), error.what());
  }
  return false;
}

std::optional<BootRecord> import_game_wad(const GameImport& request, const AesKey& common_key, std::string& sentence,
                                          const ImportProgress& progress, ImportRefusal* refusal_kind) {
  if (refusal_kind) *refusal_kind = ImportRefusal::kOther;
  if (auto problem = wad_path_problem(request.wad)) {
    sentence = std::move(*problem);
    return std::nullopt;
  }
  try {
    CheckedWad title = open_wad(request, common_key, progress);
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
      lock = take_lock(request.user_folder, lock_folder, made_lock);
      staging = new_staging(lock_folder);
      return install(request, title, profile, *staging, progress);
    } catch (const Refusal& refusal) {
      std::error_code ignored;
      // A commit that could be neither completed nor undone keeps its record for the next start, and
      // with it the profile.
      const bool unsettled = staging && platform::entry_kind(*staging / kCommitRecordFile, false) != EntryKind::Missing;
      if (staging && !unsettled) fs::remove_all(*staging, ignored);
      // A profile or lock folder this import made goes with it, so that the user folder is left as it was.
      // The lock closes first, since Windows removes no file that is open; an import that opens it in
      // between finds it gone from its path, which is no lock.
      const bool held = lock.has_value();
      lock.reset();
      if (!unsettled && made_profile) {
        fs::remove_all(profile, ignored);
      } else if (!unsettled && made_lock && held) {
        fs::remove_all(lock_folder, ignored);
      }
      throw Refusal{fmt::format("The game WAD {} cannot be installed in {}: {}.", request.wad.string(),
                                profile.string(), refusal.sentence)};
    }
  } catch (const Refusal& refusal) {
    sentence = refusal.sentence;
    if (refusal_kind) *refusal_kind = refusal.kind;
  } catch (const std::exception& error) {
    sentence = fmt::format("The game WAD {} cannot be imported: {}.", request.wad.string(), error.what());
  }
  return std::nullopt;
}

}  // namespace sablon::import
