/* Benchmark workloads made of C that others wrote: the xxHash family, stb's PNG and JPEG coders (deflate,
   inflate, filters, CRC, DCT, Huffman coding), stb's sort and stb's gradient noise. The headers come from
   the system's packages at build time. Every workload returns a checksum of what it made. */
#include <stddef.h>
#include <string.h>

typedef unsigned char u8;
typedef unsigned int u32;
typedef unsigned long long u64;

/* One arena for every allocation of a round, emptied when the round ends, so that all three builds
   allocate alike. A round of PNG coding, the largest, takes about 600 KB. */
static u8 arena[1u << 20] __attribute__((aligned(16)));
/* Bytes of the arena in use. It grows with each allocation, and png and jpeg set it to 0 when a
   round starts. */
static size_t arena_used;

static void* arena_alloc(size_t size) {
  /* Blocks are rounded up to 16 bytes and follow a 16-byte header, so each stays 16-aligned: a
     request for 20 bytes becomes 32 and takes 48. */
  size = (size + 15) & ~(size_t)15;
  /* arena_used never passes the arena's size, so the subtraction cannot wrap. */
  if (size + 16 > sizeof arena - arena_used) return NULL;
  u8* block = arena + arena_used + 16;
  *(size_t*)(block - 16) = size;
  arena_used += size + 16;
  return block;
}

/* Grows a block in place while the request fits its rounded size, otherwise moves it; the old copy
   keeps its space until the round's reset. When the arena is full the result is NULL and the old
   block is untouched. */
static void* arena_realloc(void* old, size_t size) {
  if (!old) return arena_alloc(size);
  /* This is the rounded size from the header, so a block asked for at 20 bytes can grow to 32
     without a copy. */
  const size_t had = *(size_t*)((u8*)old - 16);
  if (size <= had) return old;
  u8* block = arena_alloc(size);
  if (block) memcpy(block, old, had);
  return block;
}

static void arena_free(void* block) { (void)block; }

#define XXH_INLINE_ALL
#include <xxhash.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_NO_THREAD_LOCALS
#define STBI_ASSERT(x) ((void)0)
#define STBI_MALLOC arena_alloc
#define STBI_REALLOC arena_realloc
#define STBI_FREE arena_free
#include <stb/stb_image.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#define STBIW_ASSERT(x) ((void)0)
#define STBIW_MALLOC arena_alloc
#define STBIW_REALLOC arena_realloc
#define STBIW_FREE arena_free
#include <stb/stb_image_write.h>

#define STB_PERLIN_IMPLEMENTATION
#include <stb/stb.h>
#include <stb/stb_perlin.h>

enum { kSide = 128, kDataSize = 65536, kSortCount = 16384 };
static u8 data[kDataSize] __attribute__((aligned(64)));
static u8 image[kSide * kSide * 3];
static u32 keys[kSortCount];

/* Folds a value into the checksum. The multiplier is odd, so for a given h two different values
   never give the same result, and the order of the values counts. */
static u32 mix(u32 h, u32 v) { return (h ^ v) * 0x01000193u; }

/* A picture with smooth areas, edges and some grain, as photographs and screens have. */
static void make_image(u32 seed) {
  for (u32 y = 0; y < kSide; ++y) {
    for (u32 x = 0; x < kSide; ++x) {
      seed = seed * 1103515245u + 12345u;
      u8* p = image + (y * kSide + x) * 3;
      /* Bits 16 to 18 give 0 to 7; the low bits of such a generator repeat after very few steps. */
      const u32 grain = (seed >> 16) & 7;
      /* Wraps at the right edge: x = 127 with grain 7 makes 261, stored as 5. */
      p[0] = (u8)(x * 2 + grain);
      /* Squares of 16 pixels. The grain belongs to the dark ones only (40 to 47); the light ones
         are a flat 200. */
      p[1] = (u8)(((x / 16 + y / 16) & 1) ? 200 : 40 + grain);
      p[2] = (u8)((x * y) >> 6);
    }
  }
}

static u32 hash_family(u32 rounds) {
  u32 h = 0;
  for (u32 r = 0; r < rounds; ++r) {
    h = mix(h, XXH32(data, sizeof data, r));
    const XXH64_hash_t h64 = XXH64(data, sizeof data, r);
    h = mix(mix(h, (u32)h64), (u32)(h64 >> 32));
    const XXH64_hash_t h3 = XXH3_64bits_withSeed(data, sizeof data, r);
    h = mix(mix(h, (u32)h3), (u32)(h3 >> 32));
    const XXH128_hash_t h128 = XXH3_128bits_withSeed(data, sizeof data, r);
    /* Only the lowest and the highest 32 bits of the 128 enter the checksum. */
    h = mix(mix(h, (u32)h128.low64), (u32)(h128.high64 >> 32));
  }
  return h;
}

