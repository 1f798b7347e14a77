/* The demo: a small program of our own that uses the console through its registers alone. It counts its
   starts in a file of its title's NAND data folder, plays a four-note tune through the DSP, and connects
   Wii Remote 1 over Bluetooth, and draws a lit, textured cube that turns, follows the remote's pointer
   and changes colour when A is pressed. */
#include "audio.h"
#include "doze.h"
#include "guest.h"
#include "gx.h"
#include "ios.h"
#include "keyboard.h"
#include "remote.h"

#define ES_DATA_DIRECTORY 0x1D
#define ES_BOOT_TITLE 0x20
#define FS_CREATE_FILE 0x09

static char es_path[32] __attribute__((aligned(32))) = "/dev/es";
static char fs_path[32] __attribute__((aligned(32))) = "/dev/fs";
static u64 title __attribute__((aligned(32)));
static char data_folder[32] __attribute__((aligned(32)));
static u8 create_record[0x4A] __attribute__((aligned(32)));
static u32 count_word __attribute__((aligned(32)));

/* The cube's two colours, white and orange. */
static const u32 kColours[2] = {0xFFFFFF, 0xFF8020};

volatile u32 demo_starts;
/* The program's data starts on a page of its own, after the code: stores to it then leave the code pages
   as they were translated. */
volatile u32 demo_colour __attribute__((aligned(4096))) = 0xFFFFFF;
volatile s32 demo_error;

static u32 copy_text(char* to, const char* from) {
  u32 n = 0;
  while (from[n]) {
    to[n] = from[n];
    ++n;
  }
  to[n] = 0;
  return n;
}

/* Reads, increments and writes back the start count; returns it, or a negative IOS result. */
static s32 count_start(void) {
  const s32 es = ios_open(es_path, 0);
  if (es < 0) return es;
  ios_vector_set(0, &title, 8);
  s32 result = ios_ioctlv(es, ES_BOOT_TITLE, 0, 1, 1);
  if (result < 0) return result;
  ios_vector_set(0, &title, 8);
  ios_vector_set(1, data_folder, 30);
  result = ios_ioctlv(es, ES_DATA_DIRECTORY, 1, 1, 1);
  ios_close(es);
  if (result < 0) return result;

  /* The file: the data folder's path plus "/starts", owner read-write. */
  char* path = (char*)create_record + 6;
  const u32 length = copy_text(path, data_folder);
  copy_text(path + length, "/starts");
  create_record[0x46] = 3;
  create_record[0x47] = 3;
  create_record[0x48] = 0;
  const s32 fs = ios_open(fs_path, 0);
  if (fs < 0) return fs;
  result = ios_ioctl(fs, FS_CREATE_FILE, create_record, sizeof create_record, 0, 0);
  ios_close(fs);
  if (result < 0 && result != -105) return result; /* -105: it exists already */

  const s32 file = ios_open(path, 3);
  if (file < 0) return file;
  count_word = 0;
  ios_read(file, &count_word, 4);
  ++count_word;
  ios_seek(file, 0, 0);
  result = ios_write(file, &count_word, 4);
  ios_close(file);
  return result < 0 ? result : (s32)count_word;
}

int main(void) {
  const s32 starts = count_start();
  if (starts < 0) {
    demo_error = starts;
  } else {
    demo_starts = (u32)starts;
  }
  const s32 audio = audio_start();
  if (audio < 0) demo_error = -1000 + audio;
  const s32 remote = remote_start();
  if (remote < 0) demo_error = -2000 + remote;
  const s32 keyboard = keyboard_start();
  if (keyboard < 0) demo_error = -3000 + keyboard;
  gx_start();
  doze_start();
  float angle = 0;
  u32 pressed = 0;
  for (;;) {
    audio_service();
    remote_service();
    keyboard_service();
    /* A press of A changes the cube's colour; the pointer moves it. */
    const u32 a = (demo_remote_buttons & REMOTE_BUTTON_A) != 0;
    if (a && !pressed) demo_colour = demo_colour == kColours[0] ? kColours[1] : kColours[0];
    pressed = a;
    if (gx_field_begun() && gx_frame_done()) {
      const float x = demo_remote_pointer_visible ? ((float)demo_remote_pointer_x - 512) / 512 : 0;
      const float y = demo_remote_pointer_visible ? (384 - (float)demo_remote_pointer_y) / 384 : 0;
      gx_submit_frame(x, y, angle, demo_colour);
      angle += 0.03f;
    }
    doze();
  }
}
