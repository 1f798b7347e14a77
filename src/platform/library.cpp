#include "platform/library.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <utility>

namespace sablon::platform {

SharedLibrary SharedLibrary::open(const std::filesystem::path& path, std::string& error) {
  SharedLibrary library;
  library.handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library.handle_) {
    const char* why = ::dlerror();
    error = why ? why : "the library could not be loaded";
  } else {
    error.clear();
  }
  return library;
}

void* SharedLibrary::symbol(const char* name) const { return handle_ ? ::dlsym(handle_, name) : nullptr; }

void SharedLibrary::close() {
  if (handle_) ::dlclose(std::exchange(handle_, nullptr));
}

std::filesystem::path executable_folder() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::current_path() : self.parent_path();
}

std::filesystem::path module_folder(const void* address) {
  Dl_info info{};
  if (::dladdr(address, &info) == 0 || !info.dli_fname) return executable_folder();
  std::error_code error;
  const auto absolute = std::filesystem::absolute(info.dli_fname, error);
  // The loader names a module as it was found: a program started as ./name has "./" in it.
  return error ? std::filesystem::path(info.dli_fname).parent_path() : absolute.lexically_normal().parent_path();
}

std::filesystem::path system_library_folder() { return {}; }

}  // namespace sablon::platform
