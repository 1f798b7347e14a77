// Run-time loading of a shared library by path, and lookup of its exports by name.
#pragma once

#include <filesystem>
#include <string>
#include <utility>

namespace sablon::platform {

class SharedLibrary {
 public:
  SharedLibrary() = default;
  ~SharedLibrary() { close(); }
  SharedLibrary(SharedLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  SharedLibrary& operator=(SharedLibrary&& other) noexcept {
    if (this != &other) {
      close();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Loads the library at `path` and binds all its symbols now; the libraries it needs are found through
  // its own run path and the system's search. On failure `error` holds the loader's sentence.
  static SharedLibrary open(const std::filesystem::path& path, std::string& error);

  void* symbol(const char* name) const;
  explicit operator bool() const { return handle_ != nullptr; }
  // Unloads now; the destructor does the same.
  void close();

 private:
  void* handle_ = nullptr;
};

// The folder that holds the running executable.
std::filesystem::path executable_folder();
// The folder that holds the shared object containing `address` (an address of one of its functions).
std::filesystem::path module_folder(const void* address);
// The folder of the system's own libraries where a library that loads others by name must be told it
// (Windows: the system folder, which holds the Vulkan loader); empty where the loader's search finds them.
std::filesystem::path system_library_folder();

}  // namespace sablon::platform
