// Identifying a game image from its checksums over the hashed region: the host's expected
// digests and known dumps, archives recognised by their first bytes, and the texts of each verdict.
#include <algorithm>
#include <cinttypes>

#include "launcher/formats/checksums.hpp"
#include "launcher/model/model.hpp"
#include "launcher/model/model_internal.hpp"

namespace {

// An image's digests are turned into a verdict, a message for the user and the texts of the
// headline and report. lm_identify_rom hashes an image held in memory, and lm_identify_digests
// takes digests however they were made, so both ways of reading end in the same decision. The
// region hashed leaves out a leading header, which is why lm_hashed_offset must be applied before
// hashing. The verdict and hex texts are kept in the model, where the headline and report read
// them later.
constexpr u8 kNesMagic[4] = {0x4E, 0x45, 0x53, 0x1A};
constexpr u64 kNesHeader = 16;
constexpr u64 kCopierHeader = 512;

// An empty expected text equals nothing, so a blank entry in the host's list cannot match.
bool hex_equal(const char* text, const char* hex) { return !lm_empty(text) && lm_equal_nocase(text, hex); }

// Each digest the entry gives must agree: with a matching CRC32 and a differing SHA-1 it is no
// match. An entry with no digest is refused first, since otherwise it would pass the three tests
// and match every image.
bool dump_matches(const TrelkLauncherCAcceptedImage& e, const LauncherModel* m) {
  const bool any = !lm_empty(e.sha256) || !lm_empty(e.sha1) || !lm_empty(e.crc32);
  if (!any) return false;
  if (!lm_empty(e.sha256) && !hex_equal(e.sha256, m->rom_sha256_hex)) return false;
  if (!lm_empty(e.sha1) && !hex_equal(e.sha1, m->rom_sha1_hex)) return false;
  if (!lm_empty(e.crc32) && !hex_equal(e.crc32, m->rom_crc32_hex)) return false;
  return true;
}

bool any_supported(const LauncherModel* m) {
  for (int i = 0; i < m->accepted_image_count; ++i) {
    if (m->accepted_images[i].supported != 0) return true;
  }
  return false;
}

// The length is tested before the bytes in each case, so that a file of one or two bytes is not
// read past its end.
const char* archive_kind(const u8* d, u64 n) {
  if (n > 3 && d[0] == 0x50 && d[1] == 0x4B &&
      ((d[2] == 0x03 && d[3] == 0x04) || (d[2] == 0x05 && d[3] == 0x06) || (d[2] == 0x07 && d[3] == 0x08))) {
    return "ZIP";
  }
  if (n > 5 && d[0] == 0x37 && d[1] == 0x7A && d[2] == 0xBC && d[3] == 0xAF && d[4] == 0x27 && d[5] == 0x1C) {
    return "7-Zip";
  }
  if (n > 5 && d[0] == 0x52 && d[1] == 0x61 && d[2] == 0x72 && d[3] == 0x21 && d[4] == 0x1A && d[5] == 0x07) {
    return "RAR";
  }
  if (n >= 2 && d[0] == 0x1F && d[1] == 0x8B) return "gzip";
  return nullptr;
}

const char* noun(const LauncherModel* m) { return lm_empty(m->media_noun) ? "ROM" : m->media_noun; }
const char* the_game(const LauncherModel* m) { return lm_empty(m->title) ? "This game" : m->title; }

}  // namespace

