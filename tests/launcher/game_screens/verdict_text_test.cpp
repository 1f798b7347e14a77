// The verdict block's headline and checklist rows for the host's findings on the chosen disc.
#include "launcher/screens/game/verdict_text.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "launcher/model/model_record.hpp"
#include "launcher/model/system_profile.hpp"

namespace {

namespace vt = launcher_verdict;

TEST(VerdictText, WithoutADiscEveryValueIsADashWithoutAMark) {
  // make_unique value-initialises the record, so a field the test doesn't set holds its default or
  // zero.
  auto m = std::make_unique<LauncherModel>();
  m->netplay_available = true;
  EXPECT_STREQ(vt::headline(*m).text, "No disc selected");
  const auto rows = vt::checklist(*m);
  ASSERT_EQ(rows.size(), 4u);  // serial, region, header and SBI; no tracks row without a disc
  for (const auto& row : rows) {
    EXPECT_EQ(row.value, "\xE2\x80\x94") << row.key;
    EXPECT_FALSE(row.show_mark) << row.key;
  }
}

TEST(VerdictText, TheHostsFindingsOnAChosenDisc) {
  // Verdict 0 with a disc loaded must read "Disc not recognized", whereas the model without a disc
  // above gets "No disc selected".
  const struct {
    int verdict;
    const char* headline;
    vt::Tone tone;
  } rows[] = {{1, "Disc verified", vt::Tone::Good},
              {2, "Disc verified (warnings)", vt::Tone::Warn},
              {3, "Disc verification failed", vt::Tone::Failure},
              {0, "Disc not recognized", vt::Tone::Warn}};
  for (const auto& row : rows) {
    // A fresh model for each row keeps one verdict's state out of the next.
    auto m = std::make_unique<LauncherModel>();
    m->rom_loaded = true;
    m->disc_verdict = row.verdict;
    EXPECT_STREQ(vt::headline(*m).text, row.headline);
    EXPECT_EQ(vt::headline(*m).tone, row.tone);
  }
  auto m = std::make_unique<LauncherModel>();
  m->rom_loaded = true;
  m->netplay_available = true;
  m->disc_track_count = 3;
  // Expected as a flag, not a count: 1 beside three tracks still gives the value "3" with ok true.
  m->disc_tracks_ok = 1;
  m->disc_sbi_state = 7;
  std::snprintf(m->disc_serial, sizeof m->disc_serial, "SLUS-00001");
  const auto list = vt::checklist(*m);
  // The assertion ends the test on a wrong size, so the indexing up to list[4] below can't run
  // past the end.
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0].value, "SLUS-00001");
  EXPECT_EQ(list[3].value, "N/A");  // an unknown SBI state: "N/A" with a cross
  EXPECT_TRUE(list[3].show_mark);
  EXPECT_FALSE(list[3].ok);
  EXPECT_EQ(list[4].key, "Tracks");
  EXPECT_EQ(list[4].value, "3");
  EXPECT_TRUE(list[4].ok);
}

}  // namespace
