// Builds managed NAND profile folders for tests of every area: the marker, installed titles with their
// TMD, tickets and contents (private or shared through the content map), the user-id database, and any
// other host file. Everything is written as the console stores it, big-endian, with real SHA-1 digests.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.hpp"
#include "temporary_folder.hpp"

namespace sablon::testing {

// A fresh folder below the system's temporary folder, removed with everything in it on destruction.
struct TitleContent {
  u32 content_id = 0;
  u16 index = 0;
  bool shared = false;
  std::vector<u8> data;
};

struct TitleSpec {
  u64 title_id = 0;
  u64 ios_title_id = 0x0000000100000025;
  u16 group_id = 0x3031;
  u16 version = 1;
  u16 boot_index = 0;
  u32 signature_type = 0x00010001;
  std::vector<TitleContent> contents;
  // Written as the title's ticket file when not empty; one ticket of ticket id 1 otherwise.
  std::vector<std::vector<u8>> tickets;
};

inline constexpr u32 kTicketBytes = 676;
inline constexpr u32 kTicketViewBytes = 216;

std::vector<u8> sha1_of(std::span<const u8> data);
std::vector<u8> tmd_bytes(const TitleSpec& title);
// A ticket of the title; `limit_kind` goes into the first of its eight limit entries.
std::vector<u8> ticket_bytes(u64 title_id, u64 ticket_id, u16 version, u32 limit_kind = 0);
// The ES view of a ticket: a zero version word, then the ticket's bytes 0x1D0 to 0x2A3.
std::vector<u8> ticket_view(std::span<const u8> ticket);
// Bytes 0, 1, 2 ... of the given length, shifted by `seed`.
std::vector<u8> pattern(std::size_t length, u8 seed = 0);

class ProfileBuilder {
 public:
  // Makes the folder and writes the profile marker.
  explicit ProfileBuilder(std::filesystem::path root);

  const std::filesystem::path& root() const { return root_; }
  // The host path of a NAND path whose names need no escaping.
  std::filesystem::path host(std::string_view nand_path) const;

  ProfileBuilder& folder(std::string_view nand_path);
  ProfileBuilder& file(std::string_view nand_path, std::span<const u8> bytes);
  ProfileBuilder& text(std::string_view nand_path, std::string_view content);
  // Installs the title: TMD, ticket file, private contents below the title, shared contents in
  // /shared1 with their content.map records.
  ProfileBuilder& title(const TitleSpec& title);
  // Appends an entry to /sys/uid.sys.
  ProfileBuilder& uid(u64 title_id, u32 user_id);

  std::vector<u8> read(std::string_view nand_path) const;

 private:
  std::filesystem::path root_;
  u32 next_shared_ = 0;
};

// A message-board container: the 32-byte header and an empty FAT16 volume of `sectors` 512-byte sectors.
std::vector<u8> message_board_image(u32 sectors);
// The same volume behind a FAT16 boot sector in place of the container header, for outside tools.
std::vector<u8> boot_sector_volume(std::span<const u8> container);

}  // namespace sablon::testing
