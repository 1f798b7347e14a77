// The artwork scan over a folder of pictures made by ImageMagick, its rank, the serial check that keeps
// it inside the artwork folder, and the pixel budget of one gallery.
#include "launcher/screens/game/artwork_scan.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../ios/tools.hpp"
#include "../model/model_fixture.hpp"
#include "platform/path_text.hpp"
#include "support/display_tools.hpp"
#include "support/links.hpp"
#include "temporary_folder.hpp"

namespace {

namespace fs = std::filesystem;
using sablon::testing::TemporaryFolder;

// Kept by the colour and the kind of picture, so that a build that cannot run ImageMagick takes the
// picture the Linux build made.
void make_picture(const fs::path& path, const char* colour) {
  const std::string name = "picture" + path.extension().string();
  const auto made =
      sablon::ios::testing::run_kept_tool("convert -size 8x8 xc:" + std::string(colour) + " " + name, {}, {name});
  ASSERT_EQ(made.status, 0) << made.output;
  ASSERT_EQ(made.files.size(), 1u);
  ASSERT_FALSE(made.files[0].empty()) << path;
  sablon::ios::testing::write_file(path, made.files[0]);
}

std::vector<std::string> names(const std::vector<fs::path>& paths) {
  std::vector<std::string> out;
  for (const fs::path& p : paths) out.push_back(p.filename().string());
  return out;
}

TEST(ArtworkScan, PicturesComeBestFirstWithLinksFoldersAndOthersLeftOut) {
  TemporaryFolder root("artwork");
  const fs::path dir = root.path() / "SLUS-00594";
  fs::create_directories(dir);
  make_picture(dir / "front.png", "red");
  make_picture(dir / "Back.JPG", "green");
  make_picture(dir / "disc.tga", "blue");
  make_picture(dir / "cover.png", "white");
  make_picture(dir / "art.jpeg", "black");
  std::ofstream(dir / "corrupt.png") << "not a picture";  // the loader refuses it, not the scan
  std::ofstream(dir / "notes.txt") << "x";
  SABLON_MAKE_LINK(dir / "front.png", dir / "linked_front.png");
  fs::create_directory(dir / "folder.png");
  {
    std::ofstream big(dir / "huge_front.png", std::ios::binary);
    big.seekp(static_cast<std::streamoff>(launcher_artwork::kMaxFileBytes));
    big.put('\0');  // one byte over
  }
  // Outside the serial's folder: never listed.
  make_picture(root.path() / "front.png", "red");

  const auto found = launcher_artwork::scan(root.path(), "SLUS-00594");
  EXPECT_EQ(names(found),
            (std::vector<std::string>{"front.png", "Back.JPG", "disc.tga", "art.jpeg", "corrupt.png", "cover.png"}));
  for (const fs::path& p : found) EXPECT_TRUE(p.is_absolute()) << p;
  EXPECT_TRUE(launcher_artwork::scan(root.path(), "NO-SUCH-SERIAL").empty());
}

TEST(ArtworkScan, TheSerialMustNameAFolderInside) {
  TemporaryFolder root("artwork-names");
  fs::create_directories(root.path() / "inner");
  make_picture(root.path() / "front.png", "red");
  const struct {
    std::string name;
    bool valid;
  } cases[] = {
      {"ABCD-12345", true}, {"a_b.c", true},     {std::string(64, 'x'), true},  {"", false},    {"../x", false},
      {"..", false},        {".hidden", false},  {std::string(65, 'x'), false}, {"a/b", false}, {"inner/..", false},
      {"sp ace", false},    {"\xC3\xA9", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(launcher_artwork::valid_name(c.name), c.valid) << c.name;
    if (!c.valid) {
      EXPECT_TRUE(launcher_artwork::scan(root.path() / "inner", c.name).empty()) << c.name;
    }
  }
}

TEST(ArtworkScan, Rank) {
  const std::pair<const char*, int> cases[] = {
      {"front.png", 0},
      {"/a/FRONT_cover.JPG", 0},
      {"backfront.png", 0},
      {"Back.JPG", 1},
      {"disc.tga", 2},
      {"abc.png", 3},
      {"bak", 3},
      {"disc/", 3},
      {"", 3},
      {"/x/back", 1},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(launcher_artwork::rank(path), expected) << path;
}

TEST(ArtworkScan, ThePixelBudgetSkipsWhatWouldPassItAndKeepsSmallerOnes) {
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes = {
      {4096, 4096}, {4096, 4096}, {4096, 4096}, {1, 1}, {0xFFFFFFFF, 0xFFFFFFFF}};
  EXPECT_EQ(launcher_artwork::within_budget(sizes), (std::vector<bool>{true, true, false, false, false}));
  EXPECT_EQ(launcher_artwork::within_budget({{4096, 4096}, {4096, 4095}, {4096, 1}, {1, 1}}),
            (std::vector<bool>{true, true, true, false}));
}

TEST(ArtworkScan, TheFolderIsTheHostsOrInsideTheAssets) {
  EXPECT_EQ(launcher_artwork::folder_for("/host/art", "/opt/app/assets/"), fs::path("/host/art"));
  EXPECT_EQ(launcher_artwork::folder_for("", "/opt/app/assets/"), fs::path("/opt/app/assets/artwork"));
  EXPECT_EQ(launcher_artwork::folder_for(nullptr, "/opt/app/./assets"), fs::path("/opt/app/assets/artwork"));
}

}  // namespace
