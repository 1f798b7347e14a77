#include "import/wad.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "base/big_endian.hpp"
#include "base/checked_range.hpp"
#include "ios/fs/es_records.hpp"

namespace sablon::import {

namespace {

u64 align_up(u64 value) { return (value + kWadAlignment - 1) & ~u64{kWadAlignment - 1}; }

std::optional<Wad> refuse(WadRefusal& reason, std::string text, WadFault fault = WadFault::kDamaged) {
  reason = {std::move(text), fault};
  return std::nullopt;
}

WadRefusal truncated_content(u32 id) {
  return {fmt::format("is truncated: content {:08x} ends past the end of the file", id), WadFault::kIncomplete};
}

}  // namespace

const WadContent& Wad::boot_content() const {
  return *std::find_if(contents.begin(), contents.end(), [&](const WadContent& c) { return c.index == boot_index; });
}

// Whole megabytes below a gigabyte (binary units, as file managers count them), else gigabytes to one
// decimal.
std::string size_text(u64 bytes) {
  constexpr u64 kMegabyte = u64{1} << 20, kGigabyte = u64{1} << 30;
  if (bytes < kGigabyte) return fmt::format("{} MB", (bytes + kMegabyte / 2) / kMegabyte);
  // Counted apart so that no size a file can name overflows.
  u64 whole = bytes / kGigabyte, tenths = ((bytes % kGigabyte) * 10 + kGigabyte / 2) / kGigabyte;
  if (tenths == 10) ++whole, tenths = 0;
  return tenths == 0 ? fmt::format("{} GB", whole) : fmt::format("{}.{} GB", whole, tenths);
}

std::string title_text(u64 title_id) {
  return fmt::format("{:08x}-{:08x}", static_cast<u32>(title_id >> 32), static_cast<u32>(title_id));
}

std::string_view wad_refusal_action(WadFault fault) {
  switch (fault) {
    // A read that failed in the system says so in its own words.
    case WadFault::kUnreadable: return {};
    case WadFault::kShrank: return "Wait until the WAD is copied whole, then import it again.";
    case WadFault::kIncomplete: return "The copy is incomplete: copy or download the WAD again.";
    case WadFault::kNotWad: return "Choose this game's .wad file.";
    case WadFault::kLimitedTicket: return "Choose a WAD of the whole game, without limits.";
    case WadFault::kDamaged: break;
  }
  return kWadCopyAgain;
}

std::optional<Wad> read_wad(std::span<const u8> file, WadRefusal& reason) {
  return read_wad_head(file, file.size(), reason);
}

std::optional<Wad> read_wad_head(std::span<const u8> head, u64 file_size, WadRefusal& reason) {
  using namespace sablon::nand;
  BigEndianReader header{head};
  const u32 header_size = header.u32();
  const u16 type = header.u16();
  header.u16();  // format version
  const u32 certificates_size = header.u32();
  const u32 revocations_size = header.u32();
  const u32 ticket_size = header.u32();
  const u32 tmd_size = header.u32();
  const u32 data_size = header.u32();
  if (!header.ok()) return refuse(reason, "is too short to be a WAD", WadFault::kIncomplete);
  if (header_size != kWadHeaderBytes || (type != kWadInstallable && type != kWadBootPackage))
    return refuse(reason, "is not a WAD package", WadFault::kNotWad);

  // The sections in file order, each on a 64-byte boundary; 64-bit sums of 32-bit sizes cannot wrap.
  const u64 ticket_at = align_up(align_up(align_up(header_size) + certificates_size) + revocations_size);
  const u64 tmd_at = align_up(ticket_at + ticket_size);
  const u64 data_at = align_up(tmd_at + tmd_size);
  if (!range_within(ticket_at, ticket_size, file_size) || !range_within(tmd_at, tmd_size, file_size))
    return refuse(reason,
                  fmt::format("is truncated: its header names sections past the end of its {} bytes", file_size),
                  WadFault::kIncomplete);
  if (!range_within(data_at, data_size, file_size))
    return refuse(reason, fmt::format("is truncated: its contents end past the end of its {} bytes", file_size),
                  WadFault::kIncomplete);
  if (!range_within(ticket_at, ticket_size, head.size()) || !range_within(tmd_at, tmd_size, head.size()))
    return refuse(reason, "has certificates, ticket and TMD larger than a title's");

  Wad wad;
  if (ticket_size != kTicketBytes) return refuse(reason, fmt::format("has a ticket of {} bytes, not 676", ticket_size));
  const auto ticket = head.subspan(ticket_at, ticket_size);
  if (load_be32(ticket.data()) != kTicketSignatureType || ticket[kTicketFormatVersion] != 0)
    return refuse(reason, "has a ticket in a format the console does not read");
  for (u32 i = 0; i < kTicketLimitCount; ++i) {
    if (load_be32(ticket.data() + kTicketLimits + 8 * i) != 0)
      return refuse(reason, "has a ticket that limits how the title may be played, which this system does not count",
                    WadFault::kLimitedTicket);
  }
  wad.ticket.assign(ticket.begin(), ticket.end());

  if (tmd_size < 4 || tmd_size > kMaxTmdSize) return refuse(reason, fmt::format("has a TMD of {} bytes", tmd_size));
  const auto tmd = head.subspan(tmd_at, tmd_size);
  const auto h = tmd_header_offset(load_be32(tmd.data()));
  if (!h || tmd_size < u64{*h} + kTmdHeaderSize)
    return refuse(reason, "has a TMD in a format the console does not read");
  BigEndianReader fields{tmd.subspan(*h)};
  fields.seek(kTmdIosTitle);
  wad.ios_title_id = fields.u64();
  wad.title_id = fields.u64();
  fields.seek(kTmdGroupId);
  wad.group_id = fields.u16();
  fields.seek(kTmdTitleVersion);
  wad.title_version = fields.u16();
  const u16 count = fields.u16();
  wad.boot_index = fields.u16();
  if (count == 0) return refuse(reason, "has a TMD that lists no contents");
  if (count > kMaxTmdContents)
    return refuse(reason, fmt::format("has a TMD that lists {} contents, more than the {} a title may have", count,
                                      kMaxTmdContents));
  if (u64{*h} + kTmdHeaderSize + u64{kTmdContentSize} * count > tmd_size)
    return refuse(reason, fmt::format("has a TMD that lists {} contents but holds fewer", count));
  if (load_be64(ticket.data() + kTicketTitleId) != wad.title_id)
    return refuse(reason, "has a ticket and a TMD for different titles");
  wad.tmd.assign(tmd.begin(), tmd.end());

  BigEndianReader records{tmd.subspan(*h + kTmdContents)};
  std::set<u32> ids;
  std::set<u16> indexes;
  u64 at = data_at;
  for (u16 i = 0; i < count; ++i) {
    WadContent content;
    content.id = records.u32();
    content.index = records.u16();
    content.type = records.u16();
    content.size = records.u64();
    const auto digest = records.bytes(20);
    std::copy(digest.begin(), digest.end(), content.sha1.begin());
    if (!ids.insert(content.id).second || !indexes.insert(content.index).second)
      return refuse(reason, fmt::format("has a TMD that lists content {:08x} twice", content.id));
    if (content.size > kMaxContentSize)
      return refuse(reason, fmt::format("lists a part of {}, more than the {} that one part of a title may hold: "
                                        "the WAD is damaged, or it is no game of this console",
                                        size_text(content.size), size_text(kMaxContentSize)));
    content.offset = at;
    if (!range_within(at, content.stored_size(), data_at + u64{data_size}))
      return refuse(reason, fmt::format("is truncated: content {:08x} ends past the end of its data", content.id),
                    WadFault::kIncomplete);
    at = align_up(at + content.stored_size());
    wad.contents.push_back(content);
  }
  if (!indexes.contains(wad.boot_index))
    return refuse(reason, fmt::format("has a TMD whose boot content {} is not among its contents", wad.boot_index));
  if (wad.boot_content().size == 0)
    return refuse(reason, fmt::format("has an empty boot content {:08x}", wad.boot_content().id));
  return wad;
}

AesKey title_key(const Wad& wad, const AesKey& common_key) {
  AesBlock iv{};
  std::copy_n(wad.ticket.begin() + nand::kTicketTitleId, 8, iv.begin());
  AesKey key;
  aes128_cbc_decrypt(common_key, iv, std::span(wad.ticket).subspan(kTicketTitleKey, 16), key);
  return key;
}

std::optional<std::vector<u8>> decrypt_content(std::span<const u8> file, const WadContent& content,
                                               const AesKey& title_key, WadRefusal& reason) {
  const auto stored = checked_subspan(file, content.offset, content.stored_size());
  if (!stored) {
    reason = truncated_content(content.id);
    return std::nullopt;
  }
  return decrypt_stored_content(*stored, content, title_key, reason);
}

std::optional<std::vector<u8>> decrypt_stored_content(std::span<const u8> stored, const WadContent& content,
                                                      const AesKey& title_key, WadRefusal& reason) {
  if (stored.size() != content.stored_size()) {
    reason = truncated_content(content.id);
    return std::nullopt;
  }
  std::vector<u8> bytes(stored.begin(), stored.end());
  ContentDecryptor decryptor{content, title_key};
  bytes.resize(decryptor.decrypt(bytes).size());
  if (!decryptor.finish(reason)) return std::nullopt;
  return bytes;
}

ContentDecryptor::ContentDecryptor(const WadContent& content, const AesKey& title_key)
    : content_(content), key_(title_key) {
  store_be16(iv_.data(), content.index);
}

std::span<const u8> ContentDecryptor::decrypt(std::span<u8> stored) {
  if (stored.empty()) return {};
  AesBlock next;
  std::copy_n(stored.end() - 16, 16, next.begin());
  aes128_cbc_decrypt(key_, iv_, stored, stored);
  iv_ = next;
  const u64 plain = given_ < content_.size ? std::min<u64>(stored.size(), content_.size - given_) : 0;
  given_ += stored.size();
  const auto bytes = stored.first(static_cast<std::size_t>(plain));
  digest_.update(bytes);
  return bytes;
}

bool ContentDecryptor::finish(WadRefusal& reason) {
  if (given_ != content_.stored_size()) {
    reason = truncated_content(content_.id);
    return false;
  }
  if (digest_.finish() != content_.sha1) {
    reason = {
        fmt::format("has a content {:08x} that does not match its TMD digest (a wrong common key or a damaged "
                    "file)",
                    content_.id)};
    return false;
  }
  return true;
}

}  // namespace sablon::import
