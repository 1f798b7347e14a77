/* The demo's tune, played by the DSP's AX microcode: one voice looping a period of a square wave,
   mixed into 96-frame buffers that the audio DMA streams at 32 kHz. */
#ifndef DEMO_AUDIO_H
#define DEMO_AUDIO_H

#include "guest.h"

/* Boots the microcode and starts the stream; 0, or a negative step number that failed. */
s32 audio_start(void);
/* Mixes the next buffer whenever the DMA has taken one; call it often. */
void audio_service(void);

extern volatile u32 demo_notes_played;
extern volatile u32 demo_audio_lists;

#endif
