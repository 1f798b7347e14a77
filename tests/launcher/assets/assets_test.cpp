// The game's assets folder, the text hook, and the mod features and packages the pages list.
#include "launcher/shell/assets.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "launcher/shell/mod_visibility.hpp"
#include "launcher_host/launcher_host.hpp"
#include "support/temporary_folder.hpp"

namespace {

using sablon::testing::LauncherTestHost;

// Fills the output with question marks first, so a missing terminator shows as a length that
// differs from the returned count. The default size of 4096 leaves ample room for the temporary
// folders used here.
std::string resolve(const std::string& folder, u64 size = 4096) {
  std::string out(size, '?');
  const u64 n = launcher_assets_dir_resolve(folder.c_str(), out.data(), size);
  EXPECT_EQ(n, std::strlen(out.c_str()));
  return out.c_str();
}

TEST(LauncherAssetsFolder, PrefersTheAssetsSubfolderAndDropsTrailingSeparators) {
  // One folder gets an assets subfolder and the other none, so both outcomes are seen: the
  // subfolder when it exists, otherwise the folder itself.
  sablon::testing::TemporaryFolder with("assets-with"), without("assets-without");
  std::filesystem::create_directories(with.path() / "assets");
  const std::string a = with.path().string(), b = without.path().string();
  EXPECT_EQ(resolve("/"), "/") << "at least one character stays";
  EXPECT_EQ(resolve(a + "/"), a + "/assets");
  // Slashes and backslashes are both dropped, even when they are mixed.
  EXPECT_EQ(resolve(b + "//\\"), b);
  // The last text resolved answers from the cache without looking again.
  std::filesystem::create_directories(without.path() / "assets");
  EXPECT_EQ(resolve(b + "//\\"), b);
  // The cache compares the text as it was given. Without the separators this is another text, so
  // the folder is looked at again and the new assets subfolder is found.
  EXPECT_EQ(resolve(b), b + "/assets");
  // Too small an output, or too long a folder, gives 0 and an empty output.
  EXPECT_EQ(resolve(b, b.size() + 7), "");
  // The size above is one byte short: /assets adds seven characters and the terminator one more.
  // Here 4096 characters leave no room for a terminator in an output of 4096.
  EXPECT_EQ(resolve(std::string(4096, 'a')), "");
  // Holds text beforehand, so that the clearing of the output can be seen.
  char out[4] = "xyz";
  EXPECT_EQ(launcher_assets_dir_resolve(nullptr, out, sizeof out), 0u);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(launcher_assets_dir_resolve("", out, 0), 0u);
}

TEST(LauncherTexts, AnswerThemselvesInEnglish) {
  const char* text = "Play";
  // Compares pointers, not characters: the very text passed in comes back, not a copy.
  EXPECT_EQ(launcher_i18n_text(text), text);
  EXPECT_STREQ(launcher_i18n_text(nullptr), "");
  EXPECT_STREQ(launcher_i18n_language(), "en");
}

// Builds the feature id from the package id, so pack.a gives pack.a.f, and two features of one
// package share an id. The visibility checks do not need them to differ.
TrelkLauncherCModFeature feature(const char* package, int hidden, int enabled) {
  TrelkLauncherCModFeature f{};
  std::snprintf(f.package_id, sizeof f.package_id, "%s", package);
  std::snprintf(f.id, sizeof f.id, "%s.f", package);
  f.hidden = hidden;
  f.enabled = enabled;
  return f;
}

TEST(LauncherModVisibility, HiddenFeaturesShowOnlyWhenEnabledAndNotConcealed) {
  LauncherTestHost host("psx");
  host.mods.conceal_hidden = 0;
  const auto hidden_off = feature("pack.a", 1, 0), hidden_on = feature("pack.a", 1, 1), plain = feature("pack.b", 0, 0);
  // Neither hidden nor switched off, yet it must not be listed: the runtime's own settings package
  // is left out by its id.
  const auto runtime = feature("psx.runtime.settings", 0, 1);
  EXPECT_FALSE(launcher_mod_feature_listed(&host.mods, &hidden_off));
  EXPECT_TRUE(launcher_mod_feature_listed(&host.mods, &hidden_on));
  // Without a provider nothing asks for concealment, so an enabled hidden feature is listed.
  EXPECT_TRUE(launcher_mod_feature_listed(nullptr, &hidden_on));
  EXPECT_TRUE(launcher_mod_feature_listed(&host.mods, &plain));
  EXPECT_FALSE(launcher_mod_feature_listed(&host.mods, &runtime));
  EXPECT_FALSE(launcher_mod_feature_concealed(&host.mods, &hidden_on));
  host.mods.conceal_hidden = 1;
  EXPECT_FALSE(launcher_mod_feature_listed(&host.mods, &hidden_on));
  EXPECT_TRUE(launcher_mod_feature_concealed(&host.mods, &hidden_on));
  // Concealment concerns hidden features alone; a plain one is untouched by the setting.
  EXPECT_FALSE(launcher_mod_feature_concealed(&host.mods, &plain));
}

TEST(LauncherModVisibility, PackagesOfOnlyHiddenFeaturesGoWhenConcealed) {
  LauncherTestHost host("psx");
  for (const auto& f : {feature("pack.a", 1, 1), feature("pack.a", 1, 0), feature("pack.b", 1, 1),
                        feature("pack.b", 0, 1), feature("psx.runtime.settings", 0, 1)})
    host.add_record("mods.feature_get", f);
  host.mods.conceal_hidden = 1;
  EXPECT_FALSE(launcher_mod_package_listed(&host.mods, "pack.a"));
  EXPECT_TRUE(launcher_mod_package_listed(&host.mods, "pack.b"));
  EXPECT_TRUE(launcher_mod_package_listed(&host.mods, "pack.none")) << "a package with no features is listed";
  // Of the five features only the plain one of pack.b is left while hidden ones are concealed.
  // With concealment off the enabled hidden ones of pack.a and pack.b join it, which makes 3; the
  // disabled one and the runtime settings still do not count.
  EXPECT_EQ(launcher_mod_listed_feature_count(&host.mods), 1);
  host.mods.conceal_hidden = 0;
  EXPECT_TRUE(launcher_mod_package_listed(&host.mods, "pack.a"));
  EXPECT_EQ(launcher_mod_listed_feature_count(&host.mods), 3);
  EXPECT_TRUE(launcher_mod_package_listed(nullptr, "pack.a"));
}

// The loop stops at 8, the number of patterns it may fill, while filter_count keeps the number
// asked for. That lets a test ask for 9 without writing past the array.
TrelkLauncherCModTextPath description(const char* text, int patterns) {
  TrelkLauncherCModTextPath d{};
  std::snprintf(d.filter_description, sizeof d.filter_description, "%s", text);
  d.filter_count = patterns;
  for (int i = 0; i < patterns && i < 8; ++i) std::snprintf(d.filter_patterns[i], 64, "*.t%d", i);
  return d;
}

TEST(LauncherModTextPaths, RegistersReplacesRemovesAndStopsAt128) {
  LauncherTestHost host("psx");
  const auto* p = &host.mods;
  const auto first = description("Text files", 2), second = description("Other", 1);
  EXPECT_TRUE(trelk_launcher_register_mod_text_path_v1(p, "pack", nullptr, "opt", &first));
  TrelkLauncherCModTextPath out;
  EXPECT_TRUE(trelk_launcher_get_mod_text_path_v1(p, "pack", "", "opt", &out)) << "a null feature id is empty";
  EXPECT_STREQ(out.filter_description, "Text files");
  // The same package, feature and option replace the earlier entry and take no second place, which
  // the count to 128 below depends on.
  EXPECT_TRUE(trelk_launcher_register_mod_text_path_v1(p, "pack", "", "opt", &second));
  EXPECT_TRUE(trelk_launcher_get_mod_text_path_v1(p, "pack", nullptr, "opt", &out));
  EXPECT_STREQ(out.filter_description, "Other");

  // From here each registration breaks one rule: nine patterns, an empty pattern, a description
  // without a terminator, an empty package id and one of 96 characters.
  auto bad = description("x", 9);
  EXPECT_FALSE(trelk_launcher_register_mod_text_path_v1(p, "pack", "f", "opt", &bad));
  bad = description("x", 1);
  bad.filter_patterns[0][0] = '\0';
  EXPECT_FALSE(trelk_launcher_register_mod_text_path_v1(p, "pack", "f", "opt", &bad));
  bad = description("x", 0);
  std::memset(bad.filter_description, 'x', sizeof bad.filter_description);
  EXPECT_FALSE(trelk_launcher_register_mod_text_path_v1(p, "pack", "f", "opt", &bad));
  EXPECT_FALSE(trelk_launcher_register_mod_text_path_v1(p, "", "f", "opt", &first));
  EXPECT_FALSE(trelk_launcher_register_mod_text_path_v1(p, std::string(96, 'p').c_str(), "f", "opt", &first));

  // Starts at 1 because opt already holds a place: 127 more make 128. The refused registrations
  // above must not have used any.
  for (int i = 1; i < 128; ++i)
    EXPECT_TRUE(trelk_launcher_register_mod_text_path_v1(p, "pack", nullptr, std::to_string(i).c_str(), &first)) << i;
  EXPECT_FALSE(trelk_launcher_register_mod_text_path_v1(p, "pack", nullptr, "one more", &first));
  // A null description removes the entry, and the freed place is what lets one more succeed below.
  EXPECT_TRUE(trelk_launcher_register_mod_text_path_v1(p, "pack", nullptr, "opt", nullptr)) << "removal";
  EXPECT_FALSE(trelk_launcher_get_mod_text_path_v1(p, "pack", nullptr, "opt", &out));
  EXPECT_EQ(out.filter_count, 0) << "the output is cleared";
  EXPECT_TRUE(trelk_launcher_register_mod_text_path_v1(p, "pack", nullptr, "one more", &first));
  trelk_launcher_unregister_mod_text_paths(p);
  // The output may be null when the caller only wants to know whether an entry exists.
  EXPECT_FALSE(trelk_launcher_get_mod_text_path_v1(p, "pack", nullptr, "1", nullptr));
}

TEST(LauncherModTextPaths, ChosenPathGoesToTheFeatureOrPackageSetter) {
  LauncherTestHost host("psx");
  host.answer("mods.feature_set_option", 1);
  EXPECT_TRUE(launcher_mod_text_path_set(&host.mods, "pack", "feat", "opt", "/a/b.txt"));
  // An empty feature id sends the path to the package setter. No answer was scripted for that one,
  // so it returns 0 and the call fails, but the count below shows that it was reached.
  EXPECT_FALSE(launcher_mod_text_path_set(&host.mods, "pack", "", "opt", "/a/b.txt")) << "the package setter said no";
  ASSERT_EQ(host.calls("mods.feature_set_option").size(), 1u);
  EXPECT_EQ(host.calls("mods.feature_set_option")[0].args[4], "/a/b.txt");
  EXPECT_EQ(host.count("mods.package_set_option"), 1u);
  // A path of 128 characters is too long and is refused, as is a call without a provider.
  EXPECT_FALSE(launcher_mod_text_path_set(&host.mods, "pack", "feat", "opt", std::string(128, 'p').c_str()));
  EXPECT_FALSE(launcher_mod_text_path_set(nullptr, "pack", "feat", "opt", "/a"));
}

}  // namespace
