/*
 * Drives the replay writer against real files and compares what reaches the disk. Calls put
 * records into a bounded ring and a worker carries them out later, so a true result means
 * accepted, not written, and file errors surface at shutdown. Files are therefore read after
 * shutdown, and a gate holds the worker where the fill level matters. Status 1 is a refusal that
 * can clear again, while status 2 stays.
 */
#include "diagnostics/replay_writer.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include "base/fnv1a.hpp"
#include "diagnostics/replay_hash.hpp"
#include "support/temporary_folder.hpp"

namespace trelk::diagnostics {
namespace {

using sablon::testing::read_text;
using sablon::testing::TemporaryFolder;
using sablon::testing::write_text;
using Format = ReplayWriter::Format;

std::string hex16(u64 value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, value);
  return text;
}

// Holds the worker inside a posted callable until released, so that the ring fills deterministically.
class WorkerGate {
 public:
  // The callable points back to the gate, so the gate has to outlive its run. Both promises work
  // once and a second run would throw, which is why each stall needs a fresh gate.
  std::function<void()> hold() {
    return [this] {
      entered_.set_value();
      released_.get_future().wait();
    };
  }
  void wait_entered() { entered_.get_future().wait(); }
  void release() { released_.set_value(); }

 private:
  std::promise<void> entered_;
  std::promise<void> released_;
};

TEST(ReplayWriter, WritesHeaderLinesAndSnapshotLinesWithTheirSideFile) {
  TemporaryFolder folder;
  const std::string path = folder.file("run.log");
  auto writer = ReplayWriter::create(Format::Input);
  ASSERT_TRUE(writer);
  // The length 13 takes in the zero byte after the HEAD line and the text behind it; the expected
  // file shows that the header ends at that zero.
  ASSERT_TRUE(writer->begin(path, std::string("HEAD\n\0ignored", 13), {}, {}));
  ASSERT_TRUE(writer->line("first\n"));
  const std::string ten = "0123456789", seven = "abcdefg", five = "vwxyz";
  ASSERT_TRUE(writer->snapshot(ten.data(), ten.size(), 'A'));
  // Writes no log line but still moves the side file's offset: the next snapshot starts at 10 + 7
  // = 17.
  ASSERT_TRUE(writer->snapshot_raw(seven.data(), seven.size()));
  ASSERT_TRUE(writer->snapshot(five.data(), five.size(), 'B'));
  ASSERT_TRUE(writer->end());
  EXPECT_EQ(writer->shutdown(), nullptr);

  EXPECT_EQ(read_text(path), "HEAD\nfirst\nS 0 10 " + hex16(replay_hash(ten.data(), 10)) + " A\nS 17 5 " +
                                 hex16(replay_hash(five.data(), 5)) + " B\n");
  EXPECT_EQ(read_text(path + ".state"), ten + seven + five);
}

TEST(ReplayWriter, FrameLinesRepeatTheLastHashOfUnchangedPartsUntilTheNextBegin) {
  TemporaryFolder folder;
  const std::string path = folder.file("frames.log");
  auto writer = ReplayWriter::create(Format::Input);
  ASSERT_TRUE(writer);
  const std::string a = "part zero", b = "part one", c = "two";
  const ReplayWriter::Part first[] = {{a.data(), a.size()}, {b.data(), b.size()}, {c.data(), c.size()}};
  // The third member marks a part as unchanged, so it carries no data and the writer repeats the
  // last hash of that position. Position 1 in frame 2 therefore shows the hash of b.
  const ReplayWriter::Part second[] = {{c.data(), c.size()}, {nullptr, 0, true}, {a.data(), a.size()}};
  ASSERT_TRUE(writer->begin(path, "", {}, {}));
  ASSERT_TRUE(writer->frame(1, first, 3));
  ASSERT_TRUE(writer->frame(2, second, 3));
  // Starting the next recording needs no end call. It also forgets the remembered hashes, so the
  // unchanged part in frame 3 prints as sixteen zeros.
  ASSERT_TRUE(writer->begin(path + "2", "", {}, {}));
  ASSERT_TRUE(writer->frame(3, second, 3));
  EXPECT_EQ(writer->shutdown(), nullptr);

  const auto h = [](const std::string& s) { return hex16(replay_hash(s.data(), s.size())); };
  EXPECT_EQ(read_text(path),
            "H 1 " + h(a) + " " + h(b) + " " + h(c) + "\nH 2 " + h(c) + " " + h(b) + " " + h(a) + "\n");
  EXPECT_EQ(read_text(path + "2"), "H 3 " + h(c) + " 0000000000000000 " + h(a) + "\n");
}

TEST(ReplayWriter, CompactFormatHashesWithFnv1a) {
  TemporaryFolder folder;
  const std::string path = folder.file("compact.log");
  auto writer = ReplayWriter::create(Format::Compact);
  ASSERT_TRUE(writer);
  const u8 abc[] = {'a', 'b', 'c'};
  // The part of size 0 yields 811c9dc5, the value FNV-1a starts from.
  const ReplayWriter::Part parts[] = {{abc, 3}, {abc, 0}};
  ASSERT_TRUE(writer->begin(path, "", {}, {}));
  ASSERT_TRUE(writer->snapshot(abc, 3, 'x'));
  ASSERT_TRUE(writer->frame(7, parts, 2));
  EXPECT_EQ(writer->shutdown(), nullptr);
  // This format prints eight hash digits, leaves out the tag x and names the side file .sav
  // instead of .state.
  EXPECT_EQ(read_text(path), "S 0 3 1a47e90b\nH 7 1a47e90b 811c9dc5\n");
  EXPECT_EQ(read_text(path + ".sav"), "abc");
}

TEST(ReplayWriter, RefusesBadCapacitiesAndWritesOutsideARecording) {
  // A record costs 136 bytes besides its payload, and a ring of n bytes holds at most n - 1. Hence
  // 137 is the smallest capacity that could take even an empty record.
  EXPECT_FALSE(ReplayWriter::create_with_capacity(Format::Input, 136));
  EXPECT_FALSE(ReplayWriter::create_with_capacity(Format::Input, 33554433));
  auto tiny = ReplayWriter::create_with_capacity(Format::Input, 137);
  ASSERT_TRUE(tiny);
  // The overhead alone uses up the 136 usable bytes, which leaves no room for the path.
  EXPECT_FALSE(tiny->begin("x", "", {}, {}));
  EXPECT_EQ(tiny->status(), 2);

  auto writer = ReplayWriter::create(Format::Input);
  ASSERT_TRUE(writer);
  EXPECT_FALSE(writer->line("no recording"));
  EXPECT_EQ(writer->status(), 2);
  EXPECT_STREQ(writer->error(), "invalid or oversized replay write");
  EXPECT_STREQ(writer->shutdown(), "invalid or oversized replay write");
  EXPECT_STREQ(writer->shutdown(), "invalid or oversized replay write");
}

TEST(ReplayWriter, AcceptsALineThatFillsTheEmptyRingAndRefusesOneByteMore) {
  TemporaryFolder folder;
  constexpr u64 kCapacity = 1000;
  auto writer = ReplayWriter::create_with_capacity(Format::Input, kCapacity);
  ASSERT_TRUE(writer);
  ASSERT_TRUE(writer->begin(folder.file("fill.log"), "", {}, {}));
  writer->drain();
  ASSERT_EQ(writer->free_bytes(), kCapacity - 1);
  // 863 bytes of text and 136 of overhead make 999, all that this ring can hold.
  EXPECT_TRUE(writer->line(std::string(kCapacity - 137, 'a')));
  writer->drain();
  // 864 + 136 = 1000 is one too many even for an empty ring, so waiting would not help and the
  // status is 2, not 1.
  EXPECT_FALSE(writer->line(std::string(kCapacity - 136, 'b')));
  EXPECT_EQ(writer->status(), 2);
  EXPECT_STREQ(writer->shutdown(), "invalid or oversized replay write");
  EXPECT_EQ(read_text(folder.file("fill.log")), std::string(kCapacity - 137, 'a'));
}

TEST(ReplayWriter, ASmallRingWithAStalledWorkerWrapsRefusesAndKeepsWhatItAccepted) {
  TemporaryFolder folder;
  const std::string path = folder.file("ring.log");
  constexpr u64 kCapacity = 701;  // not a multiple of any record size, so records straddle the end
  auto writer = ReplayWriter::create_with_capacity(Format::Input, kCapacity);
  ASSERT_TRUE(writer);
  ASSERT_TRUE(writer->begin(path, "ring\n", {}, {}));
  std::string expected = "ring\n";
  int next = 0;
  for (int round = 0; round < 12; ++round) {
    WorkerGate gate;
    // With the worker held nothing leaves the ring, so the loop below is bound to meet a refusal.
    // In the first round at most four lines fit: 143 + 144 + 145 + 146 = 578 bytes, and a fifth of
    // 147 would pass 700.
    ASSERT_TRUE(writer->post(gate.hold(), 0));
    gate.wait_entered();
    int accepted = 0;
    for (;;) {
      const std::string text =
          "line " + std::to_string(next) + std::string(static_cast<std::size_t>(next % 37), '.') + "\n";
      // A refused line is not added to the expected text and its number is tried again next round,
      // so a lost, repeated or reordered line shows in the final comparison.
      if (!writer->line(text)) break;
      expected += text;
      ++next;
      ++accepted;
    }
    EXPECT_GT(accepted, 0);
    EXPECT_EQ(writer->status(), 1);
    EXPECT_STREQ(writer->error(), "replay disk writer fell behind; bounded queue full");
    gate.release();
    // Has to follow the release, because it waits for a worker that would otherwise stay in the
    // gate. It also lets the callable finish before the gate is destroyed at the end of the round.
    writer->drain();
    EXPECT_EQ(writer->status(), 0);
  }
  ASSERT_TRUE(writer->end());
  EXPECT_EQ(writer->shutdown(), nullptr);
  EXPECT_EQ(read_text(path), expected);
}

TEST(ReplayWriter, AnEmptyPostIsRefusedAndLeavesTheWriterBehindUntilTheNextAcceptedWrite) {
  auto writer = ReplayWriter::create(Format::Input);
  ASSERT_TRUE(writer);
  // Refused with the same status as a full ring, although the ring is empty.
  EXPECT_FALSE(writer->post({}, 0));
  EXPECT_EQ(writer->status(), 1);
  std::atomic<bool> ran{false};
  EXPECT_TRUE(writer->post([&] { ran = true; }, 100));
  EXPECT_EQ(writer->status(), 0);
  writer->drain();
  EXPECT_TRUE(ran);
}

TEST(ReplayWriter, AFailedRecordDestroysQueuedWorkUnrunAndLatchesTheFileError) {
  TemporaryFolder folder;
  auto writer = ReplayWriter::create(Format::Input);
  ASSERT_TRUE(writer);
  WorkerGate gate;
  ASSERT_TRUE(writer->post(gate.hold(), 0));
  gate.wait_entered();
  // Accepted, because the absent folder is noticed when the worker opens the file. The gate holds
  // that failure back until the next post is queued behind it.
  ASSERT_TRUE(writer->begin(folder.file("missing-folder/x.log"), "", {}, {}));
  auto witness = std::make_shared<int>(0);
  bool ran = false;
  ASSERT_TRUE(writer->post([&ran, witness] { ran = true; }, 0));
  gate.release();
  EXPECT_STREQ(writer->shutdown(), "replay file write failed");
  EXPECT_FALSE(ran);
  // The callable's copy of the pointer is gone, so it was destroyed and not merely skipped.
  EXPECT_EQ(witness.use_count(), 1);
}

TEST(ReplayWriter, RemovesFilesAndTreatsAMissingOneAsRemoved) {
  TemporaryFolder folder;
  write_text(folder.file("old"), "x");
  auto writer = ReplayWriter::create(Format::Input);
  ASSERT_TRUE(writer);
  EXPECT_TRUE(writer->remove(folder.file("old")));
  EXPECT_TRUE(writer->remove(folder.file("never-was")));
  EXPECT_EQ(writer->shutdown(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(folder.file("old")));
}

TEST(ReplayWriter, APathThatIsNotUtf8NamesNoFile) {
  TemporaryFolder folder;
  // A lead byte without its continuation. Windows names are UTF-16, so there no file can have this name,
  // which is only a path.
  const std::string bad = folder.file("") + "\xC3\x28";
#ifndef _WIN32
  // With the file in place, a failure below comes from the refused name and not from a missing
  // file.
  write_text(bad, "kept");
#endif
  // A successful call may leave errno alone, so a stale EINVAL could pass the check.
  errno = 0;
  EXPECT_EQ(replay_file_open(bad.c_str(), "wb"), nullptr);
  EXPECT_EQ(errno, EINVAL);
  errno = 0;
  EXPECT_EQ(replay_file_remove(bad.c_str()), -1);
  EXPECT_EQ(errno, EINVAL);
  // Through the worker the refused delete is a failed record, not a missing file.
  auto writer = ReplayWriter::create(Format::Input);
  ASSERT_TRUE(writer);
  EXPECT_TRUE(writer->remove(bad));
  EXPECT_STREQ(writer->shutdown(), "replay file write failed");
#ifndef _WIN32
  EXPECT_EQ(read_text(bad), "kept");
#endif
}

TEST(ReplayWriter, BeginMakesTheSidecarCopiesAndWrites) {
  TemporaryFolder folder;
  write_text(folder.file("config"), std::string(20000, 'c'));
  auto writer = ReplayWriter::create(Format::Input);
  ASSERT_TRUE(writer);
  // In a copy the first field is the source path. An absent or empty source is passed over without
  // an error.
  const std::vector<ReplayWriter::Sidecar> copies = {{folder.file("config"), folder.file("run.config")},
                                                     {folder.file("absent"), folder.file("run.absent")},
                                                     {"", "x"}};
  // Here the first field is the content itself, and empty content still creates the file.
  const std::vector<ReplayWriter::Sidecar> writes = {{"mods\n", folder.file("run.mods")},
                                                     {"", folder.file("run.empty")}};
  ASSERT_TRUE(writer->begin(folder.file("run"), "h\n", copies, writes));
  EXPECT_EQ(writer->shutdown(), nullptr);
  EXPECT_EQ(read_text(folder.file("run.config")), std::string(20000, 'c'));
  EXPECT_FALSE(std::filesystem::exists(folder.file("run.absent")));
  EXPECT_EQ(read_text(folder.file("run.mods")), "mods\n");
  EXPECT_TRUE(std::filesystem::exists(folder.file("run.empty")));
}

TEST(ReplayWriter, RotatedFormatKeepsTwoEarlierRecordingsWithTheirGroups) {
  TemporaryFolder folder;
  const std::string x = folder.file("X");
  write_text(x, "GENESISREPLAY 1\nnewest");
  write_text(x + ".sav", "newest sav");
  write_text(x + ".previous-1", "GENESISREPLAY 1\nolder");
  write_text(x + ".previous-2", "GENESISREPLAY 1\noldest");
  auto writer = ReplayWriter::create(Format::Rotated);
  ASSERT_TRUE(writer);
  // Each recording moves down one place: X becomes previous-1, previous-1 becomes previous-2, and
  // the content "oldest" is dropped. The side file follows its recording to previous-1.sav.
  ASSERT_TRUE(writer->begin(x, "GENESISREPLAY 1\n", {}, {}));
  EXPECT_EQ(writer->shutdown(), nullptr);
  EXPECT_EQ(read_text(x), "GENESISREPLAY 1\n");
  EXPECT_EQ(read_text(x + ".sav"), "");
  EXPECT_EQ(read_text(x + ".previous-1"), "GENESISREPLAY 1\nnewest");
  EXPECT_EQ(read_text(x + ".previous-1.sav"), "newest sav");
  EXPECT_EQ(read_text(x + ".previous-2"), "GENESISREPLAY 1\nolder");
}

TEST(ReplayWriter, RotatedFormatRefusesToReplaceAFileThatIsNotARecording) {
  TemporaryFolder folder;
  const std::string x = folder.file("X");
  write_text(x, "precious\n");
  auto writer = ReplayWriter::create(Format::Rotated);
  ASSERT_TRUE(writer);
  // Accepted here; the refusal surfaces at shutdown, with the existing file left as it was.
  ASSERT_TRUE(writer->begin(x, "GENESISREPLAY 1\n", {}, {}));
  EXPECT_STREQ(writer->shutdown(), "replay file write failed");
  EXPECT_EQ(read_text(x), "precious\n");
}

TEST(ReplayWriter, RotationUsesFullLengthNames) {
  TemporaryFolder folder;
  // A main path longer than 1,500 bytes: a cut name would move or delete some other file.
  std::string deep = folder.path().string();
  while (deep.size() < 1600) deep += "/" + std::string(200, 'd');
  // Each added name has 200 bytes, below the usual limit of 255 for a single name, so it is the
  // whole path that is long.
  std::filesystem::create_directories(deep);
  const std::string x = deep + "/rec";
  write_text(x, "GENESISREPLAY 1\nold");
  auto writer = ReplayWriter::create(Format::Rotated);
  ASSERT_TRUE(writer);
  ASSERT_TRUE(writer->begin(x, "GENESISREPLAY 1\nnew", {}, {}));
  EXPECT_EQ(writer->shutdown(), nullptr);
  EXPECT_EQ(read_text(x + ".previous-1"), "GENESISREPLAY 1\nold");
  EXPECT_EQ(read_text(x), "GENESISREPLAY 1\nnew");
}

}  // namespace
}  // namespace trelk::diagnostics
