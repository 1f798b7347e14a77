// The chosen game image: taking a path, reading and identifying the file (in pieces, and off the UI thread
// when it is large) and the host's image sources.
#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "launcher/formats/checksums.hpp"
#include "launcher/model/model.hpp"
#include "launcher/model/model_internal.hpp"

namespace {

constexpr u64 kMiB = 1048576;
constexpr u64 kMbit = 131072;

void write_size_text(LauncherModel* m, u64 size) {
  std::snprintf(m->rom_size_text, sizeof m->rom_size_text, "%.2f MB (%" PRIu64 " Mbit)",
                static_cast<double>(size) / static_cast<double>(kMiB), size / kMbit);
}

void unreadable(LauncherModel* m, const char* message) {
  m->rom_verdict = kRomUnreadable;
  lm_copy(m->rom_message, message);
}

// Images up to this size are read and hashed at once; larger ones by a thread of their own, so that the
// window goes on drawing while they are read.
constexpr u64 kReadAtOnce = u64{1} << 20;
// The largest image read to identify it, as large as the largest game package an import takes.
constexpr u64 kLargestImage = u64{4} << 30;
// Images are read in pieces of this size, so that memory stays flat whatever the file's size.
constexpr u64 kPiece = u64{1} << 20;

constexpr const char* kCannotOpen = "This file could not be opened. It may have been moved or deleted.";
constexpr const char* kCannotRead = "This file could not be read.";

// One image read off the UI thread, shared by that thread and the UI thread: the reading thread writes the
// results and then `done` under the lock, and the UI thread reads them once it has seen `done` there.
struct Reading {
  std::atomic<bool> cancelled{false};
  std::mutex lock;
  bool done = false;
  bool ok = false;
  LmImageDigests digests;
};

// The readings in progress, by model; touched on the UI thread alone.
std::map<const LauncherModel*, std::shared_ptr<Reading>>& readings() {
  static std::map<const LauncherModel*, std::shared_ptr<Reading>> all;
  return all;
}

// Reads `size` bytes of `file` in pieces and hashes its region; false when a read fails, comes up short
// (the file changed meanwhile) or `cancelled` is set.
bool read_digests(const sablon::platform::File& file, u64 size, bool whole, const std::atomic<bool>& cancelled,
                  LmImageDigests& out) {
  std::vector<u8> piece(std::min(kPiece, size));
  TrelkuiImageHash hash;
  out.size = size;
  for (u64 at = 0; at < size;) {
    if (cancelled.load(std::memory_order_relaxed)) return false;
    const u64 wanted = std::min<u64>(piece.size(), size - at);
    std::error_code error;
    if (file.read_at(at, std::span(piece.data(), wanted), error) != wanted || error) return false;
    u64 skip = 0;
    if (at == 0) {
      out.head_size = std::min<u64>(wanted, sizeof out.head);
      std::memcpy(out.head, piece.data(), out.head_size);
      skip = lm_hashed_offset(whole, piece.data(), wanted, size);
    }
    hash.update(piece.data() + skip, wanted - skip);
    at += wanted;
  }
  hash.finish(&out.crc32, out.sha256, out.sha1);
  return true;
}

// Opens the image, takes its size and reads it, at once when it is small, else on a thread of its own;
// false while it is being read.
bool identify_file(LauncherModel* m, const char* path) {
  std::error_code error;
  sablon::platform::OpenOptions options;
  options.follow_links = true;
  auto file = lm_open_file_utf8(path, options, error);
  const auto size = file ? file->size(error) : std::nullopt;
  if (!file || !size) {
    unreadable(m, kCannotOpen);
    return true;
  }
  if (*size == 0) {
    unreadable(m, "This file is empty.");
    return true;
  }
  write_size_text(m, *size);
  if (*size > kLargestImage) {
    unreadable(m, "This file is larger than 4 GiB, more than any game image this launcher reads.");
    return true;
  }
  const bool whole = lm_profile_is(m, "3ds");
  auto reading = std::make_shared<Reading>();
  if (*size <= kReadAtOnce) {
    if (read_digests(*file, *size, whole, reading->cancelled, reading->digests)) {
      lm_identify_digests(m, reading->digests, nullptr, 0);
    } else {
      unreadable(m, kCannotRead);
    }
    return true;
  }
  // The host's description of an unknown image needs the image in memory; a host that gives one still
  // has it read whole, as before.
  if (m->describe_image != nullptr) {
    std::vector<u8> data;
    if (lm_read_whole_file(path, data) && data.size() == *size) {
      lm_identify_rom(m, data.data(), data.size());
    } else {
      unreadable(m, kCannotRead);
    }
    return true;
  }
  try {
    std::thread([reading, file = std::move(*file), size = *size, whole] {
      LmImageDigests digests;
      const bool ok = read_digests(file, size, whole, reading->cancelled, digests);
      std::lock_guard hold(reading->lock);
      reading->ok = ok;
      reading->digests = digests;
      reading->done = true;
    }).detach();
  } catch (const std::system_error&) {
    unreadable(m, kCannotRead);
    return true;
  }
  readings()[m] = reading;
  m->rom_identifying = true;
  return false;
}

void identify_loaded(LauncherModel* m, const char* path) {
  u8* data = nullptr;
  u64 size = 0;
  char error[1024] = {};
  const int ok = m->image_load(m->image_load_context, path, &data, &size, error, sizeof error);
  error[sizeof error - 1] = '\0';
  if (ok != 0 && data != nullptr && size != 0) {
    write_size_text(m, size);
    lm_identify_rom(m, data, size);
  } else {
    unreadable(m, error[0] != '\0' ? error : "This file could not be read.");
  }
  if (data != nullptr) m->image_free(m->image_load_context, data);
}

bool sources_usable(const LauncherModel* m) {
  const TrelkLauncherCRomSourceCallbacks* t = m != nullptr ? m->rom_sources : nullptr;
  if (t == nullptr || t->count == nullptr || t->get == nullptr || t->set == nullptr) return false;
  const int n = t->count(t->context);
  return n >= 1 && n <= kLauncherMaxRomSources;
}

bool read_source(const LauncherModel* m, int index, TrelkLauncherCRomSource* out) {
  *out = TrelkLauncherCRomSource{};
  const int ok = m->rom_sources->get(m->rom_sources->context, index, out, const_cast<LauncherModel*>(m));
  out->label[sizeof out->label - 1] = '\0';
  out->path[sizeof out->path - 1] = '\0';
  out->detail[sizeof out->detail - 1] = '\0';
  out->artwork[sizeof out->artwork - 1] = '\0';
  return ok != 0;
}

void refused_text(LauncherModel* m, const char* fallback) {
  const TrelkLauncherCRomSourceCallbacks* t = m->rom_sources;
  const char* error = t->last_error != nullptr ? t->last_error(t->context) : nullptr;
  lm_copy(m->error_text, lm_empty(error) ? fallback : error);
}

void hand_image_to_primary(LauncherModel* m) {
  const int n = launcher_model_rom_source_count(m);
  for (int i = 0; i < n; ++i) {
    TrelkLauncherCRomSource source;
    if (!launcher_model_rom_source_get(m, i, &source) || source.primary == 0) continue;
    if (std::strcmp(source.path, m->rom_path) == 0 && source.state != 2 &&
        (!m->rom_loaded || !launcher_model_rom_has_fingerprint(m) || launcher_model_rom_verified(m))) {
      return;
    }
    if (m->rom_sources->set(m->rom_sources->context, i, m->rom_path) == 0) {
      refused_text(m, "The game image was not accepted.");
    }
    return;
  }
}

// What follows from the verdict: the host's notice, the MSU-1 offer, the BIOS status and the primary
// image source.
void after_identification(LauncherModel* m) {
  if (m->image_accepted != nullptr) {
    if (!m->rom_loaded || m->rom_verdict != kRomVerified) {
      m->image_accepted(nullptr);
    } else if (m->image_accepted(m->rom_path) == 0) {
      unreadable(m, "The selected file could not be read again.");
      m->image_accepted(nullptr);
    }
  }
  m->msu1_patch_offer =
      m->cap_msu1 && !lm_empty(m->msu1_patch_path) && m->rom_loaded && m->rom_crc32_match && !m->msu1_patch_done;
  if (m->bios_applies && (m->bios_check != nullptr || m->bios_hook != nullptr)) launcher_model_refresh_bios_status(m);
  if (sources_usable(m)) hand_image_to_primary(m);
}

}  // namespace

