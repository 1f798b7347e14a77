/* What guest programs built with the kit may rely on. */
#ifndef SABLON_GUEST_H
#define SABLON_GUEST_H

typedef unsigned char u8;
typedef unsigned short u16;
typedef unsigned int u32;
typedef unsigned long long u64;
typedef signed int s32;

/* main's return value, stored here before the program parks at _exit. */
extern volatile u32 guest_exit_code;
void _exit(void) __attribute__((noreturn));

/* Hardware registers, through the uncached mirror. */
#define GUEST_REG32(address) (*(volatile u32*)(address))
#define GUEST_REG16(address) (*(volatile u16*)(address))

void* memset(void* dst, int value, unsigned long count);
void* memcpy(void* dst, const void* src, unsigned long count);

#endif
