// Whole-file reads and writes for the small input files, through SDL's I/O streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orlith::input {

// At most `limit` bytes from the start of the file; nothing when it cannot be opened (usually: absent).
std::optional<std::vector<std::uint8_t>> read_input_file(const std::string& path, std::size_t limit);

enum class WriteFailure {
  None,
  CreateDirectory,  // the folder (with its parents) could not be made
  Open,             // the file could not be opened for writing
  Write,            // a write, the flush or the close failed
};

struct WriteOutcome {
  WriteFailure failure = WriteFailure::None;
  std::string error;  // SDL's message when failure is set
};

// Makes `directory`, then replaces the file at `path` with `bytes`; every write repeats until all is written.
WriteOutcome write_input_file(const std::string& directory, const std::string& path,
                              std::span<const std::uint8_t> bytes);

// `directory` + "/" (unless it already ends in a separator) + `name`; empty when there is no directory.
std::string input_file_path(const char* directory, const char* name);

}  // namespace orlith::input