void launcher_model_set_rom(LauncherModel* m, const char* path) {
  if (m == nullptr) return;
  if (m->image_from_host && (path == nullptr || std::strcmp(path, m->rom_path) != 0)) return;
  if (path == nullptr) {
    m->error_text[0] = '\0';
    m->disc_note_shown[0] = '\0';
    m->disc_note_reveals = 0;
    m->rom_loaded = false;
    path = "";
  }
  if (lm_ends_with_nocase(path, ".sbi")) {
    m->error_text[0] = '\0';
    if (m->rom_loaded && m->sbi_lookup != nullptr) {
      char next[1024] = {};
      if (m->sbi_lookup(m->rom_path, path, next, sizeof next, m->error_text, sizeof m->error_text) != 0) {
        next[sizeof next - 1] = '\0';
        m->error_text[sizeof m->error_text - 1] = '\0';
        launcher_model_set_rom(m, next);
      }
      m->error_text[sizeof m->error_text - 1] = '\0';
    } else {
      lm_copy(m->error_text, "Select a supported disc first, then select its matching SBI file.");
    }
    return;
  }
  m->error_text[0] = '\0';
  m->disc_note_shown[0] = '\0';
  m->disc_note_reveals = 0;
  const bool same = std::strcmp(path, m->rom_path) == 0;
  const bool keep_refusal = same && m->disc_refused_by_setup;
  char chosen[1024];
  lm_copy(chosen, path);
  lm_copy(m->rom_path, chosen);
  m->rom_loaded = m->rom_path[0] != '\0';
  m->patched_rom_path[0] = '\0';

  lm_copy(m->rom_file_name, m->rom_loaded ? lm_file_name_part(m->rom_path) : "(none)");
  m->rom_size_text[0] = '\0';
  m->rom_crc32_match = m->rom_sha256_match = m->rom_sha1_match = false;
  m->rom_verdict = kRomNone;
  m->rom_sha256_hex[0] = m->rom_crc32_hex[0] = m->rom_sha1_hex[0] = '\0';
  m->rom_identified_as[0] = '\0';
  m->rom_message[0] = '\0';
  lm_cancel_identification(m);
  m->rom_identifying = false;
  bool identified = true;

  if (lm_disc_based(m)) {
    if (m->rom_loaded) {
      std::error_code error;
      const auto size = std::filesystem::file_size(m->rom_path, error);
      if (!error && size > 0) write_size_text(m, size);
    }
  } else if (!m->rom_loaded) {
    lm_copy(m->rom_size_text, "--");
  } else if (m->image_load != nullptr) {
    identify_loaded(m, m->rom_path);
  } else {
    identified = identify_file(m, m->rom_path);
  }
  if (m->rom_size_text[0] == '\0') lm_copy(m->rom_size_text, "--");

  lm_follow_game_image(m);
  if (lm_disc_based(m)) lm_run_disc_check(m);
  m->disc_refused_by_setup = keep_refusal && m->disc_verdict == 3;
  if (identified) after_identification(m);
}

