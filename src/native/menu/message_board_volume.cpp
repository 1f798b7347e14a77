#include "native/menu/message_board_volume.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>

#include "base/big_endian.hpp"

namespace sablon::menu {

namespace {

constexpr u64 kHeaderSize = 32;
constexpr u64 kMinContainer = 0x1020;
constexpr u64 kMaxContainer = 0x4000000;
constexpr u16 kClusterWord = 0x0020;
constexpr u64 kMinSectors = 4086;
constexpr u64 kMaxSectors = 65524;
constexpr u64 kRootSlots = 128;
constexpr u64 kSlotSize = 32;
constexpr u32 kMaxDepth = 32;

constexpr u16 kFree = 0;
constexpr u16 kBad = 0xFFF7;
constexpr u16 kEndOfChain = 0xFFF8;
constexpr u16 kEndWritten = 0xFFFF;

// Short entry fields.
constexpr u64 kAttributes = 11;
constexpr u64 kHighCluster = 20;
constexpr u64 kFirstCluster = 26;
constexpr u64 kSize = 28;
constexpr u8 kEndOfDirectory = 0x00;
constexpr u8 kDeleted = 0xE5;
constexpr u8 kDot = 0x2E;
constexpr u8 kVolumeLabel = 0x08;
constexpr u8 kDirectory = 0x10;
constexpr u8 kArchive = 0x20;
constexpr u8 kLongNamePart = 0x0F;
constexpr u8 kLargestAttributes = 0x3F;

// Long-name part fields.
constexpr u8 kSequenceMask = 0x1F;
constexpr u8 kFirstStored = 0x40;
constexpr u8 kReservedOrdinalBits = 0xA0;
constexpr u8 kMaxSequence = 20;
constexpr u64 kPartType = 12;
constexpr u64 kPartChecksum = 13;
constexpr u64 kPartCluster = 26;
constexpr u32 kUnitsPerPart = 13;
constexpr u32 kMaxLongName = 255;
constexpr u32 kMaxWrittenLongName = 12;
constexpr std::array<u8, kUnitsPerPart> kUnitOffsets = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
constexpr u16 kUnusedUnit = 0xFFFF;

u16 le16(const std::vector<u8>& image, u64 at) { return static_cast<u16>(image[at] | image[at + 1] << 8); }
u32 le32(const std::vector<u8>& image, u64 at) { return u32{le16(image, at)} | u32{le16(image, at + 2)} << 16; }
void put_le16(std::vector<u8>& image, u64 at, u16 value) {
  image[at] = static_cast<u8>(value);
  image[at + 1] = static_cast<u8>(value >> 8);
}
void put_le32(std::vector<u8>& image, u64 at, u32 value) {
  put_le16(image, at, static_cast<u16>(value));
  put_le16(image, at + 2, static_cast<u16>(value >> 16));
}

ShortName short_name_at(const std::vector<u8>& image, u64 at) {
  ShortName out;
  std::memcpy(out.data(), &image[at], out.size());
  return out;
}

Entry entry_at(const std::vector<u8>& image, u64 at) {
  return Entry{at, le16(image, at + kFirstCluster), le32(image, at + kSize),
               (image[at + kAttributes] & kDirectory) != 0};
}

// A pending long name: its part count, the next expected sequence number, its checksum and its units.
struct LongName {
  u32 parts = 0;
  u32 expected = 0;
  u8 checksum = 0;
  std::vector<u16> units;
};

}  // namespace

void refuse(WiiMenuWelcomeResult result) { throw Refusal{result}; }
void require(bool condition) {
  if (!condition) refuse(WII_MENU_WELCOME_INVALID);
}

ShortName name(std::string_view text) {
  const std::size_t dot = text.find('.');
  const std::string_view base = text.substr(0, dot);
  const std::string_view extension = dot == text.npos ? std::string_view() : text.substr(dot + 1);
  require(!base.empty() && base.size() <= 8 && extension.size() <= 3);
  ShortName out;
  out.fill(' ');
  const auto upper = [](char c) { return static_cast<u8>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); };
  std::transform(base.begin(), base.end(), out.begin(), upper);
  std::transform(extension.begin(), extension.end(), out.begin() + 8, upper);
  return out;
}

std::string digits(u32 value, u32 width) {
  std::string text = std::to_string(value);
  require(text.size() <= width);
  return std::string(width - text.size(), '0') + text;
}

