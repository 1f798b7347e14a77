/*
 * Turns SDL stream calls into whole-file operations that report failure by value and leave logging
 * to the caller.
 */
#include "renderer/orlith/input/input_file_io.hpp"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_iostream.h>

namespace orlith::input {

std::optional<std::vector<std::uint8_t>> read_input_file(const std::string& path, std::size_t limit) {
  if (path.empty()) return std::nullopt;
  SDL_IOStream* stream = SDL_IOFromFile(path.c_str(), "rb");
  if (stream == nullptr) return std::nullopt;
  std::vector<std::uint8_t> bytes(limit);
  std::size_t filled = 0;
  while (filled < limit) {
    const std::size_t got = SDL_ReadIO(stream, bytes.data() + filled, limit - filled);
    // Zero means the end of the file or a read error; both end the loop, and the bytes read so far
    // are returned.
    if (got == 0) break;
    filled += got;
  }
  SDL_CloseIO(stream);
  bytes.resize(filled);
  return bytes;
}

WriteOutcome write_input_file(const std::string& directory, const std::string& path,
                              std::span<const std::uint8_t> bytes) {
  if (!SDL_CreateDirectory(directory.c_str())) return {WriteFailure::CreateDirectory, SDL_GetError()};
  SDL_IOStream* stream = SDL_IOFromFile(path.c_str(), "wb");
  if (stream == nullptr) return {WriteFailure::Open, SDL_GetError()};
  bool ok = true;
  std::size_t written = 0;
  while (ok && written < bytes.size()) {
    const std::size_t put = SDL_WriteIO(stream, bytes.data() + written, bytes.size() - written);
    if (put == 0) ok = false;
    written += put;
  }
  // The message is copied at once, because later SDL calls may overwrite it.
  std::string error = ok ? std::string() : SDL_GetError();
  if (ok && !SDL_FlushIO(stream)) {
    ok = false;
    error = SDL_GetError();
  }
  // The stream is closed even after a failure, but a close error is reported only if nothing
  // failed earlier, so the first cause is kept.
  if (!SDL_CloseIO(stream) && ok) {
    ok = false;
    error = SDL_GetError();
  }
  if (!ok) return {WriteFailure::Write, error};
  return {};
}

std::string input_file_path(const char* directory, const char* name) {
  if (directory == nullptr || *directory == '\0') return {};
  std::string path(directory);
  // "cfg" and "a.dat" give "cfg/a.dat", and "cfg/" gives the same.
  if (path.back() != '/' && path.back() != '\\') path.push_back('/');
  path += name;
  return path;
}

}  // namespace orlith::input
