// Reads arbitrary bytes as a key bindings file; the ports that load must hold valid identifiers and survive
// being written and read again unchanged.
#include "renderer/orlith/input/keyboard_bindings_file.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orlith::input;
  KeyboardBindings bindings;
  bindings.fill(unbound_key_bindings());
  const KeyboardFileRead read = read_keyboard_bindings(std::span(data, size), bindings);
  if (read.status != KeyboardFileStatus::Ok) return 0;
  for (const KeyboardPortBindings& port : bindings) {
    for (std::size_t i = 0; i < port.buttons.size(); ++i) {
      if (port.buttons[i].padButton != kKeyButtonOrder[i]) std::abort();
    }
    for (std::size_t i = 0; i < port.axes.size(); ++i) {
      if (port.axes[i].padAxis != i) std::abort();
    }
  }
  const auto written = write_keyboard_bindings(bindings);
  KeyboardBindings again;
  again.fill(unbound_key_bindings());
  if (read_keyboard_bindings(written, again).status != KeyboardFileStatus::Ok ||
      write_keyboard_bindings(again) != written) {
    std::abort();
  }
  return 0;
}