void launcher_model_poll_rom_identification(LauncherModel* m) {
  if (m == nullptr || !m->rom_identifying) return;
  const auto found = readings().find(m);
  if (found == readings().end()) {
    m->rom_identifying = false;
    unreadable(m, kCannotRead);
    after_identification(m);
    return;
  }
  const std::shared_ptr<Reading> reading = found->second;
  {
    std::lock_guard hold(reading->lock);
    if (!reading->done) return;
  }
  readings().erase(found);
  m->rom_identifying = false;
  if (reading->ok) {
    lm_identify_digests(m, reading->digests, nullptr, 0);
  } else {
    unreadable(m, kCannotRead);
  }
  after_identification(m);
}

void lm_cancel_identification(const LauncherModel* m) {
  const auto found = readings().find(m);
  if (found == readings().end()) return;
  found->second->cancelled = true;
  readings().erase(found);
}

const char* launcher_model_rom_path(const LauncherModel* m) { return m == nullptr ? "" : m->rom_path; }

const char* launcher_model_effective_rom_path(const LauncherModel* m) {
  if (m == nullptr) return "";
  return m->patched_rom_path[0] != '\0' ? m->patched_rom_path : m->rom_path;
}

int launcher_model_rom_source_count(const LauncherModel* m) {
  return sources_usable(m) ? m->rom_sources->count(m->rom_sources->context) : 0;
}

