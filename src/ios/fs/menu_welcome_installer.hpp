// The welcome-letter installer that the profile's welcome step calls. It lives with the System Menu's
// native layer, which defines it; the file system only declares what it needs.
#pragma once

#include "base/types.hpp"

enum WiiMenuWelcomeResult : s32 {
  WII_MENU_WELCOME_INSTALLED = 2,
  WII_MENU_WELCOME_ALREADY_PRESENT = 1,
  WII_MENU_WELCOME_NOT_REQUESTED = 0,
  WII_MENU_WELCOME_NO_CONTAINER = -1,
  WII_MENU_WELCOME_INVALID = -2,
  WII_MENU_WELCOME_UNSUPPORTED = -3,
  WII_MENU_WELCOME_NO_SPACE = -4,
  WII_MENU_WELCOME_IO_FAILED = -5,
};

// Installs the letter into "title/00000001/00000002/data/cdb.vff" below the profile folder (UTF-8), dated
// `seconds` after 2000-01-01 (must fit 32 bits), from the board id `console_id` (non-zero).
s32 wii_menu_welcome(const char* profile_path, u64 seconds, u64 console_id, bool enabled);
