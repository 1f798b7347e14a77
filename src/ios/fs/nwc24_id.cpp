// The console's WiiConnect24 user id: made once from the profile's console id, the System Menu's model
// and area settings and the configuration's counter, then kept in the configuration and its backup.
#include <array>
#include <string>
#include <string_view>

#include "base/big_endian.hpp"
#include "ios/fs/es_records.hpp"
#include "ios/fs/nwc24_constants.hpp"
#include "ios/fs/side_files.hpp"
#include "ios/fs/wii_side_files.hpp"
#include "platform/folder.hpp"
#include "platform/random.hpp"

namespace sablon::nand {

namespace {

constexpr u32 kConfigSize = 1024;
constexpr u32 kConfigVersion = 8;
constexpr u32 kConfigUserId = 8;
constexpr u32 kConfigCounter = 16;
constexpr u32 kConfigStage = 20;
constexpr u32 kConfigChecksum = 1020;
constexpr u32 kMaxCounter = 31;
constexpr u32 kMaxStage = 2;
constexpr u64 kLargestId = 9999999999999999;
constexpr u32 kSettingSize = 256;
constexpr u32 kConsoleIdLimit = 512;
// The largest 53-bit value is 9007199254740991, below kLargestId, so an id made here passes the
// upper bound when it is read back.
constexpr u64 kIdBits = (u64{1} << 53) - 1;

constexpr const char* kConfigPath = "/shared2/wc24/nwc24msg.cfg";
constexpr const char* kBackupPath = "/shared2/wc24/nwc24msg.cbk";
constexpr const char* kSettingPath = "/title/00000001/00000002/data/setting.txt";
constexpr std::string_view kConsoleIdFile = ".sablon-console-id";

// The WiiConnect24 service's own identity.
constexpr u32 kServiceUid = 12;
constexpr u16 kServiceGid = 12;
constexpr Modes kAllReadWrite{kModeReadWrite, kModeReadWrite, kModeReadWrite};

// The negative codes are not all failures: kAlreadyMade and kAlreadyRegistered come with a valid
// id and stage.
enum Answer : s32 {
  kMade = 0,
  kBadSetting = -1,
  kNullArgument = -3,
  kInvalidConfig = -14,
  kOpenFailed = -16,
  kReadFailed = -18,
  kWriteFailed = -19,
  kBadVersion = -27,
  kAlreadyMade = -35,
  kAlreadyRegistered = -36,
};

struct Code {
  std::string_view name;
  u8 code;
};

constexpr Code kAreas[] = {{"JPN", 0}, {"USA", 1}, {"EUR", 2}, {"AUS", 2}, {"BRA", 1}, {"TWN", 3}, {"ROC", 3},
                           {"KOR", 4}, {"HKG", 5}, {"ASI", 5}, {"LTN", 1}, {"SAF", 2}, {"CHN", 6}};
constexpr Code kModels[] = {{"RVL", 1}, {"RVD", 2}, {"RVT", 0}, {"RVV", 0}};

// Adds the 255 big-endian words in front of the checksum field, wrapping modulo 2^32. The field
// itself is left out, so the same sum serves for checking and for storing.
u32 config_checksum(const std::array<u8, kConfigSize>& config) {
  u32 sum = 0;
  for (u32 at = 0; at < kConfigChecksum; at += 4) sum += load_be32(&config[at]);
  return sum;
}

// Each byte is XORed with the low byte of the key: the first key byte is 0xFA, so a stored 0xBB
// gives 'A', and the next key byte is 0xF4. A stored zero ends the text. Carriage returns are
// dropped, but the key still rotates for them, or the rest would come out garbled.
std::string descramble_setting(const std::array<u8, kSettingSize>& stored) {
  std::string text;
  u32 key = nwc24::kSettingSeed;
  for (const u8 byte : stored) {
    if (byte == 0) break;
    const char plain = static_cast<char>(byte ^ static_cast<u8>(key));
    if (plain != '\r') text += plain;
    key = key << 1 | key >> 31;
  }
  return text;
}

// The value of the one line "KEY=..."; empty when no line or several match.
std::string setting_value(std::string_view text, std::string_view key) {
  std::string value;
  int matches = 0;
  // A last line without a newline is handled too: end becomes text.size(), and start then passes
  // it and stops the loop.
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    // The length test comes first because line[key.size()] must exist. The '=' keeps a longer key
    // that begins with the same letters from matching.
    if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == '=') {
      ++matches;
      value = std::string(line.substr(key.size() + 1));
    }
    start = end + 1;
  }
  return matches == 1 ? value : std::string();
}

