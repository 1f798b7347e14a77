// The System Menu's side of the profile: the extended channel order, the user's shortcut list, the
// welcome-letter switch, and the welcome step that gathers the clock bias and board id for the installer.
#include <array>
#include <cstring>
#include <optional>
#include <string_view>

#include "base/big_endian.hpp"
#include "ios/fs/es_records.hpp"
#include "ios/fs/menu_welcome_installer.hpp"
#include "ios/fs/side_files.hpp"
#include "ios/fs/sysconf.hpp"
#include "ios/fs/wii_es.hpp"
#include "ios/fs/wii_side_files.hpp"
#include "platform/folder.hpp"
#include "platform/path_text.hpp"

namespace sablon::nand {

namespace {

constexpr std::string_view kChannelLibrary = ".sablon-channel-library";
constexpr std::string_view kShortcutList = "channels.cfg";
constexpr std::string_view kMenuMods = ".sablon-menu-mods";
constexpr std::string_view kChannelLibraryMagic = "SBLNCH01";
// Eight bytes of magic, then the page position and the slot count at four each, make the 16; each
// slot takes eight more.
constexpr u32 kChannelLibrarySize = 16 + 8 * kWiiChannelSlots;
constexpr u32 kSideFileLimit = 512;
constexpr std::string_view kMenuModsOn = "sablon-menu-mods-v1\nwelcome-letter=1\n";
constexpr std::size_t kMenuModsSize = kMenuModsOn.size();
// The digit stands just before the final newline, at index 35 of 37.
constexpr std::size_t kMenuModsSwitch = kMenuModsSize - 2;
static_assert(kMenuModsSize == 37);

constexpr const char* kBoardContainer = "/title/00000001/00000002/data/cdb.vff";
constexpr const char* kSysconfPath = "/shared2/sys/SYSCONF";
constexpr const char* kBoardIdFile = "/title/00000001/00000002/data/nocopy/cdbwiiid.dat";
constexpr u32 kBoardIdFileSize = 40;
// Appended to the network address before hashing it into a board id when the board has none.
constexpr std::array<u8, 3> kBoardIdSuffix = {0x53, 0x42, 0x4E};

// The welcome setting, or nothing when the file cannot be read or is not one of the two forms.
std::optional<bool> welcome_setting(const WiiFs& fs) {
  std::array<u8, kMenuModsSize + 1> buffer{};
  u32 size = 0;
  if (!profile_read(fs, kMenuMods, buffer.data(), buffer.size(), &size, kSideFileLimit)) return std::nullopt;
  if (size == 0) {
    // Nothing read means either no file, which stands for the setting being on, or an entry that
    // is there but gave no bytes, which yields no answer.
    if (platform::entry_kind(fs.root / platform::path_from_utf8(kMenuMods), false) == platform::EntryKind::Missing)
      return true;
    return std::nullopt;
  }
  if (size != kMenuModsSize) return std::nullopt;
  const std::string_view text(reinterpret_cast<const char*>(buffer.data()), size);
  const char state = text[kMenuModsSwitch];
  // Everything but the digit must match byte for byte, so only two texts are accepted.
  if (text.substr(0, kMenuModsSwitch) != kMenuModsOn.substr(0, kMenuModsSwitch) || text.back() != '\n' ||
      (state != '0' && state != '1'))
    return std::nullopt;
  return state == '1';
}

std::optional<std::vector<u8>> read_whole_installed(const WiiFs& fs, const char* nand_path, u64 expected) {
  const auto file = open_installed(fs, nand_path);
  if (!file) return std::nullopt;
  std::vector<u8> bytes(static_cast<std::size_t>(expected));
  if (!read_exactly(*file, 0, bytes)) return std::nullopt;
  return bytes;
}

bool regular_of_size(const WiiFs& fs, const char* nand_path, u64 size) {
  // The entry itself must be a regular file, since a link is not followed for its kind. GetSize
  // answers 0 on an error, which never equals the nonzero sizes asked for here.
  const std::string host_path = host_path_of(fs, nand_path);
  return platform::entry_kind(host::Utf8Path(host_path), false) == platform::EntryKind::File &&
         host::GetSize(host_path) == size;
}

s32 menu_welcome(WiiFs& fs, u32 clock_seconds) {
  // A step that fails ends the call with a code, and the installer is called only once the
  // setting, the boot title, the container, the clock bias and the board id are all settled.
  const auto enabled = welcome_setting(fs);
  if (!enabled) return WII_MENU_WELCOME_INVALID;
  if (!*enabled) return WII_MENU_WELCOME_NOT_REQUESTED;
  u64 boot = 0;
  if (!wii_fs_boot_title(&fs, &boot) || boot != kSystemMenuTitle) return WII_MENU_WELCOME_INVALID;
  check_path(fs, kBoardContainer);
  if (!host::Exists(host_path_of(fs, kBoardContainer))) return WII_MENU_WELCOME_NO_CONTAINER;

  check_path(fs, kSysconfPath);
  // A wrong kind or size is INVALID; a file that passes but then cannot be read is IO_FAILED. The
  // board id file follows the same split.
  if (!regular_of_size(fs, kSysconfPath, kSysconfSize)) return WII_MENU_WELCOME_INVALID;
  const auto sysconf = read_whole_installed(fs, kSysconfPath, kSysconfSize);
  if (!sysconf) return WII_MENU_WELCOME_IO_FAILED;
  const auto bias = sysconf_clock_bias(*sysconf);
  if (!bias) return WII_MENU_WELCOME_INVALID;

  u64 board_id;
  check_path(fs, kBoardIdFile);
  if (host::Exists(host_path_of(fs, kBoardIdFile))) {
    if (!regular_of_size(fs, kBoardIdFile, kBoardIdFileSize)) return WII_MENU_WELCOME_INVALID;
    const auto id_file = read_whole_installed(fs, kBoardIdFile, kBoardIdFileSize);
    if (!id_file) return WII_MENU_WELCOME_IO_FAILED;
    // The size check above guarantees the eight bytes read here; the rest of the file is not used.
    board_id = load_be64(id_file->data());
  } else {
    // Six bytes of address and three of suffix fill the seed. The first eight bytes of its SHA-1
    // become the id, so the same address gives the same id each time.
    std::array<u8, 9> seed{};
    if (!wii_fs_network_mac(&fs, seed.data())) return WII_MENU_WELCOME_IO_FAILED;
    std::memcpy(seed.data() + 6, kBoardIdSuffix.data(), kBoardIdSuffix.size());
    board_id = load_be64(sha1(seed.data(), seed.size()).data());
  }
  // The sum wraps at 32 bits: 0xFFFFFFF0 with a bias of 0x20 gives 0x10.
  const u32 console_clock = clock_seconds + *bias;
  return wii_menu_welcome(platform::path_to_utf8(fs.root).c_str(), console_clock, board_id, true);
}

}  // namespace

}  // namespace sablon::nand

