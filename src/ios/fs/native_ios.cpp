// The IOS titles the system provides itself. A NAND backup may lack their ticket and TMD; ES then answers
// as if one ticket of the provided version were installed, and counts how often it did so in this run.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "ios/fs/es_records.hpp"
#include "ios/fs/wii_es.hpp"
#include "platform/folder.hpp"

namespace sablon::nand {

namespace {

constexpr WiiNativeIosProfile kProfiles[] = {
    {0x0000000100000004, 3},
    {0x0000000100000023, 3608},
    {0x0000000100000025, 5663},
    {0x0000000100000050, 6944},
};

struct NativePresence {
  u64 queries = 0;
  std::vector<u64> titles;
};

NativePresence& presence() {
  static NativePresence state;
  return state;
}

// Every kind of entry counts, a folder as much as a file; only Missing gives false.
bool anything_at(const WiiFs& fs, const std::string& nand_path) {
  return platform::entry_kind(host::Utf8Path(host_path_of(fs, nand_path)), false) != platform::EntryKind::Missing;
}

}  // namespace

const WiiNativeIosProfile* wii_native_ios_profile(u64 title_id) {
  for (const auto& profile : kProfiles) {
    if (profile.title_id == title_id) return &profile;
  }
  return nullptr;
}

// Null means either that the title is not in kProfiles or that the host holds its own records, so
// the caller must not read null as "unknown title".
const WiiNativeIosProfile* native_presence(const WiiFs& fs, u64 title_id) {
  const WiiNativeIosProfile* profile = wii_native_ios_profile(title_id);
  if (!profile) return nullptr;
  const std::string ticket = title_path(kTicketPath, title_id);
  const std::string tmd = title_path(kTmdPath, title_id);
  check_path(fs, ticket);
  check_path(fs, tmd);
  // One of the two records is enough to give way to the backup: with a TMD but no ticket the
  // answer is null and the query is not counted.
  if (anything_at(fs, ticket) || anything_at(fs, tmd)) return nullptr;
  NativePresence& state = presence();
  ++state.queries;
  // The warning is tied to the first sighting of a title: three lookups of one id give queries 3,
  // distinct_titles 1 and a single line on stderr.
  if (std::find(state.titles.begin(), state.titles.end(), title_id) == state.titles.end()) {
    state.titles.push_back(title_id);
    std::fprintf(stderr,
                 "ES title lookup: check=ticket title=%016llx views=1 reason=native-provider WARNING "
                 "not-installed-in-backup\n",
                 static_cast<unsigned long long>(title_id));
  }
  return profile;
}

}  // namespace sablon::nand

// Clearing the titles also makes the warning appear again for ids already reported.
void wii_es_native_presence_begin() {
  auto& state = sablon::nand::presence();
  state.queries = 0;
  state.titles.clear();
}

void wii_es_native_presence_summary() {
  const auto& state = sablon::nand::presence();
  std::printf("{\"native_ios_presence\":1,\"queries\":%llu,\"distinct_titles\":%zu}\n",
              static_cast<unsigned long long>(state.queries), state.titles.size());
}
