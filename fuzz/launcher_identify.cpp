// Any bytes identified as a game image get one of the verdicts, with terminated digests, the verdict's
// own headline and the message that goes with it, for hosts that check nothing, a digest, or a table of
// known dumps.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "launcher/model/model.hpp"
#include "launcher/model/model_internal.hpp"

namespace {

// Searches just the array's own bytes, so an unterminated text is reported without reading past
// its end.
bool terminated(const char* text, std::size_t size) { return std::memchr(text, '\0', size) != nullptr; }

// substr clamps to the text's length, so a message shorter than the head compares unequal instead
// of being read too far.
bool starts(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

// The headline and the shape of the message of each verdict; the host's hint closes a refusal.
bool texts_fit(const LauncherModel* m) {
  // Indexed by rom_verdict, so the order here must follow the kRom constants. The caller traps a
  // verdict outside the range before this lookup runs.
  constexpr const char* kHeadlines[] = {"",          "ROM verified",       "ROM not verified",
                                        "Wrong ROM", "ROM not recognized", "Archive, not a ROM"};
  char headline[64];
  launcher_model_rom_headline(m, headline, sizeof headline);
  if (std::string_view{headline} != kHeadlines[m->rom_verdict]) return false;
  const std::string_view message = m->rom_message;
  switch (m->rom_verdict) {
    case kRomVerified:
    case kRomNotVerified: return message.empty();
    // "Fuzz" and "hint" are the title and image_hint_text that the entry point sets; change them
    // there and these patterns must change too.
    case kRomWrong:
      return starts(message, "This is ") && message.find(". Fuzz needs ") != std::string_view::npos &&
             message.ends_with(" hint");
    case kRomNotRecognized: return starts(message, "This file matches no known dump") && message.ends_with(" hint");
    // The caller has already limited the range, so this branch takes the archive verdict, whose
    // message ends in its own advice and not in the host's hint.
    default:
      return starts(message, "This is a ") &&
             message.ends_with(" archive, not a ROM. Extract it first, then select the ROM file that was inside.");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto model = std::make_unique<LauncherModel>();
  static const u8 digest[1][32] = {{1, 2, 3}};
  // The entries differ in which digest they carry, and the second has null pointers at both ends,
  // so the lookup and the texts meet sparse rows too.
  static const TrelkLauncherCAcceptedImage dumps[2] = {
      {"Good dump", "", "", "CBF43926", 1, "note"},
      {nullptr, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709", "", 0, nullptr},
  };
  // Kind 0 leaves the digest and table fields zeroed, kind 1 sets one digest and kind 2 the table.
  // Each round initialises and releases the shared model.
  for (int host_kind = 0; host_kind < 3; ++host_kind) {
    TrelkLauncherCConfig host{};
    host.title = "Fuzz";
    host.console_name = size > 0 && (data[0] & 1) ? "NINTENDO" : "NINTENDO WII";
    host.image_hint_text = "hint";
    if (host_kind == 1) {
      host.expected_sha256 = digest;
      host.expected_sha256_count = 1;
    } else if (host_kind == 2) {
      host.accepted_images = dumps;
      host.accepted_image_count = 2;
    }
    launcher_model_init(model.get(), nullptr, &host, nullptr);
    lm_identify_rom(model.get(), data, size);
    const s32 verdict = model->rom_verdict;
    if (verdict < kRomVerified || verdict > kRomArchive) __builtin_trap();
    // Two hex digits per byte: 32 bytes give 64, 20 give 40 and 4 give 8. This holds for every
    // verdict, archives included.
    if (std::strlen(model->rom_sha256_hex) != 64 || std::strlen(model->rom_sha1_hex) != 40 ||
        std::strlen(model->rom_crc32_hex) != 8) {
      __builtin_trap();
    }
    // Order matters: texts_fit reads rom_message up to its NUL, so the terminator has to be proven
    // first.
    if (!terminated(model->rom_message, sizeof model->rom_message) ||
        !terminated(model->rom_identified_as, sizeof model->rom_identified_as) || !texts_fit(model.get())) {
      __builtin_trap();
    }
    char report[4096];
    launcher_model_rom_report(model.get(), report, sizeof report);
    launcher_model_release(model.get());
  }
  return 0;
}
