// A raw disk image attached to the SD slot or a USB mass-storage port. One image may be held by several
// slots and by a configuration being applied; the last holder closes the host file. Images are opened
// without following links, and locked for the time they are attached: exclusively when writable, shared
// when only readable, so that no other writer is admitted.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.hpp"
#include "platform/file.hpp"

namespace sablon::ios {

inline constexpr u64 kSectorSize = 512;

struct Image {
  std::string path;  // canonical, UTF-8: the image's identity
  u64 size = 0;
  bool read_only = false;  // guest writes are refused
  bool writable = false;   // the host file is open for writing
  platform::File file;

  // Whole-range transfers at a byte offset; false on a failed or short transfer or a range outside.
  bool read(u64 offset, std::span<u8> out) const;
  bool write(u64 offset, std::span<const u8> data);
  bool flush();
};

using ImageRef = std::shared_ptr<Image>;

// The size rule every image must meet: at least 1 MiB, whole sectors, below 2 TiB.
bool image_size_acceptable(u64 size);

// Opens the file at `path` as an image; on failure returns null and sets `message` to the user-facing
// reason. `attached` lists the images currently attached (USB port 1, port 2, SD, in that order, null
// where empty): an image already attached is shared rather than reopened. `used` holds the identities
// already taken by the configuration being built; the new image's identity is added to it.
ImageRef open_image(std::string_view path, bool read_only, std::span<const ImageRef> attached,
                    std::vector<std::string>& used, std::string& message);

// The canonical identity of a path, or empty when it cannot be resolved.
std::string canonical_image_path(std::string_view path);

}  // namespace sablon::ios
