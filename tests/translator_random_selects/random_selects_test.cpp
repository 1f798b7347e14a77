#include <gtest/gtest.h>

#include "random_run.hpp"

namespace sablon::testing {
namespace {

// Selects that a page makes whole at their first word, among registers that alias, with integer work,
// accesses, block starts and rewrites of their registers between their words: the interpreter's state,
// bit for bit.
TEST(RandomTranslatedSelects, SequencesGiveTheInterpretersState) {
  expect_wholly_translated_run_like_interpreted(SABLON_RANDOM_DOL);
}

}  // namespace
}  // namespace sablon::testing
