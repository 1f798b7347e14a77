// Mounting a profile, the path guard, and the guest's /dev/fs file operations.
#include "ios/fs/wii_fs.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include "ios/fs/path_rules.hpp"
#include "ios/fs/wii_fs_record.hpp"
#include "platform/folder.hpp"
#include "platform/path_text.hpp"

namespace sablon::nand {

namespace {

namespace fs = std::filesystem;
using platform::EntryKind;

constexpr Modes kAllReadWrite{kModeReadWrite, kModeReadWrite, kModeReadWrite};

// Names a Windows host cannot hold as files; refused so that profiles move between hosts.
bool is_reserved_stem(std::string stem) {
  // The cast to unsigned char matters: toupper is undefined for negative values, which bytes above
  // 0x7F would give where char is signed.
  for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
  // "COM1" to "COM9" and "LPT1" to "LPT9" match; "COM0" and "COM10" do not.
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '1' && stem[3] <= '9';
}

// The host's own files in the profile root that a guest name could otherwise reach.
bool is_host_root_file(std::string name) {
  // Compared in lower case because a host that ignores case would open the same file for
  // "FST.BIN".
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name == "fst.bin" || name == "fst.bin.tmp" || name == "channels.cfg";
}

// Also collects the folders that earlier versions set aside during a move, which the mount clears.
bool tree_holds_link(const fs::path& folder, std::vector<fs::path>& old_set_asides) {
  std::error_code error;
  const auto entries = platform::list_folder(folder, error);
  // A folder that cannot be listed might hide a link, so the walk raises instead of reporting
  // none; the mount functions turn that into a failed mount.
  if (!entries) throw std::system_error(error, "cannot list " + platform::path_to_utf8(folder));
  for (const auto& entry : *entries) {
    if (entry.kind == EntryKind::Link) return true;
    if (entry.kind != EntryKind::Directory) continue;
    // The folder is noted and still searched below, so a link inside it also refuses the mount.
    // When a link is found the list is incomplete, but the mount then stops before using it.
    if (OldSetAsideOwner(entry.name)) old_set_asides.push_back(folder / platform::path_from_utf8(entry.name));
    if (tree_holds_link(folder / platform::path_from_utf8(entry.name), old_set_asides)) return true;
  }
  return false;
}

// The variable only has to exist; its value is not looked at.
bool trace_enabled() { return std::getenv("SABLON_IOS_TRACE") != nullptr; }

// Runs the checks on the host folder first, and only then builds the file system on it and
// prepares "/tmp". A refusal fills `reason` and returns null; host errors may instead leave as
// exceptions, which both public mount functions catch.
WiiFs* mount(const char* utf8_path, u32 uid, u16 gid, bool refuse_damaged_table, std::string& reason) {
  const auto refuse = [&reason](const char* why) -> WiiFs* {
    reason = why;
    return nullptr;
  };
  if (!utf8_path) return refuse("no folder was named");
  const fs::path root = fs::absolute(host::Utf8Path(utf8_path));
  if (platform::entry_kind(root, true) != EntryKind::Directory) return refuse("it is not a folder");
  if (platform::entry_kind(root, false) == EntryKind::Link) return refuse("it is a link");
  if (!has_profile_marker(root)) return refuse("it has no profile marker, so it is not a managed profile folder");
  // Starts at the profile folder and climbs parent by parent, stopping before the root of the
  // drive or file system, which is not itself checked.
  for (fs::path at = root; at != at.root_path(); at = at.parent_path()) {
    if (platform::entry_kind(at, false) == EntryKind::Link) return refuse("a folder above it is a link");
  }
  std::vector<fs::path> old_set_asides;
  if (tree_holds_link(root, old_set_asides)) return refuse("it holds a link");

  auto* profile = new WiiFs{.root = root,
                            .fs = HostFileSystem(root.generic_string(), {}),
                            .uid = uid,
                            .gid = gid,
                            .profile_uid = uid,
                            .profile_gid = gid};
  // Owns the profile through the remaining steps, so a refusal or an exception frees it; release()
  // hands it to the caller only on success.
  std::unique_ptr<WiiFs> owned{profile};
  // Refused before anything is written, so that the owners and modes the table holds are not lost.
  if (refuse_damaged_table && profile->fs.fst_damaged()) return refuse("its metadata table fst.bin is damaged");
  ClearOldSetAsides(old_set_asides);
  // Made as user 0 and group 0, whatever ids the profile is mounted with. An existing "/tmp" is
  // accepted here, which is why the next steps check that it is a folder and set its owner and
  // modes again.
  const ResultCode made = profile->fs.CreateDirectory(0, 0, "/tmp", 0, kAllReadWrite);
  if (made != ResultCode::Ok && made != ResultCode::AlreadyPresent) return refuse("its tmp folder cannot be made");
  if (platform::entry_kind(root / "tmp", false) != EntryKind::Directory) return refuse("its tmp entry is not a folder");
  if (profile->fs.SetMetadata(0, "/tmp", 0, 0, 0, kAllReadWrite) != ResultCode::Ok) {
    return refuse("its tmp folder cannot be set up");
  }
  return owned.release();
}

}  // namespace

bool has_profile_marker(const fs::path& root) {
  std::ifstream in(root / platform::path_from_utf8(kProfileMarkerName), std::ios::binary);
  std::string line;
  if (in) std::getline(in, line);
  // Without a line feed getline stops at the end of the file and sets eof, so a trailing carriage
  // return stays and the marker does not match.
  if (!line.empty() && line.back() == '\r' && !in.eof()) line.pop_back();
  return line == kProfileMarker;
}

std::string title_path(const char* pattern, u64 title_id) {
  // The pattern receives the upper half first: title id 0x0000000100000002 supplies 1 and then 2.
  // It is parsed at run time, so a malformed pattern raises here.
  return fmt::format(fmt::runtime(pattern), static_cast<u32>(title_id >> 32), static_cast<u32>(title_id));
}

std::string host_path_of(const WiiFs& fs, std::string_view nand_path) {
  return fs.root.generic_string() + std::string(nand_path);
}

// Checks the path one component at a time from the root down and raises PathRefused at the first
// bad one. Callers must run inside a handler for std::invalid_argument, which becomes -101.
void check_path(const WiiFs& fs, std::string_view path) {
  if (!IsValidPath(path)) throw PathRefused("invalid NAND path");
  if (path == "/") return;
  fs::path host = fs.root;
  bool first = true;
  for (std::size_t start = 1;;) {
    const std::size_t slash = path.find('/', start);
    // For "/tmp/a" the first pass takes "tmp" from index 1 up to the slash at 4, and the second
    // takes "a" from index 5 to the end.
    const std::string_view component = path.substr(start, slash == path.npos ? path.npos : slash - start);
    // The empty test must come first, because back() on an empty view is undefined.
    if (component.empty() || component == "." || component == ".." || component.back() == '.' ||
        component.back() == ' ' || component.size() > kMaxFilenameLength)
      throw PathRefused("invalid NAND component");
    // Only the part before the first dot counts, so "con.txt" is refused like "con". The host's
    // own file names are refused in the first component only; "/tmp/fst.bin" passes this test.
    if (is_reserved_stem(std::string(component.substr(0, component.find('.')))) ||
        (first && is_host_root_file(std::string(component))))
      throw PathRefused("reserved host component");
    // The link test looks at the escaped name, and `host` grows with each pass, so every folder on
    // the way is tested as well as the last entry.
    host /= host::Utf8Path(EscapePath(component));
    if (platform::entry_kind(host, false) == EntryKind::Link) throw PathRefused("NAND reparse point");
    if (slash == path.npos) break;
    start = slash + 1;
    first = false;
  }
}

// The buffer must offer the full 64 bytes even for a short path, since the search for the
// terminator may read them all. The terminator has to lie within them, which limits a path to 63
// characters.
std::string path_param(const WiiFs& fs, const u8* buffer, u64 length) {
  if (!buffer || length < kMaxPathLength) throw PathRefused("invalid path buffer");
  const void* end = std::memchr(buffer, 0, kMaxPathLength);
  if (!end) throw PathRefused("invalid path buffer");
  std::string path(reinterpret_cast<const char*>(buffer), static_cast<const u8*>(end) - buffer);
  check_path(fs, path);
  return path;
}

}  // namespace sablon::nand

