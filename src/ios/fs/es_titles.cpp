// The ES views of installed titles and tickets, the profile's boot title, the list of installed titles
// and the consumption query.
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ios/fs/es_records.hpp"
#include "ios/fs/wii_es.hpp"

namespace sablon::nand {

namespace {

// The view is a zero word followed by ticket bytes from 0x1D0 on. Ticket offset 0x1DC, the title
// id, thus lands at 4 + 12 = 16, which is kViewTitleId. `ticket` must hold a full ticket, as no
// size is checked here.
s32 build_ticket_view(std::span<const u8> ticket, u8* view) {
  if (load_be32(ticket.data()) != kTicketSignatureType || ticket[kTicketFormatVersion] != 0) return kEsInvalid;
  store_be32(view, 0);
  std::memcpy(view + 4, ticket.data() + kTicketViewSpan, kWiiEsTicketViewSize - 4);
  return 0;
}

// `code` is written only on failure, so callers read it only when nothing is returned.
std::optional<std::vector<std::string>> list_as_root(WiiFs& fs, const std::string& path, s32& code) {
  auto names = fs.fs.ReadDirectory(0, 0, path);
  if (!names) {
    code = ConvertResult(names.code());
    return std::nullopt;
  }
  return std::move(*names);
}

}  // namespace

}  // namespace sablon::nand

using namespace sablon;
using namespace sablon::nand;

s32 wii_es_tmd_view(WiiFs* fs, u64 title_id, u8* view, u32 view_size, u32* size_out) {
  if (!fs || !size_out || (view_size != 0 && !view)) return kEsInvalid;
  return es_guarded([&] {
    InstalledTmd tmd;
    if (const s32 read = read_installed_tmd(*fs, title_id, tmd); read != 0) return read;
    // The view is 88 header bytes, 4 bytes of version and count, then 16 bytes for each content:
    // three contents need 92 + 48 = 140. A null view asks for this size alone.
    const u32 size = 92 + 16 * tmd.content_count;
    if (!view) {
      *size_out = size;
      return 0;
    }
    // Too small a buffer fails without writing the view or *size_out.
    if (view_size < size) return kEsInvalid;
    const u8* header = tmd.bytes.data() + tmd.header_offset;
    std::memcpy(view, header + kTmdViewSpan, kTmdViewSpanSize);
    // Four bytes take the title version at 0x9C and the content count at 0x9E together.
    std::memcpy(view + kTmdViewSpanSize, header + kTmdTitleVersion, 4);
    // The first 16 of a record's 36 bytes are its id, index, type and size; the SHA-1 digest stays
    // out of the view.
    for (u32 i = 0; i < tmd.content_count; ++i)
      std::memcpy(view + 92 + 16 * i, header + kTmdContents + kTmdContentSize * i, 16);
    *size_out = size;
    return 0;
  });
}

