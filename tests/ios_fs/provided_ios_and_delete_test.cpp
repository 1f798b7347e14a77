/*
 * Exercises title queries and title deletion on a profile built in a temporary folder and then
 * mounted. The first test asks about IOS titles with and without an installed ticket and reads
 * back a process-wide tally, which has to be reset before the queries it should count. The second
 * puts one obstacle at a time into an installed title, expects the delete to be refused, and
 * clears the obstacle before trying the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/big_endian.hpp"
#include "ios/fs/wii_es.hpp"
#include "mounted_profile.hpp"
#include "support/links.hpp"

namespace sablon::testing {
namespace {

namespace fs = std::filesystem;

// The low word is the IOS number in hexadecimal: 0x25 is 37 and 0x50 is 80.
constexpr u64 kIos37 = 0x0000000100000025;
constexpr u64 kIos80 = 0x0000000100000050;

TEST(ProvidedIos, AnswersForMissingIosTitlesAndCountsThem) {
  TemporaryFolder folder("ios");
  ProfileBuilder profile(folder.path());
  profile.file("/ticket/00000001/00000050.tik", ticket_bytes(kIos80, 5, 6944));
  auto nand = mount(folder.path());
  wii_es_native_presence_begin();
  u32 count = 0;
  std::array<u8, 216> view{};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(wii_es_ticket_views(nand.get(), kIos37, view.data(), 1, &count), 0);
    EXPECT_EQ(count, 1u);
  }
  EXPECT_EQ(load_be64(&view[16]), kIos37);
  EXPECT_EQ(load_be16(&view[26]), 5663);
  // Filled with nines so that the content id of 0 expected below can only come from the call.
  std::array<u8, 4> ids{9, 9, 9, 9};
  ASSERT_EQ(wii_es_stored_contents(nand.get(), kIos37, ids.data(), 1, &count), 0);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(load_be32(ids.data()), 0u);
  // IOS 80's installed ticket is used; IOS 36 is not provided.
  ASSERT_EQ(wii_es_ticket_views(nand.get(), kIos80, view.data(), 1, &count), 0);
  EXPECT_EQ(load_be64(&view[4]), 5u);
  // A title that is neither installed nor provided is no error: the call returns 0 with a count of
  // 0.
  ASSERT_EQ(wii_es_ticket_views(nand.get(), 0x0000000100000024, nullptr, 0, &count), 0);
  EXPECT_EQ(count, 0u);
  ::testing::internal::CaptureStdout();
  // Three ticket queries and one contents query for IOS 37 make 4 queries on 1 title. The queries
  // for IOS 80 and IOS 36 add nothing.
  wii_es_native_presence_summary();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "{\"native_ios_presence\":1,\"queries\":4,\"distinct_titles\":1}\n");
  wii_es_native_presence_begin();
  ::testing::internal::CaptureStdout();
  wii_es_native_presence_summary();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "{\"native_ios_presence\":1,\"queries\":0,\"distinct_titles\":0}\n");
}

TEST(DeleteTitle, RemovesAnInstalledTitleButNothingProtectedOrLinked) {
  TemporaryFolder folder("delete");
  ProfileBuilder profile(folder.path());
  TitleSpec channel;
  channel.title_id = 0x00010001534E4C45;
  channel.contents = {{.content_id = 1, .index = 0, .data = pattern(100)}};
  TitleSpec system;
  system.title_id = 0x0000000100000101;
  TitleSpec above;
  above.title_id = 0x0000000100000102;
  profile.title(channel).title(system).title(above);
  auto nand = mount(folder.path());
  // The protected range ends between these two ids: low word 0x101 is refused and 0x102 is
  // deleted.
  EXPECT_EQ(wii_es_delete_title(nand.get(), system.title_id), -1017);
  EXPECT_EQ(wii_es_delete_title(nand.get(), above.title_id), 0);
  EXPECT_FALSE(fs::exists(profile.host("/title/00000001/00000102")));

  TemporaryFolder outside("outside");
  std::ofstream(outside.path() / "precious") << "keep";
  SABLON_MAKE_LINK(outside.path(), profile.host("/title/00010001/534e4c45/data/link"));
  EXPECT_EQ(wii_es_delete_title(nand.get(), channel.title_id), -102);
  // The title's metadata is still there, so the refusal left the title in place and not half
  // deleted.
  EXPECT_TRUE(fs::exists(profile.host("/title/00010001/534e4c45/content/title.tmd")));
  fs::remove(profile.host("/title/00010001/534e4c45/data/link"));
  fs::create_directory(profile.host("/title/00010001/534e4c45/data/.git"));
  EXPECT_EQ(wii_es_delete_title(nand.get(), channel.title_id), -102);
  fs::remove(profile.host("/title/00010001/534e4c45/data/.git"));
  // The marker is changed after the mount, so this refusal shows that the delete reads it again.
  // One space before the line feed is enough to fail the match.
  std::ofstream(profile.root() / ".sablon-nand-profile") << "sablon-copied-nand-v1 \n";
  EXPECT_EQ(wii_es_delete_title(nand.get(), channel.title_id), -102);
  std::ofstream(profile.root() / ".sablon-nand-profile") << "sablon-copied-nand-v1\n";
  EXPECT_EQ(wii_es_delete_title(nand.get(), channel.title_id), 0);
  EXPECT_FALSE(fs::exists(profile.host("/title/00010001/534e4c45")));
  EXPECT_TRUE(fs::exists(outside.path() / "precious"));
}

}  // namespace
}  // namespace sablon::testing
