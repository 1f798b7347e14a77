/* IOS requests from a guest program of our own, through the IPC registers alone: a record in memory, the
   doorbell, then the acknowledge and the reply, each cleared as a program's IOS library clears them. */
#ifndef SABLON_GUEST_IOS_H
#define SABLON_GUEST_IOS_H

#include "guest.h"

#define IPC_PPC_MESSAGE 0xCD000000
#define IPC_PPC_CONTROL 0xCD000004
#define IPC_EXECUTE 0x1
#define IPC_ACKNOWLEDGE 0x2
#define IPC_REPLY 0x4

struct ios_vector {
  u32 address;
  u32 size;
};

static volatile u32 ios_record[8] __attribute__((aligned(32)));
static struct ios_vector ios_vectors[8] __attribute__((aligned(32)));

static inline u32 ios_physical(const volatile void* p) { return (u32)p & 0x1FFFFFFF; }

/* Rings the request in and waits for its reply; with `wait_reply` 0 it returns after the acknowledge. */
static inline s32 ios_send(int wait_reply) {
  GUEST_REG32(IPC_PPC_MESSAGE) = ios_physical(ios_record);
  GUEST_REG32(IPC_PPC_CONTROL) = IPC_EXECUTE;
  while (!(GUEST_REG32(IPC_PPC_CONTROL) & IPC_ACKNOWLEDGE)) {
  }
  GUEST_REG32(IPC_PPC_CONTROL) = IPC_ACKNOWLEDGE;
  if (!wait_reply) return 0;
  while (!(GUEST_REG32(IPC_PPC_CONTROL) & IPC_REPLY)) {
  }
  GUEST_REG32(IPC_PPC_CONTROL) = IPC_REPLY;
  return (s32)ios_record[1];
}

/* `inputs` vectors in, then `outputs` vectors out, from ios_vectors. */
static inline s32 ios_ioctlv(s32 fd, u32 number, u32 inputs, u32 outputs, int wait_reply) {
  for (int i = 0; i < 8; ++i) ios_record[i] = 0;
  ios_record[0] = 7;
  ios_record[2] = (u32)fd;
  ios_record[3] = number;
  ios_record[4] = inputs;
  ios_record[5] = outputs;
  ios_record[6] = ios_physical(ios_vectors);
  return ios_send(wait_reply);
}

/* A plain request of `command` with its five argument words. */
static s32 ios_request(u32 command, s32 fd, u32 a0, u32 a1, u32 a2, u32 a3, u32 a4) {
  for (int i = 0; i < 8; ++i) ios_record[i] = 0;
  ios_record[0] = command;
  ios_record[2] = (u32)fd;
  ios_record[3] = a0;
  ios_record[4] = a1;
  ios_record[5] = a2;
  ios_record[6] = a3;
  ios_record[7] = a4;
  return ios_send(1);
}

static inline s32 ios_close(s32 fd) { return ios_request(2, fd, 0, 0, 0, 0, 0); }
static inline s32 ios_read(s32 fd, void* buffer, u32 length) {
  return ios_request(3, fd, ios_physical(buffer), length, 0, 0, 0);
}
static inline s32 ios_write(s32 fd, const void* buffer, u32 length) {
  return ios_request(4, fd, ios_physical(buffer), length, 0, 0, 0);
}
static inline s32 ios_seek(s32 fd, u32 offset, u32 origin) { return ios_request(5, fd, offset, origin, 0, 0, 0); }
static inline s32 ios_ioctl(s32 fd, u32 number, const void* in, u32 in_length, void* out, u32 out_length) {
  return ios_request(6, fd, number, ios_physical(in), in_length, ios_physical(out), out_length);
}

static inline s32 ios_open(const char* path, u32 mode) { return ios_request(1, 0, ios_physical(path), mode, 0, 0, 0); }

static inline void ios_vector_set(int i, const volatile void* p, u32 size) {
  ios_vectors[i].address = ios_physical(p);
  ios_vectors[i].size = size;
}

#endif
