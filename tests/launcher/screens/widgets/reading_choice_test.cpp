// Where each arrow goes on a small home page laid out by hand: a header row (the page's title, which is
// plain text, then two buttons), a game column and a player column side by side, and a footer.
#include "launcher/screens/widgets/reading_choice.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr ReadingRect kPage{0, 0, 0, 0};
constexpr ReadingRect kGame{0, 50, 300, 400};
constexpr ReadingRect kPlayers{320, 50, 620, 400};

enum : std::size_t { kTitle, kSettings, kMods, kHelp, kImport, kTab, kConfigure, kSkip, kNowhere = kReadingNowhere };

std::vector<ReadingItem> home_page() {
  return {
      {{0, 0, 200, 30}, 0, kPage, false},  // the title: text, never reached
      {{500, 0, 560, 30}, 0, kPage, true},     {{570, 0, 620, 30}, 0, kPage, true},
      {{0, 60, 20, 80}, 1, kGame, true},       {{0, 100, 200, 130}, 1, kGame, true},
      {{320, 60, 400, 80}, 2, kPlayers, true}, {{320, 100, 420, 130}, 2, kPlayers, true},
      {{0, 420, 200, 440}, 0, kPage, true},
  };
}

TEST(ReadingChoice, EachArrowGoesWhereThePageIsRead) {
  struct Case {
    std::size_t from;
    ReadingMove move;
    std::size_t to;
  };
  const Case cases[] = {
      {kHelp, ReadingMove::kUp, kSettings},       // the header's first button, never the title
      {kSettings, ReadingMove::kLeft, kNowhere},  // the title beside it is not an item to land on
      {kSettings, ReadingMove::kDown, kTab},      // into the column under it, not the first column
      {kMods, ReadingMove::kDown, kTab},
      {kImport, ReadingMove::kDown, kTab},         // the column's end: the next column's first item
      {kConfigure, ReadingMove::kDown, kSkip},     // the last column's end: the footer
      {kTab, ReadingMove::kUp, kSettings},         // the column's top: the header's button over it
      {kSkip, ReadingMove::kUp, kImport},          // the footer: the column over it, not the last drawn
      {kImport, ReadingMove::kRight, kConfigure},  // beside, on the same row
      {kTab, ReadingMove::kLeft, kHelp},
      {kHelp, ReadingMove::kLeft, kNowhere},
      {kSkip, ReadingMove::kDown, kNowhere},
  };
  const std::vector<ReadingItem> page = home_page();
  for (const Case& c : cases)
    EXPECT_EQ(reading_order_next(page, c.from, c.move), c.to)
        << "from " << c.from << " by move " << static_cast<int>(c.move);
}

// Down from a header's button goes into the column under it, to the item of its first row most under the
// button, else the nearest beside; Up from a column's top goes back the same way.
TEST(ReadingChoice, DownFromTheHeaderGoesIntoTheColumnUnderIt) {
  struct Case {
    ReadingRect settings;
    std::size_t to;
  };
  const Case cases[] = {
      {{330, 0, 390, 30}, kTab},  // over the player column's first row: its first item
      {{20, 0, 80, 30}, kHelp},   // over the game column
      {{302, 0, 318, 30}, kTab},  // over the gap between the columns: the nearest beside
  };
  for (const Case& c : cases) {
    std::vector<ReadingItem> page = home_page();
    page[kSettings].rect = c.settings;
    page[kMods].reachable = false;
    EXPECT_EQ(reading_order_next(page, kSettings, ReadingMove::kDown), c.to) << c.settings.x0;
  }
}

TEST(ReadingChoice, UpAndDownBetweenTheHeaderAndAColumnAreEachOthersWayBack) {
  std::vector<ReadingItem> page = home_page();
  // A second control on the player column's first row, under both header buttons.
  const std::size_t beside = page.size();
  page.push_back({{540, 60, 610, 80}, 2, kPlayers, true});
  struct Case {
    std::size_t from;
    ReadingMove move;
    std::size_t to;
  };
  const Case cases[] = {
      {kMods, ReadingMove::kDown, beside},
      {beside, ReadingMove::kUp, kMods},  // the most overlapped
      {kSettings, ReadingMove::kDown, beside},
      {kTab, ReadingMove::kUp, kSettings},
  };
  for (const Case& c : cases)
    EXPECT_EQ(reading_order_next(page, c.from, c.move), c.to)
        << "from " << c.from << " by move " << static_cast<int>(c.move);
}

}  // namespace
