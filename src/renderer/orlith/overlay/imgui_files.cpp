// Dear ImGui's file functions over SDL file streams. Compiled into the ImGui library itself, whose
// settings and log code calls them.
#include <SDL3/SDL.h>

#include <cstdint>

#include "renderer/orlith/overlay/imgui_user_config.hpp"

namespace {

using Transfer = std::size_t (*)(SDL_IOStream*, void*, std::size_t);

std::size_t read_some(SDL_IOStream* stream, void* data, std::size_t bytes) { return SDL_ReadIO(stream, data, bytes); }

std::size_t write_some(SDL_IOStream* stream, void* data, std::size_t bytes) { return SDL_WriteIO(stream, data, bytes); }

unsigned long long transfer_all(Transfer transfer, void* data, unsigned long long size, unsigned long long count,
                                SDL_IOStream* stream) {
  if (stream == nullptr || data == nullptr || size == 0 || count == 0) return 0;
  if (count > SIZE_MAX / size) return 0;  // more than any buffer can hold
  const std::size_t total = static_cast<std::size_t>(size * count);
  auto* bytes = static_cast<std::uint8_t*>(data);
  std::size_t done = 0;
  while (done < total) {
    const std::size_t moved = transfer(stream, bytes + done, total - done);
    if (moved == 0) return done / size;
    done += moved;
  }
  return count;
}

}  // namespace

ImFileHandle ImFileOpen(const char* filename, const char* mode) {
  if (filename == nullptr || mode == nullptr) return nullptr;
  return SDL_IOFromFile(filename, mode);
}

bool ImFileClose(ImFileHandle file) { return file == nullptr || SDL_CloseIO(file); }

unsigned long long ImFileGetSize(ImFileHandle file) {
  if (file == nullptr) return static_cast<unsigned long long>(-1);
  const Sint64 size = SDL_GetIOSize(file);
  return size < 0 ? static_cast<unsigned long long>(-1) : static_cast<unsigned long long>(size);
}

unsigned long long ImFileRead(void* data, unsigned long long size, unsigned long long count, ImFileHandle file) {
  return transfer_all(read_some, data, size, count, file);
}

unsigned long long ImFileWrite(const void* data, unsigned long long size, unsigned long long count, ImFileHandle file) {
  // SDL takes the bytes as const; the shared loop passes them on untouched.
  return transfer_all(write_some, const_cast<void*>(data), size, count, file);
}
