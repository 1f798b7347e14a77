// Keeps every library loaded so far in the process until it ends.
#pragma once

#ifndef _WIN32
#include <dlfcn.h>
#include <link.h>
#endif

namespace sablon::testing {

// The GL driver and the libraries it loads stay for the process: unloaded when a test closes its window,
// the blocks they keep for their lifetime would look like leaks. Call it once a GL context exists.
// No leak check runs in a Windows build, which keeps nothing.
inline void keep_loaded_libraries() {
#ifndef _WIN32
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
          dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        }
        return 0;
      },
      nullptr);
#endif
}

}  // namespace sablon::testing
