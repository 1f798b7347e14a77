// Reads arbitrary bytes as a controller port preference file; whatever decodes must encode and decode to
// the same pins.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "renderer/orlith/input/port_pins.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orlith::input;
  DevicePreference device;
  const auto pins = decode_port_preferences(std::span(data, size), device);
  if (!pins) return 0;
  for (const PortPreference& pin : *pins) {
    if (static_cast<std::uint8_t>(pin.kind) >= kPinKindCount || pin.guid.size() > kPortPreferenceStringMax ||
        pin.serial.size() > kPortPreferenceStringMax) {
      std::abort();
    }
  }
  DevicePreference again;
  if (decode_port_preferences(encode_port_preferences(*pins, device), again) != pins || again != device) std::abort();
  return 0;
}
