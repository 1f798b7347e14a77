// The launcher's first frame with an installed title of 16 KB and one of 500 MB side by side: the real
// program opens its launcher on a user folder that holds the imported title, its WAD and its key, and the
// time from the launcher run's start to its first frame on the screen is read from its boot marks, against
// the 0.3 s a start may take. Then Play's check that the chosen WAD is still the one imported: with the
// size and time stamp kept at the import, and once the WAD has been touched, when it is read and hashed.
// And the launcher start's peak memory with each title, which stays flat while the large WAD is read.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/big_endian.hpp"
#include "import/boot_record.hpp"
#include "import/common_key.hpp"
#include "import/title_install.hpp"
#include "import/wad_writer.hpp"
#include "launch/play.hpp"
#include "platform/clock.hpp"
#include "platform/file.hpp"
#include "platform/process.hpp"
#include "platform/random.hpp"
#include "report.hpp"
#include "support/temporary_folder.hpp"

namespace {

namespace fs = std::filesystem;
using namespace sablon;

constexpr u64 kTitle = 0x0001000153424c4eull;
constexpr u16 kGroup = 0x3031;

struct Title {
  fs::path package, user, wad;
};

// A game package beside a copy of the program, and a user folder in which a title of `bytes` bytes is
// installed from its WAD, which was made an hour before, as a WAD downloaded earlier is.
Title install(const fs::path& root, const std::string& name, u64 bytes, const import::AesKey& common) {
  Title t{root / name / "package", root / name / "user", root / name / "game.wad"};
  fs::create_directories(t.package);
  fs::create_directories(t.user);
  fs::copy_file(SABLON_PROGRAM, t.package / "sablon-native");
  std::ofstream(t.package / "game.ini") << "[Game]\nBoot=0001000153424c4e\nGraphics=renderer.so\nDspRom=@hle\n"
                                           "DspCoef=@hle\nUid=0x1000\nGid=0x3031\nIos=37\nImport=wad\nName=Bench "
                                        << name << "\n";
  import::AesKey key;
  platform::fill_random(key);
  import::WadTitle title{.title_id = kTitle, .group_id = kGroup};
  // Contents of at most 64 MiB, as a title may hold them.
  for (u16 i = 0; bytes > 0; ++i) {
    std::vector<u8> data(std::min<u64>(bytes, u64{64} << 20));
    platform::fill_random(data);
    bytes -= data.size();
    title.contents.push_back({.id = i, .index = i, .shared = false, .data = std::move(data)});
  }
  // The boot content is a program the loader takes: one text section in MEM2, entered at its start.
  std::vector<u8>& boot = title.contents[0].data;
  std::fill_n(boot.begin(), 0x100, u8{0});
  store_be32(&boot[0x00], 0x100);
  store_be32(&boot[0x48], 0x90000000);
  store_be32(&boot[0x90], static_cast<u32>(boot.size() - 0x100));
  store_be32(&boot[0xE0], 0x90000000);
  std::error_code error;
  if (!platform::durable_replace(t.wad, import::write_wad(title, common, key), error)) throw std::runtime_error(name);
  fs::last_write_time(t.wad, fs::last_write_time(t.wad) - std::chrono::hours(1));
  std::string sentence;
  if (!import::store_common_key(t.user, common, sentence)) throw std::runtime_error(sentence);
  const auto stat = launch::wad_stat(t.wad);
  const auto record = import::import_game_wad(
      {.wad = t.wad, .user_folder = t.user, .title_id = kTitle, .uid = 0x1000, .gid = kGroup}, common, sentence);
  if (!record || !stat) throw std::runtime_error(sentence);
  launch::keep_wad_identity(t.user, t.wad, *record, *stat);
  return t;
}

// The window's libraries stay loaded to the end, so that a sanitizer build's leak check sees what they hold.
const std::pair<std::string, std::string> kWindowLibrariesKept{
    "LD_PRELOAD", "libX11.so.6 libGLX_mesa.so.0 /usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"};

// Why a launcher run failed: its status and the end of its game.log, where its output goes.
std::string refusal(const Title& t, const std::optional<platform::ProcessResult>& run, const std::error_code& error) {
  if (!run) return "the launcher did not run: " + error.message();
  std::ifstream log(t.user / "game.log");
  std::string text{std::istreambuf_iterator<char>(log), {}};
  if (text.size() > 2000) text.erase(0, text.size() - 2000);
  return "the launcher ended with status " + std::to_string(run->status) + "; its game.log ends:\n" + text;
}

// Milliseconds from the launcher run's start to its first frame on the screen, from its boot marks.
double first_frame_ms(const Title& t) {
  platform::ProcessOptions options;
  options.environment = {{"SABLON_USER_DIR", t.user.string()},
                         {"ZAV_BOOT_TIMING", "1"},
                         {"ZAV_SCRIPT", "quit"},
                         {"SDL_AUDIO_DRIVER", "dummy"},
                         kWindowLibrariesKept};
  std::error_code error;
  const auto run = platform::run_process((t.package / "sablon-native").string(), {"--launcher"}, options, error);
  if (!run || run->status != 0) throw std::runtime_error(refusal(t, run, error));
  std::ifstream log(t.user / "game.log");
  for (std::string line; std::getline(log, line);) {
    const auto at = line.find("total");
    if (line.starts_with("[boot-timing]") && line.ends_with("tkui:first_swap") && at != std::string::npos)
      return std::strtod(line.c_str() + at + 5, nullptr);
  }
  throw std::runtime_error("no first frame in " + (t.user / "game.log").string());
}

// The peak resident memory, in MiB, of a launcher start that stays up for `frames` frames, long enough
// for the title's WAD to be read through in the background, as /usr/bin/time measures it.
double peak_mib(const Title& t, int frames) {
  platform::ProcessOptions options;
  options.environment = {{"SABLON_USER_DIR", t.user.string()},
                         {"ZAV_SCRIPT", "wait:" + std::to_string(frames) + ";quit"},
                         {"SDL_AUDIO_DRIVER", "dummy"},
                         kWindowLibrariesKept};
  std::error_code error;
  const auto run = platform::run_process(
      "/usr/bin/time", {"-f", "peak %M", (t.package / "sablon-native").string(), "--launcher"}, options, error);
  if (!run || run->status != 0) throw std::runtime_error(refusal(t, run, error));
  const auto at = run->err.rfind("peak ");
  if (at == std::string::npos) throw std::runtime_error("no peak in: " + run->err);
  return std::strtod(run->err.c_str() + at + 5, nullptr) / 1024.0;
}

double seconds_of(const std::function<void()>& work) {
  const u64 start = platform::monotonic_ns();
  work();
  return static_cast<double>(platform::monotonic_ns() - start) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  const bool brief = bench::brief_run(argc, argv);
  const int rounds = brief ? 1 : 3;
  testing::TemporaryFolder folder("first-frame-bench");
  import::AesKey common;
  platform::fill_random(common);
  const u64 large = brief ? (u64{16} << 20) : (u64{500} << 20);
  try {
    const Title small_title = install(folder.path(), "small", 16u << 10, common);
    const Title large_title = install(folder.path(), "large", large, common);
    double best[2] = {1e300, 1e300};
    for (int round = 0; round < rounds; ++round) {
      best[0] = std::min(best[0], first_frame_ms(small_title));
      best[1] = std::min(best[1], first_frame_ms(large_title));
    }
    bench::report("launcher start to first frame, 16 KB title installed", fmt::format("{:.0f} ms", best[0]), "< 300 ms",
                  300.0 / best[0]);
    bench::report(fmt::format("launcher start to first frame, {} MB title installed", large >> 20),
                  fmt::format("{:.0f} ms", best[1]), "< 300 ms", 300.0 / best[1]);

    const int frames = brief ? 30 : 240;
    const double memory[2] = {peak_mib(small_title, frames), peak_mib(large_title, frames)};
    bench::report(fmt::format("launcher start's peak memory, {} MB title against 16 KB title", large >> 20),
                  fmt::format("{:.0f} MiB against {:.0f} MiB", memory[1], memory[0]), "flat", memory[0] / memory[1]);

    // Play's check of the large WAD: known by what was kept at its import, then read again once touched.
    bool known = false, read_again = false;
    const double kept = seconds_of([&] { known = launch::wad_is_recorded(large_title.user, large_title.wad); });
    fs::last_write_time(large_title.wad, fs::last_write_time(large_title.wad) + std::chrono::minutes(1));
    const double hashed = seconds_of([&] { read_again = launch::wad_is_recorded(large_title.user, large_title.wad); });
    if (!known || !read_again) throw std::runtime_error("the imported WAD was not known");
    bench::report(fmt::format("Play's check of an unchanged {} MB WAD", large >> 20),
                  fmt::format("{:.3f} ms", kept * 1e3), "no reading", hashed / std::max(kept, 1e-9));
    bench::report(fmt::format("Play's check of a touched {} MB WAD (read and hashed)", large >> 20),
                  fmt::format("{:.2f} s ({:.0f} MB/s)", hashed, static_cast<double>(large >> 20) / hashed),
                  "one reading, in pieces", 1.0);
  } catch (const std::exception& failure) {
    fmt::print(stderr, "{}\n", failure.what());
    return 1;
  }
  return 0;
}
