// What the player-screen window tests share: one window manager for the test program, and file picks
// that go to the built-in browser, as on a desktop without a dialog service.
#pragma once

#include <gtest/gtest.h>

#include "launcher/screens/widgets/pickers.hpp"
#include "window_manager.hpp"

namespace players_window {

inline ::testing::Environment* const kWindowManager =
    ::testing::AddGlobalTestEnvironment(new sablon::testing::WindowManager);

inline const PickerNativeOps kNoDialogs{[] { return false; }, nullptr, nullptr, nullptr, nullptr};

// For its lifetime every pick opens the built-in browser; a browser left open is closed at the end.
struct BuiltinBrowserOnly {
  BuiltinBrowserOnly() { picker_set_native_ops(&kNoDialogs); }
  ~BuiltinBrowserOnly() {
    builtin_picker_reset();
    picker_set_native_ops(nullptr);
  }
  BuiltinBrowserOnly(const BuiltinBrowserOnly&) = delete;
  BuiltinBrowserOnly& operator=(const BuiltinBrowserOnly&) = delete;
};

}  // namespace players_window
