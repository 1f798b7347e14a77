/*
 * Sends one byte through a pipe and receives it back into the same place, so that the system does
 * both copies.
 */
#include "memory_access.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace sablon::testing {

Allowed allowed(u8* place) {
  Allowed allowed{};
#ifdef _WIN32
  HANDLE out = nullptr, in = nullptr;
  if (!CreatePipe(&out, &in, nullptr, 0)) return allowed;
  DWORD moved = 0;
  allowed.read = WriteFile(in, place, 1, &moved, nullptr) && moved == 1;
  allowed.write = allowed.read && ReadFile(out, place, 1, &moved, nullptr) && moved == 1;
  CloseHandle(out);
  CloseHandle(in);
#else
  int ends[2];
  if (::pipe(ends) != 0) return allowed;
  allowed.read = ::write(ends[1], place, 1) == 1;
  // Tried only once the byte is in the pipe: with the writing end still open, reading an empty
  // pipe would block.
  allowed.write = allowed.read && ::read(ends[0], place, 1) == 1;
  ::close(ends[0]);
  ::close(ends[1]);
#endif
  return allowed;
}

}  // namespace sablon::testing
