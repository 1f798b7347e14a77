/* The DSP speaks through two mailboxes: the CPU writes a mail's high half, then its low half, which sends
   it; the DSP's mails wait in the other box with bit 15 of the high half set until the low half is read.
   After the boot ROM's greeting, a task mail sequence uploads the microcode; the microcode then takes
   command lists, each mixing one buffer, and answers each with its done mail. */
#include "audio.h"

#include "pause.h"

#define DSP_MAIL_TO_DSP_HIGH 0xCC005000
#define DSP_MAIL_TO_DSP_LOW 0xCC005002
#define DSP_MAIL_TO_CPU_HIGH 0xCC005004
#define DSP_MAIL_TO_CPU_LOW 0xCC005006
#define DSP_CONTROL 0xCC00500A
#define DSP_AUDIO_START_HIGH 0xCC005030
#define DSP_AUDIO_START_LOW 0xCC005032
#define DSP_AUDIO_CONTROL 0xCC005036

#define MAIL_WAITING 0x8000
#define DSP_CONTROL_INIT 0x0800
#define DSP_AI_INTERRUPT 0x0008
#define DSP_AI_MASK 0x0010
#define DSP_INTERRUPT_BITS 0x00A8 /* AI, ARAM and DSP: writing one acknowledges it */
#define AUDIO_DMA_ENABLE 0x8000

#define ROM_GREETING 0x8071FEED
#define MICROCODE_READY 0xDCD10000
#define LIST_DONE 0xDCD10002
#define LIST_ACKNOWLEDGE 0xCDD10003
#define LIST_PREFIX 0xBABE0000

/* The microcode the upload names: this AX variant is chosen by its code's checksum. */
#define AX_CHECKSUM 0x4CC52064u

#define FRAMES 96 /* one command list's output */
#define NOTE_LISTS 42
static const u32 kPeriods[4] = {61, 48, 41, 31}; /* C5, E5, G5, C6 in frames at 32 kHz */

/* The parameter block's words as this microcode lays them out. */
#define PB_WORDS 150
#define PB_NEXT 0
#define PB_MIXER 6
#define PB_ACTIVE 8
#define PB_MAIN_LEFT_VOLUME 10
#define PB_MAIN_RIGHT_VOLUME 12
#define PB_RESAMPLER 4
#define PB_ENVELOPE_VOLUME 53
#define PB_LOOP_FLAG 55
#define PB_SAMPLE_FORMAT 56
#define PB_LOOP_ADDRESS 57
#define PB_END_ADDRESS 59
#define PB_CURRENT_ADDRESS 61
#define PB_GAIN 79
#define PB_RATIO 83
#define MIX_MAIN_LEFT_RIGHT 0x3
#define FORMAT_PCM16 0x000A
#define RESAMPLER_NONE 2

static u8 code[32] __attribute__((aligned(32)));
static u16 block[PB_WORDS] __attribute__((aligned(32)));
static u16 setup[64] __attribute__((aligned(32)));
static u32 surround[FRAMES] __attribute__((aligned(32))); /* the microcode stores its surround mix here */
static short waves[4][64] __attribute__((aligned(32)));
static short output[2][FRAMES * 2] __attribute__((aligned(32)));
static u16 list[16] __attribute__((aligned(32)));

volatile u32 demo_notes_played;
volatile u32 demo_audio_lists;
static u32 buffers_taken;

static u32 physical(const void* p) { return (u32)p & 0x1FFFFFFF; }

static void send_mail(u32 mail) {
  while (GUEST_REG16(DSP_MAIL_TO_DSP_HIGH) & MAIL_WAITING) pause();
  GUEST_REG16(DSP_MAIL_TO_DSP_HIGH) = (u16)(mail >> 16);
  GUEST_REG16(DSP_MAIL_TO_DSP_LOW) = (u16)mail;
}

static u32 receive_mail(void) {
  while (!(GUEST_REG16(DSP_MAIL_TO_CPU_HIGH) & MAIL_WAITING)) pause();
  const u32 high = GUEST_REG16(DSP_MAIL_TO_CPU_HIGH);
  return (high << 16) | GUEST_REG16(DSP_MAIL_TO_CPU_LOW);
}

/* Bytes whose microcode checksum is `target`: the checksum is linear in the bytes, and after n bytes bit k
   of byte i lands on bit (3 (n - i) + k) mod 32, so each target bit is set by one chosen byte bit. */
static u32 code_with_checksum(u32 target) {
  const u32 n = 11;
  for (u32 bit = 0; bit < 32; ++bit) {
    if (!(target & (1u << bit))) continue;
    u32 placed = 0;
    for (u32 i = 1; i < n && !placed; ++i) {
      for (u32 k = 0; k < 8 && !placed; ++k) {
        if ((3 * (n - i) + k) % 32 == bit) {
          code[i] |= (u8)(1u << k);
          placed = 1;
        }
      }
    }
  }
  return n;
}

