/* Opens the state device through the IPC registers alone, as a program's IOS library does,
   and keeps what IOS answered and how long the round trip took. */
#include "guest.h"

#define PPC_MESSAGE 0xCD000000
#define PPC_CONTROL 0xCD000004
#define ARM_MESSAGE 0xCD000008
#define CONTROL_EXECUTE 0x1
#define CONTROL_ACKNOWLEDGE 0x2
#define CONTROL_REPLY 0x4

static volatile u32 request[8] __attribute__((aligned(32)));
#ifndef DEVICE_PATH
#define DEVICE_PATH "/dev/stm/immediate"
#endif
static char path[32] __attribute__((aligned(32))) = DEVICE_PATH;

volatile u32 reply_marker;
volatile u32 reply_address_matches;
volatile u32 round_trip_ticks;

static u32 time_base(void) {
  u32 ticks;
  __asm__ volatile("mftb %0" : "=r"(ticks));
  return ticks;
}

static u32 physical(const volatile void* p) { return (u32)p & 0x1FFFFFFF; }

int main(void) {
  request[0] = 1; /* open */
  request[3] = physical(path);
  request[4] = 1; /* read */
  const u32 start = time_base();
  GUEST_REG32(PPC_MESSAGE) = physical(request);
  GUEST_REG32(PPC_CONTROL) = CONTROL_EXECUTE;
  while (!(GUEST_REG32(PPC_CONTROL) & CONTROL_ACKNOWLEDGE)) {
  }
  GUEST_REG32(PPC_CONTROL) = CONTROL_ACKNOWLEDGE;
  while (!(GUEST_REG32(PPC_CONTROL) & CONTROL_REPLY)) {
  }
  reply_address_matches = GUEST_REG32(ARM_MESSAGE) == physical(request);
  GUEST_REG32(PPC_CONTROL) = CONTROL_REPLY;
  round_trip_ticks = time_base() - start;
  reply_marker = request[0];
  return (int)request[1];
}