using namespace sablon::nand;

WiiFs* wii_fs_mount_explained(const char* utf8_path, u32 uid, u16 gid, char* reason, u32 reason_size) {
  std::string why;
  WiiFs* mounted = nullptr;
  try {
    mounted = mount(utf8_path, uid, gid, true, why);
  } catch (const std::exception& error) {
    why = error.what();
  }
  if (!mounted && reason && reason_size != 0) {
    // One byte is kept for the terminator, so a longer reason is cut: a `reason_size` of 8 carries
    // 7 bytes of text.
    const std::size_t length = std::min<std::size_t>(why.size(), reason_size - 1);
    std::memcpy(reason, why.data(), length);
    reason[length] = '\0';
  }
  return mounted;
}

WiiFs* wii_fs_mount(const char* utf8_path, u32 uid, u16 gid) {
  try {
    std::string reason;
    // The words of a plain refusal are dropped here; only a raised error is printed.
    return mount(utf8_path, uid, gid, false, reason);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "NAND mount: %s\n", error.what());
    return nullptr;
  }
}

// Null is accepted, since deleting a null pointer does nothing.
void wii_fs_unmount(WiiFs* fs) { delete fs; }

u32 wii_fs_uid(const WiiFs* fs) { return fs ? fs->uid : 0; }

