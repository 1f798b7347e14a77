// Scripted remote input: events by guest cycle, each held until the next, and malformed scripts refused
// with the line and the reason.
#include "app/input_script.hpp"

#include <gtest/gtest.h>

namespace sablon::app {
namespace {

// The script mixes the forms that a line may take: a comment of its own or after an event, a blank
// line, a tab between words, a carriage return at the end, and buttons with or without 0x. Only
// the four event lines count as events.
TEST(InputScript, HoldsEachEventFromItsCycleUntilTheNext) {
  std::string reason;
  auto script = InputScript::parse(
      "# a click in the middle\n"
      "\n"
      "1000 0x0000 512 384\n"
      "2000 0800 512 384   # A pressed\n"
      "2000 0x0000\n"
      "3000\t0x8000\r\n",
      reason);
  ASSERT_TRUE(script) << reason;
  ASSERT_EQ(script->events().size(), 4u);
  EXPECT_EQ(script->next_cycle(), 1000u);
  EXPECT_EQ(script->input().present, 1) << "the remote is there from the start";
  EXPECT_EQ(script->input().pointer_visible, 0);

  // advance tells whether it applied an event: nothing is due at 999, and an event is due at
  // exactly its own cycle.
  EXPECT_FALSE(script->advance(999));
  EXPECT_TRUE(script->advance(1000));
  EXPECT_EQ(script->input().pointer_x, 512);
  EXPECT_EQ(script->input().pointer_y, 384);
  EXPECT_EQ(script->input().pointer_visible, 1);
  EXPECT_EQ(script->next_cycle(), 2000u);

  // Two events at one cycle: the later one stands.
  EXPECT_TRUE(script->advance(2500));
  EXPECT_EQ(script->input().buttons, 0);
  // The line that stands gives no position, which hides the pointer that the events before it
  // showed.
  EXPECT_EQ(script->input().pointer_visible, 0);
  EXPECT_EQ(script->next_cycle(), 3000u);
  EXPECT_TRUE(script->advance(3000));
  EXPECT_EQ(script->input().buttons, 0x8000);
  EXPECT_EQ(script->next_cycle(), kNoInputEvent);
  // Once the script has run out, even a cycle near the end of the u64 range applies nothing.
  EXPECT_FALSE(script->advance(~u64{0} - 1));
}

TEST(InputScript, RefusesMalformedLinesNamingThem) {
  struct Case {
    const char* text;
    const char* reason;
  };
  // An event has two words or four, so a lone pointer coordinate is refused. The pointer's range
  // ends before 1024 and 768, which makes 1023 and 767 the last positions. 0x10000 is too large
  // for the 16 button bits, while 0x0020 fits but names a bit that is not accepted. A cycle may
  // repeat the one above, as the test before shows, but not go back.
  const Case cases[] = {
      {"100", "line 1: an event is CYCLE BUTTONS"},
      {"100 0 5", "line 1: an event is CYCLE BUTTONS"},
      {"-5 0", "line 1: the cycle is not a decimal number"},
      {"0x10 0", "line 1: the cycle is not a decimal number"},
      {"100 0\n50 0", "line 2: the cycle lies before the line above"},
      {"100 zz", "line 1: the buttons are not"},
      {"100 0x10000", "line 1: the buttons are not"},
      {"100 0x0020", "line 1: the buttons name bits"},
      {"100 0 1024 0", "line 1: the pointer lies outside"},
      {"100 0 0 768", "line 1: the pointer lies outside"},
      {"100 0 -1 5", "line 1: the pointer lies outside"},
  };
  for (const Case& c : cases) {
    std::string reason;
    EXPECT_FALSE(InputScript::parse(c.text, reason)) << c.text;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.text << ": " << reason;
  }
}

TEST(InputScript, KeyLinesHoldHostKeysByUsageAndLeaveTheRemoteAlone) {
  std::string reason;
  auto script = InputScript::parse("100 0x0800\n200 keys 0x04 0xE1\n300 keys\n", reason);
  ASSERT_TRUE(script) << reason;
  EXPECT_TRUE(script->drives_keyboard());
  // One call passes both the remote's event at 100 and the keys' at 200; each changes only its own
  // device.
  EXPECT_TRUE(script->advance(250));
  EXPECT_EQ(script->key_state()[0x04], 1);
  EXPECT_EQ(script->key_state()[0xE1], 1) << "left shift";
  EXPECT_EQ(script->key_state()[0x05], 0);
  EXPECT_EQ(script->input().buttons, 0x0800) << "the remote keeps its buttons";
  // A keys line replaces the whole set of held keys, so one that names none lets them all go.
  EXPECT_TRUE(script->advance(300));
  EXPECT_EQ(script->key_state()[0x04], 0) << "no key held";
  EXPECT_FALSE(InputScript::parse("100 0x0000\n", reason)->drives_keyboard());

  // 0x03 and 0xE8 lie just outside the HID key usages 0x04 to 0xE7, and 1G is not hexadecimal. In
  // the last line each of the 17 usages is in range by itself, so it is their number that is
  // refused.
  for (const char* bad :
       {"100 keys 0x03", "100 keys 0xE8", "100 keys 1G", "100 keys 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 1A"}) {
    EXPECT_FALSE(InputScript::parse(bad, reason)) << bad;
    EXPECT_NE(reason.find("line 1: a"), std::string::npos) << reason;
  }
}

TEST(SyncCycle, IsADecimalGuestCycle) {
  std::string reason;
  EXPECT_EQ(parse_sync_cycle("729000000", reason), 729000000u);
  // The whole text must be decimal digits, so a unit, a sign or a 0x prefix is refused, and the 23
  // digits of the last one are more than a u64 can hold.
  for (const char* bad : {"", "12ms", "-1", "0x100", "99999999999999999999999"}) {
    EXPECT_FALSE(parse_sync_cycle(bad, reason)) << bad;
    EXPECT_NE(reason.find("is not a decimal guest cycle"), std::string::npos);
  }
}

}  // namespace
}  // namespace sablon::app
