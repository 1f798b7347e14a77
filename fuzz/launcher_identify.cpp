// Any bytes identified as a game image get one of the verdicts, with terminated digests and texts, for
// hosts that check nothing, a digest, or a table of known dumps.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "launcher/model/model.hpp"
#include "launcher/model/model_internal.hpp"

namespace {

bool terminated(const char* text, std::size_t size) { return std::memchr(text, '\0', size) != nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto model = std::make_unique<LauncherModel>();
  static const u8 digest[1][32] = {{1, 2, 3}};
  static const TrelkLauncherCAcceptedImage dumps[2] = {
      {"Good dump", "", "", "CBF43926", 1, "note"},
      {nullptr, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709", "", 0, nullptr},
  };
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
    if (std::strlen(model->rom_sha256_hex) != 64 || std::strlen(model->rom_sha1_hex) != 40 ||
        std::strlen(model->rom_crc32_hex) != 8) {
      __builtin_trap();
    }
    if (!terminated(model->rom_message, sizeof model->rom_message) ||
        !terminated(model->rom_identified_as, sizeof model->rom_identified_as)) {
      __builtin_trap();
    }
    char report[4096];
    launcher_model_rom_report(model.get(), report, sizeof report);
    launcher_model_release(model.get());
  }
  return 0;
}
