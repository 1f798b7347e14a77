// Any bytes given to the WAD reader are refused with a reason or taken apart, and every content of an
// accepted WAD can be decrypted and checked without reading outside the file.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "import/wad.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  sablon::import::WadRefusal reason;
  const auto wad = sablon::import::read_wad(file, reason);
  if (!wad) {
    if (reason.text.empty()) __builtin_trap();
    return 0;
  }
  if (wad->ticket.size() != sablon::import::kTicketBytes || wad->contents.empty()) __builtin_trap();
  // The corpus's WADs are made under a common key of sixteen zero bytes.
  const auto key = sablon::import::title_key(*wad, sablon::import::AesKey{});
  for (const auto& content : wad->contents) {
    if (content.offset + content.stored_size() > size) __builtin_trap();
    const auto plain = sablon::import::decrypt_content(file, content, key, reason);
    if (plain && plain->size() != content.size) __builtin_trap();
    if (!plain && reason.text.empty()) __builtin_trap();
  }
  (void)wad->boot_content();
  return 0;
}