// Reads a NAND file of exactly `out.size()` bytes as the service.
s32 read_service_file(WiiFs& fs, const char* path, std::span<u8> out) {
  auto handle = fs.fs.OpenFile(kServiceUid, kServiceGid, path, kModeRead);
  if (!handle) return kOpenFailed;
  const auto status = handle->GetStatus();
  if (!status || status->size != out.size() || !handle->Read(out.data(), out.size())) return kReadFailed;
  return 0;
}

s32 console_id(WiiFs& fs, u32& id) {
  std::array<u8, 4> stored{};
  u32 size = 0;
  if (!profile_read(fs, kConsoleIdFile, stored.data(), stored.size(), &size, kConsoleIdLimit)) return kReadFailed;
  // Size 0 stands for a missing file as well as an empty one; both get a new id. Zero is never
  // accepted as an id, hence the repeated draws.
  if (size == 0) {
    id = 0;
    for (int draw = 0; draw < 4 && id == 0; ++draw) {
      std::array<u8, 4> noise;
      platform::fill_random(noise);
      id = load_be32(noise.data());
    }
    if (id == 0) return kWriteFailed;
    store_be32(stored.data(), id);
    // The new id is stored before it is used, so later calls build on the same one.
    return profile_write(fs, kConsoleIdFile, stored.data(), stored.size(), kConsoleIdLimit) ? 0 : kWriteFailed;
  }
  id = load_be32(stored.data());
  // A record shorter than four bytes ends here; a longer one has already failed in profile_read
  // because it exceeds the buffer.
  return size == stored.size() && id != 0 ? 0 : kInvalidConfig;
}

s32 generate(WiiFs& fs, u64& id_out, u32& stage_out) {
  check_path(fs, kConfigPath);
  check_path(fs, kBackupPath);
  std::array<u8, kConfigSize> config;
  if (const s32 read = read_service_file(fs, kConfigPath, config); read != 0) return read;
  const u32 counter = load_be32(&config[kConfigCounter]);
  const u32 stage = load_be32(&config[kConfigStage]);
  // Magic, checksum and ranges come before the version, so kBadVersion is given only for an
  // otherwise intact file.
  if (std::string_view(reinterpret_cast<const char*>(config.data()), 4) != "WcCf" ||
      load_be32(&config[kConfigChecksum]) != config_checksum(config) || counter > kMaxCounter || stage > kMaxStage)
    return kInvalidConfig;
  if (load_be32(&config[4]) != kConfigVersion) return kBadVersion;
  // From here only stage 0 goes on to make an id; otherwise the stored one is returned and nothing
  // is written.
  if (stage != 0) {
    const u64 stored = load_be64(&config[kConfigUserId]);
    if (stored == 0 || stored > kLargestId) return kInvalidConfig;
    id_out = stored;
    stage_out = stage;
    return stage == 1 ? kAlreadyMade : kAlreadyRegistered;
  }

  check_path(fs, kSettingPath);
  std::array<u8, kSettingSize> setting;
  if (const s32 read = read_service_file(fs, kSettingPath, setting); read != 0) return read;
  const std::string text = descramble_setting(setting);
  const std::string area = setting_value(text, "AREA");
  const std::string model = setting_value(text, "MODEL");
  const Code* area_code = nullptr;
  for (const Code& row : kAreas) {
    if (row.name == area) area_code = &row;
  }
  const Code* model_code = nullptr;
  for (const Code& row : kModels) {
    // The model matches by prefix, so "RVL-001" finds RVL, while the area must match in full.
    if (!model_code && std::string_view(model).starts_with(row.name)) model_code = &row;
  }
  if (!area_code || !model_code) return kBadSetting;

  // Fetched only once the settings are accepted, because this call may create the console id file.
  u32 hardware_id = 0;
  if (const s32 got = console_id(fs, hardware_id); got != 0) return got;
  u64 id = 0;
  wii_nwc24_make_id(&id, hardware_id, static_cast<u16>(counter), model_code->code, area_code->code);

  store_be64(&config[kConfigUserId], id);
  // The id above used the old counter; the stored one moves on and wraps from 31 to 0.
  store_be32(&config[kConfigCounter], (counter + 1) & kMaxCounter);
  store_be32(&config[kConfigStage], 1);
  // Must follow the three stores above, since the sum covers them.
  store_be32(&config[kConfigChecksum], config_checksum(config));
  // The backup goes first: if it fails, the configuration still says stage 0 and a later call
  // starts over.
  for (const char* path : {kBackupPath, kConfigPath}) {
    auto handle = fs.fs.CreateAndOpenFile(kServiceUid, kServiceGid, path, kAllReadWrite);
    if (!handle) return kOpenFailed;
    if (!handle->Write(config.data(), kConfigSize)) return kWriteFailed;
  }
  id_out = id;
  stage_out = 1;
  return kMade;
}

