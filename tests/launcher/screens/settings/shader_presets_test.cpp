// The shader preset scan over a real folder tree: which files count, their names and order (checked
// against `LC_ALL=C sort`), links, and the stored forms of a chosen preset.
#include "launcher/screens/settings/shader_presets.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "../../model/model_fixture.hpp"
#include "platform/path_text.hpp"
#include "support/links.hpp"
#include "temporary_folder.hpp"

namespace {

using sablon::testing::TemporaryFolder;
using sablon::testing::tool_output;
namespace fs = std::filesystem;

// Creates the missing parent folders first, because an ofstream makes the file but not the folders
// above it.
void touch(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "// shader\n";
}

std::vector<std::string> names(const std::vector<ShaderPresetEntry>& list) {
  std::vector<std::string> out;
  for (const auto& entry : list) out.push_back(entry.name);
  return out;
}

TEST(ShaderPresets, ListsOnlyVisibleGlslFilesByNameInByteOrder) {
  TemporaryFolder root("shaders");
  // Eight names should come out of this tree: a.GLSLP counts despite its capitals, while c.slangp
  // and d.glslp.txt fail on their last extension, and a leading "_" or "." hides a file or a whole
  // folder.
  for (const char* file :
       {"a.GLSLP", "b.glsl", "c.slangp", "d.glslp.txt", "_shared/x.glslp", ".git/y.glslp", "crt/_base.glslp",
        "crt/x.glslp", "crt/crt-royale.glslp", "Zed.glsl", "alpha.glsl", "my_look/soft-edge.glslp"}) {
    touch(root.path() / file);
  }
  // A directory with a matching extension must not be listed as a preset.
  fs::create_directory(root.path() / "folder.glsl");
  TemporaryFolder elsewhere("linked");
  touch(elsewhere.path() / "far.glslp");
  // The linked folder is not entered, so far.glslp is missing from the expected names; the linked
  // file below is listed under its own name, "Link To B".
  SABLON_MAKE_LINK(elsewhere.path(), root.path() / "linked");
  SABLON_MAKE_LINK(root.path() / "b.glsl", root.path() / "link-to-b.glsl");

  std::vector<ShaderPresetEntry> list;
  scan_shader_presets(root.path(), &list);
  const std::vector<std::string> expected = {
      "A", "Alpha", "B", "Crt Crt Royale", "Crt X", "Link To B", "My Look Soft Edge", "Zed"};
  std::vector<std::string> got = names(list);
  // The set of names is compared on a sorted copy, so a wrong order shows up only in the sort
  // check further down.
  std::vector<std::string> unordered = got;
  std::sort(unordered.begin(), unordered.end());
  EXPECT_EQ(unordered, expected);

  std::string lines;
  for (const auto& name : got) lines += name + "\n";
  const fs::path listing = root.path() / "_names";
  // The listing is written after the scan, so it cannot affect the result.
  std::ofstream(listing) << lines;
  EXPECT_EQ(tool_output("LC_ALL=C sort '" + listing.string() + "'"), lines);
  for (const auto& entry : list) {
    EXPECT_TRUE(entry.path.starts_with(root.path().generic_string() + "/")) << entry.path;
    EXPECT_EQ(entry.path.find('\\'), std::string::npos);
  }
}

TEST(ShaderPresets, AMissingFolderGivesAnEmptyList) {
  // The stale entry proves that a failed scan empties the list instead of leaving or appending to
  // it.
  std::vector<ShaderPresetEntry> list = {{"stale", "/x"}};
  scan_shader_presets("/nonexistent/sablon/shaders", &list);
  EXPECT_TRUE(list.empty());
  TemporaryFolder root("shaders");
  touch(root.path() / "plain-file");
  scan_shader_presets(root.path() / "plain-file", &list);
  EXPECT_TRUE(list.empty());
}

TEST(ShaderPresets, NamesCapitaliseEachWordAndKeepTheRest) {
  EXPECT_EQ(shader_preset_name("crt/crt-royale.glslp"), "Crt Crt Royale");
  // Each separator becomes its own space, so two underscores give two spaces.
  EXPECT_EQ(shader_preset_name("lcd__grid.glsl"), "Lcd  Grid");
  // Only the last extension is dropped, so ".v2" stays, and capitals already present are kept.
  EXPECT_EQ(shader_preset_name("x/NTSC-mode.v2.glslp"), "X NTSC Mode.v2");
  EXPECT_EQ(shader_preset_name(sablon::platform::path_from_utf8("caf\xc3\xa9-b.glsl")), "Caf\xc3\xa9 B");
}

TEST(ShaderPresets, AStoredPathInAnotherFormStillMatchesAndChoicesStoreTheirForms) {
  TemporaryFolder root("shaders");
  touch(root.path() / "crt/x.glslp");
  const std::string preset = (root.path() / "crt/x.glslp").generic_string();
  const fs::path before = fs::current_path();
  // The relative forms below resolve against the working directory, which is process-wide and so
  // is put back afterwards.
  fs::current_path(root.path());
  EXPECT_TRUE(shader_path_matches(preset, "crt/x.glslp"));
  EXPECT_TRUE(shader_path_matches(preset, "./crt/../crt/x.glslp"));
  EXPECT_FALSE(shader_path_matches(preset, "crt/y.glslp"));
  EXPECT_FALSE(shader_path_matches(preset, ""));
  EXPECT_FALSE(shader_path_matches(preset, nullptr));
  EXPECT_EQ(shader_preset_stored_path(preset, false, root.path()), "crt/x.glslp");
  fs::current_path(before);

  static std::string s_root;
  // The lambda captures nothing, so it can convert to a plain function pointer, and reads the root
  // from a static; assigning separately refreshes it on a repeated run.
  s_root = root.path().string();
  const auto below_assets = [](const char* stored) {
    const std::string text = stored;
    // The prefix has 15 characters; cutting 14 keeps its final slash, so
    // "assets/shaders/crt/x.glslp" becomes the root plus "/crt/x.glslp".
    return text.starts_with("assets/shaders/") ? s_root + text.substr(14) : text;
  };
  EXPECT_TRUE(shader_path_matches(preset, "assets/shaders/crt/x.glslp", below_assets));
  // Without the mapping, the same stored text does not reach the preset.
  EXPECT_FALSE(shader_path_matches(preset, "assets/shaders/crt/x.glslp"));
  EXPECT_EQ(shader_preset_stored_path(preset, true, root.path()), "assets/shaders/crt/x.glslp");
}

}  // namespace
