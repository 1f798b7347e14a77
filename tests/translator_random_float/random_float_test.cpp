#include <gtest/gtest.h>

#include "random_run.hpp"

namespace sablon::testing {
namespace {

// Every FPSCR mode, enabled exceptions with their kept targets among them, special and double operands
// of single-precision instructions, paired singles in both lanes and their quantised moves under random
// GQRs: the pages' own ways through the floating-point instructions give what the interpreter gives.
TEST(RandomTranslatedFloat, SequencesInEveryFpscrModeGiveTheInterpretersState) {
  const Outcome interpreted = run_random_dol(SABLON_RANDOM_DOL, false, true);
  const Outcome translated = run_random_dol(SABLON_RANDOM_DOL, true, true);
  EXPECT_GT(translated.native_calls, 0u);
  EXPECT_EQ(translated.misses, 0u) << "every sequence ran translated";
  expect_same_output(translated, interpreted, true);
}

}  // namespace
}  // namespace sablon::testing