// Supported dumps take precedence over the bare expected digests, and each is named with one
// digest, SHA-256 before SHA-1 before CRC32. Two supported entries give "A (SHA-1 ...) or B (CRC32
// ...)". With nothing expected the text stays empty, which the report uses to leave out its
// "Required" line.
void lm_rom_requirement(const LauncherModel* m, char* out, u64 size) {
  if (out == nullptr || size == 0) return;
  out[0] = '\0';
  // The text is held to 640 bytes, terminator included, even when the caller's buffer is larger.
  const u64 limit = std::min<u64>(size, 640);
  if (m == nullptr) return;
  if (any_supported(m)) {
    bool first = true;
    for (int i = 0; i < m->accepted_image_count; ++i) {
      const TrelkLauncherCAcceptedImage& e = m->accepted_images[i];
      if (e.supported == 0) continue;
      if (!first) lm_appendf(out, limit, " or ");
      first = false;
      lm_appendf(out, limit, "%s", lm_empty(e.name) ? "the supported ROM" : e.name);
      if (!lm_empty(e.sha256)) {
        lm_appendf(out, limit, " (SHA-256 %s)", e.sha256);
      } else if (!lm_empty(e.sha1)) {
        lm_appendf(out, limit, " (SHA-1 %s)", e.sha1);
      } else if (!lm_empty(e.crc32)) {
        lm_appendf(out, limit, " (CRC32 %s)", e.crc32);
      }
    }
  } else if (m->expected_sha256 != nullptr && m->expected_sha256_count > 0) {
    char hex[65];
    trelkui_hex_lower(m->expected_sha256[0], 32, hex);
    std::snprintf(out, limit, "the ROM it was built from (SHA-256 %s)", hex);
  } else if (m->expected_sha1 != nullptr && m->expected_sha1_count > 0 && m->expected_sha1[0] != nullptr) {
    std::snprintf(out, limit, "the ROM it was built from (SHA-1 %s)", m->expected_sha1[0]);
  } else if (m->has_expected_crc32) {
    std::snprintf(out, limit, "the ROM it was built from (CRC32 %08X)", m->expected_crc32);
  }
}

// Gives the number of leading bytes to leave out of the hash. It depends only on the first bytes
// and the total size, so an image read in pieces gets the same answer from its first piece as one
// read whole.
u64 lm_hashed_offset(bool whole, const u8* head, u64 head_size, u64 size) {
  if (whole || size <= kNesHeader) return 0;
  if (head_size >= 4 && std::memcmp(head, kNesMagic, 4) == 0) return kNesHeader;
  // A remainder of 512 marks a copier header: 524800 bytes is 512 * 1024 + 512, so 512 are
  // skipped, while 524288 leaves no remainder and is hashed from its start.
  return size % 1024 == kCopierHeader ? kCopierHeader : 0;
}

void lm_identify_rom(LauncherModel* m, const u8* data, u64 size) {
  // Null data is accepted only together with a size of zero.
  if (m == nullptr || (data == nullptr && size != 0)) return;
  LmImageDigests digests;
  digests.size = size;
  digests.head_size = std::min<u64>(size, sizeof digests.head);
  if (digests.head_size > 0) std::memcpy(digests.head, data, digests.head_size);
  const u64 offset = lm_hashed_offset(lm_profile_is(m, "3ds"), data, size, size);
  TrelkuiImageHash hash;
  hash.update(data + offset, size - offset);
  hash.finish(&digests.crc32, digests.sha256, digests.sha1);
  lm_identify_digests(m, digests, data + offset, size - offset);
}

