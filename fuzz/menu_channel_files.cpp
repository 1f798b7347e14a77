// Damaged channel files of a profile: the first byte picks whether the input is the shortcut list
// "channels.cfg" or the channel-library file, the rest is its content. The catalog must place channels
// only at positions 48 and up, clear only what a line names, keep its counts within the library, and
// never write a library file that failed to read.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/big_endian.hpp"
#include "native/menu/menu_grid.hpp"
#include "runtime/memory.hpp"
#include "support/guest_processor.hpp"
#include "support/nand_profile.hpp"
#include "support/temporary_folder.hpp"

namespace {

namespace fs = std::filesystem;
using namespace sablon::testing;

constexpr u64 kChannel = 0x0001000148414141;

CPUState* menu_processor() {
  // The menu's channel manager with its 48 places, and its channel records.
  return sablon::fuzzing::guest_processor([](CPUState* c) {
    const auto put32 = [c](u32 address, u32 value) {
      sablon::store_be32(sablon::fuzzing::guest_byte(c, address), value);
    };
    put32(0x8108908C, 0x80500000);
    put32(0x8108909C, 0x80600000 - 48);
    for (u32 i = 0; i < 48; ++i) put32(0x80500000 + 12 + 112 * i + 76, 2);
  });
}

std::vector<u8> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static TemporaryFolder folder("menu-channels");
  static const bool built = [] {
    ProfileBuilder profile(folder.path());
    profile.title({.title_id = kChannel, .contents = {{.content_id = 1, .data = pattern(16)}}});
    return true;
  }();
  (void)built;
  const bool library_file = data[0] & 1;
  const fs::path cfg = folder.path() / "channels.cfg", side = folder.path() / ".sablon-channel-library";
  fs::remove(cfg);
  fs::remove(side);
  {
    std::ofstream out(library_file ? side : cfg, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  const std::vector<u8> side_before = library_file ? read_file(side) : std::vector<u8>{};

  WiiFs* nand = wii_fs_mount(folder.path().c_str(), 0, 0);
  if (nand == nullptr) std::abort();
  wii_menu_grid_library_configure(4);
  wii_menu_grid_library_attach(nand);
  const bool readable = sablon::menu::channel_library().persist;
  sablon::menu::library_catalog(menu_processor());
  const sablon::menu::ChannelLibrary& l = sablon::menu::channel_library();
  if (!l.catalog_built) std::abort();
  for (u32 p = 0; p < kWiiChannelSlots; ++p) {
    if (l.cleared[p] && (p < 48 || l.ids[p] != 0 || l.slots[p][0] != 0)) std::abort();
    if (p >= 48 && l.slots[p][0] != 0 && l.slots[p][0] != sablon::menu::kChannelRecordTitle) std::abort();
  }
  if (l.populated > l.capacity) std::abort();
  if (library_file && !readable && read_file(side) != side_before) std::abort();
  wii_menu_grid_library_attach(nullptr);
  wii_fs_unmount(nand);
  return 0;
}