// v must already fit in 53 bits, or stray high bits would be shifted into the result.
u64 rotate_right_53(u64 v, unsigned n) { return (v >> n | v << (53 - n)) & kIdBits; }

}  // namespace

}  // namespace sablon::nand

s32 wii_nwc24_make_id(u64* id, u32 console_id, u16 counter, u8 model, u8 area) {
  using namespace sablon::nand;
  // Bits 0 to 9 stay free for the check bits; the counter starts at 10, the console id at 15, the
  // model at 47 and the area at 50. Console id 1, counter 2, model 1 and area 1 give
  // 0x4800000008800. The counter must not exceed 31, or it would run into the console id;
  // generate() ensures that.
  u64 v = u64{console_id} << 15 | u64{counter} << 10 | u64{model} << 47 | u64{area} << 50;
  v &= kIdBits;
  u64 remainder = v;
  // Polynomial division from bit 52 down to bit 10: the generator's top bit is bit 10, so each XOR
  // clears the bit just tested. What remains is below 1024 and fits the free low bits.
  for (int n = 42; n >= 0; --n) {
    if (remainder >> (n + 10) & 1) remainder ^= nwc24::kCheckPolynomial << n;
  }
  v |= remainder;
  v ^= nwc24::kFirstMask;
  v = rotate_right_53(v, 10);
  // The nibble and byte steps cover the low 48 bits; the top five are carried over unchanged.
  u64 nibbles = v & ~u64{0xFFFFFFFFFFFF};
  for (int i = 0; i < 12; ++i) nibbles |= u64{nwc24::kNibblePermutation[v >> (4 * i) & 15]} << (4 * i);
  v = nibbles;
  u64 bytes = v & ~u64{0xFFFFFFFFFFFF};
  for (int i = 0; i < 6; ++i) bytes |= (v >> (8 * nwc24::kBytePermutation[i]) & 0xFF) << (8 * i);
  v = bytes;
  // A left rotation by one within 53 bits: bit 52 comes round to bit 0.
  v = (v << 1 | v >> 52) & kIdBits;
  v = (v ^ nwc24::kSecondMask) & kIdBits;
  if (id) *id = v;
  return 0;
}

// id and stage are written only when the answer is kMade, kAlreadyMade or kAlreadyRegistered. An
// exception from any step, reading included, is reported as kWriteFailed.
s32 wii_fs_wc24_generate_id(WiiFs* fs, u64* id, u32* stage) {
  using namespace sablon::nand;
  if (!fs || !id || !stage) return kNullArgument;
  try {
    return generate(*fs, *id, *stage);
  } catch (const std::exception&) {
    return kWriteFailed;
  }
}
