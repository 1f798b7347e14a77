/*
 * Tests the checks around a cover download without fetching anything: how a disc serial is brought
 * to one form, which address templates are accepted and how the serial is put into them, and which
 * files count as a picture. The first two run on tables of text. The picture tests have outside
 * tools make real files, copy them into a temporary folder and compare the verdict and the size
 * read from each.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "../../ios/tools.hpp"
#include "launcher/net/cover.hpp"
#include "support/temporary_folder.hpp"

namespace {

using sablon::testing::TemporaryFolder;

TEST(CoverSerial, NormalisesOrRefuses) {
  struct Case {
    const char* in;
    const char* out;  // null: refused
  };
  for (const Case& c : {Case{"slus_012.34", "SLUS-01234"},
                        {"SLUS01234", "SLUS-01234"},
                        {"Sces-12345", "SCES-12345"},
                        {"SLUS-01234;1", nullptr},
                        {"SLU-01234", nullptr},
                        {"SLUS-0123", nullptr},
                        {"SLUS-01.234", nullptr},
                        {"SLUS--01234", nullptr},
                        {"", nullptr},
                        {nullptr, nullptr}}) {
    // The seed text shows that a refusal leaves the output untouched. A dot is accepted after the
    // third digit, as in slus_012.34, but not after the second, as in SLUS-01.234.
    char out[16] = "unchanged";
    EXPECT_EQ(launcher_cover_serial(c.in, out), c.out != nullptr) << (c.in ? c.in : "(null)");
    EXPECT_STREQ(out, c.out ? c.out : "unchanged") << (c.in ? c.in : "(null)");
  }
}

TEST(CoverTemplate, OnlyPlainHttpsAddressesWithASerial) {
  // The address start takes 10 characters and the placeholder 8, so 381 x's make 399 in all, the
  // longest template accepted; one more is refused.
  const std::string longest = "https://a/" + std::string(399 - 18, 'x') + "{serial}";
  // The placeholder is matched by exact case: {SERIAL} stays behind as plain braces and spoils a
  // template that also holds a valid {serial}.
  for (auto [text, ok] : {std::pair<std::string, bool>{"https://covers.example/{serial}.jpg", true},
                          {"https://a/{serial}/{serial}", true},
                          {longest, true},
                          {longest + "x", false},
                          {"http://covers.example/{serial}.jpg", false},
                          {"https://covers.example/x.jpg", false},
                          {"https://-covers/{serial}", false},
                          {"https://covers.example:8443/{serial}", false},
                          {"https://covers.example/{serial}?a=b", false},
                          {"https://covers.example/%2e/{serial}", false},
                          {"https://covers.example/{SERIAL}{serial}", false},
                          {"https://c\xc3\xa9/{serial}", false}})
    EXPECT_EQ(launcher_cover_template_ok(text.c_str()), ok) << text;
  EXPECT_FALSE(launcher_cover_template_ok(nullptr));
  EXPECT_TRUE(launcher_cover_fetch_offered("https://a/{serial}", false));
  EXPECT_FALSE(launcher_cover_fetch_offered("https://a/{serial}", true));

  char url[64];
  EXPECT_TRUE(launcher_cover_url("https://a/{serial}/{serial}.jpg", "slus01234", url, sizeof url));
  EXPECT_STREQ(url, "https://a/SLUS-01234/SLUS-01234.jpg");
  // The finished address has 10 + 10 + 1 + 10 + 4 = 35 characters and needs 36 bytes with its
  // zero. One byte less fails and empties the buffer, so no cut address is left in it.
  EXPECT_FALSE(launcher_cover_url("https://a/{serial}/{serial}.jpg", "slus01234", url, 35));
  EXPECT_STREQ(url, "");
  EXPECT_TRUE(launcher_cover_url("https://a/{serial}/{serial}.jpg", "slus01234", url, 36));
  EXPECT_FALSE(launcher_cover_url("https://a/{serial}", "bad", url, sizeof url));
}

// Pictures made by outside tools: ImageMagick for PNG, cjpeg for the JPEG codings. Each is kept by how it
// was made, so that a build that cannot run the tools takes the picture the Linux build made.
class CoverPicture : public ::testing::Test {
 protected:
  std::string make(const std::string& name, const std::string& size, const std::string& cjpeg_flags = "") {
    const bool png = name.ends_with(".png");
    // A fixed name keeps the caller's file name out of the command, so equal size, format and
    // flags give the same command and the same kept picture.
    const std::string made_name = png ? "picture.png" : "picture.jpg";
    const std::string command =
        "convert -size " + size + " plasma:fractal -depth 8 source.ppm && " +
        (png ? "convert source.ppm " + made_name : "cjpeg " + cjpeg_flags + " -outfile " + made_name + " source.ppm");
    const auto made = sablon::ios::testing::run_kept_tool(command, {}, {made_name});
    EXPECT_EQ(made.status, 0) << command << ": " << made.output;
    const std::string out = folder.file(name);
    if (!made.files.empty()) sablon::ios::testing::write_file(out, made.files[0]);
    return out;
  }
  TemporaryFolder folder{"cover"};
};

TEST_F(CoverPicture, AcceptsPngAndBaselineOrProgressiveJpegOfSensibleSize) {
  struct Case {
    std::string path;
    bool ok;
    int width, height;
  };
  // The arithmetic JPEG has the same size as the two accepted ones, so its coding alone refuses
  // it. The last two fail on their widths, 63 and 4097.
  const Case cases[] = {
      {make("a.png", "300x200"), true, 300, 200},
      {make("b.jpg", "320x240"), true, 320, 240},
      {make("c.jpg", "320x240", "-progressive"), true, 320, 240},
      {make("d.jpg", "320x240", "-arithmetic"), false, 0, 0},
      {make("e.png", "63x400"), false, 0, 0},
      {make("f.jpg", "4097x80", "-quality 50"), false, 0, 0},
  };
  for (const Case& c : cases) {
    // Starting from -1 shows that a refusal sets both to 0 and does not just leave them alone.
    int w = -1, h = -1;
    EXPECT_EQ(launcher_cover_check_file(c.path.c_str(), &w, &h), c.ok) << c.path;
    EXPECT_EQ(w, c.width) << c.path;
    EXPECT_EQ(h, c.height) << c.path;
  }
  std::ofstream(folder.file("small.png"), std::ios::binary) << std::string(1023, 'x');
  EXPECT_FALSE(launcher_cover_check_file(folder.file("small.png").c_str(), nullptr, nullptr));
  // A web page under a picture's name: the content decides, not the extension.
  std::ofstream(folder.file("html.jpg"), std::ios::binary) << "<html>" << std::string(2000, ' ');
  EXPECT_FALSE(launcher_cover_check_file(folder.file("html.jpg").c_str(), nullptr, nullptr));
  // A JPEG whose segment length runs past the end of the file.
  std::string cut = "\xFF\xD8\xFF\xE0\xFF\xF0";
  // The file is 6 + 1100 = 1106 bytes long, while its first segment claims 0xFFF0, or 65520.
  // Following that length unchecked would read far beyond the data.
  cut += std::string(1100, '\0');
  std::ofstream(folder.file("cut.jpg"), std::ios::binary) << cut;
  EXPECT_FALSE(launcher_cover_check_file(folder.file("cut.jpg").c_str(), nullptr, nullptr));
  EXPECT_FALSE(launcher_cover_check_file(nullptr, nullptr, nullptr));
  EXPECT_STREQ(launcher_cover_state_text(5), "The file that came back is not a picture.");
  // A number without a text gives an empty string, not null.
  EXPECT_STREQ(launcher_cover_state_text(10), "");
}

}  // namespace
