/*
 * Takes over a match through the host's netplay callbacks: the record file is read, parsed and
 * settled into a local word array, and then the game's mods are cleared. Only when all of that has
 * succeeded is the match applied, copied into the settings and the game path handed out. The steps
 * share one message buffer, whose text goes to stderr and into the status file when one of them
 * fails.
 */
#include "launcher/run/netplay_handoff.hpp"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "launcher/api/host_config.hpp"
#include "launcher/api/settings.hpp"
#include "launcher/ini/ini_kv.hpp"
#include "platform/file.hpp"
#include "platform/path_text.hpp"

namespace sablon::launcher {
namespace {

constexpr u64 kMaxRecordBytes = 4194304;
constexpr u64 kMessageRoom = 512;
constexpr u64 kPathRoom = 1024;
constexpr u64 kStatusPathRoom = 1100;
// Match record fields the launcher itself reads; the rest belongs to the game's netplay.
constexpr u64 kSettledOffset = 0;
constexpr u64 kSlotOffset = 4;
constexpr u64 kSessionOffset = 140;

void copy_text(char* out, u64 size, const char* text) {
  if (out == nullptr || size == 0) return;
  std::snprintf(out, size, "%s", text != nullptr ? text : "");
}

// Reads by byte offset, not by word: offset 140 is bytes 4..7 of word 17, which covers 136..143.
// The copy avoids an access through a wrongly typed pointer. The offset plus the size of T must
// stay inside the match array.
template <typename T>
T match_field(const u64* match, u64 offset) {
  T value;
  std::memcpy(&value, reinterpret_cast<const u8*>(match) + offset, sizeof value);
  return value;
}

// The record's whole text with a terminator, or an empty vector with the reason in `message`.
std::vector<char> read_record(const char* path, char* message) {
  std::error_code error;
  std::filesystem::path target = sablon::platform::path_from_utf8(path);
  if (const auto followed = platform::is_link(target) ? platform::follow_link_chain(target, error) : std::nullopt)
    target = *followed;
  // An error from following the link skips the read and ends in the "cannot read" message. A file
  // over the limit passes that test and shares the next message with an empty one.
  const auto bytes = error ? std::nullopt : platform::read_file(target, error, kMaxRecordBytes);
  if (!bytes && error != std::errc::file_too_large) {
    std::snprintf(message, kMessageRoom, "cannot read the launch record %s", path);
    return {};
  }
  if (!bytes || bytes->empty()) {
    std::snprintf(message, kMessageRoom, "the launch record %s is empty or too large", path);
    return {};
  }
  std::vector<char> text(bytes->begin(), bytes->end());
  // The parser gets a bare pointer without a length, so the text must end itself. The added byte
  // also means that a record that was read is never an empty vector, which is how settle() tells
  // failure.
  text.push_back('\0');
  return text;
}

// The hand-off proper; false with the reason in `message`.
bool settle(const char* path, const TrelkLauncherCConfig* host, const char* game_path, u64* match, char* message) {
  const TrelkLauncherCNetplayCallbacks* netplay = host != nullptr ? host->netplay : nullptr;
  if (netplay == nullptr || netplay->parse_launch_record == nullptr || netplay->settle_match == nullptr) {
    copy_text(message, kMessageRoom,
              "this build of the game cannot start a match it did not negotiate itself; update the game");
    return false;
  }
  const std::vector<char> record = read_record(path, message);
  if (record.empty()) return false;
  // The callbacks answer in opposite ways: parsing succeeds with 0, while settling and clearing
  // mods fail with 0.
  if (netplay->parse_launch_record(netplay->context, record.data(), message, static_cast<int>(kMessageRoom)) != 0) {
    // The callback wrote into this buffer, so its end is forced before the text is read as a
    // string.
    message[kMessageRoom - 1] = '\0';
    if (message[0] == '\0') copy_text(message, kMessageRoom, "the game refused the launch record");
    return false;
  }
  // `match` is a pointer here, so the size is counted in words. Clearing it first means that a
  // non-zero settled field can only come from the callback, and a success that leaves the field at
  // 0 still counts as a failure.
  std::memset(match, 0, sizeof(u64) * kNetplayMatchWords);
  if (netplay->settle_match(netplay->context, match) == 0 || match_field<u32>(match, kSettledOffset) == 0) {
    const char* why = netplay->last_error != nullptr ? netplay->last_error(netplay->context) : nullptr;
    const bool has_why = why != nullptr && why[0] != '\0';
    std::snprintf(message, kMessageRoom, "the game could not settle the match%s%s", has_why ? ": " : "",
                  has_why ? why : "");
    return false;
  }
  const TrelkLauncherCModProvider* mods = host->mod_provider;
  // A host without a mod provider, or without this callback, has nothing to clear and passes.
  if (mods != nullptr && mods->clear_for_match != nullptr &&
      mods->clear_for_match(mods->context, game_path != nullptr ? game_path : "") == 0) {
    copy_text(message, kMessageRoom, "the game's mods could not be cleared for the match");
    return false;
  }
  return true;
}

void write_status(const std::string& record_path, bool ok, std::string_view why) {
  const std::string path = record_path + ".status";
  // The longest path netplay_handoff() lets through is 1023 bytes, which with ".status" and the
  // terminator makes 1031, so its answers fit.
  if (path.size() + 1 > kStatusPathRoom) return;
  launcher_file_replace(path.c_str(), netplay_status_line(ok, why));
}

}  // namespace

std::string netplay_status_line(bool ok, std::string_view why) {
  if (ok) return "{\"ok\":true}\n";
  std::string line = "{\"ok\":false,\"why\":\"";
  for (const char c : why) {
    // Where char is signed, bytes from 0x80 up would be negative and turn into blanks; as unsigned
    // they pass through and UTF-8 text stays whole.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20) {
      line += ' ';
    } else {
      if (c == '"' || c == '\\') line += '\\';
      line += c;
    }
  }
  line += "\"}\n";
  return line;
}

int netplay_handoff(const char* record_path, LauncherSettings* settings, const TrelkLauncherCConfig* host,
                    const char* game_path, char* out, u64 out_size) {
  char message[kMessageRoom] = {};
  const char* path = record_path != nullptr ? record_path : "";
  // A longer path cut to the room would name another file, and its answer yet another.
  if (std::strlen(path) >= kPathRoom) {
    std::fprintf(stderr, "netplay handoff: the launch record path is too long\n");
    // No status file is written for this case; stderr and the result are the only answer.
    return 1;
  }
  u64 match[kNetplayMatchWords] = {};
  if (!settle(path, host, game_path, match, message)) {
    std::fprintf(stderr, "netplay handoff: %s\n", message);
    write_status(path, false, message);
    return 1;
  }
  // settle() has already refused a null host or netplay table, so neither needs a test here.
  const TrelkLauncherCNetplayCallbacks* netplay = host->netplay;
  if (netplay->apply_match != nullptr) netplay->apply_match(netplay->context);
  if (settings != nullptr) std::memcpy(settings->netplay_match, match, sizeof match);
  copy_text(out, out_size, game_path);
  std::fprintf(stderr, "netplay handoff: %s -> session %u, slot %d\n", path, match_field<u32>(match, kSessionOffset),
               match_field<s32>(match, kSlotOffset));
  // Written last, so whoever sees the "ok" line finds the match already applied and stored.
  write_status(path, true, {});
  return 0;
}

}  // namespace sablon::launcher
