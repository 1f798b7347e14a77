#include <gtest/gtest.h>

#include "random_run.hpp"

namespace sablon::testing {
namespace {

TEST(RandomTranslated, SequencesGiveTheInterpretersStateBitForBit) {
  const Outcome interpreted = run_random_dol(SABLON_RANDOM_DOL, false);
  const Outcome translated = run_random_dol(SABLON_RANDOM_DOL, true);
  EXPECT_GT(translated.native_calls, 0u);
  // The sequences reached the devices and patched translated code.
  EXPECT_FALSE(interpreted.device_log.empty());
  EXPECT_EQ(translated.device_log, interpreted.device_log);
  EXPECT_GT(translated.misses, 0u);
  expect_same_output(translated, interpreted);
}

}  // namespace
}  // namespace sablon::testing
