/*
 * Runs the title, ticket, user id and content calls of ES against a small NAND profile built in a
 * temporary folder. TitleProfile installs the System Menu and one channel, and each test mounts
 * it, often as the channel's user and group, then calls ES and checks the result code and outputs.
 * Several tests rewrite profile files after mounting, which works because these calls read the
 * files afresh. Many listing calls are made twice: once with a null buffer for the count or size,
 * then with a buffer. Failures must leave no descriptor open and no half-filled launch state.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/big_endian.hpp"
#include "ios/fs/wii_es.hpp"
#include "mounted_profile.hpp"

namespace sablon::testing {
namespace {

constexpr u64 kMenu = 0x0000000100000002;
constexpr u64 kChannel = 0x00010001534E4C45;
constexpr u32 kMenuUid = 0x1000;
// The highest id in the default database, so the next new title gets 0x1002.
constexpr u32 kChannelUid = 0x1001;

// A channel with a private boot content and a shared one, beside the System Menu.
struct TitleProfile {
  // Must stay declared before the profile, which is initialised from its path; members are built
  // in this order and destroyed in reverse.
  TemporaryFolder folder{"es"};
  ProfileBuilder profile{folder.path()};
  TitleSpec channel;
  TitleSpec menu;

  TitleProfile() {
    channel.title_id = kChannel;
    channel.group_id = 0x3031;
    // Names content index 1, the private one with id 7. Index and id differ here, so code that
    // mixes them up picks the wrong file.
    channel.boot_index = 1;
    channel.contents = {{.content_id = 0, .index = 0, .shared = true, .data = pattern(3000, 1)},
                        {.content_id = 7, .index = 1, .shared = false, .data = pattern(70000, 2)}};
    menu.title_id = kMenu;
    menu.group_id = 1;
    menu.contents = {{.content_id = 0x97, .index = 0, .data = pattern(512, 3)}};
    profile.title(menu).title(channel).uid(kMenu, kMenuUid).uid(kChannel, kChannelUid);
  }
  // Uses ticket id 1 and the channel's own version so that the view matches the installed ticket;
  // a launch compares the two.
  std::vector<u8> installed_view() const { return ticket_view(ticket_bytes(kChannel, 1, channel.version)); }
};

TEST(EsTitles, ListsInstalledTitlesInOrderOnce) {
  TitleProfile t;
  // Decoys that must not be listed: a name with a non-hex digit, one that is too short, and the
  // channel's own id in mixed case, which would otherwise count it twice.
  t.profile.folder("/title/0001000x/00000000").folder("/title/00010001/abc").folder("/title/00010001/534E4c45");
  auto nand = mount(t.folder.path());
  u32 count = 0;
  ASSERT_EQ(wii_es_titles(nand.get(), nullptr, 0, &count), 0);
  ASSERT_EQ(count, 2u);
  std::array<u8, 16> ids{};
  ASSERT_EQ(wii_es_titles(nand.get(), ids.data(), 2, &count), 0);
  EXPECT_EQ(load_be64(ids.data()), kMenu);
  EXPECT_EQ(load_be64(ids.data() + 8), kChannel);
  // A null buffer is accepted only together with a capacity of 0.
  EXPECT_EQ(wii_es_titles(nand.get(), nullptr, 1, &count), -1017);
}

TEST(EsTitles, TmdViewAndBootTitle) {
  TitleProfile t;
  // The mount's user and group ids are what wii_fs_boot_title later resolves to a title.
  auto nand = mount(t.folder.path(), kChannelUid, 0x3031);
  u32 size = 0;
  ASSERT_EQ(wii_es_tmd_view(nand.get(), kChannel, nullptr, 0, &size), 0);
  // A view is 92 fixed bytes plus 16 for each content, so two contents give 124.
  EXPECT_EQ(size, 92u + 32);
  std::vector<u8> view(size - 1);
  u32 untouched = 77;
  // One byte too few is refused outright, with no partial copy and the size output left alone.
  EXPECT_EQ(wii_es_tmd_view(nand.get(), kChannel, view.data(), size - 1, &untouched), -1017);
  EXPECT_EQ(untouched, 77u);
  view.resize(size);
  ASSERT_EQ(wii_es_tmd_view(nand.get(), kChannel, view.data(), size, &size), 0);
  EXPECT_EQ(load_be64(view.data() + 0x0C), kChannel);       // title id at H+0x4C
  EXPECT_EQ(load_be16(view.data() + 90), 2);                // content count
  EXPECT_EQ(load_be32(view.data() + 92 + 16), 7u);          // second content id
  EXPECT_EQ(load_be64(view.data() + 92 + 16 + 8), 70000u);  // and its size
  u64 boot = 0;
  EXPECT_TRUE(wii_fs_boot_title(nand.get(), &boot));
  EXPECT_EQ(boot, kChannel);
  // The user id alone is not enough: the title's group must match the mount's as well.
  auto wrong_group = mount(t.folder.path(), kChannelUid, 0x9999);
  EXPECT_FALSE(wii_fs_boot_title(wrong_group.get(), &boot));
  // Gives a second title the channel's user id. The existing mount sees the change, finds the
  // owner ambiguous and leaves the output at 0.
  t.profile.uid(0x0001000148414141, kChannelUid);
  boot = 0;
  EXPECT_FALSE(wii_fs_boot_title(nand.get(), &boot)) << "two titles carry the profile's user id";
  EXPECT_EQ(boot, 0u);
  EXPECT_EQ(wii_es_tmd_view(nand.get(), 0x0001000100000099, nullptr, 0, &size), -106);
}

TEST(EsTitles, DamagedTmdsAreRefused) {
  TitleProfile t;
  auto nand = mount(t.folder.path());
  const std::string path = "/title/00010001/534e4c45/content/title.tmd";
  const auto good = tmd_bytes(t.channel);
  // 320 bytes of signature block, a 164-byte header and 36 bytes for each of two contents make
  // 556.
  ASSERT_EQ(good.size(), 320u + 164 + 72);
  std::vector<u8> cut(good.begin(), good.end() - 1);
  std::vector<u8> bad_type = good;
  bad_type[3] = 7;
  std::vector<u8> other_title = good;
  // Flips the last byte of the title id in the header, so the TMD no longer belongs to the folder
  // it lies in.
  other_title[320 + 0x4C + 7] ^= 1;
  std::vector<u8> too_many = good;
  // The content count is at header offset 0x9E. 4097 also disagrees with the two content records
  // that are really present.
  store_be16(&too_many[320 + 0x9E], 4097);
  for (const auto& bytes : {cut, bad_type, other_title, too_many, std::vector<u8>(3)}) {
    t.profile.file(path, bytes);
    u32 size = 0;
    EXPECT_EQ(wii_es_tmd_view(nand.get(), kChannel, nullptr, 0, &size), -1017) << bytes.size();
    // Content checks depend on the TMD, so a refused TMD means nothing can be verified.
    EXPECT_FALSE(wii_es_verify_content(nand.get(), kChannel, 1));
  }
}

TEST(EsTickets, ViewsCountsAndDamagedTickets) {
  TitleProfile t;
  const auto first = ticket_bytes(kChannel, 11, 1);
  const auto second = ticket_bytes(kChannel, 12, 1);
  std::vector<u8> both = first;
  // A ticket file is a plain run of 676-byte tickets, so two joined together give two views.
  both.insert(both.end(), second.begin(), second.end());
  t.profile.file("/ticket/00010001/534e4c45.tik", both);
  auto nand = mount(t.folder.path(), kChannelUid, 0x3031);
  u32 count = 0;
  ASSERT_EQ(wii_es_ticket_views(nand.get(), kChannel, nullptr, 0, &count), 0);
  EXPECT_EQ(count, 2u);
  std::array<u8, 216> view{};
  // Room for one view: the first ticket is copied, while the count still reports both.
  ASSERT_EQ(wii_es_ticket_views(nand.get(), kChannel, view.data(), 1, &count), 0);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(std::vector<u8>(view.begin(), view.end()), ticket_view(first));
  // A title with no ticket is a success with count 0, unlike a missing TMD, which gives -106.
  EXPECT_EQ(wii_es_ticket_views(nand.get(), 0x0001000100000099, nullptr, 0, &count), 0);
  EXPECT_EQ(count, 0u);
  auto bad_version = first;
  bad_version[0x1BC] = 1;
  EXPECT_EQ(wii_es_ticket_view(nand.get(), bad_version.data(), 676, view.data()), -1017);
  EXPECT_EQ(wii_es_ticket_view(nand.get(), first.data(), 675, view.data()), -1017);
  std::vector<u8> odd = first;
  // 677 bytes is not a whole number of tickets, so the entire file is refused rather than its
  // first ticket used.
  odd.push_back(0);
  t.profile.file("/ticket/00010001/534e4c45.tik", odd);
  EXPECT_EQ(wii_es_ticket_views(nand.get(), kChannel, nullptr, 0, &count), -1017);
  t.profile.file("/ticket/00010001/534e4c45.tik", first);
  ASSERT_EQ(wii_es_ticket_view(nand.get(), nullptr, 0, view.data()), 0) << "the boot title's own ticket";
  EXPECT_EQ(std::vector<u8>(view.begin(), view.end()), ticket_view(first));
}

TEST(EsTickets, UnlimitedTicketQuery) {
  TitleProfile t;
  // Replaces the channel's ticket with a limited one under id 21, which leaves the menu's as the
  // match for id 1.
  t.profile.file("/ticket/00010001/534e4c45.tik", ticket_bytes(kChannel, 21, 1, 1));
  auto nand = mount(t.folder.path());
  // Starts at a value no answer uses, so the 0 checked below must have been written by the call.
  // The returned bool says whether the query was settled; only then does the result count.
  s32 result = 5;
  EXPECT_TRUE(wii_es_unlimited_ticket(nand.get(), 1, &result)) << "the menu's ticket has no limit";
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(wii_es_unlimited_ticket(nand.get(), 21, &result)) << "a limited ticket is left to the caller";
  EXPECT_TRUE(wii_es_unlimited_ticket(nand.get(), 99, &result));
  EXPECT_EQ(result, -1028);
}

TEST(EsSetUid, HandsOutTheNextUserIdOnlyToTheMenu) {
  TitleProfile t;
  TitleSpec other;
  other.title_id = 0x0001000148414141;
  other.group_id = 0x4141;
  t.profile.title(other);
  auto nand = mount(t.folder.path(), kMenuUid, 1);
  const auto before = t.profile.read("/sys/uid.sys");
  // The second argument is the caller's user id, and only the menu's is accepted.
  EXPECT_EQ(wii_es_set_uid(nand.get(), kChannelUid, other.title_id), -1017);
  EXPECT_EQ(wii_es_set_uid(nand.get(), kMenuUid, kChannel), 0);
  EXPECT_EQ(wii_fs_uid(nand.get()), kChannelUid);
  // A title already in the database gets its listed id back and nothing is written.
  EXPECT_EQ(t.profile.read("/sys/uid.sys"), before);
  // The mount now runs as the channel, yet the call still works, since permission depends on the
  // id passed in and not on the mount's current one.
  EXPECT_EQ(wii_es_set_uid(nand.get(), kMenuUid, other.title_id), 0);
  EXPECT_EQ(wii_fs_uid(nand.get()), 0x1002u);
  const auto after = t.profile.read("/sys/uid.sys");
  // Records are 12 bytes, a title id followed by a user id. The third one therefore starts at
  // offset 24, with its user id at 32.
  ASSERT_EQ(after.size(), 36u);
  EXPECT_EQ(load_be64(&after[24]), other.title_id);
  EXPECT_EQ(load_be32(&after[32]), 0x1002u);
  // An empty database and one of 13 bytes, one record plus a stray byte, fail with different
  // codes, even for a title that was listed before.
  for (const auto& [database, expected] : {std::pair{std::vector<u8>{}, -1017}, {std::vector<u8>(13), -1009}}) {
    t.profile.file("/sys/uid.sys", database);
    EXPECT_EQ(wii_es_set_uid(nand.get(), kMenuUid, kChannel), expected) << database.size();
  }
}

TEST(EsSetUid, NeverHandsOutTheInvalidUserId) {
  TitleProfile t;
  TitleSpec other;
  other.title_id = 0x0001000148414141;
  t.profile.title(other);
  // Empties the database first, because uid appends; the 24-byte check below confirms that only
  // these two records remain.
  t.profile.file("/sys/uid.sys", {});
  t.profile.uid(kMenu, kMenuUid).uid(kChannel, 0xFFFFFFFE);
  auto nand = mount(t.folder.path(), kMenuUid, 1);
  const auto before = t.profile.read("/sys/uid.sys");
  ASSERT_EQ(before.size(), 24u);
  const u32 current = wii_fs_uid(nand.get());
  // One above 0xFFFFFFFE would be 0xFFFFFFFF, the invalid id. The refusal must come before any
  // change, so both the file and the mount's current id stay as they were.
  EXPECT_EQ(wii_es_set_uid(nand.get(), kMenuUid, other.title_id), -1009);
  EXPECT_EQ(t.profile.read("/sys/uid.sys"), before);
  EXPECT_EQ(wii_fs_uid(nand.get()), current);
  EXPECT_EQ(wii_es_set_uid(nand.get(), kMenuUid, kChannel), 0) << "a title already listed still gets its id";
  EXPECT_EQ(wii_fs_uid(nand.get()), 0xFFFFFFFEu);
}

TEST(EsContents, ATitleWithASharedContentIsListedReadAndLaunched) {
  TitleProfile t;
  auto nand = mount(t.folder.path(), kChannelUid, 0x3031);
  u32 count = 0;
  std::array<u8, 8> ids{};
  ASSERT_EQ(wii_es_stored_contents(nand.get(), kChannel, ids.data(), 2, &count), 0);
  EXPECT_EQ(count, 2u);
  // Ids are four bytes each in TMD order, so the second one is the private content's.
  EXPECT_EQ(load_be32(ids.data() + 4), 7u);

  // Opens by content index within the title the mount runs as, not by content id.
  const s32 shared = wii_es_content_open(nand.get(), 0);
  ASSERT_GE(shared, 0);
  std::vector<u8> got(3000);
  EXPECT_EQ(wii_es_content_read(nand.get(), static_cast<u32>(shared), got.data(), 3000), 3000);
  EXPECT_EQ(got, t.channel.contents[0].data);
  EXPECT_EQ(wii_es_content_seek(nand.get(), static_cast<u32>(shared), 10, 0), 10);
  EXPECT_EQ(wii_es_content_close(nand.get(), static_cast<u32>(shared)), 0);
  EXPECT_EQ(wii_es_content_close(nand.get(), static_cast<u32>(shared)), -1017);

  // Content calls must refuse a descriptor that came from a plain file open, even though it is
  // valid for the file system.
  const s32 guest_fd = wii_fs_open(nand.get(), "/sys/uid.sys", 1);
  ASSERT_GE(guest_fd, 0);
  EXPECT_EQ(wii_es_content_read(nand.get(), static_cast<u32>(guest_fd), got.data(), 1), -1017);
  wii_fs_close(nand.get(), static_cast<u32>(guest_fd));

  // Must be null on entry. The call allocates the buffer and the caller releases it with
  // std::free; refusing a non-null pointer keeps an earlier buffer from being lost.
  u8* data = nullptr;
  u32 size = 0;
  ASSERT_TRUE(wii_es_read_verified_content(nand.get(), kChannel, 1, &data, &size));
  EXPECT_EQ(std::vector<u8>(data, data + size), t.channel.contents[1].data);
  EXPECT_FALSE(wii_es_read_verified_content(nand.get(), kChannel, 1, &data, &size)) << "output already holds data";
  std::free(data);

  const auto view = t.installed_view();
  // Must be zeroed before use, because a state that already holds boot content is refused. False
  // from the call means it could not be carried out, as with the null result below, while true
  // leaves the ES answer in result.
  WiiEsLaunchState state{};
  s32 result = 1;
  ASSERT_TRUE(wii_es_prepare_launch(nand.get(), kChannel, view.data(), &state, &result));
  ASSERT_EQ(result, 0);
  EXPECT_EQ(state.title_id, kChannel);
  EXPECT_EQ(state.ios_title_id, 0x0000000100000025u);
  EXPECT_EQ(state.uid, kChannelUid);
  EXPECT_EQ(state.gid, 0x3031);
  ASSERT_EQ(state.boot_size, 70000u);
  EXPECT_EQ(std::vector<u8>(state.boot_content, state.boot_content + state.boot_size), t.channel.contents[1].data);
  EXPECT_TRUE(wii_es_prepare_launch(nand.get(), kChannel, view.data(), &state, &result));
  EXPECT_EQ(result, -1017) << "a filled state is refused";
  // Frees the boot content and nulls the pointer.
  wii_es_release_launch(&state);
  EXPECT_EQ(state.boot_content, nullptr);
  EXPECT_FALSE(wii_es_prepare_launch(nand.get(), kChannel, view.data(), &state, nullptr));
}

TEST(EsContents, ABootContentFoundThroughTheContentMapLaunches) {
  TitleProfile t;
  t.channel.boot_index = 0;
  // The fixture has already written a TMD with boot index 1, so the file has to be rewritten for
  // the change to count. Index 0 is the shared content, which is found through the map by digest.
  // The ticket is untouched, so the installed view still matches.
  t.profile.file("/title/00010001/534e4c45/content/title.tmd", tmd_bytes(t.channel));
  auto nand = mount(t.folder.path(), kChannelUid, 0x3031);
  const auto view = t.installed_view();
  WiiEsLaunchState state{};
  s32 result = 1;
  ASSERT_TRUE(wii_es_prepare_launch(nand.get(), kChannel, view.data(), &state, &result));
  ASSERT_EQ(result, 0);
  EXPECT_EQ(std::vector<u8>(state.boot_content, state.boot_content + state.boot_size), t.channel.contents[0].data);
  wii_es_release_launch(&state);
}

TEST(EsContents, OneFlippedByteIsRefusedAndLeaksNoHandle) {
  for (const bool shared : {false, true}) {
    TitleProfile t;
    const std::string path = shared ? "/shared1/00000000.app" : "/title/00010001/534e4c45/content/00000007.app";
    auto bytes = t.profile.read(path);
    // Changes content but not length, so only the digest can expose it. That is why the launch
    // below gives -1022 and not the -1017 of a short file.
    bytes[bytes.size() / 2] ^= 0x20;
    t.profile.file(path, bytes);
    auto nand = mount(t.folder.path(), kChannelUid, 0x3031);
    const u32 index = shared ? 0 : 1;
    if (shared) {
      // The map names contents by their digest: a changed file is no longer proved by its record.
      EXPECT_FALSE(wii_es_verify_content(nand.get(), kChannel, index));
    } else {
      EXPECT_FALSE(wii_es_verify_content(nand.get(), kChannel, index));
      const auto view = t.installed_view();
      WiiEsLaunchState state{};
      s32 result = 0;
      ASSERT_TRUE(wii_es_prepare_launch(nand.get(), kChannel, view.data(), &state, &result));
      EXPECT_EQ(result, -1022);
      EXPECT_EQ(state.boot_content, nullptr);
    }
    // Every descriptor is free again.
    std::vector<s32> fds;
    // There are 16 descriptors, numbered from 0. The last open can return 15 only if the failed
    // calls gave back all of theirs.
    for (int i = 0; i < 16; ++i) fds.push_back(wii_fs_open(nand.get(), "/sys/uid.sys", 1));
    EXPECT_EQ(fds.back(), 15) << (shared ? "shared" : "private");
  }
}

TEST(EsContents, LaunchChecksRefuseInOrder) {
  struct Case {
    const char* name;
    // Runs before the mount and may alter the profile, the caller's view or both.
    void (*damage)(TitleProfile&, std::vector<u8>& view);
    s32 expected;
  };
  const Case cases[] = {
      {"identity", [](TitleProfile&, std::vector<u8>& view) { view[100] ^= 1; }, -1017},
      {"limits",
       [](TitleProfile& t, std::vector<u8>& view) {
         const auto limited = ticket_bytes(kChannel, 1, 1, 1);
         t.profile.file("/ticket/00010001/534e4c45.tik", limited);
         // The view is rebuilt from the limited ticket so that the two still match; otherwise the
         // identity mismatch would explain the refusal.
         view = ticket_view(limited);
       },
       -1017},
      {"no ticket",
       [](TitleProfile& t, std::vector<u8>&) {
         std::filesystem::remove(t.profile.host("/ticket/00010001/534e4c45.tik"));
       },
       -1028},
      {"ambiguous boot",
       [](TitleProfile& t, std::vector<u8>&) {
         // Both contents now claim index 1, the boot index, so there is no single boot content to
         // choose.
         t.channel.contents[0].index = 1;
         t.profile.file("/title/00010001/534e4c45/content/title.tmd", tmd_bytes(t.channel));
       },
       -1017},
      {"duplicate uid", [](TitleProfile& t, std::vector<u8>&) { t.profile.uid(0x0001000100000001, kChannelUid); },
       -1009},
      {"no uid", [](TitleProfile& t, std::vector<u8>&) { t.profile.file("/sys/uid.sys", {}); }, -1009},
      {"short content",
       [](TitleProfile& t, std::vector<u8>&) {
         auto bytes = t.profile.read("/title/00010001/534e4c45/content/00000007.app");
         // 69999 bytes against the 70000 stated in the TMD: a wrong size is reported as -1017, not
         // as a digest failure.
         bytes.pop_back();
         t.profile.file("/title/00010001/534e4c45/content/00000007.app", bytes);
       },
       -1017},
  };
  for (const Case& c : cases) {
    TitleProfile t;
    auto view = t.installed_view();
    c.damage(t, view);
    auto nand = mount(t.folder.path(), kChannelUid, 0x3031);
    WiiEsLaunchState state{};
    s32 result = 0;
    ASSERT_TRUE(wii_es_prepare_launch(nand.get(), kChannel, view.data(), &state, &result));
    EXPECT_EQ(result, c.expected) << c.name;
    EXPECT_EQ(state.boot_content, nullptr) << c.name;
  }
}

TEST(EsContents, StoredContentsWithEveryHandleBusyIsAnErrorNotAbsence) {
  TitleProfile t;
  auto nand = mount(t.folder.path());
  // Takes all 16 descriptors, so the listing cannot open anything.
  for (int i = 0; i < 16; ++i) ASSERT_GE(wii_fs_open(nand.get(), "/sys/uid.sys", 1), 0);
  u32 count = 99;
  EXPECT_EQ(wii_es_stored_contents(nand.get(), kChannel, nullptr, 0, &count), -109);
  EXPECT_EQ(count, 99u);
  // A single free descriptor is enough for the listing, so it never needs two at the same time.
  wii_fs_close(nand.get(), 0);
  EXPECT_EQ(wii_es_stored_contents(nand.get(), kChannel, nullptr, 0, &count), 0);
  EXPECT_EQ(count, 2u);
}

TEST(EsContents, SharedContentMapFaults) {
  TitleProfile t;
  auto nand = mount(t.folder.path());
  auto map = t.profile.read("/shared1/content.map");
  // A map record is 28 bytes, an 8-character name and then a 20-byte digest, so the copy's name
  // starts at offset 28.
  auto twice = map;
  twice.insert(twice.end(), map.begin(), map.end());
  twice[28] = '1';  // a second name for the same digest
  t.profile.file("/shared1/00000001.app", t.channel.contents[0].data);
  const auto view = t.installed_view();
  u32 count = 0;
  // The second map, 57 bytes long, is not a whole number of records. Either fault makes the open
  // answer -106, as if the content were absent, while the listing reports the damage as -1017.
  for (const auto& [bytes, open_result, stored_result] :
       {std::tuple{twice, -106, -1017}, {std::vector<u8>(57), -106, -1017}}) {
    t.profile.file("/shared1/content.map", bytes);
    EXPECT_EQ(wii_es_title_content_open(nand.get(), kChannel, view.data(), 0), open_result);
    EXPECT_EQ(wii_es_stored_contents(nand.get(), kChannel, nullptr, 0, &count), stored_result);
  }
}

}  // namespace
}  // namespace sablon::testing
