/*
 * Walks the modules the process holds at the moment of the call and marks them so that a later
 * unload leaves them mapped.
 */
#include "loaded_libraries.hpp"

#ifdef _WIN32
#include <windows.h>
// After windows.h, whose types it uses.
#include <psapi.h>

#include <vector>
#else
#include <dlfcn.h>
#include <link.h>
#endif

namespace sablon::testing {

#ifdef _WIN32

void keep_loaded_libraries() {
  std::vector<HMODULE> modules(256);
  DWORD needed = 0;
  // The call answers the full list's size in bytes, so a list beyond the 256 slots grows the
  // buffer and is asked for again.
  while (K32EnumProcessModules(GetCurrentProcess(), modules.data(),
                               static_cast<DWORD>(modules.size() * sizeof(HMODULE)), &needed) &&
         needed > modules.size() * sizeof(HMODULE)) {
    modules.resize(needed / sizeof(HMODULE));
  }
  modules.resize(needed / sizeof(HMODULE));
  for (HMODULE module : modules) {
    HMODULE pinned = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(module), &pinned);
  }
}

#else

void keep_loaded_libraries() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
          // RTLD_NOLOAD keeps this from loading anything new; it only adds RTLD_NODELETE to a
          // library already present.
          dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        }
        return 0;
      },
      nullptr);
}

#endif

}  // namespace sablon::testing
