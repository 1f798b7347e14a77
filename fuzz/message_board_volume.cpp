// Damaged message-board containers: the input overlays the start of an empty container (header, FAT,
// root folder, first clusters). The installer must refuse it, leaving the bytes alone, or produce an
// image that passes every check again.
#include "native/menu/message_board_volume.hpp"

#include <cstdlib>
#include <cstring>

#include "native/menu/menu_welcome.hpp"
#include "support/nand_profile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<u8> empty = sablon::testing::message_board_image(4086);
  std::vector<u8> image = empty;
  std::memcpy(image.data(), data, std::min(size, image.size()));
  const std::vector<u8> original = image;
  const s32 result = wii_menu_welcome_image(image.data(), image.size(), 0x12345678, 0x1122334455667788, true);
  if (result != WII_MENU_WELCOME_INSTALLED) {
    if (image != original) std::abort();
    return 0;
  }
  try {
    sablon::menu::Volume proved(image.data(), image.size());
  } catch (const sablon::menu::Refusal&) {
    std::abort();
  }
  if (wii_menu_welcome_image(image.data(), image.size(), 0x12345678, 0x1122334455667788, true) !=
      WII_MENU_WELCOME_ALREADY_PRESENT)
    std::abort();
  return 0;
}
