/*
 * Fills a buffer from the kernel's random source, looping until the whole span is written.
 */
#include "platform/random.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace sablon::platform {

void fill_random(std::span<u8> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::getrandom(out.data() + done, out.size() - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::fputs("platform: the system's random source is unavailable\n", stderr);
      std::abort();
    }
    // One call may deliver fewer bytes than asked, so the next continues after them.
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace sablon::platform
