// Reads arbitrary text as keyboard-and-mouse bindings; settings that load are in range, and encoded as
// the newest layout they load again unchanged.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "renderer/orlith/input/keyboard_mouse_settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace morvik::keyboard_mouse;
  Settings settings;
  std::istringstream in{std::string(reinterpret_cast<const char*>(data), size)};
  // A refused text has to leave sensitivity and bindings at their defaults, so values parsed
  // before the failing point must not show through.
  if (!settings.load(in)) {
    if (settings.sensitivity != kSensitivityDefault || settings.bindings != Settings::default_bindings()) std::abort();
    return 0;
  }
  if (settings.sensitivity < kSensitivityMin || settings.sensitivity > kSensitivityMax) std::abort();
  std::string text = std::to_string(settings.sensitivity) + (settings.invert ? " 1" : " 0");
  for (const ActionBindings& action : settings.bindings) {
    for (const Binding& b : action) {
      // An unbound entry carries code 0 and nothing else, while key 512 or mouse button 6 aborts.
      // A kind outside the three named ones fails the last arm.
      const bool ok = b.kind == BindingKind::None  ? b.code == 0
                      : b.kind == BindingKind::Key ? b.code >= 1 && b.code <= 511
                                                   : b.kind == BindingKind::Mouse && b.code >= 1 && b.code <= 5;
      if (!ok) std::abort();
    }
    text += " " + encode_bindings(action);
  }
  // The layout tag ends the text, after the sensitivity, the invert digit and one encoded group
  // per action in array order.
  text += " bindings-v4";
  Settings again;
  std::istringstream written{text};
  // Loading comes first in the condition, so the comparisons run only on settings that were really
  // read.
  if (!again.load(written) || again.bindings != settings.bindings || again.sensitivity != settings.sensitivity ||
      again.invert != settings.invert) {
    std::abort();
  }
  return 0;
}
