/*
 * Holds the launcher's list of ignored and blocked players to the ini file that keeps it. The
 * fixture writes that file by hand and loads its folder; the tests then change the list through
 * trelk_moderation_set, read it back in order with listed(), and look at the file to see what was
 * saved. The list outlives a single test, so each test starts with a load, which replaces whatever
 * the one before left.
 */
#include "launcher/moderation/moderation.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/file.hpp"
#include "platform/path_text.hpp"
#include "support/temporary_folder.hpp"

namespace {

using sablon::testing::read_text;
using sablon::testing::TemporaryFolder;

struct Listed {
  std::string id, label;
  int level;
  bool operator==(const Listed&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Listed& e) {
    return out << e.id << "=" << e.label << "@" << e.level;
  }
};

std::vector<Listed> listed() {
  std::vector<Listed> out;
  for (int i = 0; i < trelk_moderation_count(); ++i) {
    char id[40], label[64];
    s32 level = 0;
    EXPECT_TRUE(trelk_moderation_get(i, id, sizeof id, label, sizeof label, &level));
    out.push_back({id, label, level});
  }
  return out;
}

class Moderation : public ::testing::Test {
 protected:
  void load(const std::string& text) {
    // The unnamed stream closes at the end of this statement, so the whole text is on disk before
    // the load reads it.
    std::ofstream(path(), std::ios::binary) << text;
    trelk_moderation_load(sablon::platform::path_to_utf8(folder.path()).c_str());
  }
  std::string path() const { return folder.file("moderation.ini"); }
  TemporaryFolder folder{"moderation"};
};

TEST_F(Moderation, ReadsOnlyEntriesOfTheTwoSections) {
  // Dropped here are the line before any section, the one without an id, the 40-character id and
  // the unknown section [friends]. Kept are b2 with an empty label, i1 without an equals sign, and
  // b1 twice, since loading does not merge repeated ids.
  load(
      "a = before any section\n"
      "  [blocked]  \r\n"
      "b1 = Bob\n"
      "b2 =\n"
      "= no id\n"
      "; comment\n" +
      std::string(40, 'x') + " = too long\n" + std::string(39, 'y') + " = " + std::string(70, 'L') +
      "\n[friends]\nf = Fay\n[ignored]\ni1\nb1 = again\n");
  const std::vector<Listed> expected = {{"b1", "Bob", 2},
                                        {"b2", "", 2},
                                        {std::string(39, 'y'), std::string(63, 'L'), 2},
                                        {"i1", "", 1},
                                        {"b1", "again", 1}};
  EXPECT_EQ(listed(), expected);
  EXPECT_EQ(trelk_moderation_level("b1"), 2) << "the first entry of an id counts";
  // Blocking includes ignoring: b2 has level 2 and still counts as ignored, while i1 at level 1 is
  // not blocked.
  EXPECT_TRUE(trelk_moderation_is_ignored("b2"));
  EXPECT_FALSE(trelk_moderation_is_blocked("i1"));
  EXPECT_EQ(trelk_moderation_level("B1"), 0) << "ids compare exactly";
}

TEST_F(Moderation, EveryChangeRewritesTheFile) {
  load("");
  trelk_moderation_set("a", "Ann", 2);
  trelk_moderation_set("bb", "Ben", 1);
  trelk_moderation_set("ccc", "Cy", 2);
  char buffer[16];
  EXPECT_EQ(trelk_moderation_blocked_list(buffer, sizeof buffer), 5u);
  EXPECT_STREQ(buffer, "a;ccc");
  // The result is the full length, 1 + 1 + 3 = 5, whatever the buffer holds. Four bytes could take
  // "a;c" and its zero, but only whole ids are written.
  EXPECT_EQ(trelk_moderation_blocked_list(buffer, 4), 5u);
  EXPECT_STREQ(buffer, "a");
  EXPECT_EQ(trelk_moderation_blocked_list(nullptr, 0), 5u);

  trelk_moderation_set("a", "", 1);  // blocked to ignored, label kept
  trelk_moderation_set("bb", nullptr, 0);
  const std::string text = read_text(path());
  // Level 0 removed bb. A save groups the entries by level, ignored first, so a reload can change
  // their order; here a already stands before ccc.
  EXPECT_EQ(text.substr(text.find("\n[")), "\n[ignored]\na = Ann\n\n[blocked]\nccc = Cy\n");
  EXPECT_EQ(text.substr(0, 60), "# Players you have chosen not to hear from, or not to meet.\n");
  EXPECT_EQ(listed(), (std::vector<Listed>{{"a", "Ann", 1}, {"ccc", "Cy", 2}})) << "the last entry takes the slot";
  trelk_moderation_load(sablon::platform::path_to_utf8(folder.path()).c_str());
  EXPECT_EQ(listed(), (std::vector<Listed>{{"a", "Ann", 1}, {"ccc", "Cy", 2}}));
}

TEST_F(Moderation, NamesAndIdsCannotBreakTheFile) {
  load("");
  // Line breaks in a label become spaces. Written as they are, these would open a [blocked]
  // section and block victim on the next load.
  trelk_moderation_set("p1", "Eve\n[blocked]\nvictim = x", 1);
  trelk_moderation_set("p2", "Tab\there\r", 2);
  // Ids are refused, not repaired, because these would read back differently: split, trimmed, or
  // taken for a comment or a section.
  for (const std::string& id :
       {std::string("line\nbreak"), std::string("a=b"), std::string("#hash"), std::string(";semi"),
        std::string("[sect"), std::string(" lead"), std::string("trail "), std::string(40, 'z')})
    trelk_moderation_set(id.c_str(), "x", 2);
  EXPECT_EQ(trelk_moderation_count(), 2);
  trelk_moderation_set(std::string(39, 'z').c_str(), "ok", 2);
  trelk_moderation_load(sablon::platform::path_to_utf8(folder.path()).c_str());
  EXPECT_EQ(listed(),
            (std::vector<Listed>{
                {"p1", "Eve [blocked] victim = x", 1}, {"p2", "Tab here", 2}, {std::string(39, 'z'), "ok", 2}}));
}

// Only the two levels have a section in the file; any other would be kept for the run and lost by the
// next save, together with the entry it replaced.
TEST_F(Moderation, LevelsWithoutASectionChangeNothing) {
  load("[blocked]\nkeep = Kim\n");
  // This text lacks the heading comment that a save puts first, so even saving an unchanged list
  // would show in the comparison.
  const std::string before = read_text(path());
  for (const int level : {3, -1, 255}) {
    trelk_moderation_set("keep", "Other", level);
    trelk_moderation_set("new", "Ned", level);
  }
  EXPECT_EQ(listed(), (std::vector<Listed>{{"keep", "Kim", 2}}));
  EXPECT_EQ(read_text(path()), before) << "nothing was saved";
  trelk_moderation_load(sablon::platform::path_to_utf8(folder.path()).c_str());
  EXPECT_TRUE(trelk_moderation_is_blocked("keep"));
}

TEST_F(Moderation, AFullListAndAFailedSave) {
  load("");
  {
    std::string text = "[ignored]\n";
    for (int i = 0; i < 512; ++i) text += "id" + std::to_string(i) + " = n\n";
    load(text);
  }
  EXPECT_EQ(trelk_moderation_count(), 512);
  const std::string before = read_text(path());
  trelk_moderation_set("new", "n", 1);
  EXPECT_EQ(trelk_moderation_count(), 512);
  EXPECT_EQ(read_text(path()), before) << "the 513th id is not added and nothing is written";

  load("[ignored]\nkeep = me\n");
  {
    sablon::platform::ScopedReplaceFault fault(sablon::platform::ReplaceStep::Write);
    EXPECT_EQ(trelk_moderation_save(), -1);
    // The save inside this call fails too, but the entry stays in the list, so the later save can
    // write it.
    trelk_moderation_set("other", "o", 2);
  }
  EXPECT_EQ(read_text(path()), "[ignored]\nkeep = me\n") << "a failed save leaves the old file whole";
  EXPECT_EQ(trelk_moderation_save(), 0);
  EXPECT_NE(read_text(path()).find("other = o"), std::string::npos);
}

}  // namespace