static void set32(u32 word, u32 value) {
  block[word] = (u16)(value >> 16);
  block[word + 1] = (u16)value;
}

/* The voice loops one period of the note's wave. */
static void play_note(u32 note) {
  const u32 start = physical(waves[note]) / 2; /* sample addresses count 16-bit words */
  set32(PB_LOOP_ADDRESS, start);
  set32(PB_END_ADDRESS, start + kPeriods[note] - 1);
  set32(PB_CURRENT_ADDRESS, start);
}

static void mix(u32 buffer) {
  u32 n = 0;
  list[n++] = 0; /* setup */
  list[n++] = (u16)(physical(setup) >> 16);
  list[n++] = (u16)physical(setup);
  list[n++] = 4; /* the block list */
  list[n++] = (u16)(physical(block) >> 16);
  list[n++] = (u16)physical(block);
  list[n++] = 11; /* output, at full volume */
  list[n++] = 0x8000;
  list[n++] = (u16)(physical(surround) >> 16);
  list[n++] = (u16)physical(surround);
  list[n++] = (u16)(physical(output[buffer]) >> 16);
  list[n++] = (u16)physical(output[buffer]);
  list[n++] = 14; /* end */
  send_mail(LIST_PREFIX | n);
  send_mail(physical(list));
  while (receive_mail() != LIST_DONE) {
  }
  send_mail(LIST_ACKNOWLEDGE);
  ++demo_audio_lists;
}

static void start_buffer(u32 buffer) {
  GUEST_REG16(DSP_AUDIO_START_HIGH) = (u16)(physical(output[buffer]) >> 16);
  GUEST_REG16(DSP_AUDIO_START_LOW) = (u16)physical(output[buffer]);
}

s32 audio_start(void) {
  for (u32 note = 0; note < 4; ++note) {
    for (u32 frame = 0; frame < kPeriods[note]; ++frame) waves[note][frame] = frame < kPeriods[note] / 2 ? 6000 : -6000;
  }
  const u32 size = code_with_checksum(AX_CHECKSUM);
  GUEST_REG16(DSP_CONTROL) = DSP_CONTROL_INIT;
  if (receive_mail() != ROM_GREETING) return -1;
  send_mail(0x80F3A001);
  send_mail(physical(code));
  send_mail(0x80F3C002);
  send_mail(0);
  send_mail(0x80F3A002);
  send_mail(size);
  send_mail(0x80F3B002);
  send_mail(0);
  send_mail(0x80F3D001);
  send_mail(0x0010);
  if (receive_mail() != MICROCODE_READY) return -2;

  block[PB_NEXT] = 0;
  block[PB_NEXT + 1] = 0;
  set32(PB_MIXER, MIX_MAIN_LEFT_RIGHT);
  block[PB_ACTIVE] = 1;
  block[PB_MAIN_LEFT_VOLUME] = 0x8000;
  block[PB_MAIN_RIGHT_VOLUME] = 0x8000;
  block[PB_RESAMPLER] = RESAMPLER_NONE;
  block[PB_ENVELOPE_VOLUME] = 0x8000;
  block[PB_LOOP_FLAG] = 1;
  block[PB_SAMPLE_FORMAT] = FORMAT_PCM16;
  block[PB_GAIN] = 0x0800;
  set32(PB_RATIO, 0x10000);
  play_note(0);

  /* Both buffers are full before the stream starts, so that it never plays silence. */
  mix(0);
  mix(1);
  start_buffer(0);
  GUEST_REG16(DSP_AUDIO_CONTROL) = AUDIO_DMA_ENABLE | (FRAMES * 4 / 32);
  /* The DMA's request for its next buffer interrupts. */
  GUEST_REG16(DSP_CONTROL) = (GUEST_REG16(DSP_CONTROL) & ~DSP_INTERRUPT_BITS) | DSP_AI_MASK;
  return 0;
}

void audio_service(void) {
  const u16 control = GUEST_REG16(DSP_CONTROL);
  if (!(control & DSP_AI_INTERRUPT)) return;
  GUEST_REG16(DSP_CONTROL) = (control & ~DSP_INTERRUPT_BITS) | DSP_AI_INTERRUPT;
  /* The DMA took buffer `taken % 2`; the other plays next, and unless this is the first, it just
     finished and is free to fill again. */
  const u32 taken = buffers_taken++;
  const u32 next = (taken + 1) % 2;
  start_buffer(next);
  if (taken == 0) return;
  if (demo_audio_lists % NOTE_LISTS == 0) {
    ++demo_notes_played;
    play_note((demo_audio_lists / NOTE_LISTS) % 4);
  }
  mix(next);
}
