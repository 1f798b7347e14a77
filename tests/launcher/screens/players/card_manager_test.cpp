// The memory card manager's engine over an in-memory card service: the views it rebuilds, the requests it
// sends, the unsaved-changes guard, the pending pick, and what it makes of the service's texts.
#include "launcher/screens/players/card_manager.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "launcher/model/model.hpp"
#include "launcher/screens/players/player_panels.hpp"
#include "launcher_host/hosted_model.hpp"
#include "launcher_host/memory_card_service.hpp"

namespace {

namespace cm = card_manager_ui;
using sablon::testing::HostedModel;
using sablon::testing::MemoryCardService;

TEST(CardView, RebuildReadsTheHostRecordWithinItsRanges) {
  TrelkLauncherCCardSave saves[2]{};
  saves[0].file = "BASLUS-00001";
  saves[0].title = "First";
  saves[0].blocks = 2;
  // Seven frames must come out as three, so icons[2] is the last frame kept, and the 99 put in it
  // shows that its pixels came through.
  saves[0].icon_frames = 7;  // more than a save can have
  saves[0].icons[2][0] = 99;
  saves[1].blocks = 1;  // every text null
  TrelkLauncherCCardInfo info{};
  // All sixteen bits are set, so every flag in view.used has to come out true.
  info.used_blocks = 0xFFFF;
  info.free_blocks = 0;
  // The record says writable and the view says read_only, so the 0 here must turn into true.
  info.writable = 0;
  info.loaded = 1;
  info.revision = 41;
  info.save_count = 2;
  info.saves = saves;
  cardview::View view;
  // Index 1 is the last valid one for two saves, so the first rebuild must keep it.
  view.selected = 1;
  cardview::rebuild(view, info);
  EXPECT_TRUE(view.path.empty());
  EXPECT_TRUE(view.unavailable.empty());
  EXPECT_TRUE(view.content.messages.empty());
  EXPECT_TRUE(view.read_only);
  EXPECT_EQ(view.revision, 41u);
  for (bool used : view.used) EXPECT_TRUE(used);
  ASSERT_EQ(view.content.saves.size(), 2u);
  EXPECT_EQ(view.content.saves[0].blocks.size(), 2u);
  ASSERT_EQ(view.content.saves[0].icons.size(), 3u);
  EXPECT_EQ(view.content.saves[0].icons[2][0], 99);
  // Null texts in the record become empty strings, so code that reads the view needs no null
  // checks.
  EXPECT_EQ(view.content.saves[1].file, "");
  EXPECT_EQ(view.content.saves[1].title, "");
  EXPECT_EQ(view.selected, 1);

  // A copy stands alone; fewer saves than the selection clear it.
  const cardview::View copy = view;
  // The saves pointer still leads to two filled records. Only the count says that there are none,
  // and rebuild has to go by the count.
  info.save_count = 0;
  info.message = "Card was formatted elsewhere.";
  info.path = "/cards/\xC3\xA9t\xC3\xA9.mcd";
  cardview::rebuild(view, info);
  EXPECT_EQ(view.selected, -1);
  EXPECT_EQ(view.content.messages, std::vector<std::string>{"Card was formatted elsewhere."});
  // The path goes in as UTF-8 and must come back byte for byte, including the two-byte é.
  EXPECT_EQ(cardview::utf8_bytes(view.path), "/cards/\xC3\xA9t\xC3\xA9.mcd");
  EXPECT_EQ(copy.content.saves.size(), 2u);
  EXPECT_EQ(copy.content.saves[0].title, "First");
}

TEST(CardView, RandomHostRecordsStayInRange) {
  // The seed is fixed, so a failing round comes back the same on the next run.
  std::mt19937 random(7);
  std::vector<TrelkLauncherCCardSave> saves(40);
  cardview::View view;
  for (int round = 0; round < 500; ++round) {
    const u64 count = random() % saves.size();
    for (u64 i = 0; i < count; ++i) {
      // One random byte fills the whole record, so its numbers take extreme values. The text
      // pointers are garbage until the next lines replace them, which is why the fill has to come
      // first.
      std::memset(&saves[i], static_cast<int>(random()), sizeof saves[i]);
      saves[i].file = random() % 2 ? "F" : nullptr;
      saves[i].title = saves[i].region = saves[i].game_id = saves[i].raw_title = nullptr;
    }
    TrelkLauncherCCardInfo info{};
    // As with the saves, the fill comes before the pointers and the count are set; afterwards it
    // would wipe them out.
    std::memset(&info, static_cast<int>(random()), sizeof info);
    info.path = info.unavailable = info.message = nullptr;
    info.save_count = count;
    info.saves = saves.data();
    // This gives -5 to 44, which covers negative selections and ones past the last save. The cast
    // comes before the subtraction so that small values go negative instead of wrapping around.
    view.selected = static_cast<s32>(random() % 50) - 5;
    cardview::rebuild(view, info);
    ASSERT_EQ(view.content.saves.size(), count);
    ASSERT_GE(view.selected, -1);
    // Together with the check above, a count of 0 leaves -1 as the only selection allowed.
    ASSERT_LT(view.selected, static_cast<s32>(count));
    for (const auto& save : view.content.saves) {
      ASSERT_LE(save.icons.size(), 3u);
      ASSERT_LE(save.blocks.size(), 15u);
    }
  }
}

TEST(CardManagerText, FitKeepsWholeCharactersAndExportNamesStayInTheirFolder) {
  // Each byte measures one unit, so the widths below can be read as byte counts.
  const auto bytes = [](const std::string& t) { return static_cast<float>(t.size()); };
  // A text exactly as wide as the space is left whole.
  EXPECT_EQ(cm::fit("short", 5, bytes), "short");
  // The dots take 3 of the 6 units, which leaves room for "abc".
  EXPECT_EQ(cm::fit("abcdefgh", 6, bytes), "abc...");
  // "é" is two bytes: cutting inside it would leave a broken character.
  EXPECT_EQ(cm::fit("a\xC3\xA9\xC3\xA9xyz", 6, bytes), "a\xC3\xA9...");
  // The dots are wider than the space here and are still returned, so a result can exceed the
  // width it was given.
  EXPECT_EQ(cm::fit("abcdef", 2, bytes), "...");

  // Separators and control bytes each become one underscore, while dots inside a longer name stay.
  // A name of ".." alone would mean the parent folder, so its dots are replaced too.
  const std::pair<std::string, std::string> names[] = {
      {"BASLUS-01234GAME", "BASLUS-01234GAME.mcs"},
      {"../../etc/passwd", ".._.._etc_passwd.mcs"},
      {"a\\b\x01\x7F", "a_b__.mcs"},
      {"..", "__.mcs"},
  };
  for (const auto& [file, expected] : names) EXPECT_EQ(cm::export_file_name(file), expected) << file;
}

TEST(CardManagerText, RandomTextsFitOnCharacterBoundariesAndExportNamesNeverHoldASeparator) {
  std::mt19937 random(11);
  const auto bytes = [](const std::string& t) { return static_cast<float>(t.size()); };
  for (int round = 0; round < 2000; ++round) {
    std::string text(random() % 40, '\0');
    // Any byte value may occur, including zero and sequences that are not valid UTF-8.
    for (char& c : text) c = static_cast<char>(random() % 256);
    // Widths run to 47 and texts to 39 bytes, so some texts fit whole and others have to be cut.
    const float width = static_cast<float>(random() % 48);
    const std::string shown = cm::fit(text, width, bytes);
    if (shown == text) {
      ASSERT_LE(text.size(), width);
      continue;
    }
    ASSERT_GE(shown.size(), 3u);
    ASSERT_EQ(shown.substr(shown.size() - 3), "...");
    const std::string kept = shown.substr(0, shown.size() - 3);
    ASSERT_EQ(text.compare(0, kept.size(), kept), 0);
    // The cut never falls between a lead byte and its continuation bytes.
    if (!kept.empty() && kept.size() < text.size()) {
      // Continuation bytes have the form 10xxxxxx: in é, C3 A9, the second byte gives A9 & C0 =
      // 80. If the first byte dropped is one of these, the cut split a character.
      ASSERT_NE(static_cast<unsigned char>(text[kept.size()]) & 0xC0, 0x80u);
    }
    const std::string name = cm::export_file_name(text);
    // The last four characters are the ".mcs" ending. Adding to i, rather than subtracting from
    // the unsigned size, avoids a wrap on short names.
    for (std::size_t i = 0; i + 4 < name.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(name[i]);
      ASSERT_TRUE(c != '/' && c != '\\' && c >= 0x20 && c != 0x7F) << round;
    }
  }
}

// A psx host whose card service keeps its cards in memory, with two cards in the model's slots.
class CardManager : public ::testing::Test {
 protected:
  void SetUp() override {
    cards_.cards["/cards/one.mcd"] = {{"BASLUS-00001", "Game One", 2, 2}, {"BASLUS-00002", "Game Two", 1, 1}};
    // A card without saves still has an entry; a path with no entry at all fails to open.
    cards_.cards["/cards/two.mcd"] = {};
    cards_.cards["/cards/three.mcd"] = {{"BESLES-00003", "Game Three", 1, 3}};
    table_ = cards_.table();
    // The model points at the fixture's own table, so a test can change table_ later, even after
    // start, and the manager meets the change.
    hosted_.model->card_service = &table_;
    std::snprintf(hosted_.model->settings.memcard_path[0], 512, "%s", "/cards/one.mcd");
    std::snprintf(hosted_.model->settings.memcard_path[1], 512, "%s", "/cards/two.mcd");
  }
  // The manager's state outlives a single test, so it is shut down here, while the card service
  // and its table still exist.
  void TearDown() override { cm::shutdown(); }
  cm::State& s() { return cm::state(); }