u8 short_name_checksum(const ShortName& short_name) {
  u8 sum = 0;
  for (const u8 byte : short_name) sum = static_cast<u8>(((sum & 1) << 7) + (sum >> 1) + byte);
  return sum;
}

Volume::Volume(const u8* bytes, u64 length) {
  require(bytes && length >= kMinContainer && length <= kMaxContainer && std::memcmp(bytes, "VFF ", 4) == 0);
  if (bytes[4] != 0xFE || bytes[5] != 0xFF || bytes[6] != 0x01 || bytes[7] != 0x00)
    refuse(WII_MENU_WELCOME_UNSUPPORTED);
  if (load_be16(bytes + 12) != kClusterWord) refuse(WII_MENU_WELCOME_UNSUPPORTED);
  const u64 volume_size = load_be32(bytes + 8);
  require(volume_size <= length && length - volume_size <= kHeaderSize && volume_size % kClusterSize == 0);
  const u64 sectors = volume_size / kClusterSize;
  if (sectors < kMinSectors || sectors > kMaxSectors) refuse(WII_MENU_WELCOME_UNSUPPORTED);
  fat_size_ = (sectors * 2 + kClusterSize - 1) / kClusterSize * kClusterSize;
  root_offset_ = kHeaderSize + 2 * fat_size_;
  data_offset_ = root_offset_ + kRootSlots * kSlotSize;
  require(length >= data_offset_);
  cluster_count_ = std::min((length - data_offset_) / kClusterSize, fat_size_ / 2 - 2);
  require(cluster_count_ != 0);
  image.assign(bytes, bytes + length);

  require(std::memcmp(&image[kHeaderSize], &image[kHeaderSize + fat_size_], fat_size_) == 0);
  const u16 media = fat(0);
  require(media == 0xFFF0 || media >= kEndOfChain);
  require(fat(1) >= kEndOfChain);
  claimed_.assign(cluster_count_ + 2, false);
  validate_dir(kRootCluster, 0);
  for (u32 n = 2; n <= cluster_count_ + 1; ++n) {
    const u16 next = fat(n);
    require(next == kFree || next == kBad || next >= kEndOfChain || in_data_range(next));
  }
  check_all_chains();
}

u16 Volume::fat(u32 cluster) const { return le16(image, kHeaderSize + 2 * u64{cluster}); }

void Volume::set_fat(u32 cluster, u16 value) {
  put_le16(image, kHeaderSize + 2 * u64{cluster}, value);
  put_le16(image, kHeaderSize + fat_size_ + 2 * u64{cluster}, value);
}

std::vector<u16> Volume::chain(u16 start) const {
  std::vector<u16> clusters;
  for (u32 at = start; at < kEndOfChain; at = fat(at)) {
    // A chain longer than the cluster count must have met a cluster twice.
    require(in_data_range(at) && clusters.size() < cluster_count_);
    clusters.push_back(static_cast<u16>(at));
  }
  return clusters;
}

std::vector<u64> Volume::slots(u16 directory_cluster) const {
  std::vector<u64> offsets;
  if (directory_cluster == kRootCluster) {
    for (u64 i = 0; i < kRootSlots; ++i) offsets.push_back(root_offset_ + i * kSlotSize);
    return offsets;
  }
  for (const u16 cluster : chain(directory_cluster)) {
    for (u64 i = 0; i < kClusterSize / kSlotSize; ++i) offsets.push_back(cluster_offset(cluster) + i * kSlotSize);
  }
  return offsets;
}

