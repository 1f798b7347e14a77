// The WAD reader against WADs written by the project's writer and by hand-made damage, and the writer's
// output against outside tools.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <span>

#include "../ios/tools.hpp"
#include "base/big_endian.hpp"
#include "import/hex_text.hpp"
#include "import/wad.hpp"
#include "platform/process.hpp"
#include "support/linux_tools.hpp"
#include "support/nand_profile.hpp"
#include "wad_fixture.hpp"

namespace sablon::import {
namespace {

using namespace sablon::import::testing;

// Round trip: write_wad packs the fixture title and read_wad must recover every part of it. The
// contents are 1000, 70001 and 333 bytes long, none a multiple of the 16-byte AES block, so
// equality with the original data also shows that the padding is cut off after decryption.
TEST(WadReader, ReadsAndDecryptsWhatTheWriterWrote) {
  const AesKey common = random_key(), key = random_key();
  const WadTitle title = game_title();
  const auto wad_bytes = write_wad(title, common, key);
  WadRefusal reason;
  const auto wad = read_wad(wad_bytes, reason);
  ASSERT_TRUE(wad) << reason.text;
  EXPECT_EQ(wad->title_id, kGameTitle);
  EXPECT_EQ(wad->group_id, kGameGroup);
  EXPECT_EQ(wad->boot_content().id, 1u);
  EXPECT_EQ(wad->tmd, title_tmd(title));
  // The installed TMD is the one the title services' own builder makes for the same title.
  sablon::testing::TitleSpec spec{.title_id = kGameTitle, .group_id = kGameGroup, .version = 1, .boot_index = 1};
  // Same contents in the same order, because the two TMDs are compared byte for byte and their
  // records follow the list.
  for (const auto& content : title.contents)
    spec.contents.push_back({content.id, content.index, content.shared, content.data});
  EXPECT_EQ(wad->tmd, sablon::testing::tmd_bytes(spec));
  ASSERT_EQ(wad->contents.size(), 3u);
  EXPECT_TRUE(wad->contents[2].shared());
  // The ticket holds the title key encrypted under the common key, so unwrapping it must give back
  // the key handed to write_wad.
  EXPECT_EQ(title_key(*wad, common), key);
  for (std::size_t i = 0; i < 3; ++i) {
    const auto plain = decrypt_content(wad_bytes, wad->contents[i], key, reason);
    ASSERT_TRUE(plain) << reason.text;
    EXPECT_EQ(*plain, title.contents[i].data);
    // Offsets count from the start of the WAD, so they can index wad_bytes directly, and each
    // content must begin on an alignment boundary.
    EXPECT_EQ(wad->contents[i].offset % kWadAlignment, 0u);
  }
}

// Decryption under a wrong key still produces bytes, so the SHA-1 digest in the TMD is what tells
// good data from bad.
TEST(WadReader, AWrongKeyOrAFlippedByteShowsAsAContentThatDoesNotMatch) {
  const AesKey common = random_key(), key = random_key();
  auto wad_bytes = write_wad(game_title(), common, key);
  WadRefusal reason;
  const auto wad = read_wad(wad_bytes, reason);
  ASSERT_TRUE(wad);
  // Unwrapping with another common key yields a different title key without complaint; the refusal
  // comes later, from decrypt_content.
  EXPECT_FALSE(decrypt_content(wad_bytes, wad->contents[0], title_key(*wad, random_key()), reason));
  EXPECT_NE(reason.text.find("content 00000000 that does not match its TMD digest"), std::string::npos) << reason.text;
  // The layout in wad was read before this change and stays valid, since only content bytes are
  // touched. In CBC mode one flipped bit at byte 5000 garbles the 16-byte block at 4992 to 5007
  // and flips one bit of byte 5016, which is enough to change the digest.
  wad_bytes[wad->contents[1].offset + 5000] ^= 0x10;
  EXPECT_FALSE(decrypt_content(wad_bytes, wad->contents[1], key, reason));
  EXPECT_NE(reason.text.find("content 00000001"), std::string::npos) << reason.text;
}

// Header fields: +0x10 ticket size, +0x14 TMD size, +0x18 data size. The ticket starts at 0x40, the TMD
// at 0x300, its signed header at 0x440.
TEST(WadReader, RefusesDamagedWadsWithTheReason) {
  // The keys are not kept: read_wad takes none, so each refusal below must come from the plain
  // headers alone.
  const auto good = write_wad(game_title(), random_key(), random_key());
  // Offsets passed here count from the TMD's signed header, which follows a 320-byte signature
  // block: 0x300 + 320 = 0x440. 0x9E is the content count and 0xA0 the boot index.
  const auto tmd_field = [](std::vector<u8>& w, u32 at, u16 value) { store_be16(&w[0x300 + 320 + at], value); };
  struct Case {
    const char* name;
    std::function<void(std::vector<u8>&)> damage;
    // A fragment of the expected message, so that a WAD refused for some other cause fails the
    // case.
    const char* reason;
  };
  // Content records start at 0xA4 of the signed header and take 36 bytes each, with the id at +0
  // and the 64-bit size at +8. Writing 0 at 0xA4 + 36 thus gives the second record the first one's
  // id. A size of 0x200000 is 2 MB, under the 64 MB limit but beyond this WAD's data, so it gets
  // the other message. The sizes near the top of their range matter because rounding 0xFFFFFFF0 up
  // to 64 in 32 bits would wrap to 0.
  const Case cases[] = {
      {"empty", [](auto& w) { w.clear(); }, "is too short to be a WAD"},
      {"not a WAD", [](auto& w) { store_be16(&w[4], 0x1234); }, "is not a WAD package"},
      {"cut in the ticket", [](auto& w) { w.resize(0x100); }, "is truncated: its header names sections past the end"},
      {"cut in the last content", [](auto& w) { w.resize(w.size() - 100); }, "is truncated: its contents end"},
      {"ticket size past the file", [](auto& w) { store_be32(&w[0x10], 0xFFFFFFFF); }, "past the end"},
      {"data size past the file", [](auto& w) { store_be32(&w[0x18], 0xFFFFFFF0); }, "is truncated"},
      {"ticket of another size", [](auto& w) { store_be32(&w[0x10], 700); }, "has a ticket of 700 bytes"},
      {"TMD of 2 bytes", [](auto& w) { store_be32(&w[0x14], 2); }, "has a TMD of 2 bytes"},
      {"unknown TMD signature", [](auto& w) { store_be32(&w[0x300], 7); }, "TMD in a format"},
      {"count past the TMD", [&](auto& w) { tmd_field(w, 0x9E, 4); }, "lists 4 contents but holds fewer"},
      {"no contents", [&](auto& w) { tmd_field(w, 0x9E, 0); }, "lists no contents"},
      {"boot index not listed", [&](auto& w) { tmd_field(w, 0xA0, 9); }, "boot content 9 is not among"},
      {"content listed twice", [&](auto& w) { store_be32(&w[0x440 + 0xA4 + 36], 0); }, "lists content 00000000 twice"},
      {"content larger than the data", [&](auto& w) { store_be64(&w[0x440 + 0xA4 + 8], 0x200000); }, "ends past"},
      {"content larger than any title's", [&](auto& w) { store_be64(&w[0x440 + 0xA4 + 8], u64{1} << 40); },
       "lists a part of 1024 GB, more than the 64 MB that one part of a title may hold: the WAD is damaged, or it "
       "is no game of this console"},
      {"content of 400 MB", [&](auto& w) { store_be64(&w[0x440 + 0xA4 + 8], u64{400} << 20); },
       "lists a part of 400 MB, more than the 64 MB"},
      {"content of 1.5 GB", [&](auto& w) { store_be64(&w[0x440 + 0xA4 + 8], u64{3} << 29); }, "lists a part of 1.5 GB"},
      {"the largest size a file can name", [&](auto& w) { store_be64(&w[0x440 + 0xA4 + 8], ~u64{0}); },
       "lists a part of 17179869184 GB"},
      {"ticket for another title", [](auto& w) { w[0x40 + 0x1DC + 7] ^= 1; }, "ticket and a TMD for different titles"},
  };
  for (const Case& c : cases) {
    // Each case damages its own copy, so no damage carries over into the next.
    auto bytes = good;
    c.damage(bytes);
    // A new reason per case keeps an earlier message from satisfying the search below.
    WadRefusal reason;
    EXPECT_FALSE(read_wad(bytes, reason)) << c.name;
    EXPECT_NE(reason.text.find(c.reason), std::string::npos) << c.name << ": " << reason.text;
  }
}

// The reader and writer share the project's own code, so a mistake common to both would pass a
// round trip. Here openssl and sha1sum judge the tool's output instead.
TEST(WadWriterTool, OutsideToolsConfirmItsContentsAgainstItsTmd) {
  SABLON_SKIP_WITHOUT_LINUX_TOOLS();  // under a fresh key each run, so no Linux run is kept for it
  using sablon::ios::testing::quoted;
  using sablon::ios::testing::run_tool;
  sablon::testing::TemporaryFolder folder{"make-wad"};
  const AesKey common = random_key();
  sablon::testing::write_text(folder.path() / "key.txt", encode_hex(common));
  // 4097 is one byte past 256 AES blocks, so the content is stored as 4112 bytes and the last
  // block is nearly all padding.
  const auto boot = sablon::testing::pattern(4097, 3);
  const auto second = sablon::testing::pattern(100, 9);
  sablon::ios::testing::write_file(folder.path() / "boot.dol", boot);
  sablon::ios::testing::write_file(folder.path() / "second.bin", second);
  const auto wad = folder.path() / "out.wad";
  const auto made =
      run_tool(fmt::format("{} 000100015342414e 3031 {} {} {} {}", MAKE_WAD, quoted(folder.path() / "key.txt"),
                           quoted(wad), quoted(folder.path() / "boot.dol"), quoted(folder.path() / "second.bin")));
  // Everything below reads out.wad, so the test stops here if the tool failed.
  ASSERT_EQ(made.status, 0) << made.output;

  // The title key from the ticket under the common key, then each content under the title key, cut to its
  // TMD size, hashed by sha1sum and compared with the TMD's digest, all by the shell's tools.
  const std::string script = fmt::format(R"sh(set -e
w={wad}; k={key}
hex() {{ xxd -p -s "$1" -l "$2" "$w" | tr -d '\n'; }}
tk=$(xxd -p -s $((0x40+0x1BF)) -l 16 "$w" | xxd -r -p | openssl enc -d -aes-128-cbc -nopad -K "$k" -iv "$(hex $((0x40+0x1DC)) 8)0000000000000000" | xxd -p | tr -d '\n')
tmd=$((0x300+320)); count=$((0x$(hex $((tmd+0x9E)) 2)))
at=$(( (0x300 + 0x$(hex $((0x14)) 4) + 63) / 64 * 64 ))
i=0
while [ $i -lt $count ]; do
  r=$((tmd+0xA4+36*i)); size=$((0x$(hex $((r+8)) 8))); index=$(hex $((r+4)) 2)
  stored=$(( (size + 15) / 16 * 16 ))
  got=$(tail -c +$((at+1)) "$w" | head -c $stored | openssl enc -d -aes-128-cbc -nopad -K "$tk" -iv "${{index}}0000000000000000000000000000" | head -c $size | sha1sum | cut -c1-40)
  [ "$got" = "$(hex $((r+16)) 20)" ] || {{ echo "content $i: $got"; exit 1; }}
  echo "content $i ok"
  at=$(( (at + stored + 63) / 64 * 64 )); i=$((i+1))
done)sh",
                                         fmt::arg("wad", quoted(wad)), fmt::arg("key", encode_hex(common)));
  // The script walks the TMD records and the data side by side. Each content starts at the next
  // multiple of 64 after the previous one's stored bytes: 4097 bytes are stored as 4112, which
  // moves the offset by 4160. The IV is the content's index followed by 14 zero bytes. A digest
  // that differs ends the script with status 1.
  const auto checked = run_tool(script);
  EXPECT_EQ(checked.status, 0) << checked.output;
  // The loop runs as often as the TMD's count says, so a count that is too small would also end
  // with status 0. This line proves that the second content was reached.
  EXPECT_NE(checked.output.find("content 1 ok"), std::string::npos) << checked.output;
  // And the reader agrees with the tools.
  WadRefusal reason;
  const auto bytes = sablon::ios::testing::file_bytes(wad);
  const auto read = read_wad(bytes, reason);
  ASSERT_TRUE(read) << reason.text;
  const auto plain = decrypt_content(bytes, read->boot_content(), title_key(*read, common), reason);
  ASSERT_TRUE(plain) << reason.text;
  EXPECT_EQ(*plain, boot);
}

// A file larger than one part of a title may hold makes no WAD: the tool says so in one sentence, with the
// limit the launcher's import refuses it by, and writes nothing. Sparse files, so nothing large is written.
TEST(WadWriterTool, RefusesAPartLargerThanTheImportTakes) {
  sablon::testing::TemporaryFolder folder{"make-wad-large"};
  sablon::testing::write_text(folder.path() / "key.txt", encode_hex(random_key()));
  sablon::ios::testing::write_file(folder.path() / "boot.dol", sablon::testing::pattern(4097, 3));
  // Growing the file changes only its length: 381 << 20 bytes, which the message below counts as
  // 381 MB.
  std::filesystem::resize_file(folder.path() / "boot.dol", u64{381} << 20);
  const auto wad = folder.path() / "out.wad";
  std::error_code error;
  // Started directly with an argument list, so no quoting is needed and the error stream can be
  // checked by itself.
  const auto made = platform::run_process(MAKE_WAD,
                                          {"000100015342414e", "3031", (folder.path() / "key.txt").string(),
                                           wad.string(), (folder.path() / "boot.dol").string()},
                                          {}, error);
  // An empty result means that the process could not be run at all, which differs from the tool's
  // own refusal with status 2.
  ASSERT_TRUE(made) << error.message();
  EXPECT_EQ(made->status, 2);
  EXPECT_NE(made->err.find("boot.dol holds 381 MB, more than the 64 MB that one part of a title may hold, so the "
                           "launcher would refuse the WAD."),
            std::string::npos)
      << made->err;
  EXPECT_FALSE(std::filesystem::exists(wad));
}

}  // namespace
}  // namespace sablon::import
