// Reads arbitrary bytes as a controller port profile; a profile that loads holds only valid pairs, and
// written back as text it loads again to the same ports.
#include <cstdint>
#include <cstdlib>
#include <iomanip>
#include <sstream>
#include <string_view>

#include "renderer/orlith/input/port_profile.hpp"

namespace {

using namespace morvik::gamecube_input;

// Parses the input over the default ports, checks each mapping against the range its map allows,
// then prints the ports as text and parses that again to compare.
bool valid(const Mapping& m, bool keyboard_map) {
  switch (m.kind) {
    case Source::None: return m.code == 0;
    case Source::Key: return keyboard_map && m.code >= 1 && m.code <= 511;
    case Source::Button: return !keyboard_map && m.code >= 0 && m.code < 26;
    case Source::AxisPositive:
    case Source::AxisNegative: return !keyboard_map && m.code >= 0 && m.code < 6;
  }
  // A kind matching no case ends here and counts as invalid.
  return false;
}

std::string text_of(const Ports& ports) {
  std::ostringstream out;
  out << "1\n";
  for (const Port& port : ports) {
    // Quoting escapes quotes and backslashes, so a name with spaces still reads back as one field.
    out << std::quoted(port.device) << ' ' << std::quoted(port.label);
    for (const InputMap* map : {&port.keyboard, &port.gamepad}) {
      for (const Mapping& m : *map) out << ' ' << static_cast<int>(m.kind) << ' ' << m.code;
    }
    out << '\n';
  }
  return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Ports ports = default_ports();
  if (!parse(std::string_view(reinterpret_cast<const char*>(data), size), ports)) {
    // A refused profile must leave the caller's ports as they were, here the defaults.
    if (ports != default_ports()) std::abort();
    return 0;
  }
  for (const Port& port : ports) {
    for (const Mapping& m : port.keyboard) {
      if (!valid(m, true)) std::abort();
    }
    for (const Mapping& m : port.gamepad) {
      if (!valid(m, false)) std::abort();
    }
  }
  Ports again = default_ports();
  // Starting from defaults, a field the second parse fails to set shows up as a difference.
  if (!parse(text_of(ports), again) || again != ports) std::abort();
  return 0;
}
