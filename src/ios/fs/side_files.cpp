/*
 * Stores small records in two places: the Bluetooth data and the network address are host files
 * directly under the profile's root, handled by profile_read and profile_write, while the network
 * configuration is a NAND file reached through the file system. An absent address and an absent or
 * all-zero configuration are filled in on first request and stored before they are handed out, so
 * later requests get the same values. Records of the wrong size are refused and left in place.
 */
#include "ios/fs/side_files.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "ios/fs/es_records.hpp"
#include "ios/fs/wii_side_files.hpp"
#include "platform/file.hpp"
#include "platform/folder.hpp"
#include "platform/path_text.hpp"
#include "platform/random.hpp"

namespace sablon::nand {

namespace {

namespace stdfs = std::filesystem;
using platform::EntryKind;

constexpr std::string_view kBluetoothStore = ".sablon-bluetooth";
constexpr std::string_view kNetworkAddress = ".sablon-network-mac";
constexpr u32 kSideFileLimit = 512;
constexpr const char* kNetworkConfigPath = "/shared2/sys/net/02/config.dat";
constexpr Modes kAllReadWrite{kModeReadWrite, kModeReadWrite, kModeReadWrite};

// A locally administered, individual address: bit 1 of the first byte set, bit 0 clear.
constexpr u8 kAddressKindMask = 0x03;
constexpr u8 kLocalIndividual = 0x02;

}  // namespace

// A missing file is a success with size 0, just like an empty one, so callers can treat both as
// "nothing stored yet". On failure *size keeps its old value.
bool profile_read(const WiiFs& fs, std::string_view name, u8* buffer, u32 buffer_size, u32* size, u32 limit) {
  try {
    const stdfs::path path = fs.root / platform::path_from_utf8(name);
    switch (platform::entry_kind(path, false)) {
      case EntryKind::Missing: *size = 0; return true;
      case EntryKind::File: break;
      default: return false;
    }
    std::error_code error;
    auto file = platform::File::open(path, {.mode = platform::OpenMode::Read}, error);
    if (!file) return false;
    const auto length = file->size(error);
    // The smaller bound wins: with a 4-byte buffer and a limit of 512, a 5-byte file fails instead
    // of being cut off.
    if (!length || *length > std::min(limit, buffer_size)) return false;
    if (*length != 0 && !read_exactly(*file, 0, std::span(buffer, static_cast<std::size_t>(*length)))) return false;
    *size = static_cast<u32>(*length);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Writes a temporary file beside the target and renames it over the target once complete, so a
// failed write leaves the old record in place.
bool profile_write(const WiiFs& fs, std::string_view name, const u8* data, u32 size, u32 limit) {
  try {
    // Null data is accepted with size 0, which stores an empty file.
    if (size > limit || (!data && size != 0)) return false;
    const stdfs::path target = fs.root / platform::path_from_utf8(name);
    const stdfs::path temporary = fs.root / platform::path_from_utf8(std::string(name) + ".tmp");
    const EntryKind target_kind = platform::entry_kind(target, false);
    if (target_kind != EntryKind::Missing && target_kind != EntryKind::File) return false;
    switch (platform::entry_kind(temporary, false)) {
      case EntryKind::Missing: break;
      case EntryKind::File:
        // Left by a write that was cut short; it holds nothing anyone waits for.
        if (!stdfs::remove(temporary)) return false;
        break;
      default: return false;
    }
    std::error_code error;
    // Exclusive creation fails if the name exists, which is why a leftover was removed above.
    auto file = platform::File::open(temporary, {.mode = platform::OpenMode::CreateExclusive}, error);
    if (!file) return false;
    // The file is closed before its name is removed, because a Windows host can refuse to delete
    // an open file.
    const auto abandon = [&] {
      file.reset();
      std::error_code ignored;
      stdfs::remove(temporary, ignored);
      return false;
    };
    if (file->write_at(0, std::span(data, size), error) != size || error) return abandon();
    // The data must reach the disk before the rename, or a power cut could leave the new name with
    // incomplete contents.
    if (!file->sync(error) || !file->close(error)) return abandon();
    if (!platform::rename_replace(temporary, target, error)) return abandon();
    // The outcome is not checked: the record has already been replaced, so the write counts as
    // done.
    platform::sync_folder(fs.root, error);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace sablon::nand

using namespace sablon;
using namespace sablon::nand;

bool wii_fs_bt_read(WiiFs* fs, u8* buffer, u32 buffer_size, u32* size) {
  return fs && buffer && size && profile_read(*fs, kBluetoothStore, buffer, buffer_size, size, kSideFileLimit);
}

bool wii_fs_bt_write(WiiFs* fs, const u8* data, u32 size) {
  return fs && profile_write(*fs, kBluetoothStore, data, size, kSideFileLimit);
}

bool wii_fs_network_mac(WiiFs* fs, u8* mac) {
  if (!fs || !mac) return false;
  std::array<u8, 6> address{};
  u32 size = 0;
  if (!profile_read(*fs, kNetworkAddress, address.data(), address.size(), &size, kSideFileLimit)) return false;
  if (size == 0) {
    platform::fill_random(address);
    // Clears the two lowest bits, then sets bit 1: a random 0xA7 becomes 0xA6.
    address[0] = static_cast<u8>((address[0] & 0xFC) | kLocalIndividual);
    if (!profile_write(*fs, kNetworkAddress, address.data(), address.size(), kSideFileLimit)) return false;
  } else if (size != address.size() || (address[0] & kAddressKindMask) != kLocalIndividual) {
    // A damaged record is reported, not replaced by a new address.
    return false;
  }
  std::memcpy(mac, address.data(), address.size());
  return true;
}

namespace {

std::array<u8, kWiiNetworkConfigSize> default_network_config() {
  std::array<u8, kWiiNetworkConfigSize> config{};
  config[4] = 0x02;
  config[8] = 0x87;
  // Big-endian, so byte 34 is 0x05 and byte 35 is 0xDC. Bytes not set here stay zero.
  store_be16(&config[34], 1500);
  return config;
}

// A failed CreateFullPath keeps its own code, so NoAccess gives -102; later failures, a short
// write among them, give kEsInternal.
s32 write_network_config(WiiFs& fs, const u8* data) {
  if (const ResultCode made = fs.fs.CreateFullPath(0, 0, kNetworkConfigPath, 0, kAllReadWrite); made != ResultCode::Ok)
    return ConvertResult(made);
  auto handle = fs.fs.CreateAndOpenFile(0, 0, kNetworkConfigPath, kAllReadWrite);
  if (!handle) return kEsInternal;
  const auto written = handle->Write(data, kWiiNetworkConfigSize);
  return written && *written == kWiiNetworkConfigSize ? 0 : kEsInternal;
}

}  // namespace

s32 wii_fs_network_config(WiiFs* fs, u8* out) {
  if (!fs || !out) return kEsInvalid;
  try {
    check_path(*fs, kNetworkConfigPath);
    std::array<u8, kWiiNetworkConfigSize> config{};
    // A missing file skips the read and leaves config all zero, so it takes the same way as a file
    // of zeros.
    if (platform::entry_kind(host::Utf8Path(host_path_of(*fs, kNetworkConfigPath)), true) !=
        platform::EntryKind::Missing) {
      auto handle = fs->fs.OpenFile(0, 0, kNetworkConfigPath, kModeRead);
      if (!handle) return kEsInternal;
      const auto status = handle->GetStatus();
      if (!status || status->size != kWiiNetworkConfigSize || !handle->Read(config.data(), config.size()))
        return kEsInternal;
    }
    // A single nonzero byte makes the stored configuration count as set. The defaults contain
    // some, so once written they are returned from here.
    if (std::any_of(config.begin(), config.end(), [](u8 byte) { return byte != 0; })) {
      std::memcpy(out, config.data(), config.size());
      return 0;
    }
    config = default_network_config();
    // If storing fails, the error is returned and out stays untouched.
    if (const s32 written = write_network_config(*fs, config.data()); written != 0) return written;
    std::memcpy(out, config.data(), config.size());
    return 0;
  } catch (const std::exception&) {
    return kEsInternal;
  }
}

s32 wii_fs_network_config_write(WiiFs* fs, const u8* data) {
  if (!fs || !data) return kEsInvalid;
  try {
    check_path(*fs, kNetworkConfigPath);
    const std::string host_path = host_path_of(*fs, kNetworkConfigPath);
    // An existing entry must be a file of exactly the right size before it is overwritten; a
    // missing one is created.
    if (host::Exists(host_path) && (!host::IsFile(host_path) || host::GetSize(host_path) != kWiiNetworkConfigSize))
      return kEsInternal;
    return write_network_config(*fs, data);
  } catch (const std::exception&) {
    return kEsInternal;
  }
}