bool launcher_model_rom_source_get(const LauncherModel* m, int index, TrelkLauncherCRomSource* out) {
  if (out == nullptr || index < 0 || index >= launcher_model_rom_source_count(m)) return false;
  if (!read_source(m, index, out)) return false;
  if (out->primary != 0 && out->state == 1 && launcher_model_rom_has_fingerprint(m) &&
      !launcher_model_rom_verified(m)) {
    out->state = 2;
    lm_copy(out->detail, m->rom_message[0] != '\0' ? m->rom_message : "The primary game image could not be verified.");
  }
  return out->state >= 0 && out->state <= 2;
}

bool launcher_model_rom_sources_ready(const LauncherModel* m) {
  if (m == nullptr) return false;
  const TrelkLauncherCRomSourceCallbacks* t = m->rom_sources;
  if (t == nullptr) return true;
  // A complete table that lists no sources holds nothing back; one that cannot be read, or answers a
  // count outside 1..8, cannot stand by the image either, so it holds Play back.
  if (t->count == nullptr || t->get == nullptr || t->set == nullptr) return false;
  const int n = t->count(t->context);
  if (n == 0) return true;
  if (n < 1 || n > kLauncherMaxRomSources) return false;
  int primaries = 0;
  for (int i = 0; i < n; ++i) {
    if (launcher_model_rom_source_count(m) != n) return false;
    TrelkLauncherCRomSource source;
    if (!read_source(m, i, &source) || source.state < 0 || source.state > 2) return false;
    if (source.primary != 0 && source.state == 1 && launcher_model_rom_has_fingerprint(m) &&
        !launcher_model_rom_verified(m)) {
      source.state = 2;
    }
    if (source.required != 0 || source.primary != 0) {
      if (source.path[0] == '\0' || source.state != 1) return false;
      if (source.primary != 0) ++primaries;
    }
  }
  return primaries == 1;
}

void launcher_model_set_rom_source(LauncherModel* m, int index, const char* path) {
  if (path == nullptr || index < 0 || index >= launcher_model_rom_source_count(m)) return;
  TrelkLauncherCRomSource source;
  if (!read_source(m, index, &source)) return;
  if (source.primary != 0 && source.state >= 0 && source.state <= 2) {
    launcher_model_set_rom(m, path);
    return;
  }
  if (source.state > 2 || source.state < 0) return;
  m->error_text[0] = '\0';
  if (m->rom_sources->set(m->rom_sources->context, index, path) == 0) {
    refused_text(m, "The game image was not accepted.");
  }
}
