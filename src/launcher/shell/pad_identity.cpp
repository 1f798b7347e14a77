/*
 * Derives a gamepad's identity from its GUID and either its device path or its serial.
 * stable_device_path first turns an evdev node into the sysfs folder above the parts that are
 * renumbered on every connection; launcher_input_identity then chooses path or serial and hashes
 * it with the GUID. Both answer an empty text when they have nothing to go on.
 */
#include "launcher/shell/pad_identity.hpp"

#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/types.hpp"
#include "launcher/formats/checksums.hpp"
#include "launcher/shell/input.hpp"
#include "platform/path_text.hpp"

namespace sablon::launcher {
namespace {

// Parts of a device's sysfs path below the port it is plugged into: the "input" class folder, the
// nodes the kernel numbers afresh on every connection ("input12", "event5", "js0", "hidraw3") and HID
// instances such as "0003:045E:028E.0007".
bool is_connection_numbered(std::string_view name) {
  if (name == "input") return true;
  for (std::string_view prefix : {"input", "event", "js", "hidraw", "mouse"}) {
    // At least one digit must follow the prefix: "event5" matches, "event" and "event5a" do not.
    if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix &&
        name.find_first_not_of("0123456789", prefix.size()) == std::string_view::npos)
      return true;
  }
  const auto dot = name.rfind('.');
  // Only the shape is checked: four groups of four characters and three separators make 19, with
  // the colons at 4 and 9 and the dot at 14. The length test comes first so that the indexing
  // stays in range.
  return name.size() == 19 && dot == 14 && name[4] == ':' && name[9] == ':';
}

}  // namespace

std::string stable_device_path(const char* node, const char* sysfs_root) {
  if (!node || !sysfs_root) return {};
  const std::string_view path{node};
  constexpr std::string_view kInputFolder = "/dev/input/";
  if (path.substr(0, kInputFolder.size()) != kInputFolder) return {};
  const std::string_view name = path.substr(kInputFolder.size());
  // Only a direct child is looked up. A name such as "by-id/pad" is refused here, and
  // launcher_input_identity accepts that path as it stands.
  if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..") return {};
  std::error_code error;
  const std::filesystem::path root = std::filesystem::canonical(sablon::platform::path_from_utf8(sysfs_root), error);
  if (error) return {};
  // The class entry is a symbolic link; resolving it gives the device's real place in the tree.
  std::filesystem::path device =
      std::filesystem::canonical(root / "class" / "input" / sablon::platform::path_from_utf8(name), error);
  if (error) return {};
  // For example ".../1-2:1.0/input/input12/event5" loses its last three parts and ends at
  // "1-2:1.0".
  while (device.has_filename() && is_connection_numbered(platform::path_to_utf8(device.filename())))
    device = device.parent_path();
  const std::filesystem::path devices = root / "devices";
  // The comparison goes by whole path parts, so a sibling such as "devices2" does not pass as
  // "devices".
  const auto [end, ignored] = std::mismatch(devices.begin(), devices.end(), device.begin(), device.end());
  if (end != devices.end() || device == devices) return {};
  // The identity names the place as a running system sees it, whatever root the tree was read from.
  return "/sys/devices" + platform::path_to_utf8(device).substr(platform::path_to_utf8(devices).size());
}

}  // namespace sablon::launcher

// `out` needs 65 bytes: 64 hex digits and the terminator.
void launcher_input_identity(char* out, const char* guid, const char* device_path, const char* serial) {
  if (!out) return;
  out[0] = '\0';
  const auto starts = [](const char* text, std::string_view prefix) {
    return text && std::string_view{text}.substr(0, prefix.size()) == prefix;
  };
  const char* chosen = nullptr;
  char kind = 0;
  // A plain "/dev/input/event5" matches none of these and falls through to the serial.
  if (starts(device_path, "\\\\?\\") || starts(device_path, "\\\\.\\") || starts(device_path, "/dev/input/by-id/") ||
      starts(device_path, "/sys/devices/")) {
    chosen = device_path;
    kind = 'p';
  } else if (serial) {
    chosen = serial;
    kind = 's';
  }
  if (!chosen || !*chosen || !guid) return;
  const std::size_t guid_length = std::strlen(guid);
  // Counting stops one past the limit, enough to tell that a text is too long.
  const std::size_t chosen_length = strnlen(chosen, 32769);
  if (guid_length > 40 || chosen_length > 32768) return;
  std::vector<unsigned char> bytes;
  bytes.reserve(guid_length + 2 + chosen_length);
  bytes.insert(bytes.end(), guid, guid + guid_length);
  // The zero byte ends the GUID and the kind byte keeps a path and a serial of equal text apart. A
  // 32-character GUID with a 10-character serial hashes 44 bytes; any change to this layout
  // changes the identities.
  bytes.push_back(0);
  bytes.push_back(static_cast<unsigned char>(kind));
  bytes.insert(bytes.end(), chosen, chosen + chosen_length);
  u8 digest[32];
  trelkui_sha256_compute(bytes.data(), bytes.size(), digest);
  for (int i = 0; i < 32; ++i) {
    out[2 * i] = "0123456789abcdef"[digest[i] >> 4];
    out[2 * i + 1] = "0123456789abcdef"[digest[i] & 15];
  }
  out[64] = '\0';
}
