// Copying files for the save commands: a copy between open files, and the atomic import that replaces a
// save with a copy of another file while keeping the old one as ".bak".
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/utf8.hpp"
#include "launcher/model/model_internal.hpp"
#include "platform/file.hpp"
#include "platform/folder.hpp"
#include "platform/path_text.hpp"

namespace {

using sablon::platform::File;
using sablon::platform::OpenMode;

constexpr u64 kChunk = 8192;
constexpr u64 kNameLimit = 600;

// Copies the whole of `from` into `to` from the start; both stay open.
bool copy_files(const File& from, File& to) {
  u8 buffer[kChunk];
  std::error_code error;
  for (u64 offset = 0;;) {
    const std::size_t n = from.read_at(offset, buffer, error);
    if (error) return false;
    if (n == 0) return true;
    if (to.write_at(offset, std::span<const u8>(buffer, n), error) != n || error) return false;
    offset += n;
  }
}

bool utf8_path(const char* path) { return !lm_empty(path) && sablon::is_valid_utf8(path); }

// An import holds an exclusive lock on its temporary file while it writes. A temporary that nobody holds
// is what an import that was killed left behind: it is removed, so that it does not stand in the way of
// every later import. One that an import still holds, or that is no plain file, is left alone.
bool remove_stale_temporary(const std::string& temporary) {
  std::error_code error;
  auto held = lm_open_file_utf8(temporary.c_str(), {.mode = OpenMode::Read}, error);
  if (!held) return false;
  const auto path = sablon::platform::path_from_utf8(temporary);
  return held->try_lock_exclusive(error) && held->is_at(path) && std::filesystem::remove(path, error);
}

// The temporary for writing, and through `hold` a second handle that keeps the lock until the temporary
// has been moved over the target, so that the writing handle's close can still be checked before that.
std::optional<File> create_temporary(const std::string& temporary, std::optional<File>& hold) {
  std::error_code error;
  const sablon::platform::OpenOptions fresh{.mode = OpenMode::CreateExclusive, .owner_only = true};
  auto out = lm_open_file_utf8(temporary.c_str(), fresh, error);
  if (!out && error == std::errc::file_exists && remove_stale_temporary(temporary)) {
    out = lm_open_file_utf8(temporary.c_str(), fresh, error);
  }
  if (!out) return std::nullopt;
  hold = lm_open_file_utf8(temporary.c_str(), {.mode = OpenMode::Read}, error);
  // Another import took the fresh file between its creation and this lock.
  if (!hold || !hold->try_lock_exclusive(error)) return std::nullopt;
  return out;
}

}  // namespace

bool lm_copy_open_files(std::FILE* source, std::FILE* target) {
  if (source == nullptr || target == nullptr) {
    if (source != nullptr) std::fclose(source);
    if (target != nullptr) std::fclose(target);
    return false;
  }
  char buffer[kChunk];
  bool ok = true;
  while (ok) {
    const u64 n = std::fread(buffer, 1, sizeof buffer, source);
    if (n > 0 && std::fwrite(buffer, 1, n, target) != n) ok = false;
    if (n < sizeof buffer) break;
  }
  if (std::ferror(source)) ok = false;
  const bool source_closed = std::fclose(source) == 0;
  const bool target_closed = std::fclose(target) == 0;
  return ok && source_closed && target_closed;
}

bool lm_import_file_atomic(const char* source, const char* target) {
  if (!utf8_path(source) || !utf8_path(target)) {
    errno = EINVAL;
    return false;
  }
  const std::string temporary = std::string(target) + ".import.tmp";
  const std::string backup = std::string(target) + ".bak";
  if (temporary.size() >= kNameLimit || backup.size() >= kNameLimit) return false;
  std::error_code error;
  auto in = lm_open_file_utf8(source, {.mode = OpenMode::Read, .follow_links = true}, error);
  if (!in) return false;
  const auto target_path = sablon::platform::path_from_utf8(target);
  const std::filesystem::path folder = target_path.parent_path();
  if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
    std::filesystem::create_directories(folder, error);
    if (!std::filesystem::is_directory(folder, error)) return false;
  }
  std::optional<File> hold;
  auto out = create_temporary(temporary, hold);
  if (!out) return false;
  bool ok = copy_files(*in, *out) && out->sync(error);
  ok = out->close(error) && ok;
  in->close(error);
  if (ok) {
    // The old save is kept first; a target that is not there needs no backup.
    auto old = lm_open_file_utf8(target, {.mode = OpenMode::Read, .follow_links = true}, error);
    if (old) {
      auto copy = lm_open_file_utf8(backup.c_str(), {.mode = OpenMode::CreateOrTruncate, .owner_only = true}, error);
      ok = copy && copy_files(*old, *copy) && copy->sync(error);
      if (copy) ok = copy->close(error) && ok;
    } else if (error != std::errc::no_such_file_or_directory) {
      ok = false;
    }
  }
  if (ok) {
    ok = !sablon::platform::replace_step_fails(sablon::platform::ReplaceStep::Rename, error) &&
         sablon::platform::rename_replace(sablon::platform::path_from_utf8(temporary), target_path, error);
  }
  hold->close(error);
  if (!ok) std::filesystem::remove(sablon::platform::path_from_utf8(temporary), error);
  if (!ok) return false;
  sablon::platform::sync_folder(folder.empty() ? std::filesystem::path(".") : folder, error);
  return true;
}
