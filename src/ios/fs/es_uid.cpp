// SetUID: the user-id database "/sys/uid.sys" of (title id, user id) entries, handed out from 0x1000.
#include <map>

#include "ios/fs/es_records.hpp"
#include "ios/fs/wii_es.hpp"

namespace sablon::nand {

namespace {

constexpr u32 kFirstUserId = 0x1000;
constexpr u32 kInvalidUserId = 0xFFFFFFFF;

// Moves the profile to the uid and group of `title_id`, giving the title a new uid if it has none.
// fs.uid and fs.gid change only on the two successful paths.
s32 set_uid(WiiFs& fs, u32 caller_uid, u64 title_id) {
  const auto file = open_installed(fs, kUidDatabasePath);
  if (!file) return kEsUidDatabase;
  const u64 size = installed_size(*file);
  if (size > kMaxUidDatabaseSize || size % kUidEntrySize != 0) return kEsUidDatabase;
  std::vector<u8> bytes(static_cast<std::size_t>(size));
  if (!read_exactly(*file, 0, bytes)) return kEsUidDatabase;
  if (bytes.empty()) return kEsInvalid;

  std::map<u32, u64> title_of_uid;
  std::map<u64, u32> uid_of_title;
  // Ends one above the highest uid and never below 0x1000. Gaps are not reused: 0x1000 and 0x1005
  // give 0x1006.
  u32 next_free = kFirstUserId;
  for (std::size_t at = 0; at < bytes.size(); at += kUidEntrySize) {
    const u64 title = load_be64(&bytes[at]);
    const u32 uid = load_be32(&bytes[at + 8]);
    // Refusing 0xFFFFFFFF first keeps uid + 1 below from wrapping to 0.
    if (uid == kInvalidUserId || !title_of_uid.emplace(uid, title).second || !uid_of_title.emplace(title, uid).second)
      return kEsUidDatabase;
    next_free = std::max(next_free, uid + 1);
  }
  const auto menu = uid_of_title.find(kSystemMenuTitle);
  // Only a caller running under the System Menu's own nonzero uid may switch, so a database
  // without the menu refuses everyone.
  if (menu == uid_of_title.end() || menu->second == 0 || menu->second != caller_uid) return kEsInvalid;

  InstalledTmd tmd;
  // Read before the database is touched, so a title without a valid TMD is not given an entry.
  if (const s32 read = read_installed_tmd(fs, title_id, tmd); read != 0) return read;
  const u16 group = tmd.u16_at(kTmdGroupId);
  const auto existing = uid_of_title.find(title_id);
  if (existing != uid_of_title.end()) {
    if (existing->second == 0) return kEsUidDatabase;
    fs.uid = existing->second;
    fs.gid = group;
    return 0;
  }
  // Past the largest valid user id the database is full; an appended 0xFFFFFFFF would make every later
  // SetUID refuse the whole file.
  if (next_free == kInvalidUserId) return kEsUidDatabase;
  auto handle = fs.fs.OpenFile(0, 0, kUidDatabasePath, kModeReadWrite);
  if (!handle) return kEsUidDatabase;
  // New entries go at the end; the size check above ensures that this is a multiple of 12.
  if (!handle->Seek(0, SeekMode::End)) return kEsUidDatabase;
  std::array<u8, kUidEntrySize> entry;
  store_be64(entry.data(), title_id);
  store_be32(entry.data() + 8, next_free);
  const auto written = handle->Write(entry.data(), kUidEntrySize);
  if (!written || *written != kUidEntrySize) return kEsUidDatabase;
  // Taken over only once all 12 bytes are written, so the profile does not run under an unrecorded
  // uid.
  fs.uid = next_free;
  fs.gid = group;
  return 0;
}

}  // namespace

}  // namespace sablon::nand

s32 wii_es_set_uid(WiiFs* fs, u32 caller_uid, u64 title_id) {
  if (!fs) return sablon::nand::kEsInvalid;
  try {
    return sablon::nand::set_uid(*fs, caller_uid, title_id);
  } catch (const std::exception&) {
    return sablon::nand::kEsInternal;
  }
}
