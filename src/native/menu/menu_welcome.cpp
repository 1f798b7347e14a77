// The welcome letter: one message dated at the console clock in the board's folder of that minute, the
// board's message counter, and a marker file that makes installing happen once. The changed container is
// proved sound again and replaces the file atomically.
#include "native/menu/menu_welcome.hpp"

#include <fmt/format.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include "base/big_endian.hpp"
#include "ios/fs/wii_fs_record.hpp"
#include "native/menu/message_board_volume.hpp"
#include "platform/file.hpp"
#include "platform/folder.hpp"
#include "platform/path_text.hpp"

namespace sablon::menu {

namespace {

namespace stdfs = std::filesystem;

// Installs the letter in two layers. install() works on a container image in memory: it looks for
// the marker, picks the message number and folder, adds letter, counter and marker to a Volume,
// and copies the result back to the buffer as its last step. install_into_profile() wraps that
// with file handling: it checks the path, builds the image twice from two separate reads, and
// swaps the file in through a temporary. The public functions at the end turn exceptions into
// result codes.
constexpr std::string_view kMarkerName = "SABLON.WEL";
constexpr std::string_view kMarkerContents = "sablon-menu-welcome-v1\n";
constexpr u8 kMarkerAttributes = 0x06;  // hidden, system
constexpr std::string_view kCounterShortName = "CDB~1.CON";
constexpr const char* kCounterLongName = "cdb.conf";
constexpr u8 kCounterRefusedAttributes = 0x01 | 0x08 | 0x10;
// The index forms a three-digit extension, so one second has room for 1000 letters.
constexpr u32 kLastLetterIndex = 999;
constexpr u64 kMaxContainer = 0x4000000;
constexpr u64 kMinContainer = 0x1020;
constexpr u64 kTicksPerSecond = 60750000;
constexpr std::string_view kTemporarySuffix = ".sablon-welcome.tmp";

// The letter record.
constexpr std::size_t kLetterSize = 0x5E0;
constexpr std::size_t kCrcStart = 0x400;
constexpr std::size_t kCrcLength = 0x140;
constexpr std::size_t kCrcAt = 0x540;
constexpr std::u16string_view kSubject = u"Welcome aboard!";
constexpr std::u16string_view kBody = u"sablon brought to you by\nVendrake.";

// Fills a zeroed record at fixed offsets, with big-endian numbers; the zeros also terminate the
// texts. The caller must keep seconds within 32 bits, because the field at 0x07C would otherwise
// be cut.
std::vector<u8> letter(u64 seconds, u64 console_id, u32 message_number) {
  std::vector<u8> record(kLetterSize, 0);
  std::memcpy(&record[0x000], "CDBFILE", 7);
  record[0x007] = 0x02;
  store_be64(&record[0x008], console_id);
  constexpr std::string_view kDescription = "Wii Menu welcome";
  // The stored length counts the terminating zero: 16 characters give 17.
  record[0x010] = static_cast<u8>(kDescription.size() + 1);
  std::memcpy(&record[0x014], kDescription.data(), kDescription.size());
  store_be32(&record[0x070], message_number);
  store_be32(&record[0x07C], static_cast<u32>(seconds));
  std::memcpy(&record[0x400], "RI_5", 4);
  store_be64(&record[0x410], seconds * kTicksPerSecond);
  record[0x51B] = 0x01;
  // Text offsets count from the block at 0x400, so the subject at 0x548 is stored as 0x148 and the
  // body at 0x568 as 0x168.
  store_be32(&record[0x51C], 0x548 - 0x400);
  store_be32(&record[0x520], 0x568 - 0x400);
  // The subject has 0x20 bytes before the body begins. Its 15 characters take 30, which leaves
  // exactly the two zero bytes that end it; a longer one would lose its terminator. The body has
  // room for 59 characters and a terminator before the record ends at 0x5E0.
  for (std::size_t i = 0; i < kSubject.size(); ++i) store_be16(&record[0x548 + 2 * i], kSubject[i]);
  for (std::size_t i = 0; i < kBody.size(); ++i) store_be16(&record[0x568 + 2 * i], kBody[i]);
  // Covers 0x400 to 0x53F and stops right before the field that holds it, so the fields in that
  // span must be filled first. The texts lie outside it.
  store_be32(&record[kCrcAt], static_cast<u32>(crc32(0, &record[kCrcStart], kCrcLength)));
  return record;
}

// The root's counter file: the first short entry behind a one-part long name that reads "cdb.conf".
std::optional<Entry> find_counter(const Volume& volume) {
  const auto offsets = volume.slots(kRootCluster);
  const auto& image = volume.image;
  // Starts at 1 because a match needs the slot before it, which holds the long name.
  for (std::size_t i = 1; i < offsets.size(); ++i) {
    const u64 at = offsets[i];
    const u64 part = offsets[i - 1];
    if (image[part] == 0x00) break;
    if (image[at] == 0x00) break;
    // Skips deleted slots (0xE5) and slots that are long-name parts themselves (attribute 0x0F).
    if (image[at] == 0xE5 || image[at + 11] == 0x0F) continue;
    // 0x41 is sequence number 1 with the last-part flag 0x40, a long name that fits in one slot.
    if (image[part] != 0x41 || image[part + 11] != 0x0F) continue;
    std::string text;
    // The 13 UTF-16 units of a long-name slot sit in three runs, around the attribute, type and
    // checksum at 11 to 13 and the cluster field at 26.
    constexpr u8 kUnitOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    bool ascii = true;
    for (const u8 offset : kUnitOffsets) {
      const u16 unit = static_cast<u16>(image[part + offset] | image[part + offset + 1] << 8);
      if (unit == 0) break;
      // A unit of 128 or more is cut to one byte below, so the flag prevents a false match on the
      // cut text.
      if (unit >= 128) ascii = false;
      text += static_cast<char>(unit >= 'a' && unit <= 'z' ? unit - 'a' + 'A' : unit);
    }
    if (!ascii || text != "CDB.CONF") continue;
    ShortName short_name;
    std::memcpy(short_name.data(), &image[at], short_name.size());
    // Once the name matches, the checksum must tie the long name to this short entry, and the
    // entry must be an ordinary writable file. These are requirements, not reasons to look
    // further.
    require(image[part + 13] == short_name_checksum(short_name) && image[part + 12] == 0 && image[part + 26] == 0 &&
            image[part + 27] == 0 && !(image[at + 11] & kCounterRefusedAttributes));
    return Entry{
        at, static_cast<u16>(image[at + 26] | image[at + 27] << 8),
        static_cast<u32>(image[at + 28] | image[at + 29] << 8 | image[at + 30] << 16 | u32{image[at + 31]} << 24),
        false};
  }
  return std::nullopt;
}

s32 install(u8* buffer, u64 length, u64 seconds, u64 console_id) {
  // The record and the letter's file name hold the time in 32 bits, hence the limit on seconds.
  if (!buffer || seconds > 0xFFFFFFFF || console_id == 0 || length > kMaxContainer) return WII_MENU_WELCOME_INVALID;
  Volume volume(buffer, length);
  const ShortName marker = name(kMarkerName);
  Entry found;
  if (volume.find(kRootCluster, marker, found)) {
    const auto contents = volume.read(found);
    // A file with the marker's name but other contents does not count as an earlier installation.
    require(std::string_view(reinterpret_cast<const char*>(contents.data()), contents.size()) == kMarkerContents);
    return WII_MENU_WELCOME_ALREADY_PRESENT;
  }
  const auto counter = find_counter(volume);
  u32 message_number = 0;
  if (counter) {
    const auto value = volume.read(*counter);
    // A stored 0xFFFFFFFF is refused because adding 1 would wrap to 0. A counter of 7 gives this
    // letter number 8, and without a counter file the number is 0.
    require(value.size() == 4 && load_be32(value.data()) != 0xFFFFFFFF);
    message_number = load_be32(value.data()) + 1;
  }

  using namespace std::chrono;
  // Seconds count from the start of 2000. 2682061 is 31 days and 3661 seconds, which is 1 February
  // 2000, 01:01:01.
  const auto day = sys_days{year{2000} / January / 1} + days{static_cast<int>(seconds / 86400)};
  const year_month_day date{day};
  const u32 second_of_day = static_cast<u32>(seconds % 86400);
  u16 folder = kRootCluster;
  folder = volume.directory(folder, digits(static_cast<u32>(static_cast<int>(date.year())), 4));
  // Months are numbered from 0 in the folder tree, unlike days: 1 February gives month 1 and day
  // 1.
  folder = volume.directory(folder, digits(static_cast<unsigned>(date.month()) - 1, 2));
  folder = volume.directory(folder, digits(static_cast<unsigned>(date.day()), 2));
  folder = volume.directory(folder, digits(second_of_day / 3600, 2));
  folder = volume.directory(folder, digits(second_of_day / 60 % 60, 2));
  folder = volume.directory(folder, "WELC_00");
  folder = volume.directory(folder, "TXT");

  std::optional<ShortName> letter_name;
  // Takes the first free index, so a letter already stored for that second is kept. For 2682061
  // the name starts with 0028ECCD.
  for (u32 k = 0; k <= kLastLetterIndex && !letter_name; ++k) {
    const ShortName candidate = name(fmt::format("{:08X}.{}", static_cast<u32>(seconds), digits(k, 3)));
    if (!volume.find(folder, candidate, found)) letter_name = candidate;
  }
  if (!letter_name) refuse(WII_MENU_WELCOME_NO_SPACE);
  volume.add(folder, *letter_name, letter(seconds, console_id, message_number), false, nullptr);

  std::vector<u8> number(4);
  store_be32(number.data(), message_number);
  if (counter) {
    // The number is overwritten in place, which works because the size stays 4 and the file has a
    // cluster of its own.
    require(counter->size == 4 && counter->first_cluster != 0);
    std::copy(number.begin(), number.end(), volume.image.begin() + volume.cluster_offset(counter->first_cluster));
  } else {
    volume.add(kRootCluster, name(kCounterShortName), number, false, kCounterLongName);
  }
  const Entry receipt =
      volume.add(kRootCluster, marker, {kMarkerContents.begin(), kMarkerContents.end()}, false, nullptr);
  // Offset 11 of a directory entry is its attribute byte.
  volume.image[receipt.offset + 11] = kMarkerAttributes;

  // Built from the finished image, so the changes go through the Volume constructor before they
  // reach the caller's buffer.
  const Volume proved(volume.image.data(), volume.image.size());
  std::memcpy(buffer, proved.image.data(), proved.image.size());
  return WII_MENU_WELCOME_INSTALLED;
}

bool holds_link(const stdfs::path& path) { return platform::entry_kind(path, false) == platform::EntryKind::Link; }

std::optional<std::vector<u8>> read_container(const stdfs::path& path, u64 expected) {
  std::error_code error;
  const auto bytes = platform::read_file(path, error, kMaxContainer);
  // The size must equal the one measured earlier, so a file that grew or shrank in between is
  // refused.
  if (!bytes || bytes->size() != expected) return std::nullopt;
  return bytes;
}

s32 install_into_profile(const char* profile_path, u64 seconds, u64 console_id) {
  const stdfs::path profile = stdfs::absolute(platform::path_from_utf8(profile_path));
  // Walks from the profile up to the root and refuses a link at any level. The path was made
  // absolute first, so the walk covers its real parents.
  for (stdfs::path at = profile;; at = at.parent_path()) {
    if (holds_link(at)) return WII_MENU_WELCOME_INVALID;
    if (at == at.root_path() || !at.has_parent_path()) break;
  }
  if (!nand::has_profile_marker(profile)) return WII_MENU_WELCOME_INVALID;
  stdfs::path container = profile;
  for (const char* component : {"title", "00000001", "00000002", "data", "cdb.vff"}) {
    container /= sablon::platform::path_from_utf8(component);
    if (holds_link(container)) return WII_MENU_WELCOME_INVALID;
  }
  const auto kind = platform::entry_kind(container, false);
  if (kind == platform::EntryKind::Missing) return WII_MENU_WELCOME_NO_CONTAINER;
  if (kind != platform::EntryKind::File) return WII_MENU_WELCOME_INVALID;
  const u64 size = stdfs::file_size(container);
  if (size < kMinContainer || size > kMaxContainer) return WII_MENU_WELCOME_INVALID;

  auto first = read_container(container, size);
  if (!first) return WII_MENU_WELCOME_IO_FAILED;
  // Any outcome other than a fresh installation, such as a marker already present, returns here
  // before a file is written.
  if (const s32 built = install(first->data(), first->size(), seconds, console_id); built != WII_MENU_WELCOME_INSTALLED)
    return built;

  stdfs::path temporary = container;
  temporary += sablon::platform::path_from_utf8(kTemporarySuffix);
  if (platform::entry_kind(temporary, false) != platform::EntryKind::Missing) return WII_MENU_WELCOME_IO_FAILED;
  // The container must not have changed since the first read: the same bytes give the same image.
  auto second = read_container(container, size);
  if (!second || install(second->data(), second->size(), seconds, console_id) != WII_MENU_WELCOME_INSTALLED ||
      *second != *first)
    return WII_MENU_WELCOME_IO_FAILED;

  std::error_code error;
  // Exclusive creation closes the gap after the check above: if another file has appeared
  // meanwhile, opening fails and that file is not removed.
  auto file = platform::File::open(temporary, {.mode = platform::OpenMode::CreateExclusive}, error);
  if (!file) return WII_MENU_WELCOME_IO_FAILED;
  // This call made the temporary, so it takes it away again on any failure; later calls would otherwise
  // find it and refuse for ever.
  const auto abandon = [&] {
    // The file is closed before its removal, since some systems refuse to delete an open file.
    file.reset();
    std::error_code ignored;
    stdfs::remove(temporary, ignored);
    return WII_MENU_WELCOME_IO_FAILED;
  };
  if (file->write_at(0, *first, error) != first->size() || error) return abandon();
  // Contents are synced and the file closed before the rename, so the container's name does not
  // move to data that is still unwritten.
  if (!file->sync(error) || !file->close(error)) return abandon();
  if (!platform::rename_replace(temporary, container, error)) return abandon();
  // The replacement is written through only once the folder's entries are on the disk.
  if (!platform::sync_folder(container.parent_path(), error)) return WII_MENU_WELCOME_IO_FAILED;
  return WII_MENU_WELCOME_INSTALLED;
}

}  // namespace

}  // namespace sablon::menu

s32 wii_menu_welcome_image(u8* buffer, u64 length, u64 seconds, u64 console_id, bool enabled) {
  // A disabled call returns before the arguments are looked at, so even a null buffer gives this
  // result.
  if (!enabled) return WII_MENU_WELCOME_NOT_REQUESTED;
  try {
    return sablon::menu::install(buffer, length, seconds, console_id);
  } catch (const sablon::menu::Refusal& refusal) {
    return refusal.result;
  } catch (const std::exception&) {
    return WII_MENU_WELCOME_IO_FAILED;
  }
}

s32 wii_menu_welcome(const char* profile_path, u64 seconds, u64 console_id, bool enabled) {
  if (!enabled) return WII_MENU_WELCOME_NOT_REQUESTED;
  if (!profile_path) return WII_MENU_WELCOME_INVALID;
  try {
    return sablon::menu::install_into_profile(profile_path, seconds, console_id);
  } catch (const sablon::menu::Refusal& refusal) {
    return refusal.result;
  } catch (const std::exception&) {
    return WII_MENU_WELCOME_IO_FAILED;
  }
}
