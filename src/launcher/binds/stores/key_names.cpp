#include "launcher/binds/stores/key_names.hpp"

#include <SDL3/SDL_keyboard.h>

const char* tkui_keycode_name(s32 keycode) {
  const char* name = SDL_GetKeyName(static_cast<SDL_Keycode>(keycode));
  return name != nullptr ? name : "";
}

const char* tkui_scancode_name(s32 scancode) {
  if (scancode <= 0 || scancode >= SDL_SCANCODE_COUNT) return "";
  const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
  return name != nullptr ? name : "";
}

s32 tkui_scancode_from_name(const char* name) {
  if (name == nullptr || name[0] == '\0') return 0;
  const SDL_Scancode code = SDL_GetScancodeFromName(name);
  return code == SDL_SCANCODE_UNKNOWN ? 0 : static_cast<s32>(code);
}
