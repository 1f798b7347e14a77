// The rules behind the mods and settings pages: list order and search, settings packages, number
// snapping at the 64-bit limits, binding texts, picker filters and file-type lists, and folder URLs
// checked against Python's own quoting.
#include "launcher/screens/settings/mod_rules.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "../../model/model_fixture.hpp"
#include "platform/path_text.hpp"
#include "support/display_tools.hpp"
#include "temporary_folder.hpp"

namespace {

using sablon::testing::TemporaryFolder;

template <std::size_t N>
void put(char (&field)[N], const char* text) {
  // Cuts the text to N - 1 characters and always ends it with a zero byte. The "%s" keeps percent
  // signs in the text from being read as a format.
  std::snprintf(field, N, "%s", text);
}

ModFeatureListItem item(const char* group, const char* id, const char* name, const char* package = "pkg") {
  ModFeatureListItem row{};
  put(row.feature.group, group);
  put(row.feature.id, id);
  put(row.feature.name, name);
  put(row.feature.package_id, package);
  return row;
}

// Numbers the rows by their place in the input, then gives the sorted order as "package/id" texts.
// The rows are taken by value, so the caller's list stays as it was.
std::vector<std::string> sorted_ids(std::vector<ModFeatureListItem> rows) {
  for (std::size_t k = 0; k < rows.size(); ++k) rows[k].index = static_cast<s32>(k);
  mod_sort_feature_rows(&rows);
  std::vector<std::string> ids;
  for (const auto& row : rows) ids.push_back(std::string(row.feature.package_id) + "/" + row.feature.id);
  return ids;
}

TEST(ModFeatureOrder, AdvancedLastThenGroupDebugServerLastThenNamePackageAndId) {
  // The empty group comes before "Zeta", and "Advanced" goes last despite its letter. Inside
  // "Zeta", debug-server is named "A" and would lead by name, yet it follows "B" and "Z".
  EXPECT_EQ(sorted_ids({item("Advanced", "adv", "A"), item("Zeta", "z", "Z"), item("", "gen", "G"),
                        item("Zeta", "debug-server", "A"), item("Zeta", "alpha", "B")}),
            (std::vector<std::string>{"pkg/gen", "pkg/alpha", "pkg/z", "pkg/debug-server", "pkg/adv"}));
  // Group, name and id are equal here, so the package alone decides.
  EXPECT_EQ(sorted_ids({item("G", "same", "N", "pkg.b"), item("G", "same", "N", "pkg.a")}),
            (std::vector<std::string>{"pkg.a/same", "pkg.b/same"}));
  // Rows that compare equal keep their provider order.
  std::vector<ModFeatureListItem> twins;
  // Common std::sort implementations handle short ranges by insertion, which keeps equal rows in
  // order by chance; forty rows go beyond that.
  for (int k = 0; k < 40; ++k) twins.push_back(item(k % 2 ? "B" : "A", "twin", "N"));
  for (std::size_t k = 0; k < twins.size(); ++k) twins[k].index = static_cast<s32>(39 - k);
  // Indexes were given as 39 down to 0, so after the reversal each row's index equals its place:
  // 0, 1, 2 and so on.
  std::reverse(twins.begin(), twins.end());
  mod_sort_feature_rows(&twins);
  for (std::size_t k = 1; k < twins.size(); ++k) {
    // Only neighbours of one group are compared, as the index may fall where group A ends and B
    // begins.
    if (std::string_view(twins[k - 1].feature.group) == twins[k].feature.group) {
      EXPECT_LT(twins[k - 1].index, twins[k].index);
    }
  }
}

TEST(ModFeatureOrder, FieldsFilledToTheirLastByteCompareWithinTheirField) {
  ModFeatureListItem a = item("G", "x", "N"), b = item("G", "x", "N");
  // No zero byte is left in the name, so a comparison that looks for one would run on into the
  // following fields. Bounded to the field, the names tie and the ids decide, x before y.
  std::memset(a.feature.name, 'n', sizeof a.feature.name);
  std::memset(b.feature.name, 'n', sizeof b.feature.name);
  b.feature.id[0] = 'y';  // the next field after name differs only beyond the name's end
  // A row must not come before itself; std::sort and its kin require this of their ordering.
  EXPECT_FALSE(mod_feature_less(a, a));
  EXPECT_TRUE(mod_feature_less(a, b));
  EXPECT_FALSE(mod_feature_less(b, a));
}

TEST(ModSearch, MatchesAcrossFieldsWithoutCaseAndFindsTheStabilityWord) {
  TrelkLauncherCModFeature f{};
  put(f.name, "Wide View");
  put(f.id, "wide");
  put(f.status_text, "Enabled");
  f.stability = 1;
  // The fields are joined by blanks, so a search may span two of them: "view wide" takes the end
  // of the name and the start of the id, "enabled exp" the status and the start of the stability
  // word.
  for (const char* hit : {"", "wide view", "ENABLED", "view wide", "experimental", "enabled exp"}) {
    EXPECT_TRUE(mod_feature_text_matches(hit, f)) << hit;
  }
  // The search text is used as typed: a missing blank is not made up for, and leading blanks are
  // not trimmed.
  for (const char* miss : {"developer", "wideview", "  wide"}) EXPECT_FALSE(mod_feature_text_matches(miss, f)) << miss;

  TrelkLauncherCModPackage p{};
  put(p.name, "Camera");
  put(p.author, "Ann");
  EXPECT_FALSE(mod_text_matches("camera ann", p));  // the empty id leaves two blanks: "Camera  Ann "
  EXPECT_TRUE(mod_text_matches("camera  ann", p));
  // An empty search matches everything, even a package with no text at all.
  EXPECT_TRUE(mod_text_matches("", TrelkLauncherCModPackage{}));
}

TEST(ModSettingsGroups, OnlyTheSevenSettingsPackagesHaveAGroup) {
  EXPECT_STREQ(launcher_settings_group("psx.enhancement.pgxp"), "Display");
  EXPECT_STREQ(launcher_settings_group("psx.feature.rewind"), "General");
  EXPECT_STREQ(launcher_settings_group("psx.runtime.settings"), "Runtime");
  // The id must match as a whole; the beginning of a known id has no group. A null id gets the
  // same answer as an unknown one.
  EXPECT_EQ(launcher_settings_group("psx.enhancement"), nullptr);
  EXPECT_EQ(launcher_settings_group("wii.game"), nullptr);
  EXPECT_EQ(launcher_settings_group(nullptr), nullptr);
}

TEST(ModNumbers, ParseClampAndSnapOntoTheStepGridFromMin) {
  constexpr s64 lo = INT64_MIN, hi = INT64_MAX;
  // A well-formed number outside the range is clamped, while a text that is empty, has trailing
  // characters or overflows gives min. So 9223372036854775808, one past the largest value, gives 7
  // and not the maximum.
  const struct {
    const char* text;
    s64 min, max;
    s64 parsed;
  } parses[] = {
      {"50", 0, 100, 50},
      {"-5", 0, 100, 0},
      {"12x", 3, 100, 3},
      {"", 3, 100, 3},
      {"-9223372036854775808", lo, hi, lo},
      {"9223372036854775807", lo, hi, hi},
      {"9223372036854775808", 7, hi, 7},
      {"+4", 0, 9, 4},
      {"-", 1, 9, 1},
      {"%d##", -2, 9, -2},
  };
  for (const auto& c : parses) EXPECT_EQ(mod_number_value(c.text, c.min, c.max), c.parsed) << c.text;

  // Snapping goes down to the grid that starts at min, not to the nearest point: -3 from -10 is 7,
  // which holds one whole step of 4, so the result is -6 although -2 is closer. A step of 0 leaves
  // the value alone.
  const struct {
    s64 value, min, max, step, snapped;
  } snaps[] = {
      {50, 0, 100, 7, 49},
      {100, 0, 100, 7, 98},
      {7, 0, 100, 0, 7},
      {-3, -10, 10, 4, -6},
      // Ranges wider than half the 64-bit span: the difference from min does not fit a signed value.
      {hi, lo, hi, 1, hi},
      {hi, lo, hi, 2, hi - 1},
      {hi, lo, hi, 3, hi},      // 2^64 - 1 = 3 * 6148914691236517205
      {0, lo, hi, 1000, -808},  // 2^63 = 9223372036854775808 ends in 808
      {lo, lo, hi, 5, lo},
      {hi, lo, hi, hi, hi - 1},  // 2^64 - 1 = 2 * (2^63 - 1) + 1
  };
  // The wide rows need the distance from min as an unsigned value. For 0 it is
  // 9223372036854775808; in steps of 1000 the remainder is 808, hence -808.
  for (const auto& c : snaps) {
    EXPECT_EQ(mod_number_snap(c.value, c.min, c.max, c.step), c.snapped) << c.value << " step " << c.step;
  }
}

TEST(ModNumbers, SliderKindsAndDecimalsFollowTheRange) {
  TrelkLauncherCModOption o{};
  o.slider = 1;
  o.min = 0;
  o.max = 250;
  o.scale = 100;
  EXPECT_EQ(mod_number_control(o), ModNumberControl::kDecimalSlider);
  // A double holds every whole number exactly up to 2^53. With a scale of 100 this range falls
  // back to stepping, while with a scale of 1 it still gets a slider.
  o.max = s64{1} << 53;
  EXPECT_EQ(mod_number_control(o), ModNumberControl::kStepped);
  o.scale = 1;
  EXPECT_EQ(mod_number_control(o), ModNumberControl::kIntegerSlider);
  // The range now spans more than 2^63, which is too wide even for the whole-number slider.
  o.min = INT64_MIN;
  EXPECT_EQ(mod_number_control(o), ModNumberControl::kStepped);
  o.slider = 0;
  EXPECT_EQ(mod_number_control(o), ModNumberControl::kStepped);
  // Every row fits the smallest d for which 2 * 10^d is greater than the scale: 19 is below 20 and
  // needs one decimal, 20 is not and needs two. For INT64_MAX that product is 2 * 10^19, more than
  // 64 bits hold.
  for (auto [scale, decimals] :
       {std::pair<s64, int>{2, 1}, {19, 1}, {20, 2}, {100, 2}, {199, 2}, {200, 3}, {INT64_MAX, 19}}) {
    EXPECT_EQ(mod_slider_decimals(scale), decimals) << scale;
  }
}

// Scancode 7 has an empty name, to test a key that is valid but cannot be named.
const char* key_names(int scancode) { return scancode == 4 ? "A" : scancode == 7 ? "" : "Other"; }

TEST(ModBindings, SlotsButtonTextsAndTheStoredValue) {
  ModBindingSlots s = mod_binding_slots("key:4,none,mouse:3");
  EXPECT_EQ(mod_binding_button_text(s.slot[0], key_names), "A");
  EXPECT_EQ(mod_binding_button_text(s.slot[1], key_names), "Add...");
  EXPECT_EQ(mod_binding_button_text(s.slot[2], key_names), "Right mouse");
  // Trailing "none" slots are dropped when joining: with the last two unset only "key:4" is
  // stored.
  s.slot[2] = "none";
  EXPECT_EQ(mod_binding_join(s), "key:4");

  // An empty value leaves the first slot empty, not "none", and a fourth entry is lost. A "none"
  // in front of a used slot is kept, so that key:9 stays in the third. Empty slots are not "none",
  // so ",," comes back unchanged.
  const struct {
    const char* value;
    const char* slots[3];
    const char* stored;
  } cases[] = {
      {"", {"", "none", "none"}, ""},
      {"wheel:up,wheel:down", {"wheel:up", "wheel:down", "none"}, "wheel:up,wheel:down"},
      {"a,b,c,d", {"a", "b", "c"}, "a,b,c"},
      {"none,none,key:9", {"none", "none", "key:9"}, "none,none,key:9"},
      {",,", {"", "", ""}, ",,"},
  };
  for (const auto& c : cases) {
    const ModBindingSlots slots = mod_binding_slots(c.value);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(slots.slot[k], c.slots[k]) << c.value << " slot " << k;
    EXPECT_EQ(mod_binding_join(slots), c.stored);
  }
  // A text that cannot be named is shown as stored: numbers outside 1 to 511 for keys or 1 to 5
  // for buttons, trailing characters, and key 7 with its empty name.
  for (const char* odd : {"key:0", "key:512", "key:07x", "key:7", "mouse:6", "mouse:", "mouse:-1", "%s##x"}) {
    EXPECT_EQ(mod_binding_button_text(odd, key_names), odd);
  }
  // Without a name function even a valid key shows its stored text.
  EXPECT_EQ(mod_binding_button_text("key:511", nullptr), "key:511");
}

TEST(ModBindings, CaptureTextsOfKeysButtonsAndTheWheel) {
  EXPECT_EQ(mod_binding_key_text(4), "key:4");
  EXPECT_EQ(mod_binding_key_text(511), "key:511");
  // Zero and 512 lie just outside the accepted scancodes and give an empty text, so there is
  // nothing to store.
  EXPECT_EQ(mod_binding_key_text(0), "");
  EXPECT_EQ(mod_binding_key_text(512), "");
  EXPECT_EQ(mod_binding_mouse_text(5), "mouse:5");
  EXPECT_EQ(mod_binding_mouse_text(6), "");
  EXPECT_EQ(mod_binding_wheel_text(1.0f, false), "wheel:up");
  // The second argument swaps the direction.
  EXPECT_EQ(mod_binding_wheel_text(1.0f, true), "wheel:down");
  // Only the sign counts, so half a notch is enough. Zero and NAN are neither above nor below zero
  // and give no text.
  EXPECT_EQ(mod_binding_wheel_text(-0.5f, false), "wheel:down");
  EXPECT_EQ(mod_binding_wheel_text(0.0f, false), "");
  EXPECT_EQ(mod_binding_wheel_text(NAN, false), "");
}

TEST(ModFileTypes, PatternsListsAndTheirTexts) {
  // This splitter drops empty entries and the leading comma but keeps blanks, as in " *.jpg"; the
  // trimmed one also strips spaces and tabs and drops entries made only of them.
  EXPECT_EQ(mod_extension_patterns(",,*.png,, *.jpg,"), (std::vector<std::string>{"*.png", " *.jpg"}));
  EXPECT_EQ(trimmed_extension_patterns(" *.png\t, ,\t*.jpg ,"), (std::vector<std::string>{"*.png", "*.jpg"}));
  EXPECT_TRUE(mod_extension_patterns(nullptr).empty());
  // Repeated types are dropped without regard to case and the first spelling stays. A lone "*"
  // beside real types adds the note about other names, while wildcards alone, or no entry at all,
  // mean any file.
  const struct {
    const char* extensions;
    const char* text;
  } cases[] = {
      {"*.PNG,*.png,*", ".PNG (other filenames also shown)"},
      {"", "Any file"},
      {",,,", "Any file"},
      {"*,*.*", "Any file"},
      {"*.iso,data.bin,*.ISO", ".iso, data.bin"},
      {"*.", "."},
  };
  for (const auto& c : cases) EXPECT_EQ(mod_file_types_text(c.extensions), c.text) << c.extensions;
  std::string many;
  // The 200 types joined with ", " would take 1288 characters, so the result is cut to 511.
  for (int k = 0; k < 200; ++k) many += "*.e" + std::to_string(k) + ",";
  EXPECT_EQ(mod_file_types_text(many.c_str()).size(), 511u);
}

TEST(ModLinks, OnlyWebLinksOpen) {
  // The scheme is compared without case.
  for (const char* url : {"https://example.org/a", "http://x", "HTTPS://X"}) EXPECT_TRUE(mod_link_openable(url)) << url;
  // Only http and https pass. "https" alone has no "://" and is refused, as are the empty text and
  // a bare path.
  for (const char* url : {"file:///etc/passwd", "javascript:x", "steam://run", "", "https", "/usr/bin/x"}) {
    EXPECT_FALSE(mod_link_openable(url)) << url;
  }
  EXPECT_FALSE(mod_link_openable(nullptr));
}

TEST(FolderUrls, PlainStringFormsOfDrivesAndNetworkShares) {
  // Backslashes become slashes, the drive gets a slash in front and the blank is escaped.
  EXPECT_EQ(launcher_directory_text_url("C:\\Games\\My Mods", "C:\\Games\\My Mods", true),
            "file:///C:/Games/My%20Mods");
  // The server takes the host's place in the URL, so two slashes follow the scheme and not three.
  EXPECT_EQ(launcher_directory_text_url("\\\\server\\share", "\\\\server\\share", true), "file://server/share");
  EXPECT_EQ(launcher_directory_text_url("\\server", "/\\server", true), "file://server");
  EXPECT_EQ(launcher_directory_text_url("", "//", true), "file://");
#ifdef _WIN32
  // Windows separates with either slash: both forms name the share, and a drive leads its path.
  EXPECT_EQ(launcher_directory_path_url("\\\\server\\share"), "file://server/share");
  EXPECT_EQ(launcher_directory_path_url("C:\\Games\\My Mods"), "file:///C:/Games/My%20Mods");
#else
  // A backslash in a name here is not a separator: the folder it names is the one opened.
  EXPECT_EQ(launcher_directory_path_url("\\\\server\\share"), "file:///%5C%5Cserver%5Cshare");
#endif
  EXPECT_EQ(launcher_directory_path_url("//server/share"), "file://server/share");
  // Dot parts are resolved in the text itself; these folders need not exist.
  EXPECT_EQ(launcher_directory_path_url("/a/./b/../c"), "file:///a/c");
  // Left as they are, '#' would start a fragment and '%' an escape, and the URL would name another
  // folder.
  EXPECT_EQ(launcher_directory_path_url("/x#y%z"), "file:///x%23y%25z");
  EXPECT_EQ(launcher_directory_path_url(""), "file:///");
}

TEST(FolderUrls, ExistingFoldersAgreeWithPythonsQuoting) {
  TemporaryFolder root("folder-url");
#ifdef _WIN32
  // No Windows name holds a backslash or bytes that are not UTF-8; a path there is quoted with '/' for
  // its separators, after the drive.
  const std::vector<std::string> names = {"plain", "with space", "hash#and%per", "caf\xc3\xa9", "~a-b_c.d"};
  const std::string scheme = "file:///", safe = "/~:";
#else
  const std::vector<std::string> names = {"plain",       "with space",  "hash#and%per", "back\\slash",
                                          "caf\xc3\xa9", "bad\xff\xfe", "~a-b_c.d"};
  // The path brings its own leading slash, so the scheme ends after two.
  const std::string scheme = "file://", safe = "/~";
#endif
  for (const std::string& name : names) {
    const std::filesystem::path folder = root.path() / sablon::platform::path_from_utf8(name);
    std::filesystem::create_directories(folder);
    std::string url, error;
    ASSERT_TRUE(launcher_directory_url(sablon::platform::path_to_utf8(folder).c_str(), &url, &error)) << error;
    const std::filesystem::path bytes = root.path() / "bytes";
    std::string text = sablon::platform::path_to_utf8(folder);
#ifdef _WIN32
    std::replace(text.begin(), text.end(), '\\', '/');
#endif
    // The path goes to Python through a file, so that bytes such as ff fe arrive unchanged. The
    // temporary stream is closed at the end of this statement, before Python opens the file.
    std::ofstream(bytes, std::ios::binary) << text;
    // Python quotes the raw bytes and leaves only its unreserved characters and those in safe as
    // they are.
    const std::string quoted = sablon::testing::tool_out(
        "/usr/bin/python3",
        {"-c",
         "import sys,urllib.parse;sys.stdout.write(urllib.parse.quote(open(sys.argv[1],'rb').read(), "
         "safe=sys.argv[2]))",
         sablon::testing::display_path(sablon::platform::path_to_utf8(bytes)), safe});
    EXPECT_EQ(url, scheme + quoted) << name;
  }
}

TEST(FolderUrls, MissingFilesAndEmptyTextsSayWhy) {
  TemporaryFolder root("folder-url");
  // The path exists but is a file, which counts as no folder.
  std::ofstream(root.path() / "file.txt") << "x";
  std::string url = "stale", error;
  EXPECT_FALSE(launcher_directory_url(sablon::platform::path_to_utf8(root.path() / "file.txt").c_str(), &url, &error));
  EXPECT_EQ(error, "The selected folder does not exist.");
  // A failure clears the url, so the caller cannot go on with the text of an earlier success.
  EXPECT_EQ(url, "");
  EXPECT_FALSE(launcher_directory_url("", &url, &error));
  EXPECT_EQ(error, "No folder selected.");
  EXPECT_FALSE(launcher_directory_url(nullptr, &url, &error));
  EXPECT_FALSE(launcher_directory_url(sablon::platform::path_to_utf8(root.path() / "gone").c_str(), &url, &error));
  EXPECT_FALSE(error.empty());
}

TEST(AudioBuffer, PositionsAndWords) {
  // Positions are steps of 5 ms from 20 up to 180, rounded down and held to 0 to 32: 72 - 20 = 52
  // gives 10. The word follows the milliseconds and not the position, so 70 and 72 share position
  // 10 but read differently.
  const struct {
    int ms, position;
    const char* word;
  } cases[] = {{0, 0, "Experimental"},    {19, 0, "Experimental"},   {20, 0, "Experimental / Unstable"},
               {65, 9, "Experimental"},   {70, 10, "Recommended"},   {72, 10, "More reserve"},
               {180, 32, "More reserve"}, {181, 32, "More reserve"}, {-5, 0, "Experimental"}};
  for (const auto& c : cases) {
    EXPECT_EQ(audio_buffer_position(c.ms), c.position) << c.ms;
    EXPECT_STREQ(audio_buffer_word(c.ms), c.word) << c.ms;
  }
  // One step on from 72 is position 11, and 20 + 11 * 5 = 75: stepping returns to the grid.
  EXPECT_EQ(audio_buffer_ms(audio_buffer_position(72) + 1), 75);
}

}  // namespace

