#include <gtest/gtest.h>

#include "random_run.hpp"

namespace sablon::testing {
namespace {

// Every FPSCR mode, enabled exceptions with their kept targets among them, special and double operands
// of single-precision instructions: the pages' own ways through the floating-point instructions give
// what the interpreter gives.
TEST(RandomTranslatedFloat, SequencesInEveryFpscrModeGiveTheInterpretersState) {
  const Outcome interpreted = run_random_dol(SABLON_RANDOM_DOL, false);
  const Outcome translated = run_random_dol(SABLON_RANDOM_DOL, true);
  EXPECT_GT(translated.native_calls, 0u);
  EXPECT_EQ(translated.misses, 0u) << "every sequence ran translated";
  expect_same_output(translated, interpreted);
}

}  // namespace
}  // namespace sablon::testing