// The region is used only for the host's description of an unknown image, and may be null when the
// image was hashed without being kept in memory.
void lm_identify_digests(LauncherModel* m, const LmImageDigests& d, const u8* region, u64 region_size) {
  if (m == nullptr) return;
  const u32 crc = d.crc32;
  const u8* sha256 = d.sha256;
  // The hex texts must be written before the list of dumps is searched, because dump_matches
  // compares against them and not against the raw digests.
  std::snprintf(m->rom_crc32_hex, sizeof m->rom_crc32_hex, "%08X", crc);
  trelkui_hex_lower(sha256, 32, m->rom_sha256_hex);
  trelkui_sha1_hex(d.sha1, m->rom_sha1_hex);

  m->rom_crc32_match = m->has_expected_crc32 && crc == m->expected_crc32;
  m->rom_sha256_match = false;
  // One match among the listed digests is enough, and the loop stops there. SHA-256 is compared as
  // 32 raw bytes, SHA-1 below as text without regard to case.
  for (u64 i = 0; m->expected_sha256 != nullptr && i < m->expected_sha256_count && !m->rom_sha256_match; ++i) {
    m->rom_sha256_match = std::memcmp(m->expected_sha256[i], sha256, 32) == 0;
  }
  m->rom_sha1_match = false;
  for (u64 i = 0; m->expected_sha1 != nullptr && i < m->expected_sha1_count && !m->rom_sha1_match; ++i) {
    m->rom_sha1_match = hex_equal(m->expected_sha1[i], m->rom_sha1_hex);
  }
  const bool configured = m->has_expected_crc32 || m->expected_sha256_count != 0 || m->expected_sha1_count != 0;
  // Every kind of digest the host configured has to match. With a CRC32 and a SHA-256 both
  // configured, a matching CRC32 alone does not satisfy.
  const bool satisfied = configured && (!m->has_expected_crc32 || m->rom_crc32_match) &&
                         (m->expected_sha256_count == 0 || m->rom_sha256_match) &&
                         (m->expected_sha1_count == 0 || m->rom_sha1_match);

  const TrelkLauncherCAcceptedImage* chosen = nullptr;
  // A supported match ends the search, while an unsupported one is only held in case no supported
  // one follows. If entry 0 is unsupported and entry 2 supported, and both match, entry 2 is
  // chosen.
  for (int i = 0; i < m->accepted_image_count; ++i) {
    const TrelkLauncherCAcceptedImage& e = m->accepted_images[i];
    if (!dump_matches(e, m)) continue;
    if (e.supported != 0) {
      chosen = &e;
      break;
    }
    if (chosen == nullptr) chosen = &e;
  }

  char requirement[640];
  lm_rom_requirement(m, requirement, sizeof requirement);
  m->rom_message[0] = '\0';
  if (chosen != nullptr) {
    if (!lm_empty(chosen->name)) lm_copy(m->rom_identified_as, chosen->name);
    // Matching the configured digests verifies the image even when the dump it was found as is not
    // marked supported.
    if (satisfied || chosen->supported != 0) {
      m->rom_verdict = kRomVerified;
    } else if (configured || any_supported(m)) {
      m->rom_verdict = kRomWrong;
    } else {
      // A known dump cannot be called wrong when the host has stated nothing to hold it against.
      m->rom_verdict = kRomNotVerified;
    }
    if (m->rom_verdict == kRomWrong) {
      std::snprintf(m->rom_message, sizeof m->rom_message, "This is %s. %s needs %s.",
                    lm_empty(chosen->name) ? "a different ROM" : chosen->name, the_game(m), requirement);
      if (!lm_empty(chosen->note)) lm_appendf(m->rom_message, sizeof m->rom_message, " %s", chosen->note);
    }
  } else if (satisfied) {
    m->rom_verdict = kRomVerified;
  } else if (const char* kind = archive_kind(d.head, d.size)) {
    m->rom_verdict = kRomArchive;
    std::snprintf(m->rom_message, sizeof m->rom_message,
                  "This is a %s archive, not a %s. Extract it first, then select the %s file that was inside.", kind,
                  noun(m), noun(m));
  } else if (configured || any_supported(m)) {
    m->rom_verdict = kRomNotRecognized;
    char description[256] = {};
    // The last byte is set to zero before the description is looked at, so that it ends within the
    // buffer whatever the host wrote. A zero result or an empty description falls through to the
    // general text.
    if (m->describe_image != nullptr && region != nullptr &&
        m->describe_image(m->describe_image_context, region, region_size, description, sizeof description) != 0 &&
        (description[255] = '\0', description[0] != '\0')) {
      std::snprintf(m->rom_message, sizeof m->rom_message, "This file matches no known dump. %s %s needs %s.",
                    description, the_game(m), requirement);
    } else {
      std::snprintf(m->rom_message, sizeof m->rom_message,
                    "This file matches no known dump: it may be another revision or region, a hack, a translation "
                    "or a bad dump. %s needs %s.",
                    the_game(m), requirement);
    }
  } else {
    m->rom_verdict = kRomNotVerified;
  }
  if ((m->rom_verdict == kRomWrong || m->rom_verdict == kRomNotRecognized) && !lm_empty(m->image_hint_text)) {
    lm_appendf(m->rom_message, sizeof m->rom_message, " %s", m->image_hint_text);
  }
}

