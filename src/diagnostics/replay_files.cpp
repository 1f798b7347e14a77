/*
 * Opens, removes, rotates, copies and writes a recording's files, all named by UTF-8 paths. File
 * opens go through replay_file_open, so text that is not UTF-8 fails with EINVAL in errno.
 * Rotation probes a slot's main file before it touches that slot's group. Failures come back as
 * false, a null file or -1, and errno is what separates a missing file, which is often acceptable,
 * from a real error.
 */
#include "diagnostics/replay_files.hpp"

#include <array>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "base/utf8.hpp"
#include "platform/c_file.hpp"
#include "platform/file.hpp"
#include "platform/folder.hpp"
#include "platform/path_text.hpp"

namespace trelk::diagnostics {
namespace {

// The members of a recording's file group, in rotation order.
constexpr std::array<const char*, 5> kGroupSuffixes = {"", ".sav", ".config.ini", ".mods.toml", ".mods.txt"};

// The slot number goes before the suffix: slot 1 of "a.rec" with ".sav" is "a.rec.previous-1.sav",
// slot 0 is "a.rec.sav".
std::string slot_name(const std::string& main_path, int slot, const char* suffix) {
  return slot == 0 ? main_path + suffix : main_path + ".previous-" + std::to_string(slot) + suffix;
}

bool missing(const std::error_code& error) { return error == std::errc::no_such_file_or_directory; }

// Deletes slot 2's group, or renames slot `from`'s group to slot `from + 1`; missing members are skipped.
// Whether a member is there is asked first: what a rename of a missing file reports differs by system.
bool shift_group(const std::string& main_path, int from) {
  for (const char* suffix : kGroupSuffixes) {
    std::error_code error;
    const auto source = sablon::platform::path_from_utf8(slot_name(main_path, from, suffix));
    if (sablon::platform::entry_kind(source, false) == sablon::platform::EntryKind::Missing) continue;
    if (from == 2) {
      std::filesystem::remove(source, error);
    } else {
      sablon::platform::rename_replace(source, sablon::platform::path_from_utf8(slot_name(main_path, from + 1, suffix)),
                                       error);
    }
    // A member that vanished since the check above counts as skipped. After another error, the
    // members already moved stay in their new slot.
    if (error && !missing(error)) return false;
  }
  return true;
}

enum class Probe { Missing, Recording, Refused };

Probe probe(const std::string& name) {
  // Cleared so that a failed open which sets no errno is not mistaken for an older ENOENT.
  errno = 0;
  std::FILE* file = replay_file_open(name.c_str(), "rb");
  if (!file) return errno == ENOENT ? Probe::Missing : Probe::Refused;
  std::array<char, 64> line{};
  const bool read = std::fgets(line.data(), static_cast<int>(line.size()), file) != nullptr;
  std::fclose(file);
  // fgets keeps the newline, so the whole first line has to match. An empty file fails the read
  // and is refused.
  return read && std::string_view(line.data()) == kRotatedMagicLine ? Probe::Recording : Probe::Refused;
}

}  // namespace

// Paths are UTF-8 text; one that is not cannot name a file, as a failed wide-character conversion would not.
std::FILE* replay_file_open(const char* utf8_path, const char* mode) {
  if (!sablon::is_valid_utf8(utf8_path)) {
    errno = EINVAL;
    return nullptr;
  }
  return sablon::platform::open_c_file(sablon::platform::path_from_utf8(utf8_path), mode);
}

int replay_file_remove(const char* utf8_path) {
  if (!sablon::is_valid_utf8(utf8_path)) {
    errno = EINVAL;
    return -1;
  }
  std::error_code error;
  // With nothing to delete, remove returns false without an error; that becomes ENOENT, which the
  // worker accepts as success.
  if (std::filesystem::remove(sablon::platform::path_from_utf8(utf8_path), error)) return 0;
  errno = error ? error.default_error_condition().value() : ENOENT;
  return -1;
}

bool rotate_recordings(const std::string& main_path) {
  // Oldest slot first, so that each target is vacated before it is filled: 2 is deleted, 1 becomes
  // 2, then 0 becomes 1.
  for (int slot = 2; slot >= 0; --slot) {
    switch (probe(slot_name(main_path, slot, ""))) {
      case Probe::Missing: continue;
      case Probe::Refused: return false;
      case Probe::Recording:
        if (!shift_group(main_path, slot)) return false;
        break;
    }
  }
  return true;
}

bool write_all(std::FILE* file, const void* data, u64 size) {
  return size == 0 || std::fwrite(data, 1, static_cast<std::size_t>(size), file) == size;
}

bool copy_sidecar(const ReplayWriter::Sidecar& entry) {
  if (entry.first.empty()) return true;
  errno = 0;
  std::FILE* source = replay_file_open(entry.first.c_str(), "rb");
  // The source is opened before the target, so a missing source does not truncate an existing
  // target.
  if (!source) return errno == ENOENT;
  std::FILE* target = replay_file_open(entry.second.c_str(), "wb");
  if (!target) {
    std::fclose(source);
    return false;
  }
  std::array<u8, 8192> chunk;
  bool ok = true;
  while (ok) {
    const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), source);
    ok = write_all(target, chunk.data(), got);
    // A short read is the end of the file or an error, and ferror tells which. 16384 bytes take
    // reads of 8192, 8192 and 0.
    if (got < chunk.size()) {
      ok = ok && !std::ferror(source);
      break;
    }
  }
  // fclose stands on the left of && so that both files are closed even after a failure.
  ok = (std::fclose(source) == 0) && ok;
  ok = (std::fclose(target) == 0) && ok;
  return ok;
}

bool write_sidecar(const ReplayWriter::Sidecar& entry) {
  std::FILE* target = replay_file_open(entry.second.c_str(), "wb");
  if (!target) return false;
  const bool written = write_all(target, entry.first.data(), entry.first.size());
  return (std::fclose(target) == 0) && written;
}

}  // namespace trelk::diagnostics
