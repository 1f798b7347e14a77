/* The few C library functions the compiler may call on its own. A program may define its own in their
   place (they are weak). */
#include "guest.h"

__attribute__((weak)) void* memset(void* dst, int value, unsigned long count) {
  u8* d = dst;
  while (count--) *d++ = (u8)value;
  return dst;
}

__attribute__((weak)) void* memcpy(void* dst, const void* src, unsigned long count) {
  u8* d = dst;
  const u8* s = src;
  while (count--) *d++ = *s++;
  return dst;
}
