// Files: handles that close themselves, the opening modes that guard against links and races, whole-file
// reads and the durable replace on which the atomic small-file store sits. Errors are std::error_code.
// Only regular files open: a pipe, a device or a socket in a file's place is refused at once, never waited
// on, so that no read can hold the program until something else writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

#include "base/types.hpp"

namespace sablon::platform {

enum class OpenMode {
  Read,              // existing file, read only
  ReadWrite,         // existing file
  CreateExclusive,   // new file, read and write; fails when anything is at the path
  CreateOrTruncate,  // new or emptied file, read and write
};

struct OpenOptions {
  OpenMode mode = OpenMode::Read;
  bool follow_links = false;  // a link as the last component is refused unless this is set
  bool owner_only = false;    // a file made by the open may be read and written by its owner alone
};

// The refusal of a path that names a pipe, a device or a socket: one sentence, the same on every host.
std::error_code not_a_regular_file();
// The refusal of a link where links are not followed; it compares equal to
// std::errc::too_many_symbolic_link_levels, and its message says that the link was refused on purpose.
std::error_code link_not_followed();

class File {
 public:
  File() = default;
  ~File() {
    std::error_code ignored;
    close(ignored);
  }
  File(File&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}
  File& operator=(File&& other) noexcept {
    if (this != &other) {
      std::error_code ignored;
      close(ignored);
      handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  static std::optional<File> open(const std::filesystem::path& path, OpenOptions options, std::error_code& error);

  bool is_open() const { return handle_ != -1; }
  // Reads or writes at an absolute offset; returns the bytes moved (short only at the end of a file).
  std::size_t read_at(u64 offset, std::span<u8> out, std::error_code& error) const;
  std::size_t write_at(u64 offset, std::span<const u8> data, std::error_code& error);
  std::optional<u64> size(std::error_code& error) const;
  bool truncate(u64 size, std::error_code& error);
  // Commits the file's data to the disk.
  bool sync(std::error_code& error);
  // Takes an advisory lock for the life of the handle; false when another holder has it.
  bool try_lock_exclusive(std::error_code& error);
  bool try_lock_shared(std::error_code& error);
  // True while `path` still names this open file (not a link, nor a file made in its place).
  bool is_at(const std::filesystem::path& path) const;
  // Closes and reports whether the close succeeded (a full disk may show only here).
  bool close(std::error_code& error);

  // A descriptor, or a Windows handle.
  std::intptr_t native_handle() const { return handle_; }

 private:
  explicit File(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_ = -1;
};

// Whether a read takes a link as the last component to the file it names.
enum class Links : u8 { Refuse, Follow };

// The whole content of a regular file, refusing links as the last component unless `links` says so: a
// file that a person chose is read through their link as any desktop program would, while the program's
// own files are not.
std::optional<std::vector<u8>> read_file(const std::filesystem::path& path, std::error_code& error,
                                         u64 max_size = u64{1} << 32, Links links = Links::Refuse);

// Writes `data` to a new temporary file beside `target`, commits it to the disk and renames it over the
// target, then commits the folder, so that the target holds its old or its new content. When a step fails
// the temporary is deleted and the target left as it was, save when the last step, the folder's commit,
// fails: that is reported too, and the target then holds the new content, which a crash may yet undo.
// With `owner_only` the new content may be read and written by its owner alone.
bool durable_replace(const std::filesystem::path& target, std::span<const u8> data, std::error_code& error,
                     bool owner_only = false);

// A durable replace that runs `prepare` on the new file before its data is written; a false answer, with its
// error, fails the replace as any other step would.
bool durable_replace_prepared(const std::filesystem::path& target, std::span<const u8> data, std::error_code& error,
                              bool owner_only, const std::function<bool(File&, std::error_code&)>& prepare);

// A durable replace of the file that `target` names: links are followed to their target, and the new
// content keeps the permission bits of the file it replaces. Anything but a regular file there is refused.
bool durable_replace_through_links(const std::filesystem::path& target, std::span<const u8> data,
                                   std::error_code& error);

// The steps of a durable replace that can fail on a real disk.
enum class ReplaceStep : u8 { Write, Commit, Close, Rename };

// While it lives, the durable replaces of this thread fail at `step` with an I/O error, as a full or failing
// disk would make them: the way for tests to reach each failure path.
class ScopedReplaceFault {
 public:
  explicit ScopedReplaceFault(ReplaceStep step);
  ~ScopedReplaceFault();
  ScopedReplaceFault(const ScopedReplaceFault&) = delete;
  ScopedReplaceFault& operator=(const ScopedReplaceFault&) = delete;

 private:
  std::optional<ReplaceStep> previous_;
};

// True, with an I/O error, when a ScopedReplaceFault of this thread makes `step` fail: for replaces that
// take their steps one by one instead of through durable_replace.
bool replace_step_fails(ReplaceStep step, std::error_code& error);

// Renames `from` to `to`, replacing a file at `to`; one step on one file system. On Windows the rename is
// refused while another program (a scanner, the indexer, an editor) holds either file open without letting
// it be deleted, which is often so for a moment after a write: it is tried again a few times over about a
// second, and fails with device_or_resource_busy when the file is still held then.
bool rename_replace(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error);

// While it lives, the pauses between this thread's tries of a held rename call `pause` with the number of
// the try that failed (0 first), in place of waiting: the way for tests to let a holder go at a known try.
class ScopedRenamePause {
 public:
  explicit ScopedRenamePause(std::function<void(int)> pause);
  ~ScopedRenamePause();
  ScopedRenamePause(const ScopedRenamePause&) = delete;
  ScopedRenamePause& operator=(const ScopedRenamePause&) = delete;

 private:
  std::function<void(int)> previous_;
};

// Renames `from` to `to` only when nothing is at `to`; fails with "file exists" otherwise.
bool rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error);

// Makes one new folder; fails when anything is at the path. With `owner_only` only its owner may enter it.
bool make_folder(const std::filesystem::path& path, std::error_code& error, bool owner_only = false);

// Restricts an existing folder or file to its owner (folders 0700, files 0600); links are refused.
bool restrict_to_owner(const std::filesystem::path& path, std::error_code& error);

// Gives the file at `from` a second name `to`; fails when anything is at `to`.
bool hard_link(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error);

// True when the path itself (not its target) is a link: a symbolic link, or on Windows any reparse point
// that names another place (a junction too), but not one that only stands for its own content (a file of
// a cloud folder kept on demand, or of a deduplicated volume).
bool is_link(const std::filesystem::path& path);

// What the link at `path` holds, as written in it: a path relative to the link's folder, or absolute.
std::optional<std::filesystem::path> read_link(const std::filesystem::path& path, std::error_code& error);

// What `path` names once the chain of links is followed (a dangling link names the file it would make);
// nothing, with the error, when the chain cannot be read or is over 40 links long.
std::optional<std::filesystem::path> follow_link_chain(const std::filesystem::path& path, std::error_code& error);

}  // namespace sablon::platform
