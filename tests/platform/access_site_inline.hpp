// An access site in an inline function, which the compiler lays out in every file that calls it (in a
// section group of its own where the host has them) and the linker keeps once: the site, its table entry
// where the host has a table, and its rewrite are the kept copy's.
#pragma once

#include <optional>

#include "base/types.hpp"
#include "platform/access_faults.hpp"

namespace sablon::platform {

// A four-byte load at the site: the bytes at `at`, or nothing when it took its slow way.
[[gnu::noinline]] inline std::optional<u32> load_at_inline_site(const u8* at) {
  u32 value;
  asm volatile goto(SABLON_ACCESS_SITE("movl %1, %0") : "=r"(value) : "m"(*reinterpret_cast<const u32*>(at)) : : slow);
  return value;
slow:
  return std::nullopt;
}

// The same, called from another file, which lays out a copy of its own.
std::optional<u32> load_at_inline_site_from_another_file(const u8* at);

}  // namespace sablon::platform
