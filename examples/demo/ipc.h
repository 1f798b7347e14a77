/* IOS requests that may be in flight together: each request is a record of its own, rung in through the
   IPC registers; replies come back one at a time naming their record, and ipc_poll takes each. */
#ifndef DEMO_IPC_H
#define DEMO_IPC_H

#include "guest.h"

struct ipc_vector {
  u32 address;
  u32 size;
};

struct ipc_request {
  volatile u32 record[8]; /* the 32-byte IOS request record */
  struct ipc_vector vectors[8];
  volatile u32 done;
  volatile s32 result;
} __attribute__((aligned(32)));

/* Rings a prepared request in; it is done when ipc_poll has taken its reply. */
void ipc_submit(struct ipc_request* request);
/* Takes the reply that waits, if any; 1 when it took one. */
int ipc_poll(void);
/* Submits and waits for this request's own reply, taking any others that come first. */
s32 ipc_call(struct ipc_request* request);

void ipc_open(struct ipc_request* request, const char* path, u32 mode);
/* An ioctlv of `inputs` vectors in, then `outputs` vectors out, already set in request->vectors. */
void ipc_ioctlv(struct ipc_request* request, s32 fd, u32 number, u32 inputs, u32 outputs);

static inline u32 ipc_physical(const volatile void* p) { return (u32)p & 0x1FFFFFFF; }
static inline void ipc_vector(struct ipc_request* request, u32 i, const volatile void* p, u32 size) {
  request->vectors[i].address = ipc_physical(p);
  request->vectors[i].size = size;
}

#endif
