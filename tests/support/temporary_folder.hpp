// A fresh folder under the system's temporary folder, removed with everything in it when the owner goes.
// ctest runs tests as parallel processes, so the name carries random bytes as well as the label. Names
// and paths are UTF-8 text, as everywhere in the code, and cross into paths through the platform layer.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path_text.hpp"

namespace sablon::testing {

// The folders made since the running test began, in the order they were made. A test's child that is the
// test program started again (on a host without fork) does the test's steps again up to its work: there
// each folder is the one this process made in its place, emptied again as it was when it was made, so
// that the steps make again what they made here (they must make the same files) and the work reads and
// writes where the test looks.
struct FoldersOfThisTest {
  std::mutex lock;
  bool begun = false;                          // a test is running
  std::vector<std::filesystem::path> made;     // since it began
  std::vector<std::filesystem::path> to_take;  // in such a child: the parent's, in its order

  static FoldersOfThisTest& get() {
    static FoldersOfThisTest folders;
    return folders;
  }
  void begin_test() {
    const std::lock_guard hold(lock);
    begun = true;
    made.clear();
  }
  // The folders made so far, one UTF-8 path a line, for the child's environment.
  std::string listing() {
    const std::lock_guard hold(lock);
    std::string text;
    for (const auto& path : made) text += platform::path_to_utf8(path) + "\n";
    return text;
  }
  void take(std::string_view listing) {
    const std::lock_guard hold(lock);
    for (std::size_t start = 0, end; (end = listing.find('\n', start)) != std::string_view::npos; start = end + 1)
      to_take.push_back(platform::path_from_utf8(listing.substr(start, end - start)));
  }
};

class TemporaryFolder {
 public:
  explicit TemporaryFolder(std::string_view label = "test") {
    FoldersOfThisTest& folders = FoldersOfThisTest::get();
    const std::lock_guard hold(folders.lock);
    if (folders.begun && folders.made.size() < folders.to_take.size()) {
      // The parent's folder; one that it has already removed is made again, and removed again here.
      path_ = folders.to_take[folders.made.size()];
      owned_ = !std::filesystem::exists(path_);
      std::error_code ignored;
      std::filesystem::remove_all(path_, ignored);
    } else {
      static std::random_device entropy;
      path_ = std::filesystem::temp_directory_path() /
              platform::path_from_utf8("sablon-" + std::string(label) + "-" + std::to_string(entropy()) + "-" +
                                       std::to_string(entropy()));
      std::filesystem::remove_all(path_);
    }
    std::filesystem::create_directories(path_);
    if (folders.begun) folders.made.push_back(path_);
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    if (owned_) std::filesystem::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(std::string_view name) const {
    return platform::path_to_utf8(path_ / platform::path_from_utf8(name));
  }

 private:
  std::filesystem::path path_;
  bool owned_ = true;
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
