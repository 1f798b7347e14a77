// Any bytes as a netplay launch record, with a game that accepts, refuses with a reason taken from the
// record, or settles a match read from it: the hand-off answers 0 or 1, writes only the record's ".status"
// file, one line of JSON whose reason holds no raw control byte or unescaped quote, and keeps the match
// only when it accepted.
// Each answer is printed on standard error; fuzz with -close_fd_mask=2 to keep it out of the log.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "launcher/api/host_config.hpp"
#include "launcher/api/settings.hpp"
#include "launcher/run/netplay_handoff.hpp"

namespace {

const std::string& folder() {
  static const std::string path = [] {
    char name[] = "/tmp/sablon-fuzz-handoff-XXXXXX";
    if (!::mkdtemp(name)) std::abort();
    return std::string(name);
  }();
  return path;
}

int parse(void*, const char* record, char* message, int size) {
  if (record[0] == 'A') return 0;
  // The reason is the record's own text, however long, whatever bytes it holds.
  std::snprintf(message, static_cast<std::size_t>(size), "%s", record + (record[0] != '\0'));
  return 1;
}

int settle(void*, u64* match) {
  const std::string record = [] {
    std::ifstream in(folder() + "/record", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  std::memcpy(match, record.data(), std::min<std::size_t>(record.size(), sizeof(u64) * kNetplayMatchWords));
  return record.size() > 1 && record[1] != 'x';
}

const char* last_error(void*) { return "the \"relay\"\n\\ is down"; }

int entries_in_folder() {
  int n = 0;
  if (DIR* dir = ::opendir(folder().c_str())) {
    while (const dirent* entry = ::readdir(dir)) n += entry->d_name[0] != '.';
    ::closedir(dir);
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string record = folder() + "/record";
  std::remove((record + ".status").c_str());
  {
    std::ofstream out(record, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  TrelkLauncherCNetplayCallbacks netplay{};
  netplay.parse_launch_record = parse;
  netplay.settle_match = settle;
  netplay.last_error = last_error;
  TrelkLauncherCConfig host{};
  host.netplay = &netplay;
  auto settings = std::make_unique<LauncherSettings>();
  std::memset(settings.get(), 0x5a, sizeof *settings);
  char out[64];
  std::memset(out, 0x5a, sizeof out);
  const int result =
      sablon::launcher::netplay_handoff(record.c_str(), settings.get(), &host, "/g.wad", out, sizeof out);

  std::ifstream in(record + ".status", std::ios::binary);
  const std::string status(std::istreambuf_iterator<char>(in), {});
  if (entries_in_folder() != 2) std::abort();
  if (result == 0) {
    if (status != "{\"ok\":true}\n" || std::strcmp(out, "/g.wad") != 0) std::abort();
    if (std::memcmp(settings->netplay_match, data, std::min<std::size_t>(size, 4)) != 0) std::abort();
    return 0;
  }
  if (result != 1 || out[0] != 0x5a || reinterpret_cast<const u8*>(settings.get())[0] != 0x5a) std::abort();
  const std::string head = "{\"ok\":false,\"why\":\"", tail = "\"}\n";
  if (status.compare(0, head.size(), head) != 0 || status.size() < head.size() + tail.size() ||
      status.compare(status.size() - tail.size(), tail.size(), tail) != 0)
    std::abort();
  const std::string why = status.substr(head.size(), status.size() - head.size() - tail.size());
  for (std::size_t i = 0; i < why.size(); ++i) {
    const auto c = static_cast<unsigned char>(why[i]);
    if (c < 0x20) std::abort();
    if (c == '\\') {
      if (i + 1 >= why.size() || (why[i + 1] != '\\' && why[i + 1] != '"')) std::abort();
      ++i;
    } else if (c == '"') {
      std::abort();
    }
  }
  return 0;
}
