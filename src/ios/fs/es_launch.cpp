// Launch preparation: the ordered checks that prove a title installed and launchable, and the verified
// boot content handed to the program driver.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "ios/fs/es_records.hpp"
#include "ios/fs/wii_es.hpp"

namespace sablon::nand {

namespace {

// Thrown by refuse and not derived from std::exception, so the handlers inside prepare cannot
// swallow it and wii_es_prepare_launch can log the name of the failed check.
struct Refused {
  const char* check;
  s32 code;
};

[[noreturn]] void refuse(const char* check, s32 code) { throw Refused{check, code}; }

// Runs the checks; fills `state` or raises the first failing check.
void prepare(WiiFs& fs, u64 title_id, const u8* guest_view, WiiEsLaunchState& state) {
  u32 count = 0;
  // The first call passes no buffer and only learns the count; the second fills a buffer of that
  // size.
  if (const s32 counted = wii_es_ticket_views(&fs, title_id, nullptr, 0, &count); counted != 0)
    refuse("ticket-view-count", counted);
  if (count == 0) refuse("installed-ticket", kEsNoTicket);
  std::vector<u8> views(std::size_t{count} * kWiiEsTicketViewSize);
  if (const s32 fetched = wii_es_ticket_views(&fs, title_id, views.data(), count, &count); fetched != 0)
    refuse("ticket-views", fetched);
  bool installed = false;
  // The guest's view must equal an installed one in every byte, so an altered field anywhere in it
  // counts as not installed.
  for (u32 i = 0; i < count && !installed; ++i)
    installed = std::memcmp(&views[std::size_t{i} * kWiiEsTicketViewSize], guest_view, kWiiEsTicketViewSize) == 0;
  if (!installed) refuse("ticket-view-identity", kEsInvalid);
  // Limits are 8 bytes apart, at view offsets 152, 160 and so on to 208. A nonzero first word in
  // one of them stops the launch.
  for (u32 k = 0; k < kViewLimitCount; ++k) {
    if (load_be32(guest_view + kViewLimits + 8 * k) != 0) refuse("usage-accounting-unimplemented", kEsInvalid);
  }

  InstalledTmd tmd;
  if (const s32 read = read_installed_tmd(fs, title_id, tmd); read != 0) refuse("installed-tmd", read);
  if (tmd.content_count == 0) refuse("missing-boot-index", kEsInvalid);
  const u16 boot_index = tmd.u16_at(kTmdBootIndex);
  std::optional<WiiEsTmdContent> boot;
  // The boot content is found by its index field, not by its place in the table. The loop runs on
  // after a match so that a second content with the same index is noticed.
  for (u32 i = 0; i < tmd.content_count; ++i) {
    const auto content = tmd.content(i);
    if (content.index != boot_index) continue;
    if (boot) refuse("ambiguous-boot-index", kEsInvalid);
    boot = content;
  }
  if (!boot) refuse("missing-boot-index", kEsInvalid);
  // This bound comes before the scratch allocation and the casts to u32, which therefore cannot
  // truncate: the largest size is 0x4000000.
  if (boot->size == 0 || boot->size > kMaxContentSize) refuse("boot-size", kEsInvalid);

  const auto database = open_installed(fs, kUidDatabasePath);
  if (!database) refuse("uid-database", kEsUidDatabase);
  const u64 database_size = installed_size(*database);
  if (database_size % kUidEntrySize != 0 || database_size > kMaxUidDatabaseSize) refuse("uid-database", kEsUidDatabase);
  std::set<u32> uids;
  std::set<u64> titles;
  std::optional<u32> title_uid;
  // The whole database is walked even after the title is found, because a repeated uid or title
  // anywhere in it refuses the launch. An empty database passes the size test and ends as
  // "missing-title-uid".
  for (u64 at = 0; at < database_size; at += kUidEntrySize) {
    std::array<u8, kUidEntrySize> entry;
    if (!read_exactly(*database, at, entry)) refuse("uid-read", kEsUidDatabase);
    const u64 title = load_be64(entry.data());
    const u32 uid = load_be32(entry.data() + 8);
    if (!uids.insert(uid).second || !titles.insert(title).second) refuse("duplicate-uid", kEsUidDatabase);
    if (title == title_id) title_uid = uid;
  }
  if (!title_uid) refuse("missing-title-uid", kEsUidDatabase);

  // Allocated before the handle is opened, so a failed allocation cannot leave a handle in use.
  std::vector<u8> scratch(static_cast<std::size_t>(boot->size), 0);
  const s32 handle = open_installed_content(fs, title_id, boot_index);
  if (handle < 0) refuse("open-boot-content", handle);
  s64 got;
  // Exceptions become a code here so that control still reaches the close below.
  try {
    const auto read =
        fs.fs.ReadBytesFromFile(static_cast<u32>(handle), scratch.data(), static_cast<u32>(scratch.size()));
    // One signed variable holds either the byte count or a failure code, and only a count equal to
    // the full boot size passes the later test.
    got = read ? s64{*read} : ConvertResult(read.code());
  } catch (const std::exception&) {
    got = kEsInternal;
  }
  bool closed;
  try {
    closed = close_content_handle(fs, static_cast<u32>(handle)) == ResultCode::Ok;
  } catch (const std::exception&) {
    closed = false;
  }
  // Judged only after the close attempt. A failed close refuses the launch even when all bytes
  // arrived.
  if (!closed || got != static_cast<s64>(scratch.size())) refuse("read-boot-content", kEsInternal);
  if (sha1(scratch.data(), scratch.size()) != boot->sha1) refuse("boot-content-sha1", kEsHashMismatch);

  // Comes from malloc because wii_es_release_launch gives it back with free. The state is written
  // last, so a refusal at any check leaves the caller's state as it was.
  auto* block = static_cast<u8*>(std::malloc(scratch.size()));
  if (!block) refuse("boot-allocation", kEsInternal);
  std::memcpy(block, scratch.data(), scratch.size());
  state = WiiEsLaunchState{.title_id = title_id,
                           .ios_title_id = tmd.u64_at(kTmdIosTitle),
                           .uid = *title_uid,
                           .boot_size = static_cast<u32>(scratch.size()),
                           .gid = tmd.u16_at(kTmdGroupId),
                           .boot_content = block,
                           .flag = 0};
}

}  // namespace

}  // namespace sablon::nand

