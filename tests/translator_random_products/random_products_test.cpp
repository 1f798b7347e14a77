#include <gtest/gtest.h>

#include "random_run.hpp"

namespace sablon::testing {
namespace {

// Products whose two halves a page computes with one multiply, among registers that alias, operands
// rewritten between the halves and block starts between them: the interpreter's state, bit for bit.
TEST(RandomTranslatedProducts, SequencesGiveTheInterpretersState) {
  expect_wholly_translated_run_like_interpreted(SABLON_RANDOM_DOL);
}

}  // namespace
}  // namespace sablon::testing