void Volume::validate_dir(u16 cluster, u32 depth) {
  require(depth < kMaxDepth);
  if (cluster != kRootCluster) {
    for (const u16 owned : chain(cluster)) {
      require(!claimed_[owned]);
      claimed_[owned] = true;
    }
  }
  std::set<ShortName> seen;
  std::optional<LongName> pending;
  for (const u64 at : slots(cluster)) {
    const u8 first = image[at];
    if (first == kEndOfDirectory) break;
    if (first == kDeleted) {
      pending.reset();
      continue;
    }
    const u8 attributes = image[at + kAttributes];
    if (attributes == kLongNamePart) {
      const u8 sequence = first & kSequenceMask;
      require(sequence >= 1 && sequence <= kMaxSequence && !(first & kReservedOrdinalBits) &&
              image[at + kPartType] == 0 && le16(image, at + kPartCluster) == 0);
      const u8 checksum = image[at + kPartChecksum];
      if (first & kFirstStored) {
        require(!pending);
        pending = LongName{sequence, sequence - 1u, checksum, std::vector<u16>(sequence * kUnitsPerPart, kUnusedUnit)};
      } else {
        require(pending && sequence == pending->expected && checksum == pending->checksum);
        --pending->expected;
      }
      for (u32 k = 0; k < kUnitsPerPart; ++k)
        pending->units[(sequence - 1u) * kUnitsPerPart + k] = le16(image, at + kUnitOffsets[k]);
      continue;
    }
    const ShortName short_name = short_name_at(image, at);
    if (pending) {
      require(short_name_checksum(short_name) == pending->checksum && pending->expected == 0);
      const auto& units = pending->units;
      const auto terminator = std::find(units.begin(), units.end(), u16{0});
      const u32 length = static_cast<u32>(terminator - units.begin());
      require(length > (pending->parts - 1) * kUnitsPerPart && length <= kMaxLongName);
      require(std::find(units.begin(), terminator, kUnusedUnit) == terminator);
      if (terminator != units.end())
        require(std::all_of(terminator + 1, units.end(), [](u16 unit) { return unit == kUnusedUnit; }));
    }
    pending.reset();
    require(attributes <= kLargestAttributes && le16(image, at + kHighCluster) == 0);
    if (first == kDot) continue;
    require(seen.insert(short_name).second);
    const Entry entry = entry_at(image, at);
    if (attributes & kVolumeLabel) require(cluster == kRootCluster && !(attributes & kDirectory));
    if (attributes & kDirectory) {
      require(in_data_range(entry.first_cluster));
      validate_dir(entry.first_cluster, depth + 1);
    } else if (entry.size != 0 || entry.first_cluster != 0) {
      const auto clusters = chain(entry.first_cluster);
      require(!clusters.empty() && clusters.size() * kClusterSize >= entry.size);
      for (const u16 owned : clusters) {
        require(!claimed_[owned]);
        claimed_[owned] = true;
      }
    }
  }
  require(!pending);
}

void Volume::check_all_chains() const {
  enum : u8 { kUnvisited, kInWalk, kFinished };
  std::vector<u8> state(cluster_count_ + 2, kUnvisited);
  std::vector<u32> walk;
  for (u32 start = 2; start <= cluster_count_ + 1; ++start) {
    const u16 head = fat(start);
    if (head == kFree || head == kBad || state[start] != kUnvisited) continue;
    walk.clear();
    for (u32 at = start;;) {
      require(in_data_range(at) && state[at] != kInWalk);
      if (state[at] == kFinished) break;
      const u16 next = fat(at);
      require(next != kFree && next != kBad);
      state[at] = kInWalk;
      walk.push_back(at);
      if (next >= kEndOfChain) break;
      at = next;
    }
    for (const u32 visited : walk) state[visited] = kFinished;
  }
}

bool Volume::find(u16 directory_cluster, const ShortName& short_name, Entry& out) const {
  for (const u64 at : slots(directory_cluster)) {
    const u8 first = image[at];
    if (first == kEndOfDirectory) break;
    if (first == kDeleted || image[at + kAttributes] == kLongNamePart) continue;
    if (short_name_at(image, at) != short_name) continue;
    require(!(image[at + kAttributes] & kVolumeLabel));
    out = entry_at(image, at);
    return true;
  }
  return false;
}

std::vector<u8> Volume::read(const Entry& entry) const {
  require(!entry.is_directory);
  std::vector<u8> out;
  if (entry.size == 0) return out;
  out.reserve(entry.size);
  for (const u16 cluster : chain(entry.first_cluster)) {
    const u64 take = std::min<u64>(kClusterSize, entry.size - out.size());
    out.insert(out.end(), image.begin() + cluster_offset(cluster), image.begin() + cluster_offset(cluster) + take);
    if (out.size() == entry.size) return out;
  }
  refuse(WII_MENU_WELCOME_INVALID);
}

u16 Volume::allocate() {
  for (u32 n = 2; n <= cluster_count_ + 1; ++n) {
    if (fat(n) != kFree) continue;
    set_fat(n, kEndWritten);
    std::fill_n(image.begin() + cluster_offset(static_cast<u16>(n)), kClusterSize, u8{0});
    return static_cast<u16>(n);
  }
  refuse(WII_MENU_WELCOME_NO_SPACE);
}