static u32 decoded_sum(const u8* file, int size) {
  int w = 0, h = 0, n = 0;
  /* Asking for 3 channels makes the loop's w * h * 3 right whatever channel count the file itself
     has in n. */
  u8* pixels = stbi_load_from_memory(file, size, &w, &h, &n, 3);
  u32 s = (u32)(w * 65536 + h);
  if (!pixels) return s;
  for (int i = 0; i < w * h * 3; ++i) s = mix(s, pixels[i]);
  return s;
}

static u32 png(u32 rounds) {
  u32 s = 0;
  for (u32 r = 0; r < rounds; ++r) {
    arena_used = 0;
    /* Changes one byte per round, so the coder's input differs between rounds (r = 0 and multiples
       of 256 change nothing). The changes add up until make_image runs again. */
    image[r % sizeof image] ^= (u8)r;
    int size = 0;
    u8* file = stbi_write_png_to_mem(image, kSide * 3, kSide, kSide, 3, &size);
    s = mix(s, (u32)size);
    if (file) s = mix(s, decoded_sum(file, size));
  }
  return s;
}

struct Output {
  u8* bytes;
  int size;
};

/* The JPEG writer calls this for each piece of its output. The pieces are joined in one arena
   block, which must therefore live until decoded_sum has read it. */
static void append(void* context, void* bytes, int size) {
  struct Output* out = context;
  u8* grown = arena_realloc(out->bytes, (size_t)(out->size + size));
  if (!grown) return;
  memcpy(grown + out->size, bytes, (size_t)size);
  out->bytes = grown;
  out->size += size;
}

static u32 jpeg(u32 rounds) {
  u32 s = 0;
  for (u32 r = 0; r < rounds; ++r) {
    arena_used = 0;
    image[r % sizeof image] ^= (u8)r;
    struct Output out = {NULL, 0};
    stbi_write_jpg_to_func(append, &out, kSide, kSide, 3, image, 90);
    s = mix(s, (u32)out.size);
    if (out.bytes) s = mix(s, decoded_sum(out.bytes, out.size));
  }
  return s;
}

/* stb's sort is a macro that writes the whole function. */
stb_define_sort_static(sort_keys, u32, *a < *b);

static u32 sort(u32 rounds) {
  u32 s = 0, seed = 1;
  for (u32 r = 0; r < rounds; ++r) {
    for (u32 i = 0; i < kSortCount; ++i) {
      seed = seed * 1664525u + 1013904223u;
      /* Three keys of four are random and below 2^24; every fourth depends on i alone, spreads
         over the full 32 bits and is the same in each round. */
      keys[i] = (i & 3) ? seed >> 8 : i * 2654435761u;
    }
    sort_keys(keys, kSortCount);
    /* Samples 169 of the 16384 sorted keys. */
    for (u32 i = 0; i < kSortCount; i += 97) s = mix(s, keys[i]);
  }
  return s;
}

static u32 noise(u32 rounds) {
  float total = 0.0f;
  for (u32 r = 0; r < rounds; ++r) {
    for (u32 y = 0; y < 64; ++y) {
      for (u32 x = 0; x < 64; ++x) {
        const float fx = (float)x * 0.0625f, fy = (float)y * 0.0625f, fz = (float)r * 0.25f;
        total += stb_perlin_fbm_noise3(fx, fy, fz, 2.0f, 0.5f, 4);
        total += stb_perlin_turbulence_noise3(fy, fz, fx, 2.0f, 0.5f, 2);
      }
    }
  }
  /* The checksum is the float's bit pattern, so a difference in the last bit of rounding shows. */
  union {
    float f;
    u32 u;
  } bits = {total};
  return bits.u;
}

/* Rebuilds data and image on each call, so the result depends only on the arguments and a repeated
   call gives the same checksum. This set-up costs the same for any number of rounds. */
u32 run_library_workload(u32 which, u32 rounds) {
  u32 seed = which + 1;
  for (u32 i = 0; i < sizeof data; ++i) {
    seed = seed * 1103515245u + 12345u;
    data[i] = (u8)(seed >> 16);
  }
  make_image(which + 7);
  switch (which) {
    case 0: return hash_family(rounds);
    case 1: return png(rounds);
    case 2: return jpeg(rounds);
    case 3: return sort(rounds);
    default: return noise(rounds);
  }
}
