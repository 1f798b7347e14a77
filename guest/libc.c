/* The few C library functions the compiler may call on its own. */
#include "guest.h"

void* memset(void* dst, int value, unsigned long count) {
  u8* d = dst;
  while (count--) *d++ = (u8)value;
  return dst;
}

void* memcpy(void* dst, const void* src, unsigned long count) {
  u8* d = dst;
  const u8* s = src;
  while (count--) *d++ = *s++;
  return dst;
}
