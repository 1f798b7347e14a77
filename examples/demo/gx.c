/* The GPU reads its commands from a ring in memory that the gather pipe fills 32 bytes at a time. A
   command is an opcode byte and big-endian operands: 0x08 loads a command-processor register (vertex
   layout), 0x10 transform-unit registers or matrices, 0x61 a raster-pipeline register (texture, colour
   combiner, depth, copies), and 0x80 draws quads of the vertices that follow. */
#include "gx.h"

#include "gx_fifo.h"

#define PE_INTERRUPT 0xCC00100A
#define VI_TOP_FIELD 0xCC00201C
#define VI_BOTTOM_FIELD 0xCC002024
#define VI_DISPLAY_INTERRUPT0 0xCC002030
#define VI_DISPLAY_INTERRUPT1 0xCC002034
#define VI_SECOND_FIELD_LINE 263

#define PE_FINISH_ENABLE 0x2
#define PE_FINISH_RAISED 0x8
#define VI_INTERRUPT_ENABLE 0x10000000
#define VI_INTERRUPT_RAISED 0x80000000

#define WIDTH 640
#define HEIGHT 480
#define TEXTURE_SIZE 8

static u8 fifo[64 * 1024] __attribute__((aligned(32)));
static u16 frame_buffer[WIDTH * HEIGHT] __attribute__((aligned(32)));
static u16 texture[TEXTURE_SIZE * TEXTURE_SIZE] __attribute__((aligned(32)));

volatile u32 demo_frames;
static u32 frame_pending;

#define PIPE8(v) (*(volatile u8*)GX_GATHER_PIPE = (u8)(v))
#define PIPE32(v) (*(volatile u32*)GX_GATHER_PIPE = (u32)(v))

static void pipe_float(float f) {
  union {
    float f;
    u32 u;
  } v = {f};
  PIPE32(v.u);
}

static void cp(u32 reg, u32 value) {
  PIPE8(0x08);
  PIPE8(reg);
  PIPE32(value);
}

static void bp(u32 reg, u32 value) {
  PIPE8(0x61);
  PIPE32(reg << 24 | (value & 0xFFFFFF));
}

/* `count` words into the transform unit from `address` on. */
static void xf_begin(u32 address, u32 count) {
  PIPE8(0x10);
  PIPE32((count - 1) << 16 | address);
}

static void xf(u32 address, u32 value) {
  xf_begin(address, 1);
  PIPE32(value);
}

static u32 physical(const void* p) { return (u32)p & 0x1FFFFFFF; }

static float sine(float x) {
  /* Taylor series after folding into -pi..pi: enough for a turning cube. */
  const float pi = 3.14159265f;
  while (x > pi) x -= 2 * pi;
  while (x < -pi) x += 2 * pi;
  const float x2 = x * x;
  return x * (1 - x2 / 6 * (1 - x2 / 20 * (1 - x2 / 42 * (1 - x2 / 72))));
}
static float cosine(float x) { return sine(x + 1.57079633f); }

/* A checkerboard of 2 x 2 texel squares, white and grey, in the 4 x 4 tiles of 16-bit textures. */
static void make_texture(void) {
  for (u32 y = 0; y < TEXTURE_SIZE; ++y) {
    for (u32 x = 0; x < TEXTURE_SIZE; ++x) {
      const u32 tile = (y / 4) * (TEXTURE_SIZE / 4) + x / 4;
      const u32 at = tile * 16 + (y % 4) * 4 + x % 4;
      texture[at] = ((x / 2 + y / 2) & 1) ? 0x8410 : 0xFFFF; /* RGB565 */
    }
  }
}

