// Reads arbitrary bytes as a gamepad mapping file for every port; a record that reads whole must survive
// being written back into the same file.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "renderer/orlith/input/mapping_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orlith::input;
  const std::span<const std::uint8_t> bytes(data, size);
  for (int port = -1; port <= kAdapterPorts; ++port) {
    const MappingFileContents read = read_mapping_file(bytes, port);
    if (read.status != MappingFileStatus::Ok) continue;
    const RumbleSettings rumble{read.lowIntensity.value_or(0), read.highIntensity.value_or(0),
                                read.forceDeviceRumble.value_or(false)};
    const auto written = write_mapping_file(bytes, read.adapter, port, read.record, rumble);
    const MappingFileContents again = read_mapping_file(written, port);
    if (again.status != MappingFileStatus::Ok || !(again.record == read.record)) std::abort();
  }
  return 0;
}
