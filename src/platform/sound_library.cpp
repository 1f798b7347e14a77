#include "platform/sound_library.hpp"

#include <dlfcn.h>

namespace sablon::platform {

namespace {

// The library's report handler: source file, line, function, error number, then a printf format.
using ReportHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetReportHandler = int (*)(ReportHandler);

void ignore_report(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void quiet_sound_library() {
  // Kept loaded for good: the audio subsystem opens the library by the same name and so gets this copy,
  // with the handler in place.
  static void* const library = [] {
    void* handle = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (handle != nullptr) {
      if (auto set = reinterpret_cast<SetReportHandler>(::dlsym(handle, "snd_lib_error_set_handler"))) {
        set(ignore_report);
      }
    }
    return handle;
  }();
  static_cast<void>(library);
}

}  // namespace sablon::platform
