// Fallbacks for programs that link some launcher screens without others: the library is linked after every
// screen library, so a real screen takes the place of its fallback wherever it is linked.
#include "launcher/model/model.hpp"
#include "launcher/screens/game/game_panels.hpp"

// The game-image picker of the game screens, for programs that draw the netplay room without them: nothing is
// asked.
__attribute__((weak)) void request_rom_picker(LauncherModel*, const char*, const char* const*, int, const char*, bool) {
}
