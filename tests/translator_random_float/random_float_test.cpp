#include <gtest/gtest.h>

#include "random_run.hpp"

namespace sablon::testing {
namespace {

// Every FPSCR mode, enabled exceptions with their kept targets among them, special and double operands
// of single-precision instructions, paired singles in both lanes and their quantised moves under random
// GQRs: the pages' own ways through the floating-point instructions give what the interpreter gives.
TEST(RandomTranslatedFloat, SequencesInEveryFpscrModeGiveTheInterpretersState) {
  expect_wholly_translated_run_like_interpreted(SABLON_RANDOM_DOL, true);
}

}  // namespace
}  // namespace sablon::testing
