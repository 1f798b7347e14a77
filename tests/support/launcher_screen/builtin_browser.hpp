// File picks that go to the launcher's built-in browser, as on a desktop without a dialog service.
// A Windows desktop always has its own dialogs, which would cover the window a test drives.
#pragma once

#include "launcher/screens/widgets/pickers.hpp"

namespace sablon::testing {

inline const PickerNativeOps kNoDesktopDialogs{[] { return false; }, nullptr, nullptr, nullptr, nullptr};

// For its lifetime every pick opens the built-in browser; a browser left open is closed at the end, and the
// folder the browser last answered from is forgotten at both ends.
struct BuiltinBrowserOnly {
  BuiltinBrowserOnly() {
    picker_set_native_ops(&kNoDesktopDialogs);
    builtin_picker_forget_folder();
  }
  ~BuiltinBrowserOnly() {
    builtin_picker_forget_folder();
    builtin_picker_reset();
    picker_set_native_ops(nullptr);
  }
  BuiltinBrowserOnly(const BuiltinBrowserOnly&) = delete;
  BuiltinBrowserOnly& operator=(const BuiltinBrowserOnly&) = delete;
};

}  // namespace sablon::testing
