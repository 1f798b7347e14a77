// Page-granular memory for the low-level core's instruction and data memories, which it write-protects
// while they must not change.
#pragma once

#include <cstddef>

namespace Common {

// Read-write, zero-filled, page-aligned; null on failure.
void* AllocateMemoryPages(std::size_t size);
// True for null; otherwise releases the whole block that AllocateMemoryPages returned.
bool FreeMemoryPages(void* pointer, std::size_t size);
bool WriteProtectMemory(void* pointer, std::size_t size, bool executable);
bool UnWriteProtectMemory(void* pointer, std::size_t size, bool executable);

}  // namespace Common
