// Speed of the NAND file system on a profile of 6,000 entries: open, listing, usage and the namespace
// changes (each of which saves the metadata table) against the 16.7 ms of one video field, reads against plain
// positioned reads of the same file, and SHA-1 against the crypto library called directly.
#include <mbedtls/sha1.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "ios/fs/sha1.hpp"
#include "ios/fs/wii_fs.hpp"
#include "platform/clock.hpp"
#include "platform/file.hpp"
#include "platform/folder.hpp"
#include "report.hpp"
#include "support/nand_profile.hpp"

namespace {

using namespace sablon;
constexpr double kFieldNs = 16.7e6;
constexpr u32 kTitles = 1200;  // five entries each

template <typename Work>
double best_ns(int rounds, Work&& work) {
  double best = 1e300;
  for (int i = 0; i < rounds; ++i) {
    const u64 start = platform::monotonic_ns();
    work();
    best = std::min(best, static_cast<double>(platform::monotonic_ns() - start));
  }
  return best;
}

std::array<u8, 64> path_buffer(std::string_view path) {
  std::array<u8, 64> buffer{};
  std::copy(path.begin(), path.end(), buffer.begin());
  return buffer;
}

// Runs a /dev/fs ioctl that takes an attribute record (create file, create folder) on `path`.
s32 attribute_ioctl(WiiFs* nand, u32 number, std::string_view path) {
  std::array<u8, 74> record{};
  std::copy(path.begin(), path.end(), record.begin() + 6);
  record[70] = record[71] = record[72] = 3;
  s32 result = 0;
  wii_fs_ioctl(nand, -1, number, record.data(), record.size(), nullptr, 0, &result);
  return result;
}

s32 rename_entry(WiiFs* nand, std::string_view from, std::string_view to) {
  std::array<u8, 128> record{};
  std::copy(from.begin(), from.end(), record.begin());
  std::copy(to.begin(), to.end(), record.begin() + 64);
  s32 result = 0;
  wii_fs_ioctl(nand, -1, kWiiFsIoctlRename, record.data(), record.size(), nullptr, 0, &result);
  return result;
}

s32 delete_entry(WiiFs* nand, std::string_view path) {
  const auto buffer = path_buffer(path);
  s32 result = 0;
  wii_fs_ioctl(nand, -1, kWiiFsIoctlDelete, buffer.data(), buffer.size(), nullptr, 0, &result);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const bool brief = bench::brief_run(argc, argv);
  const int rounds = brief ? 3 : 30;
  testing::TemporaryFolder folder("nand-bench");
  testing::ProfileBuilder profile(folder.path());
  for (u32 i = 0; i < kTitles; ++i) {
    const std::string title = fmt::format("/title/00010001/{:08x}", 0x48410000 + i);
    profile.file(title + "/content/title.tmd", testing::pattern(600)).file(title + "/content/00000000.app", {});
    profile.folder(title + "/data");
  }
  const std::vector<u8> big = testing::pattern(4 << 20);
  profile.file("/shared2/big.bin", big);

  WiiFs* nand = wii_fs_mount(folder.path().c_str(), 0, 0);
  if (!nand) return 1;
  // Give every entry its metadata record, as a profile that was used for a while has.
  const auto listing_path = path_buffer("/title/00010001");
  u32 count = 0;
  for (u32 i = 0; i < kTitles; ++i) {
    const std::string tmd = fmt::format("/title/00010001/{:08x}/content/title.tmd", 0x48410000 + i);
    const s32 fd = wii_fs_open(nand, tmd.c_str(), 1);
    if (fd >= 0) wii_fs_close(nand, static_cast<u32>(fd));
  }
  std::vector<u8> listing(13 * kTitles);

  const std::string deepest = fmt::format("/title/00010001/{:08x}/content/title.tmd", 0x48410000 + kTitles - 1);
  const double open_ns = best_ns(rounds, [&] {
    const s32 fd = wii_fs_open(nand, deepest.c_str(), 1);
    wii_fs_close(nand, static_cast<u32>(fd));
  });
  bench::report("open and close, 6000-entry profile", fmt::format("{:.3f} ms", open_ns / 1e6), "< 16.7 ms",
                kFieldNs / open_ns);
  const double list_ns =
      best_ns(rounds, [&] { wii_fs_read_directory(nand, listing_path.data(), listing.data(), kTitles, &count); });
  bench::report(fmt::format("list a folder of {} entries", count), fmt::format("{:.3f} ms", list_ns / 1e6), "< 16.7 ms",
                kFieldNs / list_ns);
  const auto root = path_buffer("/");
  u32 clusters = 0, inodes = 0;
  const double usage_ns = best_ns(rounds, [&] { wii_fs_directory_usage(nand, root.data(), &clusters, &inodes); });
  bench::report(fmt::format("usage of / ({} entries)", inodes), fmt::format("{:.3f} ms", usage_ns / 1e6), "< 16.7 ms",
                kFieldNs / usage_ns);
  std::error_code walk_error;
  const double walk_ns = best_ns(rounds, [&] { (void)platform::read_folder_tree(folder.path(), walk_error); });
  // Usage reads the tree kept current by the host's change notices; a bare walk is what it would cost without.
  bench::report("usage of / against a bare walk of its host tree", fmt::format("{:.2f}x walk", usage_ns / walk_ns),
                "<= 1x walk", walk_ns / usage_ns);
  // After a write the grown file's folder alone is read again.
  const s32 grown = wii_fs_open(nand, deepest.c_str(), 2);
  const std::array<u8, 1> one{7};
  const double changed_ns = best_ns(rounds, [&] {
    wii_fs_write(nand, static_cast<u32>(grown), one.data(), 1);
    wii_fs_directory_usage(nand, root.data(), &clusters, &inodes);
  });
  wii_fs_close(nand, static_cast<u32>(grown));
  bench::report("write one byte, then usage of /", fmt::format("{:.3f} ms", changed_ns / 1e6), "< 16.7 ms",
                kFieldNs / changed_ns);

  // Namespace changes; each name is new to its round, so every round changes the table.
  for (const char* made : {"/shared2/churn", "/shared2/churn/a", "/shared2/churn/b", "/shared2/churn/t"})
    attribute_ioctl(nand, kWiiFsIoctlCreateDirectory, made);
  int failures = 0;
  const auto timed_change = [&](const char* what, const auto& change) {
    int round = 0;
    const double ns = best_ns(rounds, [&] { failures += change(round++) != 0; });
    bench::report(fmt::format("{}, 6000-entry profile", what), fmt::format("{:.3f} ms", ns / 1e6), "< 16.7 ms",
                  kFieldNs / ns);
  };
  const auto churn = [](const char* where, int round) { return fmt::format("/shared2/churn/{}/f{}", where, round); };
  timed_change("create a file",
               [&](int round) { return attribute_ioctl(nand, kWiiFsIoctlCreateFile, churn("a", round)); });
  timed_change("move a file to another folder",
               [&](int round) { return rename_entry(nand, churn("a", round), churn("b", round)); });
  timed_change("delete a file", [&](int round) { return delete_entry(nand, churn("b", round)); });
  for (int round = 0; round < rounds; ++round)
    attribute_ioctl(nand, kWiiFsIoctlCreateDirectory, fmt::format("/shared2/churn/s{}", round));
  timed_change("rename a folder over another", [&](int round) {
    return rename_entry(nand, fmt::format("/shared2/churn/s{}", round), "/shared2/churn/t");
  });
  if (failures != 0) {
    std::fprintf(stderr, "%d namespace changes failed\n", failures);
    return 1;
  }

  // Reads of 16 KiB pieces through a NAND descriptor, against positioned reads of the same host file.
  constexpr u32 kPiece = 16384;
  std::vector<u8> buffer(kPiece);
  const s32 fd = wii_fs_open(nand, "/shared2/big.bin", 1);
  const double nand_ns = best_ns(rounds, [&] {
    wii_fs_seek(nand, static_cast<u32>(fd), 0, 0);
    while (wii_fs_read(nand, static_cast<u32>(fd), buffer.data(), kPiece) > 0) {
    }
  });
  std::error_code error;
  const auto host = platform::File::open(profile.host("/shared2/big.bin"), {}, error);
  const double pread_ns = best_ns(rounds, [&] {
    for (u64 at = 0; at < big.size(); at += kPiece) host->read_at(at, buffer, error);
  });
  bench::report("NAND reads of 16 KiB against pread", fmt::format("{:.2f}x pread", nand_ns / pread_ns), "<= 2x pread",
                2.0 * pread_ns / nand_ns);

  const double ours_ns = best_ns(rounds, [&] { (void)sha1(big.data(), big.size()); });
  std::array<u8, 20> digest{};
  const double library_ns = best_ns(rounds, [&] { mbedtls_sha1_ret(big.data(), big.size(), digest.data()); });
  bench::report("SHA-1 of 4 MiB", fmt::format("{:.0f} MB/s", big.size() / ours_ns * 1e3), "the library's speed",
                library_ns / ours_ns);
  wii_fs_close(nand, static_cast<u32>(fd));
  wii_fs_unmount(nand);

  // A mount, once per run, walks the whole profile for links and for what interrupted changes left behind.
  constexpr double kMountNs = 100e6;
  const double mount_ns = best_ns(rounds, [&] { wii_fs_unmount(wii_fs_mount(folder.path().c_str(), 0, 0)); });
  bench::report("mount and unmount, 6000-entry profile", fmt::format("{:.3f} ms", mount_ns / 1e6), "< 100 ms",
                kMountNs / mount_ns);
  return 0;
}
