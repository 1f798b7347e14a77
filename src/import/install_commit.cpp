#include "import/install_commit.hpp"

#include <fmt/format.h>

#include <set>
#include <string_view>

#include "base/big_endian.hpp"
#include "platform/file.hpp"
#include "platform/folder.hpp"
#include "platform/path_text.hpp"

namespace sablon::import {

namespace {

namespace fs = std::filesystem;
using platform::EntryKind;

constexpr std::string_view kMagic = "SBLNCMT1";
constexpr u8 kMovesFolder = 1;
constexpr u8 kReplaces = 2;
constexpr u32 kLongestText = 64 * 1024;

EntryKind kind_of(const fs::path& path) { return platform::entry_kind(path, false); }

void put_u32(std::vector<u8>& out, u32 value) {
  const std::size_t at = out.size();
  out.resize(at + 4);
  store_be32(&out[at], value);
}

// A relative path as its components joined by '/', whatever this host separates them with.
void put_path(std::vector<u8>& out, const fs::path& path) {
  std::string text;
  for (const auto& part : path) {
    if (!text.empty()) text += '/';
    text += platform::path_to_utf8(part);
  }
  put_u32(out, static_cast<u32>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

std::optional<fs::path> take_path(BigEndianReader& in) {
  const u32 length = in.u32();
  if (!in.ok() || length == 0 || length > kLongestText) return std::nullopt;
  const auto bytes = in.bytes(length);
  if (!in.ok()) return std::nullopt;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  fs::path path;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('/', start), text.size());
    const std::string_view part = text.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return std::nullopt;
    std::error_code error;
    path /= platform::path_from_utf8(part, error);
    if (error) return std::nullopt;
    start = end + 1;
  }
  if (path.has_root_path()) return std::nullopt;
  return path;
}

std::string failed(const fs::path& path, const char* what, const std::error_code& error) {
  return fmt::format("{} cannot be {} ({})", path.string(), what, error.message());
}

// The folders whose entries a commit changed, committed to the disk at its end.
void sync_folders(const std::set<fs::path>& folders) {
  std::error_code ignored;
  for (const auto& folder : folders) platform::sync_folder(folder, ignored);
}

}  // namespace

std::vector<u8> encode_commit_plan(const CommitPlan& plan) {
  std::vector<u8> out(kMagic.begin(), kMagic.end());
  put_u32(out, static_cast<u32>(plan.folders.size()));
  for (const CommitFolder& folder : plan.folders) {
    out.push_back(folder.made ? 1 : 0);
    put_path(out, folder.path);
  }
  put_u32(out, static_cast<u32>(plan.moves.size()));
  for (const CommitMove& move : plan.moves) {
    out.push_back(static_cast<u8>((move.folder ? kMovesFolder : 0) | (move.replaces ? kReplaces : 0)));
    put_path(out, move.staged);
    put_path(out, move.target);
    put_path(out, move.aside);
  }
  return out;
}

std::optional<CommitPlan> decode_commit_plan(std::span<const u8> bytes) {
  BigEndianReader in{bytes};
  const auto magic = in.bytes(kMagic.size());
  if (!in.ok() || !std::equal(magic.begin(), magic.end(), kMagic.begin())) return std::nullopt;
  CommitPlan plan;
  const u32 folders = in.u32();
  for (u32 i = 0; in.ok() && i < folders; ++i) {
    const u8 made = in.u8();
    auto path = take_path(in);
    if (!path || made > 1) return std::nullopt;
    plan.folders.push_back({std::move(*path), made == 1});
  }
  const u32 moves = in.u32();
  for (u32 i = 0; in.ok() && i < moves; ++i) {
    const u8 flags = in.u8();
    auto staged = take_path(in);
    auto target = take_path(in);
    auto aside = take_path(in);
    if (!staged || !target || !aside || (flags & ~(kMovesFolder | kReplaces))) return std::nullopt;
    plan.moves.push_back({.staged = std::move(*staged),
                          .target = std::move(*target),
                          .aside = std::move(*aside),
                          .folder = (flags & kMovesFolder) != 0,
                          .replaces = (flags & kReplaces) != 0});
  }
  if (!in.ok() || !in.at_end()) return std::nullopt;
  return plan;
}

// A move is taken while its staged entry is gone (the target then holds the new entry, the old one being
// set aside) and not taken while the staged entry is there (the target, or its set-aside name, holding the
// old one); taking back a move stages its entry again, so that a commit can be completed or undone from
// whatever point it stands at. Files are set aside by a second name, so that the target is never missing
// while it is replaced.
bool commit_forward(const fs::path& user_folder, const CommitPlan& plan, std::string& why) {
  std::error_code error;
  std::set<fs::path> changed;
  for (const CommitFolder& folder : plan.folders) {
    const fs::path path = user_folder / folder.path;
    const EntryKind kind = kind_of(path);
    if (kind == EntryKind::Directory) continue;
    if (kind != EntryKind::Missing) {
      why = fmt::format("{} is in the way of a folder of the title", path.string());
      return false;
    }
    if (!platform::make_folder(path, error)) {
      why = failed(path, "made", error);
      return false;
    }
    changed.insert(path.parent_path());
  }
  for (const CommitMove& move : plan.moves) {
    const fs::path staged = user_folder / move.staged;
    const fs::path target = user_folder / move.target;
    const fs::path aside = user_folder / move.aside;
    if (kind_of(staged) == EntryKind::Missing) continue;
    const EntryKind old = kind_of(target);
    // What the plan did not find there is not the commit's to replace.
    if (old != EntryKind::Missing &&
        (!move.replaces || old != (move.folder ? EntryKind::Directory : EntryKind::File))) {
      why = fmt::format("{} is in the way of the title's {}", target.string(), move.folder ? "folder" : "file");
      return false;
    }
    if (old != EntryKind::Missing && kind_of(aside) == EntryKind::Missing) {
      const bool set_aside =
          move.folder ? platform::rename_replace(target, aside, error) : platform::hard_link(target, aside, error);
      if (!set_aside) {
        why = failed(target, "set aside", error);
        return false;
      }
      changed.insert(aside.parent_path());
    }
    if (!platform::rename_replace(staged, target, error)) {
      why = failed(target, "replaced", error);
      return false;
    }
    changed.insert(staged.parent_path());
    changed.insert(target.parent_path());
  }
  sync_folders(changed);
  return true;
}

bool commit_backward(const fs::path& user_folder, const CommitPlan& plan, std::string& why) {
  std::error_code error;
  std::set<fs::path> changed;
  for (auto move = plan.moves.rbegin(); move != plan.moves.rend(); ++move) {
    const fs::path staged = user_folder / move->staged;
    const fs::path target = user_folder / move->target;
    const fs::path aside = user_folder / move->aside;
    if (kind_of(staged) == EntryKind::Missing && kind_of(target) != EntryKind::Missing) {
      if (!platform::rename_replace(target, staged, error)) {
        why = failed(target, "put back", error);
        return false;
      }
      changed.insert(target.parent_path());
    }
    if (move->replaces && kind_of(target) == EntryKind::Missing && kind_of(aside) != EntryKind::Missing) {
      if (!platform::rename_replace(aside, target, error)) {
        why = failed(target, "put back", error);
        return false;
      }
      changed.insert(target.parent_path());
    }
  }
  for (auto folder = plan.folders.rbegin(); folder != plan.folders.rend(); ++folder) {
    const fs::path path = user_folder / folder->path;
    // Only while it is empty: anything put there since is not the commit's.
    if (folder->made && kind_of(path) == EntryKind::Directory && fs::remove(path, error))
      changed.insert(path.parent_path());
  }
  sync_folders(changed);
  return true;
}

void remove_staging(const fs::path& staging) {
  std::error_code ignored;
  // Without its record a staging folder is only staged files and what was set aside, which nothing needs.
  if (fs::remove(staging / kCommitRecordFile, ignored)) platform::sync_folder(staging, ignored);
  fs::remove_all(staging, ignored);
}

bool settle_staging(const fs::path& user_folder, const fs::path& staging, std::string& sentence) {
  const fs::path record_path = staging / kCommitRecordFile;
  const EntryKind kind = kind_of(record_path);
  if (kind == EntryKind::Missing) {
    remove_staging(staging);
    return true;
  }
  std::error_code error;
  const auto bytes = kind == EntryKind::File ? platform::read_file(record_path, error, 16 << 20) : std::nullopt;
  const auto plan = bytes ? decode_commit_plan(*bytes) : std::nullopt;
  if (!plan) {
    sentence = fmt::format(
        "the record {} of an install that was cut short cannot be read ({}), so the profile may hold parts of two "
        "installs: move the profile folder out of {} and import the game WAD again, then copy back the saves "
        "from the title's data folder in the old one",
        record_path.string(),
        bytes   ? "it is damaged"
        : error ? error.message()
                : "it is not a file",
        (user_folder / "nand").string());
    return false;
  }
  std::string forward_failure;
  if (!commit_forward(user_folder, *plan, forward_failure)) {
    std::string backward_failure;
    if (!commit_backward(user_folder, *plan, backward_failure)) {
      sentence = fmt::format(
          "an install that was cut short can be neither completed ({}) nor undone ({}); free some space or give "
          "back the permissions on the user folder {}, and it is settled at the next start",
          forward_failure, backward_failure, user_folder.string());
      return false;
    }
  }
  remove_staging(staging);
  return true;
}

}  // namespace sablon::import
