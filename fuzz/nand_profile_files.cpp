// Damaged profile files: the first byte picks the file (metadata table, TMD, ticket, user-id database,
// content map, SYSCONF, setting.txt, WiiConnect24 configuration), the rest is its content. The services
// that read it must answer with an error or a sound value, and change nothing on disk but the files
// they own.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "ios/fs/wii_es.hpp"
#include "ios/fs/wii_fs.hpp"
#include "ios/fs/wii_side_files.hpp"
#include "support/nand_profile.hpp"

namespace {

namespace fs = std::filesystem;
using namespace sablon::testing;

constexpr u64 kMenu = 0x0000000100000002;
constexpr u64 kChannel = 0x00010001534E4C45;

constexpr const char* kTargets[] = {
    "/fst.bin",
    "/title/00010001/534e4c45/content/title.tmd",
    "/ticket/00010001/534e4c45.tik",
    "/sys/uid.sys",
    "/shared1/content.map",
    "/shared2/sys/SYSCONF",
    "/title/00000001/00000002/data/setting.txt",
    "/shared2/wc24/nwc24msg.cfg",
};

std::map<fs::path, std::vector<u8>> snapshot(const fs::path& root) {
  std::map<fs::path, std::vector<u8>> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path()] = {std::istreambuf_iterator<char>(in), {}};
  }
  return files;
}

void exercise(WiiFs* nand) {
  u32 count = 0, size = 0;
  std::vector<u8> buffer(0x20000);
  wii_es_titles(nand, buffer.data(), 64, &count);
  wii_es_tmd_view(nand, kChannel, buffer.data(), static_cast<u32>(buffer.size()), &size);
  wii_es_ticket_views(nand, kChannel, buffer.data(), 16, &count);
  wii_es_stored_contents(nand, kChannel, buffer.data(), 64, &count);
  u64 boot = 0;
  wii_fs_boot_title(nand, &boot);
  s32 result = 0;
  wii_es_unlimited_ticket(nand, 1, &result);
  wii_es_verify_content(nand, kChannel, 0);
  const auto view = ticket_view(ticket_bytes(kChannel, 1, 1));
  WiiEsLaunchState state{};
  wii_es_prepare_launch(nand, kChannel, view.data(), &state, &result);
  wii_es_release_launch(&state);
  const auto path = std::array<u8, 64>{'/', 's', 'h', 'a', 'r', 'e', 'd', '2'};
  wii_fs_read_directory(nand, path.data(), nullptr, 0, &count);
  u32 clusters = 0, inodes = 0;
  wii_fs_directory_usage(nand, path.data(), &clusters, &inodes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 0x20000) return 0;
  const std::size_t which = data[0] % std::size(kTargets);
  TemporaryFolder folder("fuzz-files");
  ProfileBuilder profile(folder.path());
  TitleSpec channel;
  channel.title_id = kChannel;
  channel.boot_index = 1;
  channel.contents = {{.content_id = 0, .index = 0, .shared = true, .data = pattern(300, 1)},
                      {.content_id = 7, .index = 1, .data = pattern(700, 2)}};
  TitleSpec menu;
  menu.title_id = kMenu;
  menu.group_id = 1;
  profile.title(menu).title(channel).uid(kMenu, 0x1000).uid(kChannel, 0x1001);
  profile.file(kTargets[which], std::span(data + 1, size - 1));
  WiiFs* nand = wii_fs_mount(folder.path().c_str(), 0x1001, 0x3031);
  if (!nand) std::abort();
  const auto before = snapshot(folder.path());
  exercise(nand);
  if (which != 7) {
    u64 id = 0;
    u32 stage = 0;
    wii_fs_wc24_generate_id(nand, &id, &stage);
  }
  wii_fs_menu_welcome(nand, 0);
  wii_fs_unmount(nand);
  // The fed file itself must stand as it was, whatever the services made of it.
  const auto after = snapshot(folder.path());
  const fs::path fed = profile.host(kTargets[which]);
  if (before.at(fed) != after.at(fed)) std::abort();
  return 0;
}