// Works backwards from the profile's uid: the database names the title that owns it, and that
// title's TMD must then confirm both the title id and the profile's gid. Any failure on the way,
// raised or not, answers false and leaves *title_id alone.
bool wii_fs_boot_title(WiiFs* fs, u64* title_id) {
  if (!fs || !title_id) return false;
  try {
    const auto database = open_installed(*fs, kUidDatabasePath);
    if (!database) return false;
    const u64 size = installed_size(*database);
    if (size % kUidEntrySize != 0 || size > kMaxUidDatabaseSize) return false;
    std::vector<u8> bytes(static_cast<std::size_t>(size));
    if (!read_exactly(*database, 0, bytes)) return false;
    u32 matches = 0;
    u64 found = 0;
    for (std::size_t at = 0; at < bytes.size(); at += kUidEntrySize) {
      if (load_be32(&bytes[at + 8]) != fs->profile_uid) continue;
      ++matches;
      found = load_be64(&bytes[at]);
    }
    // No owner and several owners are both refused, so `found` is used only when it is
    // unambiguous.
    if (matches != 1) return false;
    const auto tmd = open_installed(*fs, title_path(kTmdPath, found));
    if (!tmd) return false;
    // Only the signature type and the fixed header are read, so unlike read_installed_tmd this
    // does not check the content table.
    std::array<u8, 4> signature;
    if (!read_exactly(*tmd, 0, signature)) return false;
    const auto header = tmd_header_offset(load_be32(signature.data()));
    if (!header) return false;
    std::array<u8, kTmdHeaderSize> fields;
    if (!read_exactly(*tmd, *header, fields)) return false;
    if (load_be64(&fields[kTmdTitleId]) != found || load_be16(&fields[kTmdGroupId]) != fs->profile_gid) return false;
    *title_id = found;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

s32 wii_es_ticket_view(WiiFs* fs, const u8* ticket, u32 ticket_size, u8* view) {
  if (!fs) return kEsInvalid;
  return es_guarded([&] {
    // A nonzero size converts the caller's ticket; size 0 asks for the installed ticket of the
    // profile's boot title instead.
    if (ticket_size != 0) {
      if (!ticket || !view || ticket_size != kWiiEsTicketSize) return kEsInvalid;
      return build_ticket_view(std::span(ticket, kWiiEsTicketSize), view);
    }
    u64 boot = 0;
    if (!wii_fs_boot_title(fs, &boot)) return kEsInvalid;
    const auto file = open_installed(*fs, title_path(kTicketPath, boot));
    if (!file) return kEsNoTicket;
    // Exactly one ticket is accepted here, whereas wii_es_ticket_views also takes a file holding
    // several.
    if (installed_size(*file) != kWiiEsTicketSize) return kEsInvalid;
    std::array<u8, kWiiEsTicketSize> installed;
    if (!read_exactly(*file, 0, installed) || load_be64(&installed[kTicketTitleId]) != boot) return kEsInvalid;
    // Tested after the lookup, so a missing ticket answers kEsNoTicket even when the view is null.
    if (!view) return kEsInvalid;
    return build_ticket_view(installed, view);
  });
}

// *count receives the number of views that exist, not the number copied, and `capacity` bounds the
// copying. Callers can therefore ask with capacity 0, allocate, and call again.
s32 wii_es_ticket_views(WiiFs* fs, u64 title_id, u8* views, u32 capacity, u32* count) {
  if (!fs || !count || (capacity != 0 && !views)) return kEsInvalid;
  return es_guarded([&] {
    // A provided IOS has no ticket file to read, so one view is made up: zeros except for the
    // title id and version.
    if (const WiiNativeIosProfile* provided = native_presence(*fs, title_id)) {
      if (capacity != 0) {
        std::memset(views, 0, kWiiEsTicketViewSize);
        store_be64(views + kViewTitleId, title_id);
        store_be16(views + kViewTitleVersion, provided->title_version);
      }
      *count = 1;
      return 0;
    }
    const auto file = open_installed(*fs, title_path(kTicketPath, title_id));
    // A missing ticket file is a success with count 0, and callers such as launch preparation
    // decide what that means. An existing but empty file is an error, as the size test below
    // shows.
    if (!file) {
      std::fprintf(stderr, "ES title lookup: check=ticket title=%016llx views=0 reason=missing-installed-ticket\n",
                   static_cast<unsigned long long>(title_id));
      *count = 0;
      return 0;
    }
    const u64 size = installed_size(*file);
    if (size == 0 || size > kMaxTicketFileSize || size % kWiiEsTicketSize != 0) return kEsInvalid;
    std::vector<u8> bytes(static_cast<std::size_t>(size));
    if (!read_exactly(*file, 0, bytes)) return kEsInternal;
    const u32 tickets = static_cast<u32>(size / kWiiEsTicketSize);
    // All tickets are checked before *count is set, so one bad ticket fails the call even if it
    // lies beyond `capacity`.
    for (u32 i = 0; i < tickets; ++i) {
      const u8* ticket = &bytes[std::size_t{i} * kWiiEsTicketSize];
      if (load_be32(ticket) != kTicketSignatureType || ticket[kTicketFormatVersion] != 0 ||
          load_be64(ticket + kTicketTitleId) != title_id)
        return kEsInvalid;
    }
    *count = tickets;
    if (!views) return 0;
    for (u32 i = 0; i < std::min(tickets, capacity); ++i) {
      // The nonzero size makes wii_es_ticket_view convert these bytes and not look up the boot
      // title.
      const s32 built = wii_es_ticket_view(fs, &bytes[std::size_t{i} * kWiiEsTicketSize], kWiiEsTicketSize,
                                           views + std::size_t{i} * kWiiEsTicketViewSize);
      if (built != 0) return built;
    }
    return 0;
  });
}

// Titles come from the two folder levels under "/title", the high and low halves of the id. Names
// that are not 8 hexadecimal digits are passed over.
s32 wii_es_titles(WiiFs* fs, u8* title_ids, u32 capacity, u32* count) {
  if (!fs || !count || (capacity != 0 && !title_ids)) return kEsInvalid;
  return es_guarded([&]() -> s32 {
    s32 code = 0;
    const auto highs = list_as_root(*fs, "/title", code);
    if (!highs) return code;
    std::vector<u64> titles;
    for (const auto& high_name : *highs) {
      const auto high = parse_hex8(high_name);
      if (!high) continue;
      const auto lows = list_as_root(*fs, "/title/" + high_name, code);
      // Only a failure to list "/title" itself is reported; a high folder that cannot be listed is
      // skipped and the others still count.
      if (!lows) continue;
      for (const auto& low_name : *lows) {
        const auto low = parse_hex8(low_name);
        if (!low) continue;
        const std::string folder = "/title/" + high_name + "/" + low_name;
        check_path(*fs, folder);
        // The listing serves as a test: the entry counts as a title only if it can be read as a
        // directory.
        if (fs->fs.ReadDirectory(0, 0, folder)) titles.push_back(u64{*high} << 32 | *low);
      }
    }
    // A host whose names keep letter case can hold one title under two spellings; it counts once.
    std::sort(titles.begin(), titles.end());
    // unique drops only neighbouring duplicates, so it depends on the sort above.
    titles.erase(std::unique(titles.begin(), titles.end()), titles.end());
    *count = static_cast<u32>(titles.size());
    // *count keeps the full number even when `capacity` cuts the list short.
    if (title_ids) {
      for (std::size_t i = 0; i < std::min<std::size_t>(titles.size(), capacity); ++i)
        store_be64(title_ids + 8 * i, titles[i]);
    }
    return 0;
  });
}

// True means *result holds the answer: 0 for a ticket found without limits, otherwise a code.
// False means bad arguments or a matching view with a nonzero limit, and *result is then left
// untouched.
bool wii_es_unlimited_ticket(WiiFs* fs, u64 ticket_id, s32* result) {
  if (!fs || !result) return false;
  try {
    check_path(*fs, "/ticket");
    s32 code = 0;
    const auto highs = list_as_root(*fs, "/ticket", code);
    if (!highs) return *result = code, true;
    if (highs->empty()) return *result = kEsNoTicket, true;
    bool found = false;
    for (const auto& high_name : *highs) {
      const auto high = parse_hex8(high_name);
      if (!high) continue;
      const std::string folder = "/ticket/" + high_name;
      check_path(*fs, folder);
      const auto names = list_as_root(*fs, folder, code);
      if (!names) return *result = code, true;
      for (const auto& name : *names) {
        if (name.size() != 12 || !name.ends_with(".tik")) continue;
        const auto low = parse_hex8(std::string_view(name).substr(0, 8));
        if (!low) continue;
        const u64 title_id = u64{*high} << 32 | *low;
        u32 views = 0;
        // The same count-then-fetch pair as in launch preparation. One invalid ticket file ends
        // the whole search with its code, even if the wanted ticket lies elsewhere.
        if (const s32 counted = wii_es_ticket_views(fs, title_id, nullptr, 0, &views); counted != 0)
          return *result = counted, true;
        std::vector<u8> bytes(std::size_t{views} * kWiiEsTicketViewSize);
        if (const s32 fetched = wii_es_ticket_views(fs, title_id, bytes.data(), views, &views); fetched != 0)
          return *result = fetched, true;
        for (u32 i = 0; i < views; ++i) {
          const u8* view = &bytes[std::size_t{i} * kWiiEsTicketViewSize];
          // The search goes on after a match, since another view with the same ticket id may carry
          // a limit and turn the answer to false.
          if (load_be64(view + kViewTicketId) != ticket_id) continue;
          for (u32 k = 0; k < kViewLimitCount; ++k) {
            if (load_be32(view + kViewLimits + 8 * k) != 0) return false;
          }
          found = true;
        }
      }
    }
    *result = found ? 0 : kEsNoTicket;
    return true;
  } catch (const std::exception&) {
    *result = kEsInternal;
    return true;
  }
}
