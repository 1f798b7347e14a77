/* The USB keyboard: the demo keeps one read waiting at the keyboard device and notes the keys of each
   event it answers with. */
#ifndef DEMO_KEYBOARD_H
#define DEMO_KEYBOARD_H

#include "guest.h"

/* Opens the keyboard device; 0, or the negative IOS result. */
s32 keyboard_start(void);
/* Takes the event that came, if one did, and waits for the next; call it often. */
void keyboard_service(void);

extern volatile u32 demo_keyboard_attached;
extern volatile u32 demo_key_events;
extern volatile u32 demo_key_modifiers; /* of the last event */
extern volatile u32 demo_key;           /* the first key of the last event, 0 for none */

#endif