using namespace sablon;
using namespace sablon::nand;

bool wii_fs_menu_library_config(WiiFs* fs, u8* buffer, u32 buffer_size, u32* size) {
  if (!fs || !buffer || !size || buffer_size > kWiiChannelsConfigLimit) return false;
  return profile_read(*fs, kShortcutList, buffer, buffer_size, size, kWiiChannelsConfigLimit);
}

bool wii_fs_menu_library_read(WiiFs* fs, u64* slots, u32* page_position) {
  if (!fs || !slots || !page_position) return false;
  std::vector<u8> image(kChannelLibrarySize, 0);
  u32 size = 0;
  if (!profile_read(*fs, kChannelLibrary, image.data(), kChannelLibrarySize, &size, kChannelLibrarySize)) return false;
  // Having no bytes to read is a success: the library then has zero in each slot and page position
  // 0.
  if (size == 0) {
    std::fill_n(slots, kWiiChannelSlots, u64{0});
    *page_position = 0;
    return true;
  }
  // The header may be decoded before the size is checked because the image has its full length,
  // zero-filled, whatever was read. The caller's slots and position stay untouched until the
  // checks have passed.
  BigEndianReader in{image};
  const auto magic = in.bytes(kChannelLibraryMagic.size());
  const u32 position = in.u32();
  const u32 count = in.u32();
  if (size != kChannelLibrarySize || std::memcmp(magic.data(), kChannelLibraryMagic.data(), magic.size()) != 0 ||
      count != kWiiChannelSlots || position >= kWiiChannelSlots)
    return false;
  for (u32 i = 0; i < kWiiChannelSlots; ++i) slots[i] = in.u64();
  *page_position = position;
  return true;
}

bool wii_fs_menu_library_write(WiiFs* fs, const u64* slots, u32 page_position) {
  // The same bound as in the reader, so that a saved position is accepted when it is read back.
  // The fields below must keep the reader's order.
  if (!fs || !slots || page_position >= kWiiChannelSlots) return false;
  std::vector<u8> image(kChannelLibrarySize, 0);
  BigEndianWriter out{image};
  out.bytes(std::span(reinterpret_cast<const u8*>(kChannelLibraryMagic.data()), kChannelLibraryMagic.size()));
  out.u32(page_position);
  out.u32(kWiiChannelSlots);
  for (u32 i = 0; i < kWiiChannelSlots; ++i) out.u64(slots[i]);
  return profile_write(*fs, kChannelLibrary, image.data(), kChannelLibrarySize, kChannelLibrarySize);
}

bool wii_fs_menu_welcome_enabled(WiiFs* fs, bool* enabled) {
  if (!fs || !enabled) return false;
  const auto setting = welcome_setting(*fs);
  if (!setting) return false;
  *enabled = *setting;
  return true;
}

bool wii_fs_menu_welcome_set_enabled(WiiFs* fs, u8 enabled) {
  // An unreadable or unrecognised file is left as it is instead of being overwritten; a missing
  // one counts as on and does not stop the write.
  if (!fs || enabled > 1 || !welcome_setting(*fs)) return false;
  std::string text(kMenuModsOn);
  text[kMenuModsSwitch] = static_cast<char>('0' + enabled);
  return profile_write(*fs, kMenuMods, reinterpret_cast<const u8*>(text.data()), static_cast<u32>(text.size()),
                       kSideFileLimit);
}

s32 wii_fs_menu_welcome(WiiFs* fs, u32 clock_seconds) {
  if (!fs) return WII_MENU_WELCOME_INVALID;
  // Path conversion can raise, and the caller expects a code, so exceptions derived from
  // std::exception become IO_FAILED.
  try {
    return menu_welcome(*fs, clock_seconds);
  } catch (const std::exception&) {
    return WII_MENU_WELCOME_IO_FAILED;
  }
}
