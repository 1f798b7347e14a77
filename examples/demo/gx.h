/* The demo's picture: a cube, lit by one light and textured with a checkerboard, turning in front of
   the camera, drawn by the GPU from commands written to the gather pipe, copied to a frame buffer that the
   video interface shows. */
#ifndef DEMO_GX_H
#define DEMO_GX_H

#include "guest.h"

void gx_start(void);
/* 1 when a new video field has begun since the last call. */
int gx_field_begun(void);
/* Sends one frame: the cube at `x`, `y` (-1..1 across the picture) in `colour` (0xRRGGBB), turned by
   `angle` (radians). */
void gx_submit_frame(float x, float y, float angle, u32 colour);
/* 1 when no frame is under way: the last one finished and is now shown. Without a GPU to finish it, a
   frame stays under way. */
int gx_frame_done(void);

extern volatile u32 demo_frames;

#endif
