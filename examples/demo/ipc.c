/*
 * Passes requests to IOS through the IPC registers and matches each reply to the request it names.
 * ipc_open and ipc_ioctlv fill in a request's record, ipc_submit rings it in, and ipc_poll stores
 * the result and sets done. Both ipc_submit and ipc_call take whatever reply comes while they
 * wait, so waiting on one request may complete another.
 */
#include "ipc.h"

#include "pause.h"

#define IPC_PPC_MESSAGE 0xCD000000
#define IPC_PPC_CONTROL 0xCD000004
#define IPC_ARM_MESSAGE 0xCD000008
#define IPC_EXECUTE 0x1
#define IPC_ACKNOWLEDGE 0x2
#define IPC_REPLY 0x4
#define IOS_OPEN 1
#define IOS_IOCTLV 7

int ipc_poll(void);

void ipc_submit(struct ipc_request* request) {
  /* Cleared before the request is rung in, because the loop below may already take this request's
     own reply. */
  request->done = 0;
  GUEST_REG32(IPC_PPC_MESSAGE) = ipc_physical(request->record);
  GUEST_REG32(IPC_PPC_CONTROL) = IPC_EXECUTE;
  /* IOS takes no new request while a reply waits, so replies are taken while the acknowledge is awaited. */
  while (!(GUEST_REG32(IPC_PPC_CONTROL) & IPC_ACKNOWLEDGE)) {
    if (!ipc_poll()) pause();
  }
  GUEST_REG32(IPC_PPC_CONTROL) = IPC_ACKNOWLEDGE;
}

int ipc_poll(void) {
  if (!(GUEST_REG32(IPC_PPC_CONTROL) & IPC_REPLY)) return 0;
  const u32 record = GUEST_REG32(IPC_ARM_MESSAGE);
  /* Written only after the record's address has been read, since it tells IOS that the reply is
     taken. */
  GUEST_REG32(IPC_PPC_CONTROL) = IPC_REPLY;
  /* The record opens the request, so its address is the request's. */
  struct ipc_request* request = (struct ipc_request*)(record | 0x80000000);
  request->result = (s32)request->record[1];
  request->done = 1;
  return 1;
}

s32 ipc_call(struct ipc_request* request) {
  ipc_submit(request);
  while (!request->done) {
    if (!ipc_poll()) pause();
  }
  return request->result;
}

static void clear(struct ipc_request* request) {
  for (u32 i = 0; i < 8; ++i) request->record[i] = 0;
}

void ipc_open(struct ipc_request* request, const char* path, u32 mode) {
  clear(request);
  request->record[0] = IOS_OPEN;
  request->record[3] = ipc_physical(path);
  request->record[4] = mode;
}

void ipc_ioctlv(struct ipc_request* request, s32 fd, u32 number, u32 inputs, u32 outputs) {
  clear(request);
  request->record[0] = IOS_IOCTLV;
  request->record[2] = (u32)fd;
  request->record[3] = number;
  request->record[4] = inputs;
  request->record[5] = outputs;
  request->record[6] = ipc_physical(request->vectors);
}
