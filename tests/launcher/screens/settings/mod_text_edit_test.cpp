// Two text options on screen at once: drawing the idle one never touches the text being typed into
// the other, and ending an edit stores the edited field's own text.
#include "launcher/screens/settings/mod_text_edit.hpp"

#include <gtest/gtest.h>

namespace {

TEST(ModTextEdit, AnIdleFieldShowsItsOwnValueWhileAnotherIsEdited) {
  ModTextEdit edit;
  const u32 name = 11, path = 22;
  edit.begin(name, "Ann");
  edit.update(name, "Annabel");
  // The second field is drawn after the first in the same frame, as a page does.
  EXPECT_STREQ(edit.shown(path, "/games/x"), "/games/x");
  EXPECT_STREQ(edit.shown(name, "Ann"), "Annabel");

  std::string stored;
  EXPECT_FALSE(edit.end(path, &stored));
  EXPECT_TRUE(edit.end(name, &stored));
  EXPECT_EQ(stored, "Annabel");
  EXPECT_EQ(edit.owner(), 0u);
  EXPECT_STREQ(edit.shown(name, "Annabel"), "Annabel");
}

TEST(ModTextEdit, MovingToAnotherFieldStartsFromThatFieldsValueAndTextsAreCut) {
  ModTextEdit edit;
  edit.begin(1, "first");
  edit.update(1, "first edited");
  edit.begin(2, "second");
  EXPECT_STREQ(edit.shown(2, "second"), "second");
  EXPECT_STREQ(edit.shown(1, "first"), "first");
  edit.update(1, "stray");  // a field that lost the buffer writes nothing into it
  EXPECT_STREQ(edit.shown(2, "second"), "second");
  edit.update(2, std::string(300, 'x').c_str());
  std::string stored;
  ASSERT_TRUE(edit.end(2, &stored));
  EXPECT_EQ(stored.size(), 127u);
  edit.begin(0, "none");
  EXPECT_EQ(edit.owner(), 0u);
  EXPECT_STREQ(edit.shown(0, "%s##"), "%s##");
}

}  // namespace
