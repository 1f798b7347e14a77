#include "platform/library.hpp"

#include <windows.h>

#include <utility>

#include "platform/win32/errors.hpp"

namespace sablon::platform {

SharedLibrary SharedLibrary::open(const std::filesystem::path& path, std::string& error) {
  SharedLibrary library;
  // A bare name is looked for where the system looks. A library given by its path has the DLLs it
  // needs looked for in its own folder, as a run path would point there, then in the program's folder and
  // the system's: never in the current folder or on PATH, where anyone may have left a DLL of that name.
  constexpr DWORD kBesideAndSystem = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
  std::error_code absolute_error;
  const auto absolute = path.has_parent_path() ? std::filesystem::absolute(path, absolute_error) : path;
  library.handle_ = path.has_parent_path() && !absolute_error
                        ? LoadLibraryExW(absolute.c_str(), nullptr, kBesideAndSystem)
                        : LoadLibraryW(path.c_str());
  if (!library.handle_) {
    error = win32::to_utf8(path.native()) + ": " + win32::error_sentence(GetLastError());
  } else {
    error.clear();
  }
  return library;
}

void* SharedLibrary::symbol(const char* name) const {
  return handle_ ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name)) : nullptr;
}

void SharedLibrary::close() {
  if (handle_) FreeLibrary(static_cast<HMODULE>(std::exchange(handle_, nullptr)));
}

namespace {

std::filesystem::path module_file(HMODULE module) {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(module, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return {};
    if (length < name.size()) {
      name.resize(length);
      return name;
    }
    name.resize(name.size() * 2);
  }
}

}  // namespace

std::filesystem::path executable_folder() {
  const auto self = module_file(nullptr);
  return self.empty() ? std::filesystem::current_path() : self.parent_path();
}

std::filesystem::path module_folder(const void* address) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<const wchar_t*>(address), &module)) {
    return executable_folder();
  }
  const auto file = module_file(module);
  return file.empty() ? executable_folder() : file.parent_path();
}

std::filesystem::path system_library_folder() {
  std::wstring folder(MAX_PATH, L'\0');
  for (;;) {
    // The answer is the length without the terminating zero when it fits, the size needed when not.
    const UINT length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    if (length == 0) return {};
    if (length < folder.size()) {
      folder.resize(length);
      return folder;
    }
    folder.resize(length);
  }
}

}  // namespace sablon::platform
