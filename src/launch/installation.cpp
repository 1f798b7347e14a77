#include "launch/installation.hpp"

#include <fmt/format.h>

#include <memory>
#include <string_view>
#include <vector>

#include "import/boot_record.hpp"
#include "import/title_install.hpp"
#include "ios/fs/es_records.hpp"
#include "ios/fs/wii_es.hpp"
#include "ios/fs/wii_fs_record.hpp"
#include "machine/dol/dol.hpp"
#include "platform/file.hpp"
#include "platform/path_text.hpp"

namespace sablon::launch {

namespace {

namespace fs = std::filesystem;

struct Unmount {
  void operator()(WiiFs* fs) const { wii_fs_unmount(fs); }
};

// The host file of the boot content that the profile's TMD names: private below the title, or shared
// through the content map.
std::optional<fs::path> boot_content_path(WiiFs& mounted, u64 title_id) {
  nand::InstalledTmd tmd;
  if (nand::read_installed_tmd(mounted, title_id, tmd) != 0) return std::nullopt;
  const u16 boot_index = tmd.u16_at(nand::kTmdBootIndex);
  for (u32 i = 0; i < tmd.content_count; ++i) {
    const nand::WiiEsTmdContent content = tmd.content(i);
    if (content.index != boot_index) continue;
    if (!content.shared())
      return mounted.root / platform::path_from_utf8(fmt::format("title/{:08x}/{:08x}/content/{:08x}.app",
                                                                 static_cast<u32>(title_id >> 32),
                                                                 static_cast<u32>(title_id), content.content_id));
    std::error_code error;
    const auto map = platform::read_file(mounted.root / "shared1" / "content.map", error, 0x1000000);
    if (!map) return std::nullopt;
    for (std::size_t at = 0; at + 28 <= map->size(); at += 28) {
      if (std::equal(content.sha1.begin(), content.sha1.end(), map->begin() + at + 8))
        return mounted.root / "shared1" /
               platform::path_from_utf8(std::string(map->begin() + at, map->begin() + at + 8) + ".app");
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<InstalledGame> verify_installation(const TitlePackage& package, const fs::path& user_folder,
                                                 std::string& sentence) {
  InstalledGame game;
  std::optional<fs::path> recorded_boot;
  if (package.import_wad) {
    game.profile = import::managed_profile(user_folder, package.boot_title);
    if (!import::settle_cut_short_install(user_folder, package.boot_title, sentence)) return std::nullopt;
    recorded_boot = import::verify_installed_title(user_folder, game.profile, package.boot_title, sentence);
    if (!recorded_boot) return std::nullopt;
  } else {
    game.profile = *package.nand;
  }
  char reason[256] = {};
  std::unique_ptr<WiiFs, Unmount> mounted{wii_fs_mount_explained(
      platform::path_to_utf8(game.profile).c_str(), package.uid, static_cast<u16>(package.gid), reason, sizeof reason)};
  if (!mounted) {
    sentence =
        fmt::format("The profile {} cannot be used: cannot mount the profile: {}.", game.profile.string(), reason);
    // The import writes no table: without one the files of a managed profile take their first owners and
    // modes again, the saves with them.
    if (package.import_wad && std::string_view(reason).ends_with("fst.bin is damaged"))
      sentence += fmt::format(" Delete {} and the profile's files, saves included, are used as the import left them.",
                              (game.profile / "fst.bin").string());
    return std::nullopt;
  }
  u64 boot_title = 0;
  if (!wii_fs_boot_title(mounted.get(), &boot_title) || boot_title != package.boot_title) {
    sentence = fmt::format("The profile {} does not boot title {:016x} with the user id {:08x} and group id {:04x}.",
                           game.profile.string(), package.boot_title, package.uid, package.gid);
    return std::nullopt;
  }
  std::vector<u8> view(kWiiEsTicketViewSize);
  u32 views = 0;
  WiiEsLaunchState state{};
  s32 result = -1;
  if (wii_es_ticket_views(mounted.get(), boot_title, view.data(), 1, &views) != 0 || views == 0) {
    sentence = fmt::format("The profile {} holds no ticket for title {:016x}.", game.profile.string(), boot_title);
    return std::nullopt;
  }
  wii_es_prepare_launch(mounted.get(), boot_title, view.data(), &state, &result);
  // A run boots the prepared content as a program: what it would refuse is refused here already.
  std::string program_fault;
  const bool runs =
      result != 0 || machine::parse_dol({state.boot_content, state.boot_size}, machine::kWiiDolMemory, program_fault);
  wii_es_release_launch(&state);
  // An imported title is put right by importing its WAD again.
  const char* remedy = package.import_wad ? " Import the game WAD again." : "";
  if (result != 0) {
    sentence = fmt::format("The title {:016x} in {} cannot be launched: its installation fails a check (result {}).{}",
                           boot_title, game.profile.string(), result, remedy);
    return std::nullopt;
  }
  if (!runs) {
    sentence = fmt::format(
        "The title {:016x} in {} cannot be launched: its boot content is no program the console runs: it {}.{}",
        boot_title, game.profile.string(), program_fault, remedy);
    return std::nullopt;
  }
  const auto boot = recorded_boot ? recorded_boot : boot_content_path(*mounted, boot_title);
  if (!boot) {
    sentence =
        fmt::format("The boot content of title {:016x} in {} cannot be found.", boot_title, game.profile.string());
    return std::nullopt;
  }
  game.boot_content = *boot;
  return game;
}

}  // namespace sablon::launch
