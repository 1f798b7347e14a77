// The System Menu's message-board container "cdb.vff": a 32-byte big-endian header and a small FAT16
// volume with 512-byte clusters. A Volume works on its own copy of the container, proves the whole file
// system sound when it opens it, and can look up, read and add files and folders. Every failure throws a
// Refusal carrying the installer's result.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.hpp"
#include "ios/fs/menu_welcome_installer.hpp"

namespace sablon::menu {

struct Refusal {
  WiiMenuWelcomeResult result;
};

[[noreturn]] void refuse(WiiMenuWelcomeResult result);
// Refuses as damaged (-2) when the condition does not hold.
void require(bool condition);

// 8 name bytes and 3 extension bytes, upper case, space padded.
using ShortName = std::array<u8, 11>;
ShortName name(std::string_view text);
// The value in decimal, padded with '0' on the left to `width`.
std::string digits(u32 value, u32 width);
u8 short_name_checksum(const ShortName& name);

struct Entry {
  u64 offset = 0;  // of the 32-byte short entry in the image
  u16 first_cluster = 0;
  u32 size = 0;
  bool is_directory = false;
};

// Cluster 0 names the root folder in every operation.
inline constexpr u16 kRootCluster = 0;

class Volume {
 public:
  Volume(const u8* bytes, u64 length);

  bool find(u16 directory_cluster, const ShortName& short_name, Entry& out) const;
  std::vector<u8> read(const Entry& entry) const;
  // Adds a file or folder entry with its data clusters, optionally behind one long-name part.
  Entry add(u16 directory_cluster, const ShortName& short_name, const std::vector<u8>& data, bool is_directory,
            const char* long_name);
  // The first cluster of the sub-folder `text` of the parent, made when it is missing.
  u16 directory(u16 parent_cluster, std::string_view text);
  // The offsets of a folder's 32-byte slots, in order.
  std::vector<u64> slots(u16 directory_cluster) const;
  u64 cluster_offset(u16 cluster) const { return data_offset_ + (u64{cluster} - 2) * kClusterSize; }

  std::vector<u8> image;

 private:
  static constexpr u64 kClusterSize = 512;

  void validate_dir(u16 cluster, u32 depth);
  void check_all_chains() const;
  std::vector<u16> chain(u16 start) const;
  u16 fat(u32 cluster) const;
  void set_fat(u32 cluster, u16 value);
  u16 allocate();
  bool in_data_range(u32 cluster) const { return cluster >= 2 && cluster <= cluster_count_ + 1; }

  u64 fat_size_ = 0;
  u64 root_offset_ = 0;
  u64 data_offset_ = 0;
  u64 cluster_count_ = 0;
  std::vector<bool> claimed_;
};

}  // namespace sablon::menu
