// A title's contents: finding the file behind a TMD content record (private, or shared by SHA-1 through
// "/shared1/content.map"), content handles, stored-content lists, proof against the TMD's SHA-1.
#include <fmt/format.h>

#include <cstdlib>
#include <cstring>

#include "ios/fs/es_records.hpp"
#include "ios/fs/wii_es.hpp"

namespace sablon::nand {

namespace {

// Eight hex digits naming the file, then the 20-byte SHA-1 of its content.
constexpr u32 kContentMapEntrySize = 28;
constexpr u32 kMaxContentIndex = 0xFFFF;
constexpr u32 kContentHandleBits = 32;
constexpr const char* kContentMapPath = "/shared1/content.map";
constexpr const char* kPrivateContentPath = "/title/{:08x}/{:08x}/content/{:08x}.app";

// Callers weigh these differently. Opening reports a bad name as invalid and the other failures as
// missing; listing skips a missing map or an absent entry and refuses the rest.
enum class MapLookup { Found, MissingMap, Malformed, BadName, NoMatch, Ambiguous };

// Finds the shared file of a content by its SHA-1; `path` receives its NAND path.
MapLookup find_shared_content(const WiiFs& fs, const Sha1Digest& digest, std::string& path) {
  const auto file = open_installed(fs, kContentMapPath);
  if (!file) return MapLookup::MissingMap;
  const u64 size = installed_size(*file);
  // An empty map passes this test and ends as NoMatch.
  if (size % kContentMapEntrySize != 0) return MapLookup::Malformed;
  std::vector<u8> map(static_cast<std::size_t>(size));
  // A failed read throws instead of returning a lookup result; callers turn it into an error code
  // or false.
  if (!read_exactly(*file, 0, map)) throw std::runtime_error("content map read");
  u32 matches = 0;
  for (std::size_t at = 0; at < map.size(); at += kContentMapEntrySize) {
    if (std::memcmp(&map[at + 8], digest.data(), digest.size()) != 0) continue;
    const std::string_view name(reinterpret_cast<const char*>(&map[at]), 8);
    // Only a matching entry has its name checked, so a bad name elsewhere in the map does no harm.
    if (!parse_hex8(name)) return MapLookup::BadName;
    // The scan goes on after a match to notice duplicates. `path` then names the last one and is
    // meaningful only with Found.
    ++matches;
    path = "/shared1/" + std::string(name) + ".app";
  }
  if (matches == 0) return MapLookup::NoMatch;
  return matches == 1 ? MapLookup::Found : MapLookup::Ambiguous;
}

// Title 0x0000000100000002 with content 0x1f gives
// "/title/00000001/00000002/content/0000001f.app".
std::string private_content_path(u64 title_id, u32 content_id) {
  return fmt::format(kPrivateContentPath, static_cast<u32>(title_id >> 32), static_cast<u32>(title_id), content_id);
}

// Limits the content calls to descriptors opened as contents, so a guest cannot reach an ordinary
// open file through them. The range test runs first and keeps the shift count within 0..31.
bool is_content_handle(const WiiFs& fs, u32 handle) {
  return handle < kContentHandleBits && (fs.content_handles >> handle & 1);
}

}  // namespace

// Returns a descriptor, or an error code that callers recognise by its being negative. `index` is
// matched against the index field of the records, not their position in the TMD.
s32 open_installed_content(WiiFs& fs, u64 title_id, u32 index) {
  if (index > kMaxContentIndex) return kEsInvalid;
  InstalledTmd tmd;
  if (const s32 read = read_installed_tmd(fs, title_id, tmd); read != 0) return read;
  std::optional<WiiEsTmdContent> record;
  for (u32 i = 0; i < tmd.content_count; ++i) {
    const auto content = tmd.content(i);
    if (content.index != index) continue;
    // Two records with the same index leave the choice open, so the title is refused.
    if (record) return kEsInvalid;
    record = content;
  }
  if (!record) return kEsInvalid;
  std::string path;
  if (record->shared()) {
    switch (find_shared_content(fs, record->sha1, path)) {
      case MapLookup::Found: break;
      case MapLookup::BadName: return kEsInvalid;
      default: return kEsMissing;
    }
  } else {
    path = private_content_path(title_id, record->content_id);
  }
  check_path(fs, path);
  auto handle = fs.fs.OpenFile(0, 0, path, kModeRead);
  if (!handle) return ConvertResult(handle.code());
  const auto status = handle->GetStatus();
  // A file whose length differs from the TMD record is refused here; its hash is not checked on
  // this path, only in read_verified_content.
  if (!status || status->size != record->size) return kEsInvalid;
  const u32 fd = handle->Release();
  // From Release on, the descriptor is the caller's to end through close_content_handle. The bit
  // is what lets is_content_handle accept it.
  fs.content_handles |= 1u << fd;
  return static_cast<s32>(fd);
}

ResultCode close_content_handle(WiiFs& fs, u32 handle) {
  const ResultCode closed = fs.fs.Close(handle);
  // The bookkeeping changes only after a successful close, so a handle that failed to close stays
  // marked and can be closed again. Callers pass a handle below 32, as the shift needs.
  if (closed != ResultCode::Ok) return closed;
  fs.open_files[handle] = {};
  fs.content_handles &= ~(1u << handle);
  return ResultCode::Ok;
}

// `out` may hold partial or unproven bytes when this returns false; use it only after true.
bool read_verified_content(WiiFs& fs, u64 title_id, u32 index, std::vector<u8>& out) {
  try {
    InstalledTmd tmd;
    if (read_installed_tmd(fs, title_id, tmd) != 0 || tmd.content_count == 0) return false;
    std::optional<WiiEsTmdContent> record;
    for (u32 i = 0; i < tmd.content_count; ++i) {
      if (const auto content = tmd.content(i); content.index == index) record = content;
    }
    // The size comes from the TMD, so it is bounded before it decides an allocation.
    if (!record || record->size > kMaxContentSize) return false;
    out.assign(static_cast<std::size_t>(record->size), 0);
    const s32 handle = open_installed_content(fs, title_id, index);
    if (handle < 0) return false;
    s64 got;
    // An exception from the read is turned into a code here, because leaving the function at this
    // point would skip the close and leak the handle.
    try {
      const auto read = fs.fs.ReadBytesFromFile(static_cast<u32>(handle), out.data(), static_cast<u32>(out.size()));
      got = read ? s64{*read} : ConvertResult(read.code());
    } catch (const std::exception&) {
      got = kEsInternal;
    }
    // A failed close does not change the verdict, which rests on the bytes already read.
    try {
      close_content_handle(fs, static_cast<u32>(handle));
    } catch (const std::exception&) {
    }
    // The length is compared first, so a short read or an error code fails without hashing.
    return got == static_cast<s64>(out.size()) && sha1(out.data(), out.size()) == record->sha1;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace sablon::nand

using namespace sablon;
using namespace sablon::nand;

s32 wii_es_content_open(WiiFs* fs, u32 index) {
  if (!fs) return kEsInvalid;
  return es_guarded([&] {
    u64 boot = 0;
    if (!wii_fs_boot_title(fs, &boot)) return kEsInvalid;
    return open_installed_content(*fs, boot, index);
  });
}

s32 wii_es_title_content_open(WiiFs* fs, u64 title_id, const u8* ticket_view, u32 index) {
  // The index is tested before the tickets are read, and again inside open_installed_content for
  // callers that come without this check.
  if (!fs || !ticket_view || index > 0xFFFF) return kEsInvalid;
  return es_guarded([&] {
    u32 count = 0;
    // The first call only counts; the second fills a buffer of that size.
    if (const s32 counted = wii_es_ticket_views(fs, title_id, nullptr, 0, &count); counted != 0) return counted;
    if (count == 0) return kEsNoTicket;
    std::vector<u8> views(std::size_t{count} * kWiiEsTicketViewSize);
    if (const s32 fetched = wii_es_ticket_views(fs, title_id, views.data(), count, &count); fetched != 0)
      return fetched;
    bool installed = false;
    // The caller's view must equal an installed one byte for byte; otherwise the title's contents
    // stay closed to it.
    for (u32 i = 0; i < count && !installed; ++i)
      installed = std::memcmp(&views[std::size_t{i} * kWiiEsTicketViewSize], ticket_view, kWiiEsTicketViewSize) == 0;
    if (!installed) return kEsInvalid;
    return open_installed_content(*fs, title_id, index);
  });
}

s32 wii_es_content_read(WiiFs* fs, u32 handle, u8* buffer, u32 length) {
  // A null buffer is accepted only for a read of length 0.
  if (!fs || !is_content_handle(*fs, handle) || (!buffer && length != 0)) return kEsInvalid;
  return es_guarded([&] {
    const auto read = fs->fs.ReadBytesFromFile(handle, buffer, length);
    return read ? static_cast<s32>(*read) : ConvertResult(read.code());
  });
}

s32 wii_es_content_seek(WiiFs* fs, u32 handle, u32 offset, u32 mode) {
  // The mode is bounded before the cast to SeekMode, which would take any number.
  if (!fs || !is_content_handle(*fs, handle) || mode > 2) return kEsInvalid;
  return es_guarded([&] {
    const auto moved = fs->fs.SeekFile(handle, offset, static_cast<SeekMode>(mode));
    return moved ? static_cast<s32>(*moved) : ConvertResult(moved.code());
  });
}

s32 wii_es_content_close(WiiFs* fs, u32 handle) {
  if (!fs || !is_content_handle(*fs, handle)) return kEsInvalid;
  return es_guarded([&] { return ConvertResult(close_content_handle(*fs, handle)); });
}

s32 wii_es_stored_contents(WiiFs* fs, u64 title_id, u8* content_ids, u32 capacity, u32* count) {
  if (!fs || !count || (capacity != 0 && !content_ids)) return kEsInvalid;
  return es_guarded([&] {
    // Such a title is listed as a single content with id 0, without a TMD being read.
    if (native_presence(*fs, title_id)) {
      *count = 1;
      if (capacity != 0) store_be32(content_ids, 0);
      return 0;
    }
    InstalledTmd tmd;
    if (const s32 read = read_installed_tmd(*fs, title_id, tmd); read != 0) return read;
    std::vector<u32> stored;
    for (u32 i = 0; i < tmd.content_count; ++i) {
      const auto record = tmd.content(i);
      std::string path;
      if (record.shared()) {
        const MapLookup found = find_shared_content(*fs, record.sha1, path);
        // Not being in the map means not stored, which is a normal answer. A malformed map, a bad
        // name or a duplicate fails the whole call, since the list could not be relied on.
        if (found == MapLookup::MissingMap || found == MapLookup::NoMatch) continue;
        if (found != MapLookup::Found) return kEsInvalid;
      } else {
        path = private_content_path(title_id, record.content_id);
      }
      check_path(*fs, path);
      auto opened = fs->fs.OpenFile(0, 0, path, kModeRead);
      // With every handle busy, whether the content is stored cannot be told; that is not "absent".
      if (!opened && opened.code() == ResultCode::NoHandle) return ConvertResult(ResultCode::NoHandle);
      // An open that fails for any reason other than exhausted handles leaves the content out of
      // the list.
      if (opened) stored.push_back(record.content_id);
    }
    *count = static_cast<u32>(stored.size());
    // `count` reports the contents found, not the ids written: 5 stored with capacity 3 writes
    // three ids and reports 5. A call with capacity 0 therefore gives the size to allocate.
    if (content_ids) {
      for (std::size_t i = 0; i < std::min<std::size_t>(stored.size(), capacity); ++i)
        store_be32(content_ids + 4 * i, stored[i]);
    }
    return 0;
  });
}

bool wii_es_verify_content(WiiFs* fs, u64 title_id, u32 index) {
  if (!fs) return false;
  std::vector<u8> scratch;
  return read_verified_content(*fs, title_id, index, scratch);
}

bool wii_es_read_verified_content(WiiFs* fs, u64 title_id, u32 index, u8** data, u32* size) {
  // `*data` must be null on entry, so that a block the caller still holds is not lost. Both
  // outputs are written only on success.
  if (!fs || !data || !size || *data) return false;
  std::vector<u8> content;
  if (!read_verified_content(*fs, title_id, index, content) || content.empty()) return false;
  // The block comes from malloc and passes to the caller, who releases it with free. Empty
  // contents were refused above, so the size is not 0.
  auto* block = static_cast<u8*>(std::malloc(content.size()));
  if (!block) return false;
  std::memcpy(block, content.data(), content.size());
  *data = block;
  *size = static_cast<u32>(content.size());
  return true;
}
