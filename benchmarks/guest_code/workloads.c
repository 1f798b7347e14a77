/* Benchmark workloads, compiled for the guest: hashing, compression, calls across pages and
   single-precision arithmetic. Each returns a checksum so that no work can be left out. */
typedef unsigned char u8;
typedef unsigned int u32;

static u8 data[65536] __attribute__((aligned(4096)));
static u8 packed[70000] __attribute__((aligned(4096)));

/* The first 300 bytes of each 1024 hold the block's number and the rest are pseudo-random, which
   gives compress both long runs and bytes that hardly match. */
static void fill(u32 seed) {
  for (u32 i = 0; i < sizeof data; ++i) {
    seed = seed * 1103515245u + 12345u;
    data[i] = ((i & 1023) < 300) ? (u8)(i >> 10) : (u8)(seed >> 16);
  }
}

static u32 hash(u32 rounds) {
  u32 h = 2166136261u, c = 0xFFFFFFFFu;
  for (u32 r = 0; r < rounds; ++r) {
    for (u32 i = 0; i < sizeof data; ++i) {
      h = (h ^ data[i]) * 16777619u;
      c ^= data[i];
      /* The negated low bit is a mask of all ones or zero, so the polynomial is applied without a
         branch. */
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & -(c & 1));
    }
  }
  return h ^ c;
}

/* A small LZ77 coder: 4 KiB window, hash of three bytes. */
static u32 compress(u32 rounds) {
  static unsigned short heads[4096];
  u32 total = 0;
  for (u32 r = 0; r < rounds; ++r) {
    /* 0xFFFF marks an empty slot. It cannot be a real position, as the loop below stops at 65532. */
    for (u32 i = 0; i < 4096; ++i) heads[i] = 0xFFFF;
    u32 o = 0;
    for (u32 i = 0; i + 3 < sizeof data;) {
      const u32 key = ((data[i] << 4) ^ (data[i + 1] << 2) ^ data[i + 2]) & 4095;
      const u32 cand = heads[key] == 0xFFFF ? 0xFFFFFFFFu : (i & ~0xFFFFu) | heads[key];
      heads[key] = (unsigned short)i;
      u32 len = 0;
      /* An empty slot's 0xFFFFFFFF fails the first test. A candidate may overlap the current
         position, so a run of equal bytes matches itself at distance 1. */
      if (cand < i && i - cand < 4096) {
        while (len < 255 && i + len < sizeof data && data[cand + len] == data[i + len]) ++len;
      }
      /* A match takes two bytes of output, so it pays from three on. */
      if (len >= 3) {
        packed[o++ % sizeof packed] = (u8)len;
        packed[o++ % sizeof packed] = (u8)(i - cand);
        i += len;
      } else {
        packed[o++ % sizeof packed] = data[i++];
      }
    }
    total += o;
  }
  return total;
}

/* Each function starts a page of its own and is never inlined, so every call and return between
   them crosses pages. */
__attribute__((noinline, aligned(4096))) static u32 step_a(u32 x, u32 d);
__attribute__((noinline, aligned(4096))) static u32 step_b(u32 x, u32 d);
/* The work after each call (+ 1 here, ^ 5 in step_b) needs the caller's frame. From d = 64 the
   chain is 65 calls deep; step_a(5, 1) is step_b(16, 0) + 1 = 17. */
static u32 step_a(u32 x, u32 d) { return d == 0 ? x : step_b(x * 3 + 1, d - 1) + 1; }
static u32 step_b(u32 x, u32 d) { return d == 0 ? x : step_a((x >> 1) ^ d, d - 1) ^ 5; }

static u32 calls(u32 rounds) {
  u32 s = 0;
  for (u32 r = 0; r < rounds * 2000; ++r) s += step_a(r, 64);
  return s;
}

static u32 maths(u32 rounds) {
  float px[64], py[64], vx[64], vy[64];
  for (u32 i = 0; i < 64; ++i) {
    px[i] = (float)i * 0.25f;
    py[i] = (float)(i * 7 % 64) * 0.5f;
    vx[i] = vy[i] = 0.0f;
  }
  for (u32 r = 0; r < rounds * 4; ++r) {
    for (u32 i = 0; i < 64; ++i) {
      float ax = 0.0f, ay = 0.0f;
      for (u32 j = 0; j < 64; ++j) {
        const float dx = px[j] - px[i], dy = py[j] - py[i];
        /* The 0.01 keeps the divisor above zero when j equals i. */
        const float d2 = dx * dx + dy * dy + 0.01f;
        const float inv = 1.0f / d2;
        ax += dx * inv;
        ay += dy * inv;
      }
      vx[i] = vx[i] * 0.99f + ax * 0.001f;
      vy[i] = vy[i] * 0.99f + ay * 0.001f;
    }
    /* Positions move only after all velocities are done, so each point sees the others where the
       step began. */
    for (u32 i = 0; i < 64; ++i) {
      px[i] += vx[i];
      py[i] += vy[i];
    }
  }
  union {
    float f;
    u32 u;
  } a = {px[5] + py[17]};
  return a.u;
}

u32 run_workload(u32 which, u32 rounds) {
  fill(which + 1);
  switch (which) {
    case 0: return hash(rounds);
    case 1: return compress(rounds);
    case 2: return calls(rounds);
    default: return maths(rounds);
  }
}
