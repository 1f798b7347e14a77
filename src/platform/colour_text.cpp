// On this host the launcher draws colour text through its own font stack: the system offers none here.
#include "platform/colour_text.hpp"

namespace sablon::platform {

std::optional<ColourTextPicture> draw_colour_text(std::string_view, const ColourTextStyle&) { return std::nullopt; }

}  // namespace sablon::platform