bool launcher_model_rom_verified(const LauncherModel* m) {
  return m != nullptr && m->rom_loaded && m->rom_verdict == kRomVerified;
}

// True when there is something to check an image against. A supported dump counts here even if it
// gives no digest.
bool launcher_model_rom_has_fingerprint(const LauncherModel* m) {
  if (m == nullptr) return false;
  return m->has_expected_crc32 || m->expected_sha256_count != 0 || m->expected_sha1_count != 0 || any_supported(m);
}

void launcher_model_rom_headline(const LauncherModel* m, char* out, u64 size) {
  if (out == nullptr || size == 0) return;
  if (m == nullptr) {
    out[0] = '\0';
    return;
  }
  const char* n = noun(m);
  // Comes before the verdict, which is not settled while the image is still being read.
  if (m->rom_identifying) {
    std::snprintf(out, size, "Reading %s\xE2\x80\xA6", n);
    return;
  }
  switch (m->rom_verdict) {
    case kRomVerified: std::snprintf(out, size, "%s verified", n); break;
    case kRomNotVerified: std::snprintf(out, size, "%s not verified", n); break;
    case kRomWrong: std::snprintf(out, size, "Wrong %s", n); break;
    case kRomNotRecognized: std::snprintf(out, size, "%s not recognized", n); break;
    case kRomArchive: std::snprintf(out, size, "Archive, not a %s", n); break;
    case kRomUnreadable: std::snprintf(out, size, "%s unreadable", n); break;
    // No verdict with an image loaded reads as not recognized; only without an image is it "No ROM
    // loaded".
    default:
      if (m->rom_loaded) {
        std::snprintf(out, size, "%s not recognized", n);
      } else {
        std::snprintf(out, size, "No %s loaded", n);
      }
  }
}

// Returns the length of the text written, without its terminator; a null model gives an empty text
// and 0.
u64 launcher_model_rom_report(const LauncherModel* m, char* out, u64 size) {
  if (out == nullptr || size == 0) return 0;
  out[0] = '\0';
  if (m == nullptr) return 0;
  char headline[160];
  launcher_model_rom_headline(m, headline, sizeof headline);
  lm_appendf(out, size, "%s: %s\n", m->title != nullptr ? m->title : "", headline);
  lm_appendf(out, size, "File: %s\n", m->rom_loaded ? m->rom_path : "(none)");
  // The SHA-256 text stands for all three, since identification writes them together.
  if (m->rom_sha256_hex[0] != '\0') {
    lm_appendf(out, size, "SHA-256: %s\n", m->rom_sha256_hex);
    lm_appendf(out, size, "SHA-1: %s\n", m->rom_sha1_hex);
    lm_appendf(out, size, "CRC32: %s\n", m->rom_crc32_hex);
  }
  if (m->rom_identified_as[0] != '\0') lm_appendf(out, size, "Identified as: %s\n", m->rom_identified_as);
  char requirement[640];
  lm_rom_requirement(m, requirement, sizeof requirement);
  if (requirement[0] != '\0') lm_appendf(out, size, "Required: %s\n", requirement);
  if (m->rom_message[0] != '\0') lm_appendf(out, size, "%s\n", m->rom_message);
  return std::strlen(out);
}
