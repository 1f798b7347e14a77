// The welcome letter on the System Menu's message board: adding it to a container image in memory, and
// installing it into a managed profile's container file, once.
#pragma once

#include "base/types.hpp"
#include "ios/fs/menu_welcome_installer.hpp"

// Adds the letter to the container image in `buffer`; on WII_MENU_WELCOME_INSTALLED the buffer holds the
// new image of the same length, on every other result it is unchanged.
s32 wii_menu_welcome_image(u8* buffer, u64 length, u64 seconds, u64 console_id, bool enabled);