/* Everything that stays the same from frame to frame. */
static void set_up_state(void) {
  /* Vertex layout: position, normal and one texture coordinate, each given in the vertex itself, as
     three, three and two floats. */
  cp(0x50, 1u << 9 | 1u << 11);
  cp(0x60, 1u);
  cp(0x70, 1u | 4u << 1 | 4u << 10 | 1u << 21 | 4u << 22);
  cp(0x80, 0);
  cp(0x90, 0);
  /* Position matrix 0; texture coordinates through the identity matrix kept in row 60. */
  cp(0x30, 60u << 6);
  xf(0x1018, 60u << 6);
  xf_begin(60 * 4, 8);
  for (u32 i = 0; i < 8; ++i) pipe_float(i == 0 || i == 5 ? 1.0f : 0.0f);
  xf(0x1008, 1u << 2 | 1u << 4); /* a normal and one coordinate come in */
  /* One colour channel, lit: the material colour (set each frame) times a quarter of ambient light and
     the light's diffuse share, clamped; alpha straight from the material. */
  xf(0x1009, 1);
  xf(0x100A, 0x404040FF);
  xf(0x100E, 1u << 1 | 1u << 2 | 2u << 7);
  xf(0x1010, 0);
  /* Light 0, white at three quarters, far above, to the left and in front: nearly parallel rays. */
  xf(0x0603, 0xC0C0C0FF);
  xf_begin(0x0604, 12);
  pipe_float(1); /* no falloff with angle, */
  pipe_float(0);
  pipe_float(0);
  pipe_float(1); /* nor with distance */
  pipe_float(0);
  pipe_float(0);
  pipe_float(-4000);
  pipe_float(5600);
  pipe_float(7200);
  pipe_float(0);
  pipe_float(0);
  pipe_float(-1);
  xf(0x103F, 1);       /* one texture coordinate, */
  xf(0x1040, 5u << 7); /* made from the vertex's first */
  xf(0x1012, 0);

  /* The viewport and a perspective of 60 degrees over a 4:3 picture, from 1 to 100 units away. */
  xf_begin(0x101A, 6);
  pipe_float(WIDTH / 2);
  pipe_float(-HEIGHT / 2);
  pipe_float(16777215.0f);
  pipe_float(342 + WIDTH / 2);
  pipe_float(342 + HEIGHT / 2);
  pipe_float(16777215.0f);
  const float near = 1.0f, far = 100.0f, cot = 1.7320508f;
  xf_begin(0x1020, 7);
  pipe_float(cot * 3 / 4);
  pipe_float(0);
  pipe_float(cot);
  pipe_float(0);
  pipe_float(-near / (far - near));
  pipe_float(-far * near / (far - near));
  PIPE32(0); /* perspective */

  /* One colour channel, one coordinate and one combiner stage that multiplies texture by colour. */
  bp(0x00, 1u | 1u << 4);
  /* The scissor, offset by 342: the top and left edge, then the last row and column inside, each word
     holding the row in its low bits and the column from bit 12. */
  bp(0x20, 342u << 12 | 342);
  bp(0x21, (342u + WIDTH - 1) << 12 | (342 + HEIGHT - 1));
  bp(0x59, 171u | 171u << 10);
  bp(0x28, 1u << 6);                                            /* stage 0: map 0, coordinate 0, channel 0 */
  bp(0xC0, 15u | 10u << 4 | 8u << 8 | 15u << 12 | 1u << 19);    /* colour: texture times rasterised */
  bp(0xC1, 5u << 4 | 7u << 7 | 7u << 10 | 7u << 13 | 1u << 19); /* alpha: rasterised */
  bp(0x40, 1u | 3u << 1 | 1u << 4);                             /* depth test less-or-equal, with updates */
  bp(0x41, 1u << 3 | 1u << 4);                                  /* colour and alpha updates, no blending */
  bp(0x43, 0);                                                  /* 24-bit colour and 24-bit depth */

  /* Texture map 0: the checkerboard, repeating, nearest texel. */
  bp(0x80, 1u | 1u << 2);
  bp(0x84, 0);
  bp(0x88, (TEXTURE_SIZE - 1) | (TEXTURE_SIZE - 1) << 10 | 4u << 20);
  bp(0x94, physical(texture) >> 5);
}

void gx_start(void) {
  make_texture();
  gx_fifo_init(fifo, sizeof fifo);
  GUEST_REG16(PE_INTERRUPT) = PE_FINISH_ENABLE;
  /* The first line of each of a frame's two fields. */
  GUEST_REG32(VI_DISPLAY_INTERRUPT0) = VI_INTERRUPT_ENABLE | 1u << 16 | 1u;
  GUEST_REG32(VI_DISPLAY_INTERRUPT1) = VI_INTERRUPT_ENABLE | VI_SECOND_FIELD_LINE << 16 | 1u;
  set_up_state();
}

