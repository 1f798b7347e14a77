// The translated pages built into this program: the registry that the page generator writes, or none.
#pragma once

#include "runtime/dispatch.hpp"

// The generated registry's module, or null when the program was built without translated pages.
const GcnOverlayModule* sablon_overlay_module();