s32 wii_fs_open(WiiFs* fs, const char* path, u32 mode) {
  if (!fs || !path) return -101;
  try {
    if (trace_enabled()) std::fprintf(stderr, "NAND open mode=%u path=%s\n", mode, path);
    check_path(*fs, path);
    if (mode < kModeRead || mode > kModeReadWrite) return -101;
    // Looked up before opening so that a missing entry answers with its own code, while an entry
    // whose modes forbid the request answers -102.
    const auto metadata = fs->fs.GetMetadata(fs->uid, fs->gid, path);
    if (!metadata) return ConvertResult(metadata.code());
    FstEntry owner;
    owner.data = *metadata;
    if (!owner.CheckPermission(fs->uid, fs->gid, static_cast<Mode>(mode))) return -102;
    auto handle = fs->fs.OpenFile(fs->uid, fs->gid, path, static_cast<Mode>(mode));
    if (!handle) return ConvertResult(handle.code());
    // From here the bare number stands for the open file, so the branch that rejects it has to
    // close it explicitly.
    const u32 fd = handle->Release();
    if (fd >= kHandleCount) {
      fs->fs.Close(fd);
      return -109;
    }
    // Remembers the ids in force at the time of opening; a delete sent through this descriptor
    // acts with them, even if the profile's current ids differ by then.
    fs->open_files[fd] = {fs->uid, fs->gid, true};
    return static_cast<s32>(fd);
  } catch (const std::invalid_argument&) {
    return -101;
  } catch (const std::exception&) {
    return -117;
  }
}

namespace {

// Runs one operation behind the plain interface: a null profile or a refused path gives -101, and
// any other standard exception gives -117, so none of these reaches the caller.
template <typename Operation>
s32 guarded(WiiFs* fs, Operation&& operation) {
  if (!fs) return -101;
  try {
    return operation();
  } catch (const std::invalid_argument&) {
    return -101;
  } catch (const std::exception&) {
    return -117;
  }
}

// Folds a count or position and an error into one number: the value itself on success, the
// converted code otherwise.
template <typename T>
s32 answer(const Result<T>& result) {
  return result ? static_cast<s32>(*result) : ConvertResult(result.code());
}

}  // namespace

s32 wii_fs_close(WiiFs* fs, u32 fd) {
  return guarded(fs, [&] {
    const ResultCode closed = fs->fs.Close(fd);
    // The opener's record is cleared only after a successful close, and the range test guards the
    // array index.
    if (closed == ResultCode::Ok && fd < kHandleCount) fs->open_files[fd] = {};
    return ConvertResult(closed);
  });
}

s32 wii_fs_read(WiiFs* fs, u32 fd, u8* buffer, u32 count) {
  // A null buffer is allowed for an empty transfer only.
  if (!buffer && count != 0) return -101;
  return guarded(fs, [&] { return answer(fs->fs.ReadBytesFromFile(fd, buffer, count)); });
}

s32 wii_fs_write(WiiFs* fs, u32 fd, const u8* buffer, u32 count) {
  if (!buffer && count != 0) return -101;
  return guarded(fs, [&] { return answer(fs->fs.WriteBytesToFile(fd, buffer, count)); });
}

s32 wii_fs_seek(WiiFs* fs, u32 fd, u32 offset, u32 origin) {
  return guarded(fs, [&] { return answer(fs->fs.SeekFile(fd, offset, static_cast<SeekMode>(origin))); });
}

s32 wii_fs_read_directory(WiiFs* fs, const u8* path_buffer, u8* listing, u32 maximum, u32* count) {
  if (!count) return -101;
  return guarded(fs, [&]() -> s32 {
    const std::string path = path_param(*fs, path_buffer, kMaxPathLength);
    if (trace_enabled())
      std::fprintf(stderr, "NAND readdir path=%s maximum=%u listing=%u\n", path.c_str(), maximum, listing ? 1 : 0);
    const auto names = fs->fs.ReadDirectory(fs->uid, fs->gid, path);
    if (!names) return ConvertResult(names.code());
    // All names are checked before any output is written, so one bad name leaves both `*count` and
    // the listing untouched.
    for (const auto& name : *names) {
      if (name.empty() || name.size() > kMaxFilenameLength) return -101;
    }
    if (!listing) {
      *count = static_cast<u32>(names->size());
      return 0;
    }
    // 13 bytes per entry must stay within 32 bits.
    if (maximum >= 330382099u) return -101;
    const u32 written = std::min<u32>(static_cast<u32>(names->size()), maximum);
    *count = written;
    u8* at = listing;
    for (u32 i = 0; i < written; ++i) {
      const std::string& name = (*names)[i];
      // Clears a full 13-byte slot although the next name may start inside it. "ab" and "c" are
      // packed at offsets 0 and 3, and the second clear covers bytes 3 to 15; as names advance by
      // at most 13 bytes, the clears stay within 13 bytes per entry.
      std::memset(at, 0, kMaxFilenameLength + 1);
      std::memcpy(at, name.data(), name.size());
      at += name.size() + 1;
    }
    return 0;
  });
}

s32 wii_fs_directory_usage(WiiFs* fs, const u8* path_buffer, u32* used_clusters, u32* used_inodes) {
  if (!used_clusters || !used_inodes) return -101;
  return guarded(fs, [&]() -> s32 {
    const std::string path = path_param(*fs, path_buffer, kMaxPathLength);
    // Unlike the listing, this query passes no user or group id. Both outputs are written only on
    // success.
    const auto stats = fs->fs.GetDirectoryStats(path);
    if (!stats) return ConvertResult(stats.code());
    *used_clusters = stats->used_clusters;
    *used_inodes = stats->used_inodes;
    return 0;
  });
}
