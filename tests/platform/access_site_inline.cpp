/*
 * Calls the inline load from a second translation unit, so its site is emitted twice.
 */
#include "access_site_inline.hpp"

namespace sablon::platform {

std::optional<u32> load_at_inline_site_from_another_file(const u8* at) { return load_at_inline_site(at); }

}  // namespace sablon::platform