int gx_field_begun(void) {
  int begun = 0;
  for (u32 reg = VI_DISPLAY_INTERRUPT0; reg <= VI_DISPLAY_INTERRUPT1; reg += 4) {
    const u32 interrupt = GUEST_REG32(reg);
    if (!(interrupt & VI_INTERRUPT_RAISED)) continue;
    GUEST_REG32(reg) = interrupt & ~VI_INTERRUPT_RAISED;
    begun = 1;
  }
  return begun;
}

/* The cube's corners and its faces, each four corners counter-clockwise seen from outside. */
static const float kCorners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                     {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
static const u8 kFaces[6][4] = {{4, 5, 6, 7}, {1, 0, 3, 2}, {5, 1, 2, 6}, {0, 4, 7, 3}, {7, 6, 2, 3}, {0, 1, 5, 4}};
static const float kNormals[6][3] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
static const float kCoordinates[4][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};

void gx_submit_frame(float x, float y, float angle, u32 colour) {
  /* Wait until the GPU has taken most of what was sent before. */
  for (;;) {
    if (gx_cp_read32(GX_CP_READ_WRITE_DISTANCE) < sizeof fifo / 2) break;
  }
  /* Turned about Y by `angle` and about X by half of it, then moved out in front of the camera. */
  const float cy = cosine(angle), sy = sine(angle), cx = cosine(angle / 2), sx = sine(angle / 2);
  const float m[3][3] = {{cy, 0, sy}, {sx * sy, cx, -sx * cy}, {-cx * sy, sx, cx * cy}};
  xf_begin(0x0000, 12);
  for (u32 row = 0; row < 3; ++row) {
    for (u32 column = 0; column < 3; ++column) pipe_float(m[row][column]);
    pipe_float(row == 0 ? x * 3.0f : row == 1 ? y * 2.2f : -7.0f);
  }
  /* Normals turn with the cube; the material takes the cube's colour. */
  xf_begin(0x0400, 9);
  for (u32 row = 0; row < 3; ++row) {
    for (u32 column = 0; column < 3; ++column) pipe_float(m[row][column]);
  }
  xf(0x100C, colour << 8 | 0xFF);

  PIPE8(0x80); /* quads, vertex format 0 */
  PIPE8(0);
  PIPE8(24);
  for (u32 face = 0; face < 6; ++face) {
    for (u32 k = 0; k < 4; ++k) {
      const float* corner = kCorners[kFaces[face][k]];
      pipe_float(corner[0]);
      pipe_float(corner[1]);
      pipe_float(corner[2]);
      pipe_float(kNormals[face][0]);
      pipe_float(kNormals[face][1]);
      pipe_float(kNormals[face][2]);
      pipe_float(kCoordinates[k][0]);
      pipe_float(kCoordinates[k][1]);
    }
  }

  /* The picture into the frame buffer, clearing to dark blue for the next frame, then the finish. */
  bp(0x4F, 0xFF00u | 0x10);
  bp(0x50, 0x20u << 8 | 0x40);
  bp(0x51, 0xFFFFFF);
  bp(0x49, 0);
  bp(0x4A, (WIDTH - 1) | (HEIGHT - 1) << 10);
  bp(0x4D, WIDTH * 2 / 32);
  bp(0x4E, 256);
  /* The copy's vertical filter: seven 6-bit taps over the rows above, at and below each line. All the
     weight on the line itself (21 + 22 + 21 = 64) copies it as it is; taps left at zero would copy black. */
  bp(0x53, 21u << 12 | 22u << 18);
  bp(0x54, 21u);
  bp(0x4B, physical(frame_buffer) >> 5);
  bp(0x52, 3u | 1u << 11 | 1u << 14);
  bp(0x45, 2);
  for (u32 i = 0; i < 32; ++i) PIPE8(0); /* the rest of the burst goes out */
  frame_pending = 1;
}

int gx_frame_done(void) {
  if (!frame_pending) return 1;
  if (!(GUEST_REG16(PE_INTERRUPT) & PE_FINISH_RAISED)) return 0;
  GUEST_REG16(PE_INTERRUPT) = PE_FINISH_ENABLE | PE_FINISH_RAISED;
  GUEST_REG32(VI_TOP_FIELD) = physical(frame_buffer);
  GUEST_REG32(VI_BOTTOM_FIELD) = physical(frame_buffer);
  frame_pending = 0;
  ++demo_frames;
  return 1;
}