Entry Volume::add(u16 directory_cluster, const ShortName& short_name, const std::vector<u8>& data, bool is_directory,
                  const char* long_name) {
  Entry existing;
  require(!find(directory_cluster, short_name, existing));

  const auto offsets = slots(directory_cluster);
  const auto free_slot =
      std::find_if(offsets.begin(), offsets.end(), [&](u64 at) { return image[at] == kEndOfDirectory; });
  const auto used = [&](std::vector<u64>::const_iterator slot) { return slot != offsets.end() && image[*slot] != 0; };
  u64 part_at = 0;
  u64 entry_at_offset;
  if (free_slot != offsets.end()) {
    if (!long_name) {
      if (used(free_slot + 1)) refuse(WII_MENU_WELCOME_UNSUPPORTED);
      entry_at_offset = *free_slot;
    } else {
      if (free_slot + 1 == offsets.end()) refuse(WII_MENU_WELCOME_NO_SPACE);
      require(*(free_slot + 1) == *free_slot + kSlotSize && image[*(free_slot + 1)] == kEndOfDirectory);
      if (free_slot + 2 != offsets.end() && used(free_slot + 2)) refuse(WII_MENU_WELCOME_UNSUPPORTED);
      part_at = *free_slot;
      entry_at_offset = *(free_slot + 1);
    }
  } else {
    if (directory_cluster == kRootCluster) refuse(WII_MENU_WELCOME_NO_SPACE);
    if (long_name) refuse(WII_MENU_WELCOME_UNSUPPORTED);
    const u16 last = chain(directory_cluster).back();
    const u16 grown = allocate();
    set_fat(last, grown);
    entry_at_offset = cluster_offset(grown);
  }

  u16 first_cluster = 0;
  u16 previous = 0;
  for (u64 done = 0; done < data.size(); done += kClusterSize) {
    const u16 cluster = allocate();
    if (previous == 0) {
      first_cluster = cluster;
    } else {
      set_fat(previous, cluster);
    }
    const u64 piece = std::min<u64>(kClusterSize, data.size() - done);
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(done), piece, image.begin() + cluster_offset(cluster));
    previous = cluster;
  }

  if (long_name) {
    // Checked only now: a full folder or volume answers as such even for a name that is too long.
    const std::string_view long_text(long_name);
    require(long_text.size() <= kMaxWrittenLongName);
    std::fill_n(image.begin() + part_at + 1, kSlotSize - 1, u8{0xFF});
    image[part_at] = 0x41;
    image[part_at + kAttributes] = kLongNamePart;
    image[part_at + kPartType] = 0;
    put_le16(image, part_at + kPartCluster, 0);
    image[part_at + kPartChecksum] = short_name_checksum(short_name);
    for (std::size_t k = 0; k <= long_text.size(); ++k)
      put_le16(image, part_at + kUnitOffsets[k], k < long_text.size() ? static_cast<u8>(long_text[k]) : 0);
  }
  std::fill_n(image.begin() + entry_at_offset, kSlotSize, u8{0});
  std::copy(short_name.begin(), short_name.end(), image.begin() + entry_at_offset);
  image[entry_at_offset + kAttributes] = is_directory ? kDirectory : kArchive;
  put_le16(image, entry_at_offset + kFirstCluster, first_cluster);
  put_le32(image, entry_at_offset + kSize, is_directory ? 0 : static_cast<u32>(data.size()));
  return Entry{entry_at_offset, first_cluster, is_directory ? 0 : static_cast<u32>(data.size()), is_directory};
}

u16 Volume::directory(u16 parent_cluster, std::string_view text) {
  const ShortName short_name = name(text);
  Entry found;
  if (find(parent_cluster, short_name, found)) {
    require(found.is_directory);
    return found.first_cluster;
  }
  std::vector<u8> cluster(kClusterSize, 0);
  ShortName dot, dot_dot;
  dot.fill(' ');
  dot_dot.fill(' ');
  dot[0] = dot_dot[0] = dot_dot[1] = '.';
  std::copy(dot.begin(), dot.end(), cluster.begin());
  std::copy(dot_dot.begin(), dot_dot.end(), cluster.begin() + kSlotSize);
  cluster[kAttributes] = kDirectory;
  cluster[kSlotSize + kAttributes] = kDirectory;
  put_le16(cluster, kSlotSize + kFirstCluster, parent_cluster);
  const Entry made = add(parent_cluster, short_name, cluster, true, nullptr);
  require(in_data_range(made.first_cluster));
  put_le16(image, cluster_offset(made.first_cluster) + kFirstCluster, made.first_cluster);
  return made.first_cluster;
}

}  // namespace sablon::menu
