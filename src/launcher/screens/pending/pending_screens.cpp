// The launcher screens that this build does not have yet, as empty fallbacks: the library is linked after
// every screen library, so a real screen, once written, takes the place of its fallback.
#include <SDL3/SDL.h>
#include <imgui.h>

#include "launcher/model/model.hpp"
#include "launcher/screens/frame/page_frame.hpp"
#include "launcher/screens/game/game_panels.hpp"
#include "launcher/screens/netplay/netplay_pages.hpp"
#include "launcher/screens/players/player_panels.hpp"
#include "launcher/screens/settings/settings_pages.hpp"
#include "launcher/theme/theme.hpp"

#define PENDING_SCREEN(name) \
  __attribute__((weak)) void name(LauncherModel*, const LauncherTheme*) {}
