/* Keeps changing the NAND namespace through /dev/fs, as a title saving its data does: a folder filled and
   renamed over the current one, a file written and moved over another of its name, attributes set, and a
   folder made and deleted. It never stops; the check that runs it kills it at random moments. Every entry
   it makes carries an attribute byte other than 0, which no entry the file system makes by itself has. */
#include "ios.h"

#define FS_CREATE_DIRECTORY 3
#define FS_SET_ATTRIBUTES 5
#define FS_DELETE 7
#define FS_RENAME 8
#define FS_CREATE_FILE 9
#define MODE_READ 1
#define MODE_WRITE 2

static u8 attributes[74] __attribute__((aligned(32)));
static char names[128] __attribute__((aligned(32)));
static char path[64] __attribute__((aligned(32)));
static u32 word __attribute__((aligned(32)));
static const char device[] __attribute__((aligned(32))) = "/dev/fs";
static s32 fs;

volatile u32 rounds_done;

static void put_path(char* at, const char* text) {
  u32 i = 0;
  for (; text[i] && i < 63; ++i) at[i] = text[i];
  for (; i < 64; ++i) at[i] = 0;
}

static void fill_attributes(const char* text, u8 group_mode, u8 attribute) {
  memset(attributes, 0, sizeof attributes);
  put_path((char*)attributes + 6, text);
  attributes[70] = MODE_READ | MODE_WRITE;
  attributes[71] = group_mode;
  attributes[72] = MODE_READ;
  attributes[73] = attribute;
}

static s32 make(u32 number, const char* text, u8 attribute) {
  fill_attributes(text, MODE_READ, attribute);
  return ios_ioctl(fs, number, attributes, sizeof attributes, 0, 0);
}

static s32 set_attributes(const char* text, u8 group_mode, u8 attribute) {
  fill_attributes(text, group_mode, attribute);
  return ios_ioctl(fs, FS_SET_ATTRIBUTES, attributes, sizeof attributes, 0, 0);
}

static s32 move(const char* from, const char* to) {
  put_path(names, from);
  put_path(names + 64, to);
  return ios_ioctl(fs, FS_RENAME, names, sizeof names, 0, 0);
}

static s32 remove(const char* text) {
  put_path(path, text);
  return ios_ioctl(fs, FS_DELETE, path, sizeof path, 0, 0);
}

/* Writes the round's number as the whole content of an existing file: 4 bytes, or an error. */
static s32 write_round(const char* text, u32 round) {
  put_path(path, text);
  const s32 fd = ios_open(path, MODE_WRITE);
  if (fd < 0) return fd;
  word = round;
  const s32 written = ios_write(fd, &word, sizeof word);
  ios_close(fd);
  return written;
}

int main(void) {
  fs = ios_open(device, 0);
  if (fs < 0) return fs;
  make(FS_CREATE_DIRECTORY, "/shared2", 1);
  make(FS_CREATE_DIRECTORY, "/shared2/k", 1);
  make(FS_CREATE_DIRECTORY, "/shared2/k/s", 1);
  make(FS_CREATE_DIRECTORY, "/shared2/k/d", 1);
  for (u32 round = 1;; ++round) {
    const u8 attribute = (u8)(1 + round % 250);
    make(FS_CREATE_DIRECTORY, "/shared2/k/new", attribute);
    make(FS_CREATE_FILE, "/shared2/k/new/mark", attribute);
    if (write_round("/shared2/k/new/mark", round) == 4) move("/shared2/k/new", "/shared2/k/cur");
    make(FS_CREATE_FILE, "/shared2/k/s/f", attribute);
    if (write_round("/shared2/k/s/f", round) == 4) move("/shared2/k/s/f", "/shared2/k/d/f");
    set_attributes("/shared2/k/cur/mark", (round & 1) ? MODE_READ : MODE_READ | MODE_WRITE, attribute);
    make(FS_CREATE_DIRECTORY, "/shared2/k/gone", attribute);
    make(FS_CREATE_FILE, "/shared2/k/gone/x", attribute);
    remove("/shared2/k/gone");
    rounds_done = round;
  }
}
