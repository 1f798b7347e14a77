// A fresh folder under the system's temporary folder, removed with everything in it when the owner goes.
// ctest runs tests as parallel processes, so the name carries random bytes as well as the label. Names
// and paths are UTF-8 text, as everywhere in the code, and cross into paths through the platform layer.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include "platform/path_text.hpp"

namespace sablon::testing {

class TemporaryFolder {
 public:
  explicit TemporaryFolder(std::string_view label = "test") {
    static std::random_device entropy;
    path_ = std::filesystem::temp_directory_path() /
            platform::path_from_utf8("sablon-" + std::string(label) + "-" + std::to_string(entropy()) + "-" +
                                     std::to_string(entropy()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(std::string_view name) const {
    return platform::path_to_utf8(path_ / platform::path_from_utf8(name));
  }

 private:
  std::filesystem::path path_;
};

// A file's path for the helpers below: a path as it stands, or UTF-8 text (as TemporaryFolder::file gives),
// which becomes a path through the platform layer rather than through the system's narrow code page.
class TextFilePath {
 public:
  TextFilePath(const std::filesystem::path& path) : path_(path) {}
  TextFilePath(const std::string& utf8) : path_(platform::path_from_utf8(utf8)) {}
  TextFilePath(const char* utf8) : path_(platform::path_from_utf8(utf8)) {}
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string read_text(const TextFilePath& file) {
  std::ifstream in(file.path(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void write_text(const TextFilePath& file, const std::string& text) {
  std::ofstream out(file.path(), std::ios::binary);
  out << text;
}

}  // namespace sablon::testing