  // Members are destroyed in reverse order: the model goes first, then the table it points to,
  // then the cards behind the table.
  MemoryCardService cards_;
  TrelkLauncherCCardService table_{};
  HostedModel hosted_{"psx"};
};

TEST_F(CardManager, StartOpensBothCardsOnlyForAVersionOneServiceThatCanBeCreated) {
  table_.version = 2;
  EXPECT_FALSE(cm::start(hosted_.model.get()));
  EXPECT_FALSE(s().open);
  table_.version = kTrelkCardServiceVersion;
  cards_.refuse_create = true;
  EXPECT_FALSE(cm::start(hosted_.model.get()));
  EXPECT_EQ(s().notice, "Cannot create card service");
  cards_.refuse_create = false;
  ASSERT_TRUE(cm::start(hosted_.model.get()));
  EXPECT_TRUE(s().open);
  EXPECT_TRUE(s().notice.empty());
  EXPECT_EQ(s().cards[0].content.saves.size(), 2u);
  // This card has no saves, so loaded is what tells an open empty card from a slot without one.
  EXPECT_TRUE(s().cards[1].loaded);
  EXPECT_EQ(s().cards[0].selected, -1);
  cm::shutdown();
  // The two refused starts left nothing to destroy; only the service that was created counts.
  EXPECT_EQ(cards_.destroyed, 1);
  EXPECT_TRUE(s().cards[0].content.saves.empty());
}

TEST_F(CardManager, AFailingRequestLeavesTheViewsAndReportsTheServiceTextWithinItsBuffer) {
  ASSERT_TRUE(cm::start(hosted_.model.get()));
  s().cards[0].selected = 0;
  cards_.touch(0);  // the draft moved on behind the view's back
  // The request carries the revision the view was built from, which the service has now passed.
  // copy_selected turns the refusal into a notice, whereas cm::command throws.
  cm::copy_selected(hosted_.model.get(), 0);
  EXPECT_EQ(s().notice, "The card changed since the save was chosen; nothing was copied.");
  EXPECT_TRUE(s().cards[1].content.saves.empty());

  // A service that fills the whole buffer without a terminator.
  table_.execute = [](void*, const TrelkLauncherCCardRequest*, char* error, s32 size) {
    std::memset(error, 'x', static_cast<std::size_t>(size));
    // Zero reports failure, so the manager has to read the error buffer.
    return 0;
  };
  EXPECT_THROW(cm::command(TRELK_CARD_DISCARD, 0, 0, 0, {}, true, cm::kCurrentRevision), std::runtime_error);
  try {
    // EXPECT_THROW discards the exception, so the call is repeated to read its text.
    cm::command(TRELK_CARD_DISCARD, 0, 0, 0, {}, true, cm::kCurrentRevision);
  } catch (const std::exception& e) {
    EXPECT_EQ(std::strlen(e.what()), 1023u);
  }
}

TEST_F(CardManager, CopyToAnEmptySlotAsksForItsCardFirstAndCopiesOnceItOpened) {
  std::snprintf(hosted_.model->settings.memcard_path[1], 512, "%s", "");
  ASSERT_TRUE(cm::start(hosted_.model.get()));
  EXPECT_FALSE(s().cards[1].loaded);
  s().cards[0].selected = 1;
  cm::copy_selected(hosted_.model.get(), 0);
  ASSERT_TRUE(s().picker.pending);
  EXPECT_EQ(s().picker.kind, cardpicker::kOpenCard);
  // A second pick while one waits is refused and leaves the first.
  EXPECT_THROW(cm::pick(cardpicker::kImportSave, {}, {}), std::runtime_error);
  // The test stands in for the file browser. The callback is moved out before the reset would
  // destroy it, and the picker is cleared before the call so that no pick is still pending while
  // it runs.
  auto callback = std::move(s().picker.callback);
  s().picker = cm::Picker{};
  callback("/cards/three.mcd");
  // The card's own Game Three comes first and the copied save follows it at index 1.
  ASSERT_EQ(s().cards[1].content.saves.size(), 2u);
  EXPECT_EQ(s().cards[1].content.saves[1].title, "Game Two");
  EXPECT_TRUE(s().cards[1].dirty);
  EXPECT_EQ(s().notice, "Save copied to the other card draft. Use Save Card to write it.");
}

TEST_F(CardManager, ClosingWithTwoDirtyDraftsAsksForEachThenLetsTheLauncherQuit) {
  cards_.backup[0] = "/backup/a";
  cards_.backup[1] = "/backup/b";
  ASSERT_TRUE(cm::start(hosted_.model.get()));
  s().cards[0].selected = 0;
  cm::copy_selected(hosted_.model.get(), 0);  // card 2 dirty
  s().cards[0].selected = 1;
  // This only opens the prompt. The draft changes with the command below, which sends the save and
  // revision the prompt recorded.
  cm::request_delete(0);
  ASSERT_TRUE(s().delete_prompt.open);
  cm::command(TRELK_CARD_DELETE_SAVE, 0, s().delete_prompt.save, 0, {}, true, s().delete_prompt.revision);
  ASSERT_TRUE(cm::unsaved_changes());

  cm::guard_close(hosted_.model.get());
  EXPECT_TRUE(s().open);
  EXPECT_EQ(s().guard.kind, cm::kGuardCloseAndExit);
  EXPECT_EQ(s().guard.card, 0);
  ASSERT_TRUE(cm::save_now(0, {}));
  EXPECT_EQ(s().notice, "Memory Card 1 saved. Backups verified.");
  // Card 1 is clean after the save, so the guard moves on to the next dirty draft instead of
  // closing.
  cm::continue_guard();
  EXPECT_EQ(s().guard.card, 1);
  EXPECT_FALSE(cm::exit_ready());
  cm::command(TRELK_CARD_DISCARD, 1, 0, 0, {}, true, cm::kCurrentRevision);
  cm::continue_guard();
  EXPECT_FALSE(s().open);
  EXPECT_TRUE(cm::exit_ready());
  // The deletion on card 1 was saved, leaving one of its two saves. The copy on card 2 was
  // discarded, so its file stays empty.
  EXPECT_EQ(cards_.cards["/cards/one.mcd"].size(), 1u);
  EXPECT_TRUE(cards_.cards["/cards/two.mcd"].empty());
}

TEST_F(CardManager, AFailedOpenThroughTheGuardShowsWhyAndDropsTheGuardOfACleanDraft) {
  ASSERT_TRUE(cm::start(hosted_.model.get()));
  // The draft is clean, so the pick is pending at once with no question first. The continuation is
  // meant for a successful open only.
  cm::request_open(1, [] { ADD_FAILURE() << "the continuation ran after a failed open"; });
  auto callback = std::move(s().picker.callback);
  s().picker = cm::Picker{};
  callback("/cards/missing.mcd");
  EXPECT_EQ(s().notice, "No memory card at /cards/missing.mcd.");
  EXPECT_EQ(s().guard.kind, cm::kGuardNone);
  EXPECT_TRUE(s().cards[1].loaded);  // the card that was there stays
}

TEST_F(CardManager, ExportStartsInTheCardsFolderUnderASafeNameAndSendsTheRevisionItWasAskedAt) {
  // The name is changed before start, because opening the card is what brings it into the view.
  cards_.cards["/cards/one.mcd"][0].file = "SAVE/../../x";
  ASSERT_TRUE(cm::start(hosted_.model.get()));
  s().cards[0].selected = 0;
  cm::request_export(0);
  ASSERT_TRUE(s().picker.pending);
  EXPECT_EQ(s().picker.start, std::filesystem::path("/cards/SAVE_.._.._x.mcs"));
  auto callback = std::move(s().picker.callback);
  s().picker = cm::Picker{};
  // The revision is noted before the callback runs, to compare with the one the request carries.
  const u64 asked = s().cards[0].revision;
  callback("/out/exported.mcs");
  EXPECT_EQ(cards_.requests.back().op, TRELK_CARD_EXPORT_SAVE);
  EXPECT_EQ(cards_.requests.back().revision, asked);
  EXPECT_EQ(cards_.single_saves.count("/out/exported.mcs"), 1u);
  EXPECT_EQ(s().notice, "MCS exported. No card changed and no backup created.");
}

TEST(CardPicker, SaveKindsAddTheirExtensionAndOpenKindsNeedAnExistingFile) {
  // Names in a folder that does not exist, so that no file of the machine's can answer for them.
  const std::string at = "/nonexistent-card-folder/";
  EXPECT_EQ(cardpicker::complete(cardpicker::kSaveCardAs, (at + "new").c_str()).path, at + "new.mcd");
  // An extension typed by the user is kept, even one that is not the kind's own.
  EXPECT_EQ(cardpicker::complete(cardpicker::kExportSave, (at + "one.bin").c_str()).path, at + "one.bin");
  EXPECT_EQ(cardpicker::complete(cardpicker::kExportSave, (at + "one").c_str()).path, at + "one.mcs");
  const cardpicker::Result missing = cardpicker::complete(cardpicker::kOpenCard, "/nonexistent/card.mcd");
  EXPECT_TRUE(missing.path.empty());
  EXPECT_FALSE(missing.error.empty());
  // A kind number with no entry of its own falls back to the Open Card texts.
  EXPECT_STREQ(cardpicker::kind_info(9).title, "Open Card");
  const PickRequest request = cardpicker::pick_request({cardpicker::kImportSave, "/cards"}, {});
  EXPECT_EQ(request.mode, kPickOpenFile);
  EXPECT_EQ(request.title, "Import PS1 save");
  EXPECT_EQ(request.filters, (std::vector<std::string>{"*.mcs", "*.*"}));
  EXPECT_TRUE(request.in_card_manager);
}

}  // namespace
