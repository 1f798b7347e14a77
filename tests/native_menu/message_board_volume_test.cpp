/*
 * Checks Volume against images edited byte by byte: its constructor must accept or refuse them,
 * and find, add and directory must then work on an accepted one. set_fat and put_entry plant
 * cluster chains and directory slots at absolute offsets, and refusal_of turns the outcome into a
 * number, 0 for accepted or else the code carried by the Refusal. The tests of add read the result
 * back from volume.image, and one opens those bytes as a second Volume, so that what was written
 * passes through the constructor again.
 */
#include "native/menu/message_board_volume.hpp"

#include <gtest/gtest.h>

#include "base/big_endian.hpp"
#include "support/nand_profile.hpp"

namespace sablon::menu {
namespace {

using testing::message_board_image;

// Layout of the 4086-sector test volume: each FAT copy is 8192 bytes.
constexpr u64 kFat = 8192;
// The first FAT starts at byte 32, so the root folder is at 32 + 16384 = 16416. Its 4096 bytes
// hold 128 slots of 32 bytes, and cluster 2, the first data cluster, follows at 20512.
constexpr u64 kRoot = 32 + 2 * kFat;
constexpr u64 kData = kRoot + 4096;

// Only the constructor runs here, so a nonzero result means that opening the image was refused. An
// exception of another type is not caught and fails the test.
s32 refusal_of(const std::vector<u8>& image) {
  try {
    Volume volume(image.data(), image.size());
    return 0;
  } catch (const Refusal& refusal) {
    return refusal.result;
  }
}

// Writes both FAT copies, since copies that differ are refused for that alone. Entries are two
// bytes, low byte first: cluster 3 lands at bytes 38 and 39 and again at 8230 and 8231.
void set_fat(std::vector<u8>& image, u32 cluster, u16 value) {
  for (const u64 fat : {u64{32}, 32 + kFat}) {
    image[fat + 2 * cluster] = static_cast<u8>(value);
    image[fat + 2 * cluster + 1] = static_cast<u8>(value >> 8);
  }
}

// `name11` must be eleven characters, padded with spaces and without a dot: a shorter one leaves
// old bytes in the name. Cluster and size go in low byte first, unlike the big-endian word at byte
// 8 of the image.
void put_entry(std::vector<u8>& image, u64 at, std::string_view name11, u8 attributes, u16 cluster, u32 size) {
  std::copy(name11.begin(), name11.end(), image.begin() + at);
  image[at + 11] = attributes;
  image[at + 26] = static_cast<u8>(cluster), image[at + 27] = static_cast<u8>(cluster >> 8);
  for (int i = 0; i < 4; ++i) image[at + 28 + i] = static_cast<u8>(size >> (8 * i));
}

TEST(MessageBoardVolume, HeaderAndGeometryChecks) {
  const auto good = message_board_image(4086);
  EXPECT_EQ(refusal_of(good), 0);
  auto version = good;
  version[6] = 2;
  auto cluster_word = good;
  cluster_word[13] = 0x40;
  auto unaligned = good;
  // One byte less than 4086 sectors, so the size is no longer a multiple of 512.
  store_be32(&unaligned[8], 4086 * 512 - 1);
  auto long_tail = good;
  long_tail.resize(good.size() + 33, 0);
  auto fat_copies = good;
  fat_copies[32 + kFat + 100] = 1;
  auto media = good;
  media[32] = 0xF7;
  auto media_f0 = good;
  media_f0[32] = 0xF0;
  // The second copy gets the same byte, or the image would be refused because its FATs disagree.
  media_f0[32 + kFat] = 0xF0;
  // The last three sizes sit at the limits: 4085 is refused where 4086 passes above, and 65524
  // passes where 65525 is refused.
  const std::pair<std::vector<u8>, s32> cases[] = {
      {std::vector<u8>(good.begin(), good.begin() + 4127), -2},
      {version, -3},
      {cluster_word, -3},
      {unaligned, -2},
      {long_tail, -2},
      {fat_copies, -2},
      {media, -2},
      {media_f0, 0},
      {message_board_image(4085), -3},
      {message_board_image(65525), -3},
      {message_board_image(65524), 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(refusal_of(cases[i].first), cases[i].second) << i;
}

TEST(MessageBoardVolume, ChainsMayNotShareLoopOrRunIntoFreeClusters) {
  // A needs two clusters for its 600 bytes and runs 2, 3, end. B starts at cluster 3, so both
  // files claim it.
  auto shared = message_board_image(4086);
  put_entry(shared, kRoot, "A       BIN", 0x20, 2, 600);
  put_entry(shared, kRoot + 32, "B       BIN", 0x20, 3, 100);
  set_fat(shared, 2, 3);
  set_fat(shared, 3, 0xFFFF);
  // No directory entry is written for this loop or the next two chains, so the FAT itself must be
  // walked to refuse them.
  auto loop = message_board_image(4086);
  set_fat(loop, 5, 6);
  set_fat(loop, 6, 5);
  auto into_free = message_board_image(4086);
  set_fat(into_free, 5, 6);
  auto into_bad = message_board_image(4086);
  // 0xFFF7 marks a bad cluster in FAT16; it is neither a next cluster nor an end of chain.
  set_fat(into_bad, 5, 0xFFF7 - 0);
  set_fat(into_bad, 4, 5);
  // A chain that ends properly but belongs to no entry is tolerated.
  auto orphan = message_board_image(4086);
  set_fat(orphan, 9, 10);
  set_fat(orphan, 10, 0xFFFF);
  auto too_short = message_board_image(4086);
  // 513 bytes need two clusters, and the chain ends after one.
  put_entry(too_short, kRoot, "A       BIN", 0x20, 2, 513);
  set_fat(too_short, 2, 0xFFFF);
  auto duplicate = message_board_image(4086);
  put_entry(duplicate, kRoot, "A       BIN", 0x20, 0, 0);
  put_entry(duplicate, kRoot + 32, "A       BIN", 0x20, 0, 0);
  auto bad_dir = message_board_image(4086);
  // Data clusters are numbered from 2, so a folder cannot start at 1.
  put_entry(bad_dir, kRoot, "D          ", 0x10, 1, 0);
  for (const auto& [image, expected] : {std::pair{shared, -2},
                                        {loop, -2},
                                        {into_free, -2},
                                        {into_bad, -2},
                                        {orphan, 0},
                                        {too_short, -2},
                                        {duplicate, -2},
                                        {bad_dir, -2}}) {
    EXPECT_EQ(refusal_of(image), expected);
  }
}

TEST(MessageBoardVolume, FoldersNestThirtyOneDeepButNotThirtyTwo) {
  for (const auto& [depth, expected] : {std::pair{31, 0}, {32, -2}}) {
    auto image = message_board_image(4086);
    u64 slot = kRoot;
    // Each folder is one cluster with the next folder in its first slot. Level 1 takes cluster 2,
    // which puts the entry of level 2 at kData; level 2 takes cluster 3, 512 bytes further on.
    for (int level = 1; level <= depth; ++level) {
      const u16 cluster = static_cast<u16>(level + 1);
      put_entry(image, slot, "D          ", 0x10, cluster, 0);
      set_fat(image, cluster, 0xFFFF);
      slot = kData + (u64{cluster} - 2) * 512;
    }
    EXPECT_EQ(refusal_of(image), expected) << depth;
  }
}

TEST(MessageBoardVolume, LongNamePartsAreChecked) {
  const ShortName short_name = name("CDB~1.CON");
  // Builds one long-name slot followed by its short entry. A nonzero `checksum_delta` breaks the
  // link between the two.
  const auto with_part = [&](u8 ordinal, u8 checksum_delta, bool deleted_between) {
    auto image = message_board_image(4086);
    u64 at = kRoot;
    // 0xFFFF is the padding of unused name units; the loop below replaces the first nine with
    // eight characters and the ending zero.
    std::fill_n(image.begin() + at + 1, 31, 0xFF);
    image[at] = ordinal;
    image[at + 11] = 0x0F;
    image[at + 12] = 0;
    image[at + 13] = static_cast<u8>(short_name_checksum(short_name) + checksum_delta);
    image[at + 26] = image[at + 27] = 0;
    const char* text = "cdb.conf";
    // Name units are two bytes wide and not contiguous: bytes 11 to 13 hold the attribute, a zero
    // and the checksum, so the sixth unit starts at byte 14.
    const u8 offsets[] = {1, 3, 5, 7, 9, 14, 16, 18, 20};
    for (int i = 0; i <= 8; ++i) {
      image[at + offsets[i]] = i < 8 ? static_cast<u8>(text[i]) : 0;
      image[at + offsets[i] + 1] = 0;
    }
    at += 32;
    if (deleted_between) {
      image[at] = 0xE5;
      at += 32;
    }
    put_entry(image, at, std::string_view(reinterpret_cast<const char*>(short_name.data()), 11), 0x20, 0, 0);
    return refusal_of(image);
  };
  // 0x41 is sequence 1 plus the 0x40 bit that marks the last part; 0x55 below is 0x40 + 21.
  EXPECT_EQ(with_part(0x41, 0, false), 0);
  EXPECT_EQ(with_part(0x41, 1, false), -2);
  EXPECT_EQ(with_part(0x55, 0, false), -2) << "sequence 21";
  EXPECT_EQ(with_part(0x41, 1, true), 0) << "a deleted slot drops the pending name";
}

TEST(MessageBoardVolume, AddAllocatesLowestClustersAndGrowsFolders) {
  const auto base = message_board_image(4086);
  Volume volume(base.data(), base.size());
  // 1504 bytes take clusters 2, 3 and 4. The last one holds 1504 - 1024 = 480 bytes, and its other
  // 32 must be zero.
  const Entry file = volume.add(kRootCluster, name("A.BIN"), testing::pattern(1504), false, nullptr);
  EXPECT_EQ(file.first_cluster, 2);
  EXPECT_EQ(file.size, 1504u);
  const auto third = volume.image.begin() + static_cast<std::ptrdiff_t>(volume.cluster_offset(4));
  EXPECT_TRUE(std::all_of(third + 480, third + 512, [](u8 b) { return b == 0; }));
  EXPECT_EQ(volume.read(file), testing::pattern(1504));
  const Entry empty = volume.add(kRootCluster, name("E"), {}, false, nullptr);
  // An empty file owns no cluster, which is why the folder made below gets cluster 5.
  EXPECT_EQ(empty.first_cluster, 0);
  EXPECT_EQ(empty.size, 0u);
  EXPECT_THROW(volume.add(kRootCluster, name("A.BIN"), {}, false, nullptr), Refusal);

  const u16 folder = volume.directory(kRootCluster, "DIR");
  EXPECT_EQ(folder, 5);
  EXPECT_EQ(volume.directory(kRootCluster, "DIR"), 5) << "an existing folder is found";
  // Two dot entries and fourteen files fill the first cluster; the next file grows the folder.
  for (int i = 0; i < 15; ++i) volume.add(folder, name("F" + digits(i, 2)), {}, false, nullptr);
  const auto grown = volume.slots(folder);
  ASSERT_EQ(grown.size(), 32u);
  // A cluster has 512 / 32 = 16 slots, so slot 16 is the first one of the added cluster.
  EXPECT_EQ(grown[16], volume.cluster_offset(6));
  Volume again(volume.image.data(), volume.image.size());
  Entry found;
  EXPECT_TRUE(again.find(folder, name("F14"), found));
  try {
    volume.directory(kRootCluster, "A.BIN");
    FAIL() << "a file is not a folder";
  } catch (const Refusal& refusal) {
    EXPECT_EQ(refusal.result, -2);
  }
}

TEST(MessageBoardVolume, AddRefusesAFullRootAndAHoleAfterTheFreeSlot) {
  const auto base = message_board_image(4086);
  Volume volume(base.data(), base.size());
  // The root has exactly 128 slots and, unlike the folder in the test above, does not grow.
  for (int i = 0; i < 128; ++i) volume.add(kRootCluster, name("F" + digits(i, 3)), {}, false, nullptr);
  try {
    volume.add(kRootCluster, name("LAST"), {}, false, nullptr);
    FAIL();
  } catch (const Refusal& refusal) {
    EXPECT_EQ(refusal.result, -4);
  }
  auto holed = message_board_image(4086);
  // Slot 0 is free and slot 1 in use. The image still opens, but add refuses to fill the gap.
  put_entry(holed, kRoot + 32, "B       BIN", 0x20, 0, 0);
  Volume with_hole(holed.data(), holed.size());
  try {
    with_hole.add(kRootCluster, name("A"), {}, false, nullptr);
    FAIL();
  } catch (const Refusal& refusal) {
    EXPECT_EQ(refusal.result, -3);
  }
}

TEST(MessageBoardVolume, ALongNameIsMeasuredOnlyOnceThereIsRoomForIt) {
  const auto refusal_of_add = [](Volume& volume, const char* long_name) {
    try {
      volume.add(kRootCluster, name("CDB~1.CON"), {1, 2, 3, 4}, false, long_name);
      return 0;
    } catch (const Refusal& refusal) {
      return static_cast<int>(refusal.result);
    }
  };
  const auto base = message_board_image(4086);
  Volume roomy(base.data(), base.size());
  // A part has thirteen units and the ending zero needs one, so twelve characters are the limit.
  EXPECT_EQ(refusal_of_add(roomy, "thirteen.char"), -2);
  Volume full(base.data(), base.size());
  for (int i = 0; i < 128; ++i) full.add(kRootCluster, name("F" + digits(i, 3)), {}, false, nullptr);
  EXPECT_EQ(refusal_of_add(full, "thirteen.char"), -4) << "no free slot comes before the name's length";
  Volume fits(base.data(), base.size());
  EXPECT_EQ(refusal_of_add(fits, "twelve.chars"), 0);
  Entry found;
  ASSERT_TRUE(fits.find(kRootCluster, name("CDB~1.CON"), found));
  EXPECT_EQ(found.offset, kRoot + 32) << "the long-name part takes the slot before the entry";
  EXPECT_EQ(fits.image[kRoot], 0x41);
  EXPECT_EQ(fits.image[kRoot + 1], 't');
  EXPECT_EQ(fits.image[kRoot + 28], 's') << "the twelfth character sits in the twelfth unit";
  EXPECT_EQ(fits.image[kRoot + 30], 0) << "and the thirteenth unit ends the name";
  EXPECT_EQ(fits.image[kRoot + 31], 0);
}

TEST(MessageBoardVolume, ShortNamesAndDigits) {
  const auto text = [](const ShortName& n) { return std::string(n.begin(), n.end()); };
  // Stored names are in capitals without the dot, padded to eight and three characters. The
  // refused names below have a four-letter extension, nine letters before the dot, and none before
  // it.
  EXPECT_EQ(text(name("SABLON.WEL")), "SABLON  WEL");
  EXPECT_EQ(text(name("cdb~1.con")), "CDB~1   CON");
  EXPECT_EQ(text(name("2000")), "2000       ");
  EXPECT_THROW(name("cdb.conf"), Refusal);
  EXPECT_THROW(name("NINECHARS"), Refusal);
  EXPECT_THROW(name(".x"), Refusal);
  EXPECT_EQ(digits(5, 2), "05");
  EXPECT_EQ(digits(0, 3), "000");
  EXPECT_THROW(digits(100, 2), Refusal);
}

}  // namespace
}  // namespace sablon::menu
