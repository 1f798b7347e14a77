/* Each answer is a 16-byte message: its type (0 attached, 1 detached, 2 keys) as a word, then for keys the
   modifier bits at byte 8 and up to six USB usages from byte 10. */
#include "keyboard.h"

#include "ipc.h"

#define IOS_IOCTL 6
#define MESSAGE_ATTACHED 0
#define MESSAGE_DETACHED 1
#define MESSAGE_KEYS 2

static char path[32] __attribute__((aligned(32))) = "/dev/usb/kbd";
static struct ipc_request read_request;
static struct ipc_request open_request;
static u8 message[16] __attribute__((aligned(32)));
static s32 device = -1;

volatile u32 demo_keyboard_attached;
volatile u32 demo_key_events;
volatile u32 demo_key_modifiers;
volatile u32 demo_key;

static void wait_for_message(void) {
  for (u32 i = 0; i < 8; ++i) read_request.record[i] = 0;
  read_request.record[0] = IOS_IOCTL;
  read_request.record[2] = (u32)device;
  read_request.record[6] = ipc_physical(message); /* the answer's buffer */
  read_request.record[7] = sizeof message;
  ipc_submit(&read_request);
}

s32 keyboard_start(void) {
  ipc_open(&open_request, path, 0);
  device = ipc_call(&open_request);
  if (device < 0) return device;
  wait_for_message();
  return 0;
}

void keyboard_service(void) {
  if (device < 0 || !read_request.done) return;
  if (read_request.result == 0) {
    const u32 type = (u32)message[0] << 24 | (u32)message[1] << 16 | (u32)message[2] << 8 | message[3];
    if (type == MESSAGE_ATTACHED) demo_keyboard_attached = 1;
    if (type == MESSAGE_DETACHED) demo_keyboard_attached = 0;
    if (type == MESSAGE_KEYS) {
      ++demo_key_events;
      demo_key_modifiers = message[8];
      demo_key = message[10];
    }
  }
  wait_for_message();
}
