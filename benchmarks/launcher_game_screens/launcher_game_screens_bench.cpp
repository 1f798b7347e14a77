// Speed of the game screens' work on the UI thread against one 16 ms frame: the DLC pick's completion over
// a folder of 2,000 files, the artwork scan of a folder of 20 pictures, and the setup progress window's cut of a long
// job message to two lines.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "best_time.hpp"
#include "launcher/screens/game/artwork_scan.hpp"
#include "launcher/screens/game/dlc_selection.hpp"
#include "launcher/screens/game/progress_text.hpp"
#include "report.hpp"
#include "support/temporary_folder.hpp"

namespace {

using namespace sablon;
constexpr double kFrameNs = 16e6;

// The match is on the last four bytes and is case-sensitive, so "a.WAD" fails. The length test
// comes first because a name shorter than four bytes would put the pointer before its start.
bool wad_name(const char* name) {
  const std::size_t n = std::strlen(name);
  return n >= 4 && std::strcmp(name + n - 4, ".wad") == 0;
}

// Wrapped height in the manner of a proportional font: a width per byte class, lines broken anywhere.
float height_of(std::string_view text, float wrap) {
  float line = 0.0f;
  float lines = 1.0f;
  for (unsigned char c : text) {
    // UTF-8 continuation bytes add no width, so the three-byte dash in the message below counts
    // once, as 13.
    if ((c & 0xC0) == 0x80) continue;
    const float w = c < 0x80 ? 6.0f + static_cast<float>(c % 5) : 13.0f;
    if (line + w > wrap) {
      lines += 1.0f;
      line = 0.0f;
    }
    line += w;
  }
  // Empty text still has one line, 17 high. Two lines make 34 and three make 51, so the limit of
  // 35 used below admits exactly two.
  return lines * 17.0f;
}

}  // namespace

int main(int argc, char** argv) {
  const bool brief = bench::brief_run(argc, argv);
  const int rounds = brief ? 1 : 7;

  testing::TemporaryFolder folder("dlc-bench");
  for (int i = 0; i < 2000; ++i) {
    // 7919 shares no factor with 2000, so the remainders run through 0 to 1999 once each, out of
    // order, and no name repeats. Every fourth file is a .txt, which leaves 1500 for the filter to
    // accept.
    std::ofstream(folder.file("pack" + std::to_string((i * 7919) % 2000) + (i % 4 == 0 ? ".txt" : ".wad")));
  }
  const std::vector<std::string> chosen = {folder.path().string()};
  std::size_t found = 0;
  const double dlc_ns = bench::best_ns(rounds, [&] { found = launcher_dlc::collect(chosen, wad_name).paths.size(); });
  if (found != 1500) std::abort();
  bench::report("DLC completion over a folder of 2,000 files", fmt::format("{:.2f} ms", dlc_ns / 1e6), "< 100 ms",
                100e6 / dlc_ns);

  // Made after the DLC timing, so that these files are not in the folder while it is collected.
  const std::filesystem::path art = folder.path() / "art" / "SLUS-00594";
  std::filesystem::create_directories(art);
  const char* kinds[] = {"front", "back", "disc", "inlay"};
  for (int i = 0; i < 20; ++i) {
    // The number keeps names distinct when a kind comes round again, and the extensions mix case.
    std::ofstream(art / (std::string(kinds[i % 4]) + std::to_string(i) + (i % 2 ? ".png" : ".JPG"))) << "x";
  }
  std::size_t pictures = 0;
  const double scan_ns =
      bench::best_ns(rounds, [&] { pictures = launcher_artwork::scan(folder.path() / "art", "SLUS-00594").size(); });
  if (pictures != 20) std::abort();
  bench::report("artwork scan of 20 pictures", fmt::format("{:.3f} ms", scan_ns / 1e6), "< 300 ms with loading",
                300e6 / scan_ns);

  std::string message;
  while (message.size() < 240) message += "Checking and importing game files \xE2\x80\x94 title 0001000157 ";
  // Five repeats of 55 bytes make 275. The cut at 240 falls 20 bytes into the fifth, in plain
  // ASCII, so no character is split.
  message.resize(240);
  std::string cut;
  const int calls = brief ? 100 : 20000;
  // One round is a whole batch of calls, so the best round is divided by the batch size to give
  // the time of one cut.
  const double cut_ns = bench::best_ns(rounds,
                                       [&] {
                                         for (int i = 0; i < calls; ++i) {
                                           cut = launcher_progress::cut_to_height(message, 464.0f, 35.0f, height_of);
                                         }
                                       }) /
                        calls;
  if (cut.size() >= message.size()) std::abort();
  bench::report("progress message cut to two lines", fmt::format("{:.2f} us", cut_ns / 1e3), "< 50 us", 50e3 / cut_ns);
  // Here the ratio is how many cuts fit in one frame: 20 us would give 800.
  bench::report("progress message cut, against one UI frame", fmt::format("{:.2f} us", cut_ns / 1e3), "frames",
                kFrameNs / cut_ns);
  return 0;
}