bool wii_es_prepare_launch(WiiFs* fs, u64 title_id, const u8* ticket_view, WiiEsLaunchState* state, s32* result) {
  using namespace sablon::nand;
  // False means only that there was nowhere to put a result. A refused launch still returns true,
  // with the code in *result.
  if (!result) return false;
  *result = kEsInvalid;
  const auto log_refusal = [&](const char* check, s32 code) {
    *result = code;
    std::fprintf(stderr, "ES launch refused: title=%016llx check=%s result=%d\n",
                 static_cast<unsigned long long>(title_id), check, code);
  };
  // A state that still holds boot content is refused, since overwriting the pointer would lose the
  // block; release it first.
  if (!ticket_view || !state || !fs || state->boot_content) {
    log_refusal("request", kEsInvalid);
    return true;
  }
  try {
    prepare(*fs, title_id, ticket_view, *state);
    *result = 0;
  } catch (const Refused& refused) {
    log_refusal(refused.check, refused.code);
  } catch (const std::exception&) {
    log_refusal("filesystem-exception", kEsInternal);
  }
  return true;
}

// Resetting the state clears the pointer, so a second release does nothing and the state can be
// used for another launch.
void wii_es_release_launch(WiiEsLaunchState* state) {
  if (!state) return;
  std::free(state->boot_content);
  *state = WiiEsLaunchState{};
}
