/*
 * Finds the display controllers below a sysfs root and turns their numeric ids into printable
 * names. The device folders are collected and sorted first, then filtered by class code, and the
 * ids of those kept are looked up in the databases in the caller's order until one has both. When
 * none has, the name is built from the numbers and the bound driver. A device with an unreadable
 * id file is skipped, while a bus that cannot be opened fails the whole call.
 */
#include "platform/display_adapters.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "base/types.hpp"

namespace sablon::platform {

namespace {

constexpr u32 kDisplayClass = 0x03;  // the base class byte of a PCI class code

// Reading one word drops the line's end, and from_chars takes no "0x", so that goes first:
// "0x030000" gives 0x30000. Trailing characters or a value over 32 bits give nothing.
std::optional<u32> read_hex(const std::filesystem::path& file) {
  std::ifstream in{file};
  std::string text;
  if (!(in >> text)) return std::nullopt;
  if (text.starts_with("0x")) text.erase(0, 2);
  u32 value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<u32> hex_field(std::string_view text) {
  u32 value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "vvvv  Vendor" lines, each followed by "\tdddd  Device" lines; the class section at the end is not read.
std::optional<std::string> database_name(const std::filesystem::path& database, u32 vendor, u32 device) {
  std::ifstream in{database};
  std::string line;
  std::string vendor_name;
  bool in_vendor = false;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line.starts_with("C ")) break;
    if (line[0] != '\t') {
      // Device lines belong to the vendor line above them, so the next vendor line ends the
      // search.
      if (in_vendor) return std::nullopt;  // the vendor is known, the device is not
      in_vendor = line.size() > 6 && hex_field(std::string_view(line).substr(0, 4)) == vendor;
      if (in_vendor) vendor_name = line.substr(6);
      continue;
    }
    // A second tab marks a line below a device, not a device itself. The id fills positions 1 to 4
    // and the name starts at 7, after two spaces.
    if (in_vendor && line.size() > 7 && line[1] != '\t' && hex_field(std::string_view(line).substr(1, 4)) == device) {
      return vendor_name + " " + line.substr(7);
    }
  }
  return std::nullopt;
}

std::string adapter_name(const std::filesystem::path& node, u32 vendor, u32 device,
                         const std::vector<std::filesystem::path>& databases) {
  for (const auto& database : databases) {
    if (auto name = database_name(database, vendor, device)) return *name;
  }
  char ids[24];
  std::snprintf(ids, sizeof(ids), "PCI %04x:%04x", vendor, device);
  std::string name = ids;
  std::error_code error;
  const auto driver = std::filesystem::read_symlink(node / "driver", error);
  if (!error) name += " (driver " + driver.filename().string() + ")";
  return name;
}

}  // namespace

std::optional<std::vector<std::string>> display_adapter_names(const std::filesystem::path& sysfs,
                                                              const std::vector<std::filesystem::path>& idDatabases) {
  std::error_code error;
  std::vector<std::filesystem::path> nodes;
  for (const auto& entry : std::filesystem::directory_iterator(sysfs / "bus/pci/devices", error)) {
    nodes.push_back(entry.path());
  }
  if (error) return std::nullopt;
  // The iterator promises no order; sorting the paths puts 0000:00:02.0 before 0000:01:00.0.
  std::sort(nodes.begin(), nodes.end());
  std::vector<std::string> names;
  for (const auto& node : nodes) {
    const auto class_code = read_hex(node / "class");
    const auto vendor = read_hex(node / "vendor");
    const auto device = read_hex(node / "device");
    // The base class is the top byte of a 24-bit code: 0x030200 >> 16 is 0x03.
    if (!class_code || !vendor || !device || (*class_code >> 16) != kDisplayClass) continue;
    names.push_back(adapter_name(node, *vendor, *device, idDatabases));
  }
  return names;
}

}  // namespace sablon::platform