namespace {

TrelkLauncherCModAuthorLink link(const char* name, const char* url) {
  TrelkLauncherCModAuthorLink l{};
  put(l.name, name);
  put(l.url, url);
  return l;
}

// Writes plain text as [text] and a link as <text|url>, so one comparison covers the order, the
// cuts and the targets.
std::string pieces_text(const std::vector<ModAuthorPiece>& pieces) {
  std::string out;
  for (const auto& p : pieces) out += p.url.empty() ? "[" + p.text + "]" : "<" + p.text + "|" + p.url + ">";
  return out;
}

TEST(ModAuthorLinks, NamesBecomeLinksInTextOrderAndOnlyWebLinksOpen) {
  const TrelkLauncherCModAuthorLink links[] = {link("Bob", "https://b.example"), link("Ann", "https://a.example"),
                                               link("Cy", ""), link("Dee", "file:///etc")};
  // Bob's link is listed first, yet the pieces follow the text.
  EXPECT_EQ(pieces_text(mod_author_pieces("Ann and Bob", links, 2)),
            "<Ann|https://a.example>[ and ]<Bob|https://b.example>");
  // The link without a URL is passed over, so "Cy" stays joined to the comma. Dee's name is still
  // cut out as a piece of its own but carries no URL, as file: is not a web link.
  EXPECT_EQ(pieces_text(mod_author_pieces("Cy, Dee", links, 4)), "[Cy, ][Dee]");
  EXPECT_EQ(pieces_text(mod_author_pieces("Ann", links, 0)), "[Ann]");
  EXPECT_TRUE(mod_author_pieces("", links, 2).empty());
  // Overlapping names: the earliest match wins, then the earlier link; the walk goes past it.
  const TrelkLauncherCModAuthorLink overlap[] = {link("Annabel", "http://long"), link("Ann", "http://short"),
                                                 link("bel", "http://tail")};
  // Annabel and Ann both match at the start, and the link listed first wins.
  EXPECT_EQ(pieces_text(mod_author_pieces("Annabel", overlap, 3)), "<Annabel|http://long>");
  // After "Ann" the search resumes at "abel", where "bel" matches one letter on and leaves "a" as
  // plain text.
  EXPECT_EQ(pieces_text(mod_author_pieces("Annabel", overlap + 1, 2)), "<Ann|http://short>[a]<bel|http://tail>");
  // A count past the record's eight links reads no further than the eight.
  TrelkLauncherCModPackage record{};
  for (auto& l : record.author_links) l = link("x", "https://x");
  EXPECT_EQ(pieces_text(mod_author_pieces("xx", record.author_links, 99)), "<x|https://x><x|https://x>");
  // A negative count reads no links at all.
  EXPECT_EQ(pieces_text(mod_author_pieces("x", record.author_links, -3)), "[x]");
}

TEST(ContentPick, DefaultNamesFromFoldersFilesAndRoots) {
  // A trailing slash does not hide the folder's name. A file loses its extension, and a path
  // without any name gets the default.
  EXPECT_EQ(content_pick_default_name("/packs/Neon/", true), "Neon");
  EXPECT_EQ(content_pick_default_name("/music/song.pak", false), "song");
  EXPECT_EQ(content_pick_default_name("/", true), "Custom content");
  EXPECT_EQ(content_pick_default_name("", false), "Custom content");
}

TEST(SettingsLayout, ColumnThresholdsAndPreviews) {
  // The smallest width that fits is included: 2 * (100 + 150 + 48) + 16 = 612 gives two columns,
  // 611 does not.
  EXPECT_TRUE(settings_two_columns(2 * (100.0f + 150.0f + 48.0f) + 16.0f, 16.0f, 100.0f));
  EXPECT_FALSE(settings_two_columns(2 * (100.0f + 150.0f + 48.0f) + 15.0f, 16.0f, 100.0f));
  for (auto [width, columns] : {std::pair{1500.0f, 3}, {1499.0f, 2}, {840.0f, 2}, {839.0f, 1}}) {
    EXPECT_EQ(psx_settings_columns(width), columns) << width;
  }
  EXPECT_STREQ(window_scale_preview(0), "1x");
  EXPECT_STREQ(window_scale_preview(6), "6x");
  // An index past the last scale gives an empty text, while a label without a tooltip gives null.
  EXPECT_STREQ(window_scale_preview(7), "");
  EXPECT_STREQ(settings_label_tooltip("Volume"), "Adjust output volume without changing game speed.");
  EXPECT_EQ(settings_label_tooltip("Window scale"), nullptr);
}

}  // namespace

namespace {

TEST(ModChoices, ThePreviewNamesTheMatchingChoiceOrShowsTheStoredValue) {
  // Stands in for the provider: index 1 cannot be read, and "high" has an empty label.
  const auto choices = [](int index, TrelkLauncherCModChoice* out) {
    if (index == 1) return false;  // unreadable choices are passed over
    const char* values[] = {"low", "mid", "high", "max"};
    const char* labels[] = {"Low", "Medium", "", "Maximum"};
    put(out->value, values[index]);
    put(out->label, labels[index]);
    return true;
  };
  EXPECT_EQ(mod_choice_preview("low", 4, choices), "Low");
  // The choice matches but its label is empty, so the value is shown. "mid" shows its value as
  // well, because its entry cannot be read.
  EXPECT_EQ(mod_choice_preview("high", 4, choices), "high");
  EXPECT_EQ(mod_choice_preview("mid", 4, choices), "mid");
  EXPECT_EQ(mod_choice_preview("ultra", 4, choices), "ultra");
  // With a count of 3 the entry at index 3 is not looked at, although it would match.
  EXPECT_EQ(mod_choice_preview("max", 3, choices), "max");
  EXPECT_EQ(mod_choice_preview(nullptr, 4, choices), "");
}

}  // namespace
