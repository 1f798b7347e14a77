/*
 * Builds test data in the layout of a NAND: title metadata, tickets, shared contents, user ids and
 * FAT volumes. ProfileBuilder writes each piece to disk under its root as soon as it is called and
 * returns itself, so calls chain. The shared content map and the user id database grow by being
 * read back, extended and rewritten whole, so the order of calls is the order of their entries.
 * The free functions only make bytes in memory, and the builder uses some of them for its files.
 */
#include "nand_profile.hpp"

#include <mbedtls/sha1.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "base/big_endian.hpp"
#include "import/wad_writer.hpp"

namespace sablon::testing {

namespace fs = std::filesystem;

std::vector<u8> sha1_of(std::span<const u8> data) {
  std::vector<u8> digest(20);
  mbedtls_sha1_ret(data.data(), data.size(), digest.data());
  return digest;
}

// Byte i is i * 7 + seed, cut to eight bits: seed 3 gives 3, 10, 17. As 7 is odd, the run repeats
// only after 256 bytes, and two different seeds differ at every position.
std::vector<u8> pattern(std::size_t length, u8 seed) {
  std::vector<u8> bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<u8>(i * 7 + seed);
  return bytes;
}

namespace {

// Replaces the whole file and makes its parent folders first. A file that does not open throws
// too, since the stream stays failed through the write.
void write_file(const fs::path& path, std::span<const u8> bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string hex8(u32 value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

}  // namespace

std::vector<u8> tmd_bytes(const TitleSpec& title) {
  import::WadTitle wad{.title_id = title.title_id,
                       .ios_title_id = title.ios_title_id,
                       .group_id = title.group_id,
                       .title_version = title.version,
                       .boot_index = title.boot_index};
  for (const TitleContent& content : title.contents)
    wad.contents.push_back(
        {.id = content.content_id, .index = content.index, .shared = content.shared, .data = content.data});
  return import::title_tmd(wad, title.signature_type);
}

std::vector<u8> ticket_bytes(u64 title_id, u64 ticket_id, u16 version, u32 limit_kind) {
  std::vector<u8> ticket(kTicketBytes, 0);
  store_be32(&ticket[0], 0x00010001);
  store_be64(&ticket[0x1D0], ticket_id);
  store_be64(&ticket[0x1DC], title_id);
  store_be16(&ticket[0x1E6], version);
  store_be32(&ticket[0x264], limit_kind);
  return ticket;
}

// The part from 0x1D0 up to 0x2A4 lands after four zero bytes, so an offset in the view is the
// ticket's less 0x1CC: the title id moves from 0x1DC to 0x10. The ticket must hold at least 0x2A4
// bytes.
std::vector<u8> ticket_view(std::span<const u8> ticket) {
  std::vector<u8> view(kTicketViewBytes, 0);
  std::copy(ticket.begin() + 0x1D0, ticket.begin() + 0x2A4, view.begin() + 4);
  return view;
}

ProfileBuilder::ProfileBuilder(fs::path root) : root_(std::move(root)) {
  fs::create_directories(root_);
  const std::string marker = "sablon-copied-nand-v1\n";
  write_file(root_ / ".sablon-nand-profile", std::span(reinterpret_cast<const u8*>(marker.data()), marker.size()));
}

fs::path ProfileBuilder::host(std::string_view nand_path) const {
  // The leading slash is dropped because joining an absolute path would replace the root; an empty
  // path or "/" is the root itself.
  return nand_path.size() <= 1 ? root_ : root_ / fs::path(nand_path.substr(1));
}

ProfileBuilder& ProfileBuilder::folder(std::string_view nand_path) {
  fs::create_directories(host(nand_path));
  return *this;
}

ProfileBuilder& ProfileBuilder::file(std::string_view nand_path, std::span<const u8> bytes) {
  write_file(host(nand_path), bytes);
  return *this;
}

ProfileBuilder& ProfileBuilder::text(std::string_view nand_path, std::string_view content) {
  return file(nand_path, std::span(reinterpret_cast<const u8*>(content.data()), content.size()));
}

ProfileBuilder& ProfileBuilder::title(const TitleSpec& title) {
  const u32 high = static_cast<u32>(title.title_id >> 32);
  const u32 low = static_cast<u32>(title.title_id);
  const std::string folder_path = "/title/" + hex8(high) + "/" + hex8(low);
  file(folder_path + "/content/title.tmd", tmd_bytes(title));
  folder(folder_path + "/data");
  std::vector<u8> tickets;
  // A title without tickets of its own gets one with ticket id 1; given tickets are laid end to
  // end in one file.
  if (title.tickets.empty()) {
    tickets = ticket_bytes(title.title_id, 1, title.version);
  } else {
    for (const auto& ticket : title.tickets) tickets.insert(tickets.end(), ticket.begin(), ticket.end());
  }
  file("/ticket/" + hex8(high) + "/" + hex8(low) + ".tik", tickets);
  for (const TitleContent& content : title.contents) {
    if (!content.shared) {
      file(folder_path + "/content/" + hex8(content.content_id) + ".app", content.data);
      continue;
    }
    // Shared contents are numbered across all titles of this builder. Each adds 28 bytes to the
    // map, eight name characters and a 20-byte SHA-1; equal data is not merged but gets another
    // file and entry.
    const std::string name = hex8(next_shared_++);
    file("/shared1/" + name + ".app", content.data);
    std::vector<u8> map = read("/shared1/content.map");
    map.insert(map.end(), name.begin(), name.end());
    const auto digest = sha1_of(content.data);
    map.insert(map.end(), digest.begin(), digest.end());
    file("/shared1/content.map", map);
  }
  return *this;
}

// Appends a 12-byte entry, the title id in eight bytes and the user id in four, without looking
// for an earlier one of the same title.
ProfileBuilder& ProfileBuilder::uid(u64 title_id, u32 user_id) {
  std::vector<u8> database = read("/sys/uid.sys");
  const std::size_t at = database.size();
  database.resize(at + 12);
  store_be64(&database[at], title_id);
  store_be32(&database[at + 8], user_id);
  return file("/sys/uid.sys", database);
}

// A file that does not exist reads as empty, which lets the first entry of a map or database be
// appended like the later ones.
std::vector<u8> ProfileBuilder::read(std::string_view nand_path) const {
  std::ifstream in(host(nand_path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A 32-byte header, then two FATs of two bytes per sector, each rounded up to whole sectors. For
// 1000 sectors a table takes 2048 bytes, so they start at 32 and 2080. At least two sectors are
// needed for the second table's first entries to fit.
std::vector<u8> message_board_image(u32 sectors) {
  const u64 fat_size = (u64{sectors} * 2 + 511) / 512 * 512;
  const u64 volume_size = u64{sectors} * 512;
  std::vector<u8> image(32 + volume_size, 0);
  std::copy_n("VFF \xFE\xFF\x01\x00", 8, image.begin());
  store_be32(&image[8], static_cast<u32>(volume_size));
  store_be16(&image[12], 0x0020);
  for (const u64 fat : {u64{32}, 32 + fat_size}) {
    image[fat] = 0xF8, image[fat + 1] = 0xFF;  // media entry 0xFFF8
    image[fat + 2] = 0xFF, image[fat + 3] = 0xFF;
  }
  return image;
}

// Swaps the container's 32-byte header for a boot sector that describes the same volume. The table
// size is worked out as in message_board_image, 4 sectors for 1000, so the second FAT is found
// where that function put it.
std::vector<u8> boot_sector_volume(std::span<const u8> container) {
  const u32 volume_size = load_be32(container.data() + 8);
  const u32 sectors = volume_size / 512;
  const u32 fat_sectors = (sectors * 2 + 511) / 512;
  std::vector<u8> volume(512, 0);
  const u8 jump[] = {0xEB, 0x3C, 0x90};
  std::copy(std::begin(jump), std::end(jump), volume.begin());
  std::copy_n("SABLON  ", 8, volume.begin() + 3);
  const auto le16 = [&](std::size_t at, u32 value) {
    volume[at] = static_cast<u8>(value);
    volume[at + 1] = static_cast<u8>(value >> 8);
  };
  le16(11, 512);   // bytes per sector
  volume[13] = 1;  // sectors per cluster
  le16(14, 1);     // reserved sectors: this one
  volume[16] = 2;  // FAT copies
  le16(17, 128);   // root entries
  const u32 total = sectors + 1;
  // The 16-bit count holds up to 65535 sectors, this one included; from 65536 on it stays zero and
  // the 32-bit field carries the total.
  if (total < 0x10000) {
    le16(19, total);
  } else {
    le16(32, total & 0xFFFF);
    le16(34, total >> 16);
  }
  volume[21] = 0xF8;
  le16(22, fat_sectors);
  le16(24, 32);
  le16(26, 64);
  volume[36] = 0x80;
  volume[38] = 0x29;
  le16(39, 0x1234);
  le16(41, 0x5678);
  std::copy_n("NO NAME    FAT16   ", 19, volume.begin() + 43);
  volume[510] = 0x55;
  volume[511] = 0xAA;
  // The container must hold its 32-byte header, or the subtraction wraps. One shorter than its
  // stated size is copied as far as it goes, and the resize fills the rest with zeros.
  volume.insert(volume.end(), container.begin() + 32,
                container.begin() + 32 + std::min<std::size_t>(volume_size, container.size() - 32));
  volume.resize(512 + std::size_t{volume_size}, 0);
  return volume;
}

}  // namespace sablon::testing
