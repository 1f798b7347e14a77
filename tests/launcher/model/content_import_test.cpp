// The custom-content importer's status and review, and the save-import flow, with host answers
// checked before use.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "launcher/model/model.hpp"
#include "launcher_host/launcher_host.hpp"
#include "model_fixture.hpp"

namespace {

using sablon::testing::LauncherTestHost;
using sablon::testing::ModelHolder;

// The message is the same for each status, since the tests look only at the state and the
// progress.
TrelkLauncherCContentStatus status(s32 state, s32 progress) {
  TrelkLauncherCContentStatus s{};
  s.state = state;
  s.progress = progress;
  std::strcpy(s.message, "Working");
  return s;
}

// Each item carries a value proposed by the host, which the review should offer as its first
// answer.
TrelkLauncherCContentReviewItem item(const char* id, s32 kind) {
  TrelkLauncherCContentReviewItem i{};
  std::strcpy(i.id, id);
  std::strcpy(i.value, "proposed");
  i.kind = kind;
  i.option_count = 1;
  return i;
}

// The host comes before the model so that it is destroyed after it, as the model works on the
// host's settings and config.
struct ContentFixture {
  LauncherTestHost host{"snes"};
  ModelHolder m;
  ContentFixture() {
    host.answer("content.poll", 1);
    m.init(&host.settings, &host.config);
  }
  void poll_with(const TrelkLauncherCContentStatus& s) {
    // Earlier records go first, so this poll gets the given status and not one left from a poll
    // before it.
    host.clear_records("content.poll");
    host.add_record("content.poll", s);
    launcher_model_custom_content_poll(m.get());
  }
};

TEST(LauncherCustomContent, StatusesOutsideTheRangeAreRefusedAtBothEnds) {
  ContentFixture f;
  // A progress beyond the range is not an error: 250 is brought down to 100 and the state is taken
  // over.
  f.poll_with(status(kContentImporting, 250));
  EXPECT_EQ(f.m->content_status.progress, 100);
  // Values on both sides of the range, as a check against the upper end alone would let the
  // negative ones through.
  for (s32 state : {5, -1, -7}) {
    // Emptied on each turn, so the message has to come from this poll and not from the one before.
    f.m->content_error[0] = '\0';
    f.poll_with(status(state, 10));
    // The refused status is dropped as a whole, and the model stays in the last state it accepted.
    EXPECT_EQ(f.m->content_status.state, kContentImporting) << state;
    EXPECT_STREQ(f.m->content_error, "The importer returned an unknown status.") << state;
  }
}

TEST(LauncherCustomContent, ReviewsAreLoadedOnlyWhenEveryItemIsSound) {
  // What the host answers, and whether the model should accept the review or which error it should
  // show.
  struct Case {
    const char* name;
    long long count;
    std::vector<TrelkLauncherCContentReviewItem> items;
    bool ready;
    const char* error;
  };
  // The count is judged by itself first, as the cases with 257 and -3 offer no items at all. Then
  // one bad item spoils the whole review: a kind of -1 or 3 lies outside the range, and an id may
  // not occur twice even when the kinds differ.
  const std::vector<Case> cases = {
      {"none", 0, {}, true, ""},
      {"two", 2, {item("a", kReviewText), item("b", kReviewChoice)}, true, ""},
      {"too many", 257, {}, false, "Too many import details to review. Cancel and try again."},
      {"negative count", -3, {}, false, "Some import details could not be loaded. Cancel and try again."},
      {"repeated id",
       2,
       {item("a", kReviewText), item("a", kReviewPath)},
       false,
       "Some import details could not be loaded. Cancel and try again."},
      {"negative kind", 1, {item("a", -1)}, false, "Some import details could not be loaded. Cancel and try again."},
      {"kind above", 1, {item("a", 3)}, false, "Some import details could not be loaded. Cancel and try again."},
  };
  for (const Case& c : cases) {
    // A new fixture for each case, so that no error text or loaded review carries over to the
    // next.
    ContentFixture f;
    f.host.answer("content.review_count", c.count);
    f.host.answer("content.review_get", 1);
    for (const auto& i : c.items) f.host.add_record("content.review_get", i);
    // The poll that reports the review state also loads the items, so the host's answers have to
    // be set before it.
    f.poll_with(status(kContentReview, -1));
    EXPECT_EQ(f.m->content_review_ready, c.ready) << c.name;
    EXPECT_STREQ(f.m->content_error, c.error) << c.name;
    if (c.ready) {
      EXPECT_EQ(f.m->content_review_count, static_cast<s32>(c.items.size()));
      // The answers begin as the values the host proposed, so submitting without any edit sends
      // those back.
      for (std::size_t i = 0; i < c.items.size(); ++i) EXPECT_STREQ(f.m->content_review_answers[i].value, "proposed");
      f.host.answer("content.review_submit", 1);
      EXPECT_TRUE(launcher_model_custom_content_review_submit(f.m.get()));
      // A successful submit drops the loaded items and moves the model to importing at once,
      // without waiting for another poll.
      EXPECT_EQ(f.m->content_review_items, nullptr);
      EXPECT_EQ(f.m->content_status.state, kContentImporting);
    }
  }
}

TEST(LauncherCustomContent, ANoFileTypeImportsWithoutAPath) {
  ContentFixture f;
  TrelkLauncherCCustomContentType scan{};
  std::strcpy(scan.id, "scan");
  // Only this type does without a file; music below leaves no_file at zero and so needs a path.
  scan.no_file = 1;
  TrelkLauncherCCustomContentType music{};
  std::strcpy(music.id, "music");
  f.host.answer("content.type_count", 2);
  f.host.answer("content.type_get", 1);
  f.host.add_record("content.type_get", scan);
  f.host.add_record("content.type_get", music);
  f.host.answer("content.import", 1);
  f.poll_with(status(kContentIdle, -1));
  // An empty path is refused for music with an error, while the same empty path is accepted for
  // scan, where the name may even be null.
  EXPECT_EQ(launcher_model_custom_content_import(f.m.get(), "music", "", "Name"), 0);
  EXPECT_STREQ(f.m->content_error, "Choose a supported file or folder to import.");
  EXPECT_EQ(launcher_model_custom_content_import(f.m.get(), "scan", "", nullptr), 1);
  EXPECT_EQ(f.m->content_status.state, kContentImporting);
}

// The host's candidate points at the files array of this fixture, so a test can change an id there
// and the next read sees it. File 3 can be imported; file 4 is left with importable at zero.
struct SaveFixture {
  LauncherTestHost host{"snes"};
  ModelHolder m;
  TrelkLauncherCSaveImportFile files[2]{};
  SaveFixture() {
    host.answer("rom_sources.count", 1);
    host.answer("save_import.get", 1);
    files[0].id = 3;
    files[0].importable = 1;
    files[1].id = 4;
    m.init(&host.settings, &host.config);
  }
  void candidate(const char* path, int file_count) {
    TrelkLauncherCSaveImport c{};
    c.available = 1;
    c.state = 2;
    std::strcpy(c.path, path);
    c.file_count = file_count;
    c.files = files;
    // Replaces the earlier candidate, so calling this again acts like a host whose answer has
    // changed in the meantime.
    host.clear_records("save_import.get");
    host.add_record("save_import.get", c);
  }
};

TEST(LauncherSaveImport, APreviewFindingOneSaveChoosesItAndReopensTheConfirmation) {
  SaveFixture f;
  f.candidate("", 0);
  f.host.clear_records("save_import.get");
  // At first the host has a slot without any path or file, as before the user has picked a save.
  TrelkLauncherCSaveImport empty{};
  empty.available = 1;
  f.host.add_record("save_import.get", empty);
  launcher_model_save_import_preview(f.m.get(), 0, "/saves/game.srm");
  // The preview call only leaves a request of 1 behind; it does not run the preview itself.
  EXPECT_EQ(f.m->save_import_request, 1);
  f.m->save_import_request = 0;  // the frame takes the request and runs the preview
  f.candidate("/saves/game.srm", 2);
  // The candidate now lists two files, but only the one with id 3 is importable. With a single
  // possible choice the model takes it and opens the confirmation without asking.
  launcher_model_save_import_finished(f.m.get(), 0, true);
  EXPECT_EQ(f.m->save_import_choice[0], 3);
  EXPECT_TRUE(f.m->save_import_confirm_open);
  EXPECT_EQ(f.m->save_import_file, 3);
  // The host changed the candidate's file before the user confirmed.
  f.candidate("/saves/other.srm", 2);
  // The confirmation was for game.srm, so it is refused with 0 while the host names other.srm, and
  // no import of an unseen file begins. Once the path matches again it returns 1 and leaves a
  // request of 2.
  EXPECT_EQ(launcher_model_save_import_confirm(f.m.get(), 0), 0);
  f.candidate("/saves/game.srm", 2);
  EXPECT_EQ(launcher_model_save_import_confirm(f.m.get(), 0), 1);
  EXPECT_EQ(f.m->save_import_request, 2);
}

TEST(LauncherSaveImport, CandidatesWithRepeatedIdsOrBadStatesAreInvalid) {
  SaveFixture f;
  TrelkLauncherCSaveImport out;
  // Both files now have id 3, so a choice by id could not tell them apart.
  f.files[1].id = 3;
  f.candidate("/saves/a.srm", 2);
  EXPECT_FALSE(launcher_model_save_import_get(f.m.get(), 0, &out));
  // The record points at the same array, so correcting the id here is enough for the next read to
  // accept it.
  f.files[1].id = 4;
  EXPECT_TRUE(launcher_model_save_import_get(f.m.get(), 0, &out));
  TrelkLauncherCSaveImport bad{};
  bad.available = 1;
  // The negative state is refused although the candidate is marked as available.
  bad.state = -1;
  f.host.clear_records("save_import.get");
  f.host.add_record("save_import.get", bad);
  EXPECT_FALSE(launcher_model_save_import_get(f.m.get(), 0, &out));
  f.candidate("/saves/a.srm", 2);
  // 1024 characters are too many for the path. Nothing is cut to fit: the status explains the
  // refusal, and the request stays at 0.
  const std::string long_path(1024, 's');
  launcher_model_save_import_preview(f.m.get(), 0, long_path.c_str());
  EXPECT_STREQ(f.m->save_import_status, "The save path is too long.");
  EXPECT_EQ(f.m->save_import_request, 0);
}

}  // namespace
