#include "runtime/overlay_module.hpp"

// Built when no translated pages are: a generated registry replaces this file.
const GcnOverlayModule* sablon_overlay_module() { return nullptr; }
extern const u32 sablon_overlay_processor = 1;
