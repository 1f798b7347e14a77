// The host's display controllers as the kernel lists them on the PCI bus, for the start-up log.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sablon::platform {

// One name per PCI display controller (class 0x03), in bus order: "vendor device" from the first PCI id
// database that names the device, else "PCI vvvv:dddd" with the kernel driver's name when one is bound.
// Nothing when the bus cannot be listed.
std::optional<std::vector<std::string>> display_adapter_names(const std::filesystem::path& sysfs = "/sys",
                                                              const std::vector<std::filesystem::path>& idDatabases = {
                                                                  "/usr/share/hwdata/pci.ids",
                                                                  "/usr/share/misc/pci.ids"});

}  // namespace sablon::platform
