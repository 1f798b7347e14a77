// Speed of a game WAD's import: a WAD of 64 MiB (two contents of 32 MiB) read, decrypted, checked against
// its TMD and installed into a fresh managed profile, against the 3 s a user may wait for it.
#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "base/big_endian.hpp"
#include "import/title_install.hpp"
#include "import/wad_writer.hpp"
#include "platform/clock.hpp"
#include "platform/file.hpp"
#include "platform/random.hpp"
#include "report.hpp"
#include "support/temporary_folder.hpp"

int main(int argc, char** argv) {
  using namespace sablon;
  const bool brief = bench::brief_run(argc, argv);
  const std::size_t content_bytes = brief ? (4u << 20) : (32u << 20);
  const int rounds = brief ? 1 : 3;
  testing::TemporaryFolder folder("import-bench");
  import::AesKey common, key;
  platform::fill_random(common);
  platform::fill_random(key);
  import::WadTitle title{.title_id = 0x000100015342414eull, .group_id = 0x3031};
  for (u16 i = 0; i < 2; ++i) {
    std::vector<u8> data(content_bytes);
    platform::fill_random(data);
    title.contents.push_back({.id = i, .index = i, .shared = false, .data = std::move(data)});
  }
  // The boot content is a program the loader takes: one text section in MEM2, entered at its start.
  std::vector<u8>& boot = title.contents[0].data;
  std::fill_n(boot.begin(), 0x100, u8{0});
  store_be32(&boot[0x00], 0x100);
  store_be32(&boot[0x48], 0x90000000);
  store_be32(&boot[0x90], static_cast<u32>(content_bytes - 0x100));
  store_be32(&boot[0xE0], 0x90000000);
  const auto wad = folder.path() / "game.wad";
  std::error_code error;
  const auto bytes = import::write_wad(title, common, key);
  if (!platform::durable_replace(wad, bytes, error)) return 1;

  double best = 1e300;
  for (int round = 0; round < rounds; ++round) {
    const auto user = folder.path() / fmt::format("user{}", round);
    std::filesystem::create_directories(user);
    std::string sentence;
    const u64 start = platform::monotonic_ns();
    if (!import::import_game_wad(
            {.wad = wad, .user_folder = user, .title_id = title.title_id, .uid = 0x1000, .gid = 0x3031}, common,
            sentence)) {
      fmt::print(stderr, "{}\n", sentence);
      return 1;
    }
    best = std::min(best, static_cast<double>(platform::monotonic_ns() - start));
  }
  const double scale = static_cast<double>(64u << 20) / static_cast<double>(bytes.size());
  bench::report(fmt::format("import a {} MiB game WAD", bytes.size() >> 20), fmt::format("{:.2f} s", best / 1e9),
                "64 MiB < 3 s", 3e9 / (best * scale));
  return 0;
}
