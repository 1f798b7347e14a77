// The user's common key: the two file forms, the owner-only store, and messages that name the file only.
#include "import/common_key.hpp"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "../ios/tools.hpp"
#include "import/hex_text.hpp"
#include "import/title_install.hpp"
#include "platform/file.hpp"
#include "support/permission_bits.hpp"
#include "support/temporary_folder.hpp"
#include "wad_fixture.hpp"

namespace sablon::import {
namespace {

using sablon::testing::TemporaryFolder;

std::vector<u8> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(CommonKey, TakesSixteenBytesOrThirtyTwoHexDigits) {
  const AesKey key = testing::random_key();
  std::string reason;
  EXPECT_EQ(parse_common_key(key, reason), key);
  const std::string hex = encode_hex(key);
  std::string upper = hex;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& text : {hex, upper, hex + "\n", hex + "\r\n", hex + "  \n", " " + hex, "\t " + hex + "\n"})
    EXPECT_EQ(parse_common_key(bytes_of(text), reason), key) << text;

  struct Bad {
    std::string text;
    const char* reason;
  };
  const Bad bad[] = {{"", "holds 0 bytes"},
                     {std::string(15, 'a'), "holds 15 bytes"},
                     {std::string(17, 'a'), "holds 17 bytes"},
                     {hex.substr(0, 31), "holds 31 bytes"},
                     {hex + "0", "holds 33 bytes"},
                     {hex.substr(0, 30) + "zz", "is not 32 hexadecimal digits"},
                     {hex.substr(0, 16) + " " + hex.substr(17), "is not 32 hexadecimal digits"}};
  for (const Bad& b : bad) {
    EXPECT_FALSE(parse_common_key(bytes_of(b.text), reason)) << b.text;
    EXPECT_NE(reason.find(b.reason), std::string::npos) << b.text << ": " << reason;
  }
}

TEST(CommonKey, IsStoredOwnerOnlyInAnOwnerOnlyFolderAndNeverQuoted) {
  TemporaryFolder folder{"key"};
  const auto user = folder.path() / "user";
  std::filesystem::create_directory(user);
#ifndef _WIN32
  ::chmod(user.c_str(), 0755);
#endif
  const AesKey key = testing::random_key();
  std::string sentence;
  ASSERT_TRUE(store_common_key(user, key, sentence)) << sentence;
  sablon::testing::expect_permission_bits(user, 0700u);
  sablon::testing::expect_permission_bits(user / kCommonKeyFile, 0600u);
  EXPECT_EQ(sablon::testing::read_text(user / kCommonKeyFile), std::string(key.begin(), key.end()));
  EXPECT_EQ(load_common_key(user, sentence), key);

  // A replacement that fails on the way leaves the stored key.
  {
    platform::ScopedReplaceFault fault{platform::ReplaceStep::Rename};
    EXPECT_FALSE(store_common_key(user, testing::random_key(), sentence));
  }
  EXPECT_EQ(load_common_key(user, sentence), key);
  EXPECT_NE(sentence.find(kCommonKeyFile), std::string::npos) << sentence;

  // A key file that is nearly right is refused by name; neither its bytes nor their digits are quoted.
  const std::string hex = encode_hex(key);
  sablon::testing::write_text(folder.path() / "chosen.txt", hex + "g");
  EXPECT_FALSE(read_common_key(folder.path() / "chosen.txt", sentence));
  EXPECT_NE(sentence.find("chosen.txt"), std::string::npos);
  EXPECT_EQ(sentence.find(hex.substr(0, 8)), std::string::npos) << sentence;
  sablon::testing::write_text(user / kCommonKeyFile, hex.substr(0, 20));
  EXPECT_FALSE(load_common_key(user, sentence));
  EXPECT_EQ(sentence.find(hex.substr(0, 8)), std::string::npos) << sentence;
  std::filesystem::remove(user / kCommonKeyFile);
  EXPECT_FALSE(load_common_key(user, sentence));
  EXPECT_NE(sentence.find("No common key is set"), std::string::npos) << sentence;
}

// A key is proved against the installed title before it takes the kept key's place: a wrong one would only
// show at the next import, as a digest that does not match, with the good key gone.
TEST(CommonKey, AKeyThatDoesNotOpenTheInstalledTitleLeavesTheKeptOne) {
  TemporaryFolder folder{"key-check"};
  const auto user = folder.path() / "user";
  std::filesystem::create_directory(user);
  const AesKey good = testing::random_key();
  std::string sentence;
  ASSERT_TRUE(store_common_key(user, testing::random_key(), sentence)) << "nothing to prove a key against yet";
  ASSERT_TRUE(store_common_key(user, good, sentence)) << sentence;
  const auto wad = folder.path() / "game.wad";
  sablon::ios::testing::write_file(wad, write_wad(testing::game_title(), good, testing::random_key()));
  ASSERT_TRUE(import_game_wad({.wad = wad,
                               .user_folder = user,
                               .title_id = testing::kGameTitle,
                               .uid = testing::kGameUser,
                               .gid = testing::kGameGroup},
                              good, sentence))
      << sentence;

  EXPECT_FALSE(store_common_key(user, testing::random_key(), sentence));
  EXPECT_EQ(sentence,
            "This common key does not open the installed game (game.wad), so it is not the console's common key and "
            "the key kept before stays as it was.");
  EXPECT_EQ(load_common_key(user, sentence), good);
  EXPECT_TRUE(store_common_key(user, good, sentence)) << sentence;

  // With the WAD gone there is nothing left to prove a key against, and the user's choice stands.
  std::filesystem::remove(wad);
  const AesKey other = testing::random_key();
  EXPECT_TRUE(store_common_key(user, other, sentence)) << sentence;
  EXPECT_EQ(load_common_key(user, sentence), other);
}

}  // namespace
}  // namespace sablon::import
