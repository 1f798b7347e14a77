/*
 * Opens host files as raw disk images and does bounded reads, writes and flushes on them. A file
 * is known by its canonical path, which is used both to refuse one file in two slots and to share
 * an image that is already attached. A new image is filled in step by step and handed out only
 * after its access, lock and size have been accepted, so an early return drops it together with
 * its file.
 */
#include "ios/storage/image.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/checked_range.hpp"
#include "platform/path_text.hpp"

namespace sablon::ios {

namespace {

namespace fs = std::filesystem;

constexpr u64 kMinimumImageSize = u64{1} << 20;
// Bits that must be clear: below 512 (whole sectors) and from 2^41 (2 TiB) up.
constexpr u64 kImageSizeForbiddenBits = 0xFFFFFE00000001FFull;

}  // namespace

// For example 1049088 (1 MiB plus one sector) passes, 1048577 fails on the low bits and exactly
// 2^41 fails on the high ones.
bool image_size_acceptable(u64 size) { return size >= kMinimumImageSize && (size & kImageSizeForbiddenBits) == 0; }

// On failure the contents of out are not to be used, as a short read may have filled part of it.
bool Image::read(u64 offset, std::span<u8> out) const {
  if (!file.is_open() || !range_within(offset, out.size(), size)) return false;
  std::error_code error;
  return file.read_at(offset, out, error) == out.size() && !error;
}

bool Image::write(u64 offset, std::span<const u8> data) {
  // Tests the host side only: a guest's read_only setting is not looked at here, so callers must
  // check it first, as sector_transfer and from_host do.
  if (!file.is_open() || !writable || !range_within(offset, data.size(), size)) return false;
  std::error_code error;
  return file.write_at(offset, data, error) == data.size() && !error;
}

bool Image::flush() {
  if (!file.is_open()) return false;
  std::error_code error;
  return file.sync(error);
}

std::string canonical_image_path(std::string_view path) {
  std::error_code error;
  const fs::path canonical = fs::canonical(platform::path_from_utf8(path), error);
  if (error) return {};
  return platform::path_to_utf8(canonical);
}

ImageRef open_image(std::string_view path, bool read_only, std::span<const ImageRef> attached,
                    std::vector<std::string>& used, std::string& message) {
  if (path.empty()) {
    message = "Choose an image file.";
    return nullptr;
  }
  const fs::path named = platform::path_from_utf8(path);
  std::error_code error;
  const fs::file_status link_status = fs::symlink_status(named, error);
  // Tested ahead of the error code so that a missing file gets its own message and not the one
  // about links.
  if (link_status.type() == fs::file_type::not_found) {
    message = "The image file does not exist.";
    return nullptr;
  }
  if (error || fs::is_symlink(link_status)) {
    message = "The image must not be a link.";
    return nullptr;
  }
  const std::string identity = canonical_image_path(path);
  if (identity.empty()) {
    message = "The image file does not exist.";
    return nullptr;
  }
  if (std::find(used.begin(), used.end(), identity) != used.end()) {
    message = "One image cannot be attached to more than one slot.";
    return nullptr;
  }
  // Recorded before the file is opened, so the identity remains in the list even when a later step
  // fails.
  used.push_back(identity);
  for (const ImageRef& image : attached) {
    if (!image || image->path != identity) continue;
    // The shared image keeps its handle and its lock. Its read_only flag is left alone, since the
    // configuration may still be refused; apply sets it at the end.
    if (read_only || image->writable) return image;
    message = "This image cannot be reopened for writing while attached; eject it first.";
    return nullptr;
  }
  const fs::file_status followed = fs::status(named, error);
  if (error || fs::is_symlink(fs::symlink_status(named)) || !fs::is_regular_file(followed)) {
    message = "The image must be an existing regular file, not a link or device.";
    return nullptr;
  }

  auto image = std::make_shared<Image>();
  image->read_only = read_only;
  image->path = canonical_image_path(path);
  if (image->path.empty()) {
    message = "The image path could not be resolved.";
    return nullptr;
  }
  // Read-write is tried even for a read-only request, so that the image can later be made writable
  // without reopening it. Only a read-only request falls back to a read handle; otherwise the file
  // stays closed and the check below fails.
  if (auto file = platform::File::open(named, {.mode = platform::OpenMode::ReadWrite}, error)) {
    image->file = std::move(*file);
    image->writable = true;
  } else if (read_only) {
    if (auto readable = platform::File::open(named, {.mode = platform::OpenMode::Read}, error)) {
      image->file = std::move(*readable);
    }
  }
  const auto size = image->file.is_open() ? image->file.size(error) : std::nullopt;
  // The lock follows the handle and not the request: a read-only request whose file opened
  // read-write still takes the exclusive lock.
  const bool locked = image->file.is_open() &&
                      (image->writable ? image->file.try_lock_exclusive(error) : image->file.try_lock_shared(error));
  if (!size || !locked) {
    message = "The image is unavailable, in use, or cannot be opened with this access.";
    return nullptr;
  }
  image->size = *size;
  if (!image_size_acceptable(image->size)) {
    message = "Use a raw image of at least 1 MiB, with a whole number of 512-byte sectors (maximum 2 TiB).";
    return nullptr;
  }
  return image;
}

}  // namespace sablon::ios
