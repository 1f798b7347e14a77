/*
 * Carries out host file operations on UTF-8 paths and turns a host folder into a tree of entries.
 * Path text is checked as UTF-8 before it becomes a host path. Well-formed text that the host's
 * rules refuse makes the queries answer false, while functions that go through Utf8Path raise.
 * Scanning a folder yields a complete tree or raises. No state is kept between calls.
 */
#include "ios/fs/host_files.hpp"

#include <optional>
#include <stdexcept>
#include <system_error>

#include "platform/file.hpp"
#include "platform/folder.hpp"
#include "platform/path_text.hpp"
#include "platform/process_faults.hpp"

namespace sablon::nand::host {

namespace fs = std::filesystem;
using platform::EntryKind;

namespace {

// Length of the UTF-8 sequence starting at `s[i]`, or 0 when it is malformed.
std::size_t utf8_sequence(std::string_view s, std::size_t i) {
  // The lead byte's high bits give the length and its low bits start the code; each following byte
  // adds six bits. E2 82 AC starts with 2, becomes 0x82 and ends as 0x20AC, length 3.
  const u8 lead = u8(s[i]);
  if (lead < 0x80) return 1;
  std::size_t length;
  u32 code;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07;
  } else {
    return 0;
  }
  // Checked before the loop, which would otherwise read past the end of a text cut inside a
  // sequence.
  if (i + length > s.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const u8 next = u8(s[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  constexpr u32 kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // One character must have one spelling: C0 AF would decode to 0x2F, a '/', but lies below the
  // 0x80 that two bytes must reach. Surrogates and codes past 0x10FFFF are refused as well.
  if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

void sync_parent(const fs::path& path) {
  std::error_code ignored;
  platform::sync_folder(path.has_parent_path() ? path.parent_path() : fs::path("."), ignored);
}

}  // namespace

namespace {

// The UTF-8 text checked, with the host's own refusal of it if any (Windows: reserved names and the like).
std::optional<std::string> checked_text_problem(std::string_view path) {
  // The whole text is walked before the host's rules are asked, so malformed UTF-8 raises for
  // queries too. An accepted sequence has at least one byte, which keeps the loop moving.
  for (std::size_t i = 0; i < path.size();) {
    const std::size_t length = utf8_sequence(path, i);
    if (length == 0)
      throw std::system_error(std::make_error_code(std::errc::illegal_byte_sequence),
                              "Cannot convert character sequence");
    i += length;
  }
  return platform::path_text_problem(path);
}

// The path of a query, or nothing where the host's rules refuse it: such a text names no entry there, as
// a name too long for Linux names none.
std::optional<fs::path> queried_path(std::string_view path) {
  if (checked_text_problem(path)) return std::nullopt;
  return platform::path_from_utf8(path);
}

}  // namespace

fs::path Utf8Path(std::string_view path) {
  if (const auto problem = checked_text_problem(path))
    throw std::system_error(std::make_error_code(std::errc::illegal_byte_sequence), *problem);
  return platform::path_from_utf8(path);
}

// A status that cannot be read (a name too long, a folder that may not be searched) is not "exists".
bool Exists(const std::string& path) {
  const auto host = queried_path(path);
  if (!host) return false;
  const EntryKind kind = platform::entry_kind(*host, true);
  if (kind != EntryKind::Other) return kind != EntryKind::Missing;
  std::error_code error;
  return fs::exists(*host, error) && !error;
}
bool IsFile(const std::string& path) {
  const auto host = queried_path(path);
  return host && platform::entry_kind(*host, true) == EntryKind::File;
}
bool IsDirectory(const std::string& path) {
  const auto host = queried_path(path);
  return host && platform::entry_kind(*host, true) == EntryKind::Directory;
}
bool IsLink(const std::string& path) {
  const auto host = queried_path(path);
  return host && platform::entry_kind(*host, false) == EntryKind::Link;
}

bool CreateDir(const std::string& path) {
  if (!platform::disk_change_point()) return false;
  std::error_code error;
  return fs::create_directory(Utf8Path(path), error) && !error;
}

bool CreateFullPath(const std::string& path) {
  if (!platform::disk_change_point()) return false;
  std::error_code error;
  fs::create_directories(Utf8Path(path), error);
  // create_directories returns false when the folder already stood, so only the error decides.
  return !error;
}

bool CreateEmptyFile(const std::string& path) {
  std::error_code error;
  return platform::File::open(Utf8Path(path), {.mode = platform::OpenMode::CreateOrTruncate}, error).has_value();
}

bool Delete(const std::string& path) {
  if (!platform::disk_change_point()) return false;
  std::error_code error;
  return fs::remove(Utf8Path(path), error) && !error;
}

bool DeleteDirRecursively(const std::string& path) {
  if (!platform::disk_change_point()) return false;
  std::error_code error;
  fs::remove_all(Utf8Path(path), error);
  return !error;
}

bool Rename(const std::string& from, const std::string& to) {
  const fs::path source = Utf8Path(from);
  const fs::path target = Utf8Path(to);
  std::error_code error;
  if (!platform::rename_replace(source, target, error)) return false;
  // The folder that gains the name is committed before the one that loses it. One commit suffices
  // when both names share a folder.
  sync_parent(target);
  if (source.parent_path() != target.parent_path()) sync_parent(source);
  return true;
}

bool CopyRegularFile(const std::string& from, const std::string& to) {
  std::error_code error;
  const auto bytes = platform::read_file(Utf8Path(from), error);
  if (!bytes) return false;
  const fs::path target = Utf8Path(to);
  // Exclusive creation protects a file already at the target, and means that the cleanup below
  // removes only a file made here.
  auto file = platform::File::open(target, {.mode = platform::OpenMode::CreateExclusive}, error);
  if (!file) return false;
  // Close is part of the test because a write error may surface only there. The handle is released
  // before the removal, since a host may refuse to remove an open file.
  if (file->write_at(0, *bytes, error) != bytes->size() || error || !file->close(error)) {
    file.reset();
    fs::remove(target, error);
    return false;
  }
  return true;
}

u64 GetSize(const std::string& path) {
  std::error_code error;
  const fs::path host = Utf8Path(path);
  if (platform::entry_kind(host, true) != EntryKind::File) return 0;
  const u64 size = fs::file_size(host, error);
  // On failure file_size yields the largest value of its type, which must not pass for a size.
  return error ? 0 : size;
}

std::string GetTempFilenameForAtomicWrite(const std::string& path) { return path + ".tmp"; }

namespace {

std::string last_component(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Adds the scanned children below `node`; answers how many entries lie below it at any depth.
void adopt(FSTEntry& node, std::vector<platform::FolderTree>& nodes, bool recursive) {
  node.children.reserve(nodes.size());
  for (auto& scanned : nodes) {
    if (scanned.entry.kind == EntryKind::Link) throw std::runtime_error("NAND symlink");
    FSTEntry child;
    child.host_path = node.host_path + "/" + scanned.entry.name;
    child.name = std::move(scanned.entry.name);
    child.is_directory = scanned.entry.kind == EntryKind::Directory;
    if (!child.is_directory) child.size = scanned.entry.size;
    // A folder counts itself and what its own scan counted. With one file and one subfolder of two
    // files, a recursive scan gives 1 + (1 + 2) = 4 and a flat one gives 2.
    if (recursive && child.is_directory) {
      adopt(child, scanned.children, true);
      node.size += 1 + child.size;
    } else {
      node.size += 1;
    }
    node.children.push_back(std::move(child));
  }
}

// The part of `path` below `root`: true with the rest ('/'-separated, empty for the root itself).
bool lies_below(const std::string& path, const std::string& root, std::string_view& rest) {
  if (root.empty() || path.compare(0, root.size(), root) != 0) return false;
  if (path.size() == root.size()) {
    rest = {};
    return true;
  }
  // Without this test "/nand2/a" would count as below "/nand". The rest is a view into `path` and
  // must not outlive it.
  if (path[root.size()] != '/') return false;
  rest = std::string_view(path).substr(root.size() + 1);
  return true;
}

}  // namespace

FSTEntry ScanDirectoryTree(const std::string& path, bool recursive, platform::FolderWatch* watch) {
  FSTEntry root;
  root.host_path = path;
  root.name = last_component(path);
  const fs::path host = Utf8Path(path);
  const EntryKind kind = platform::entry_kind(host, true);
  root.is_directory = kind == EntryKind::Directory;
  if (!root.is_directory) {
    // A missing path is not an error: it becomes a plain entry of size 0.
    root.size = kind == EntryKind::File ? GetSize(path) : 0;
    return root;
  }
  std::error_code error;
  if (recursive) {
    std::string_view below;
    // The watch takes a path relative to its root; a scan outside that root reads the disk
    // directly.
    auto tree = watch && lies_below(path, platform::path_to_utf8(watch->root()), below)
                    ? watch->read(below, error)
                    : platform::read_folder_tree(host, error);
    if (!tree) throw std::system_error(error, "cannot list " + path);
    adopt(root, *tree, true);
  } else {
    const auto entries = platform::list_folder(host, error);
    if (!entries) throw std::system_error(error, "cannot list " + path);
    std::vector<platform::FolderTree> nodes;
    nodes.reserve(entries->size());
    // Entries are wrapped as childless nodes so that the same adopt serves flat listings; a
    // subfolder then counts as one.
    for (const auto& entry : *entries) nodes.push_back({entry, {}});
    adopt(root, nodes, false);
  }
  return root;
}

}  // namespace sablon::nand::host
