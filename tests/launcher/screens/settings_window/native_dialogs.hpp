// The desktop's file dialogs replaced by a test's answers.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "launcher/screens/widgets/pickers.hpp"

namespace sablon::testing {

// The desktop's dialogs as the test answers them: each ask takes the next answer (a path, or empty for
// a cancel) and records the title and the filters it was given.
struct Dialogs {
  static inline std::deque<std::string> answers;
  static inline std::vector<std::string> asked;
  static int answer(const char* title, std::string filters, char* out, u64 size) {
    asked.push_back(std::string(title != nullptr ? title : "") + filters);
    if (answers.empty() || answers.front().empty()) {
      if (!answers.empty()) answers.pop_front();
      return 0;
    }
    std::snprintf(out, size, "%s", answers.front().c_str());
    answers.pop_front();
    return 1;
  }
  static constexpr PickerNativeOps kOps = {
      [] { return true; },
      [](const char* title, const char* const* patterns, int count, const char*, char* out, u64 size) {
        std::string filters = " [";
        for (int k = 0; k < count; ++k) filters += (k ? " " : "") + std::string(patterns[k]);
        return answer(title, filters + "]", out, size);
      },
      [](const char*, const char* const*, int, const char*, char*, u64) { return 0; },
      [](const char* title, const char*, char* out, u64 size) { return answer(title, " [folder]", out, size); },
      [](const char*, const char*) {},
  };
};

// A test whose file dialogs give the answers queued in `Dialogs`.
class WithTestDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    Dialogs::answers.clear();
    Dialogs::asked.clear();
    picker_set_native_ops(&Dialogs::kOps);
  }
  void TearDown() override { picker_set_native_ops(nullptr); }
};

}  // namespace sablon::testing
