/* Wii Remote 1 over Bluetooth: the demo finds it by inquiry, connects, opens its two HID channels, turns
   on its IR camera and reads its buttons and pointer from the reports it then streams. */
#ifndef DEMO_REMOTE_H
#define DEMO_REMOTE_H

#include "guest.h"

/* Opens the Bluetooth device; 0, or the negative IOS result. */
s32 remote_start(void);
/* Moves the connection on and takes the remote's reports; call it often. */
void remote_service(void);

/* What the demo knows of the remote: connected once its reports flow; the pointer in camera units. */
extern volatile u32 demo_remote_connected;
extern volatile u32 demo_remote_buttons;
extern volatile u32 demo_remote_pointer_visible;
extern volatile u32 demo_remote_pointer_x;
extern volatile u32 demo_remote_pointer_y;
extern volatile u32 demo_remote_reports;

#define REMOTE_BUTTON_A 0x0800
#define REMOTE_BUTTON_B 0x0400

#endif
