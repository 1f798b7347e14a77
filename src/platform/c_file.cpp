#include "platform/c_file.hpp"

namespace sablon::platform {

std::FILE* open_c_file(const std::filesystem::path& path, const char* mode) { return std::fopen(path.c_str(), mode); }

bool reopen_c_file(const std::filesystem::path& path, const char* mode, std::FILE* stream) {
  return std::freopen(path.c_str(), mode, stream) != nullptr;
}

}  // namespace sablon::platform
