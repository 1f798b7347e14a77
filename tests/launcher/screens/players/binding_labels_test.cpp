// The names the binding grids show for stored pad and key codes, over the whole code range.
#include "launcher/screens/players/binding_labels.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

std::string pad(int code, u64 size = 96) {
  char out[96];
  std::memset(out, 'x', sizeof out);
  settings_pad_label(code, out, size);
  return out;
}

TEST(BindingLabels, PadCodesReadAsButtonsAxesAndChords) {
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {0, "(unbound)"},
      {-1, "(unbound)"},
      {INT32_MIN, "(unbound)"},
      {1, "a"},
      {5, "select"},
      {8, "l3"},
      {10, "l1"},
      {11, "r1"},
      {99, "button"},
      {100, "leftx-"},
      {101, "leftx+"},
      {103, "lefty+"},
      {999, "axis+"},
      {1000, "(unbound)"},
      {1003, "a + b"},
      {1000 + (1 << 4) + (1 << 6), "select + start"},
  };
  for (const auto& c : cases) EXPECT_EQ(pad(c.code), c.text) << c.code;
}

// The words for giving an input name sticks and triggers by what the hand does, with the grid's text beside.
TEST(BindingLabels, PadGesturesReadAsWhatTheHandDoes) {
  const struct {
    int code;
    const char* words;
  } cases[] = {
      {0, ""},
      {1003, ""},
      {5, "press select"},
      {12, "press the d-pad up (dpup)"},
      {100, "push the left stick left (leftx-)"},
      {103, "push the left stick down (lefty+)"},
      {106, "push the right stick up (righty-)"},
      {107, "push the right stick down (righty+)"},
      {109, "pull the left trigger (lefttrigger+)"},
      {108, "move lefttrigger-"},
      {999, "move axis+"},
  };
  for (const auto& c : cases) EXPECT_EQ(settings_pad_gesture(c.code), c.words) << c.code;
}

TEST(BindingLabels, EveryLabelEndsInsideItsBuffer) {
  // A chord of all 31 low bits is longer than the label allows: it stops whole, within 95 characters.
  const std::string all = pad(INT32_MAX);
  EXPECT_LE(all.size(), 95u);
  EXPECT_NE(all.find(" + "), std::string::npos);
  EXPECT_NE(all.substr(all.size() - 3), " + ") << "no dangling joiner";
  EXPECT_EQ(pad(1003, 4), "a +");
  for (std::int64_t code = INT32_MIN; code <= INT32_MAX; code += 65537) {
    char out[8];
    settings_pad_label(static_cast<int>(code), out, sizeof out);
    ASSERT_LT(std::strlen(out), sizeof out) << code;
    ASSERT_NE(settings_key_label(static_cast<int>(code)), nullptr);
    ASSERT_NE(settings_pad_button_label(static_cast<int>(code)), nullptr);
  }
  settings_pad_label(1, nullptr, 0);  // nowhere to write: nothing written
}

TEST(BindingLabels, KeyCodesReadAsScancodesAndMouseButtons) {
  EXPECT_STREQ(settings_key_label(0), "(unbound)");
  EXPECT_STREQ(settings_key_label(-4), "(unbound)");
  EXPECT_STREQ(settings_key_label(4), "A");
  EXPECT_STREQ(settings_key_label(42), "Backspace");
  EXPECT_STREQ(settings_key_label(513), "Mouse1");
  EXPECT_STREQ(settings_key_label(517), "Mouse5");
  EXPECT_STREQ(settings_key_label(518), "(unbound)");
  EXPECT_STREQ(settings_key_label(3), "(unbound)") << "a scancode SDL has no name for";
  EXPECT_STREQ(settings_pad_button_label(-1), "button");
  EXPECT_STREQ(settings_pad_button_label(4), "select");
}

}  // namespace
