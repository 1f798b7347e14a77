// Guest /dev/fs requests with arbitrary buffers: a script of ioctls, opens, reads, writes and listings
// against one profile. Nothing outside the profile folder may appear or change.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/big_endian.hpp"
#include "ios/fs/wii_fs.hpp"
#include "support/nand_profile.hpp"

namespace {

namespace fs = std::filesystem;

}  // namespace

// Each script step is an operation byte, a length byte and up to that many payload bytes. Results
// are ignored, since errors are expected; the folder check at the end is the test.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sablon::testing::TemporaryFolder outer("fuzz-ioctl");
  // The profile lies one level below the temporary folder, so a path that climbs out of it leaves
  // a visible sibling.
  const fs::path root = outer.path() / "profile";
  sablon::testing::ProfileBuilder profile(root);
  profile.text("/shared2/a/file", "content").folder("/title/00010001");
  WiiFs* nand = wii_fs_mount(root.c_str(), static_cast<u32>(size % 3 == 0 ? 0 : 0x1000), 1);
  if (!nand) std::abort();
  sablon::BigEndianReader script{std::span(data, size)};
  std::array<u8, 128> out{};
  // Room for the 64 names of 13 bytes that case 5 asks for.
  std::vector<u8> listing(13 * 64);
  while (script.ok() && !script.at_end()) {
    const u8 op = script.u8();
    const u8 length = script.u8();
    const auto in = script.bytes(std::min<u64>(length, script.remaining()));
    // The high four bits give a descriptor from -1 to 14: operation 0x23 writes to descriptor 1,
    // and 0x03 to -1, which becomes 0xFFFFFFFF when cast.
    const s32 fd = static_cast<s32>(op >> 4) - 1;
    s32 result = 0;
    u32 count = 0, clusters = 0;
    // Short payloads are padded with zeros, but one of 64 non-zero bytes leaves the path without a
    // terminator.
    std::array<u8, 64> path{};
    if (!in.empty()) std::memcpy(path.data(), in.data(), std::min<std::size_t>(in.size(), 64));
    switch (op & 15) {
      case 0: {
        std::string text(path.begin(), std::find(path.begin(), path.end(), 0));
        wii_fs_open(nand, text.c_str(), static_cast<u32>(in.size() % 4));
        break;
      }
      case 1: wii_fs_close(nand, static_cast<u32>(fd)); break;
      case 2: wii_fs_read(nand, static_cast<u32>(fd), out.data(), static_cast<u32>(out.size())); break;
      case 3: wii_fs_write(nand, static_cast<u32>(fd), in.data(), static_cast<u32>(in.size())); break;
      case 4: wii_fs_seek(nand, static_cast<u32>(fd), in.empty() ? 0 : in[0], in.size() % 4); break;
      case 5: wii_fs_read_directory(nand, path.data(), listing.data(), 64, &count); break;
      case 6: wii_fs_directory_usage(nand, path.data(), &clusters, &count); break;
      // Values 7 to 15 become the ioctl number itself.
      default:
        wii_fs_ioctl(nand, fd, op & 15, in.data(), static_cast<u32>(in.size()), out.data(),
                     static_cast<u32>(out.size()), &result);
    }
  }
  wii_fs_unmount(nand);
  // Checked after the unmount, so anything written while closing counts too.
  for (const auto& entry : fs::directory_iterator(outer.path())) {
    if (entry.path() != root) std::abort();
  }
  return 0;
}
