/* Guest workloads that translated and interpreted runs must agree on: hashing, a small compressor,
   call-heavy code spread over pages, and single-precision arithmetic. */
#include "guest.h"

/* Data on pages of its own, so that its stores do not keep unbinding code pages. */
volatile u32 results[8] __attribute__((aligned(4096)));
static u8 buffer[8192] __attribute__((aligned(4096)));
static u8 packed[9000];

static u32 fnv1a(const u8* p, u32 n) {
  u32 h = 2166136261u;
  for (u32 i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

/* Run-length packing with literal runs. */
static u32 pack(const u8* in, u32 n, u8* out) {
  u32 o = 0;
  for (u32 i = 0; i < n;) {
    u32 run = 1;
    while (i + run < n && in[i + run] == in[i] && run < 127) ++run;
    if (run >= 3) {
      out[o++] = (u8)(0x80 | run);
      out[o++] = in[i];
      i += run;
    } else {
      u32 start = i, len = 0;
      while (i < n && len < 127 && !(i + 2 < n && in[i] == in[i + 1] && in[i] == in[i + 2])) ++i, ++len;
      out[o++] = (u8)len;
      for (u32 k = 0; k < len; ++k) out[o++] = in[start + k];
    }
  }
  return o;
}

__attribute__((noinline, aligned(4096))) static u32 leaf_a(u32 x) { return x * 3 + 1; }
__attribute__((noinline, aligned(4096))) static u32 leaf_b(u32 x) { return (x >> 1) ^ 0x5A5A; }
u32 spanning_loop(u32 rounds);
u32 carry_calls(u32 rounds);
__attribute__((noinline)) static u32 walk(u32 depth, u32 x) {
  if (depth == 0) return x;
  return walk(depth - 1, (x & 1) ? leaf_a(x) : leaf_b(x)) + depth;
}

static float dot(const float* a, const float* b, u32 n) {
  float s = 0.0f;
  for (u32 i = 0; i < n; ++i) s += a[i] * b[i];
  return s;
}

int main(void) {
  u32 seed = 12345;
  for (u32 i = 0; i < sizeof buffer; ++i) {
    seed = seed * 1103515245u + 12345u;
    buffer[i] = (seed >> 16) & 0xFF;
    if ((i & 255) < 64) buffer[i] = (u8)(i >> 8);
  }
  results[0] = fnv1a(buffer, sizeof buffer);
  results[1] = pack(buffer, sizeof buffer, packed);
  results[2] = fnv1a(packed, results[1]);
  results[3] = walk(200, 7);
  float a[64], b[64];
  for (u32 i = 0; i < 64; ++i) {
    a[i] = (float)i * 0.37f - 3.0f;
    b[i] = 1.0f / ((float)i + 0.5f);
  }
  float d = dot(a, b, 64);
  union {
    float f;
    u32 u;
  } bits = {d};
  results[4] = bits.u;
  results[5] = spanning_loop(40);
  results[6] = carry_calls(30);
  return (int)(results[0] ^ results[2] ^ results[3] ^ results[4] ^ results[5] ^ results[6]);
}

/* r3 rounds of carrying arithmetic around calls to two leaves on the same page, one before the caller and
   one after it, which neither read nor change the carry. Each leaf returns by a way out of the page while
   the carry that the caller set has not been stored by anything else, and the caller reads it after the
   call: set before the first call and clear before the second, so that the state's bit differs from it at
   one of them whatever the program left there. */
__asm__(
    ".text\n"
    "  .p2align 8\n"
    "carry_leaf_before:\n"
    "  addi 7, 7, 3\n"
    "  blr\n"
    ".globl carry_calls\n"
    "carry_calls:\n"
    "  mflr 0\n"
    "  mtctr 3\n"
    "  li 5, -1\n"
    "  li 6, 0\n"
    "  li 7, 0\n"
    "1:\n"
    "  addc 8, 5, 5\n"
    "  bl carry_leaf_after\n"
    "  adde 6, 6, 7\n"
    "  addic 9, 6, 0\n"
    "  bl carry_leaf_before\n"
    "  addze 6, 6\n"
    "  srawi 10, 6, 1\n"
    "  bdnz 1b\n"
    "  mtlr 0\n"
    "  mr 3, 6\n"
    "  blr\n"
    "carry_leaf_after:\n"
    "  xor 7, 7, 6\n"
    "  blr\n");

/* Never called by main: the tests enter it directly. A conditional branch that is not taken runs on
   into a word that decodes to nothing, which must raise the illegal instruction there. */
__asm__(
    ".text\n"
    ".globl branch_into_illegal\n"
    "branch_into_illegal:\n"
    "  cmpwi 3, 0\n"
    "  beq 1f\n"
    "  .long 0\n"
    "1:\n"
    "  li 3, 7\n"
    "  blr\n");

/* Branches that reach a word that decodes to nothing other than by running on into it: a jump
   forward, a jump back and a conditional return not taken. Each raises the illegal instruction at that
   word; r3 = 0 takes every branch. */
__asm__(
    ".text\n"
    ".globl jump_to_illegal\n"
    "jump_to_illegal:\n"
    "  li 4, 1\n"
    "  b 1f\n"
    "  blr\n"
    "1:\n"
    "  .long 0\n"
    "  blr\n"
    ".globl jump_back_to_illegal\n"
    "jump_back_to_illegal:\n"
    "  b 2f\n"
    "1:\n"
    "  .long 0\n"
    "2:\n"
    "  cmpwi 3, 0\n"
    "  beq 1b\n"
    "  blr\n"
    ".globl return_or_illegal\n"
    "return_or_illegal:\n"
    "  cmpwi 3, 0\n"
    "  bnelr\n"
    "  .long 0\n"
    "  blr\n");

/* Never called by main either: stores r4, r4 + 1, ... to the word at r3, r5 times, in one loop. */
__asm__(
    ".text\n"
    ".globl store_loop\n"
    "store_loop:\n"
    "  mtctr 5\n"
    "1:\n"
    "  stw 4, 0(3)\n"
    "  addi 4, 4, 1\n"
    "  bdnz 1b\n"
    "  blr\n");

/* Never called by main either: one store of r4 to r3, then a loop of r5 rounds in a block of its own. A
   store to a device takes its slow way and ends its block: the loop after it must not run on there. */
__asm__(
    ".text\n"
    ".globl store_then_loop\n"
    "store_then_loop:\n"
    "  mtctr 5\n"
    "  stw 4, 0(3)\n"
    "1:\n"
    "  addi 6, 6, 1\n"
    "  bdnz 1b\n"
    "  blr\n");

/* Never called by main either: r5 times, reads the device word at r3 and writes a running sum to the
   word after it, with arithmetic on both sides of each access inside the one loop block. */
__asm__(
    ".text\n"
    ".globl device_loop\n"
    "device_loop:\n"
    "  mtctr 5\n"
    "1:\n"
    "  addi 9, 6, 1\n"
    "  lwz 7, 0(3)\n"
    "  add 6, 9, 7\n"
    "  rlwinm 8, 6, 3, 0, 31\n"
    "  stw 6, 4(3)\n"
    "  xor 10, 10, 8\n"
    "  add 10, 10, 9\n"
    "  bdnz 1b\n"
    "  blr\n");

/* The same with double words: a floating-point load and store of eight bytes each round, the load first
   in one loop and the store first in the other (the access after a slow one in a block runs on the
   interpreter, so each loop takes the page's slow way of its first access). */
__asm__(
    ".text\n"
    ".globl device_double_loop\n"
    "device_double_loop:\n"
    "  mtctr 5\n"
    "1:\n"
    "  lfd 1, 0(3)\n"
    "  stfd 1, 8(3)\n"
    "  addi 6, 6, 1\n"
    "  bdnz 1b\n"
    "  blr\n"
    ".globl device_single_loop\n"
    "device_single_loop:\n"
    "  mtctr 5\n"
    "1:\n"
    "  lfs 1, 0(3)\n"
    "  fadds 2, 1, 1\n"
    "  stfs 2, 8(3)\n"
    "  addi 6, 6, 1\n"
    "  bdnz 1b\n"
    "  blr\n"
    ".globl device_double_store_loop\n"
    "device_double_store_loop:\n"
    "  mtctr 5\n"
    "1:\n"
    "  stfd 1, 8(3)\n"
    "  lfd 1, 0(3)\n"
    "  addi 6, 6, 1\n"
    "  bdnz 1b\n"
    "  blr\n");

/* D-form accesses of every width, integer and floating-point, plain and with update, and X-forms with a
   constant in either register, each through a base register of its own (r10 to r12, r14 to r24, r27 to
   r29), whose sum with the displacement the test may take past 4 GiB, to wrap round to low memory. */
__asm__(
    ".text\n"
    ".globl wrapping_accesses\n"
    "wrapping_accesses:\n"
    "  lwz 4, 0x7ff0(10)\n"
    "  lhz 5, 0x7ff4(11)\n"
    "  lha 6, 0x7ff6(12)\n"
    "  lbz 7, 0x7ff7(14)\n"
    "  addi 4, 4, 1\n"
    "  stw 4, 0x7fe0(15)\n"
    "  sth 5, 0x7fe4(16)\n"
    "  stb 7, 0x7fe6(17)\n"
    "  lfd 1, 0x7fd0(18)\n"
    "  lfs 2, 0x7fd8(19)\n"
    "  stfd 1, 0x7fc0(20)\n"
    "  stfs 2, 0x7fc8(21)\n"
    "  lwzu 8, 0x7f00(22)\n"
    "  stwu 4, 0x10(23)\n"
    "  lbzu 9, 0x7fff(24)\n"
    "  li 25, 0x7ff0\n"
    "  lwbrx 26, 25, 27\n"
    "  stwbrx 26, 28, 25\n"
    "  lbzx 31, 25, 29\n"
    "  blr\n");

/* D-form accesses with negative displacements, each through a base register of its own (r10 to r12, r14
   to r19), whose sum the test may take below 0, to wrap round to the top of the address space: loads of
   every width, plain and with update, then a store, whose fault there is a data fault. */
__asm__(
    ".text\n"
    ".globl accesses_below\n"
    "accesses_below:\n"
    "  lwz 4, -0x8000(10)\n"
    "  lhz 5, -0x7ff4(11)\n"
    "  lha 6, -0x7ff2(12)\n"
    "  lbz 7, -0x7801(14)\n"
    "  lfd 1, -0x7800(15)\n"
    "  lfs 2, -0x7700(16)\n"
    "  lwzu 8, -0x7600(17)\n"
    "  lbzu 9, -0x7500(18)\n"
    "  lwz 3, -4(19)\n"
    "  blr\n"
    ".globl store_below\n"
    "store_below:\n"
    "  addi 5, 5, 1\n"
    "  stw 5, -8(4)\n"
    "  addi 5, 5, 1\n"
    "  blr\n");

/* Compares of each kind, each followed by a branch on its field's less or greater bit, taken or not:
   r5 collects the branches not taken, and mfcr the fields. */
__asm__(
    ".text\n"
    ".globl compare_branches\n"
    "compare_branches:\n"
    "  li 5, 0\n"
    "  cmpw 3, 4\n"
    "  blt 1f\n"
    "  ori 5, 5, 1\n"
    "1:\n"
    "  cmplw 1, 3, 4\n"
    "  bgt 1, 2f\n"
    "  ori 5, 5, 2\n"
    "2:\n"
    "  cmpwi 2, 3, -5\n"
    "  bge 2, 3f\n"
    "  ori 5, 5, 4\n"
    "3:\n"
    "  cmplwi 3, 4, 7\n"
    "  ble 3, 4f\n"
    "  ori 5, 5, 8\n"
    "4:\n"
    "  cmpw 4, 4, 3\n"
    "  bgt 4, 5f\n"
    "  ori 5, 5, 16\n"
    "5:\n"
    "  mfcr 6\n"
    "  blr\n");

/* A loop of a device read and write for the one test that counts access faults: code of its own, whose
   access sites no other test meets. */
__asm__(
    ".text\n"
    ".globl device_fault_loop\n"
    "device_fault_loop:\n"
    "  mtctr 5\n"
    "1:\n"
    "  lwz 7, 0(3)\n"
    "  add 6, 6, 7\n"
    "  stw 6, 4(3)\n"
    "  bdnz 1b\n"
    "  blr\n");

/* The same over a loop of three blocks, entered only at its first: the device read decides whether the
   middle block, with a device write of its own, runs; the last block writes again and branches back. */
__asm__(
    ".text\n"
    ".globl device_branching_loop\n"
    "device_branching_loop:\n"
    "  mtctr 5\n"
    "1:\n"
    "  lwz 7, 0(3)\n"
    "  addi 9, 7, 1\n"
    "  andi. 8, 7, 1\n"
    "  beq 2f\n"
    "  stw 9, 4(3)\n"
    "  addi 6, 6, 3\n"
    "  xor 10, 10, 9\n"
    "2:\n"
    "  add 6, 6, 9\n"
    "  rlwinm 8, 6, 5, 0, 31\n"
    "  stw 8, 4(3)\n"
    "  add 10, 10, 8\n"
    "  bdnz 1b\n"
    "  blr\n");

/* The same with XER's carry bit live across both accesses: set before the read, used and set again
   after it, set before the write and used after it. */
__asm__(
    ".text\n"
    ".globl device_carry_loop\n"
    "device_carry_loop:\n"
    "  mtctr 5\n"
    "1:\n"
    "  addc 9, 6, 7\n"
    "  lwz 7, 0(3)\n"
    "  adde 6, 9, 7\n"
    "  srawi 8, 6, 3\n"
    "  stw 6, 4(3)\n"
    "  addze 10, 10\n"
    "  add 10, 10, 8\n"
    "  bdnz 1b\n"
    "  blr\n");

/* Never called by main either: each runs an instruction after which the processor must look at its state
   again (isync after a store that patches the page's next instruction with the word in r5, at the address
   in r6; mtmsr with r9 as the new MSR, asking it to doze), then more of the page. */
__asm__(
    ".text\n"
    ".globl patch_and_sync\n"
    "patch_and_sync:\n"
    "  addi 7, 7, 1\n"
    ".globl patch_and_sync_store\n"
    "patch_and_sync_store:\n"
    "  stw 5, 0(6)\n"
    "  isync\n"
    ".globl patch_and_sync_target\n"
    "patch_and_sync_target:\n"
    "  li 3, 1\n"
    "  blr\n"
    ".globl doze_and_go_on\n"
    "doze_and_go_on:\n"
    "  addi 7, 7, 1\n"
    ".globl doze_and_go_on_request\n"
    "doze_and_go_on_request:\n"
    "  mtmsr 9\n"
    "  addi 3, 3, 1\n"
    "  blr\n");

/* Never called by main either: r5 rounds of single-precision arithmetic whose result is stored to the
   device word at r3, so that the store's slow way leaves the loop with the arithmetic's effect on the FPSCR
   still pending, and the interpreter runs the rest of the round. */
__asm__(
    ".text\n"
    ".globl device_float_store_loop\n"
    "device_float_store_loop:\n"
    "  mtctr 5\n"
    "1:\n"
    "  fadds 1, 1, 1\n"
    "  stfs 1, 8(3)\n"
    "  addi 6, 6, 1\n"
    "  bdnz 1b\n"
    "  blr\n");

/* Never called by main either: a whole page of zero words, as the padding between two sections may be.
   Not one of its words decodes, so every entry raises the illegal instruction at once. */
__asm__(
    ".text\n"
    ".balign 4096\n"
    ".globl zero_page\n"
    "zero_page:\n"
    "  .fill 1024, 4, 0\n");

/* A loop whose first three words end one page and whose branch back lies on the next: each time round,
   the next page's branch enters the first page at a word that the first page's own code only runs on
   into. The page before it is straight code up to there. */
__asm__(
    ".text\n"
    ".balign 4096\n"
    "  .fill 1018, 4, 0x60000000\n"
    ".globl spanning_loop\n"
    "spanning_loop:\n"
    "  li 5, 0\n"
    "  mtctr 3\n"
    "  li 4, 0\n"
    ".globl spanning_loop_head\n"
    "spanning_loop_head:\n"
    "  addi 4, 4, 1\n"
    "  add 5, 5, 4\n"
    "  slwi 6, 5, 1\n"
    "  xor 5, 5, 6\n"
    "  bdnz spanning_loop_head\n"
    "  mr 3, 5\n"
    "  blr\n");

/* Never called by main either, and entered at every word by the tests: the low and high words of 32 x 32
   products, a page's pair of which share one multiply, beside the cases that must not share one (an
   operand written between them or by the first, a block start between them, an overflow form). */
__asm__(
    ".text\n"
    ".globl wide_products\n"
    "wide_products:\n"
    "  mullw 5, 3, 4\n"
    "  addi 7, 3, 1\n"
    "  mulhwu 6, 4, 3\n"
    "  mulhwu 8, 9, 10\n"
    "  addi 9, 9, 4\n"
    "  mullw 11, 9, 10\n"
    "  mullw 9, 9, 10\n"
    "  mulhwu 12, 9, 10\n"
    "  mulhwu. 13, 14, 15\n"
    "  mullw. 14, 15, 14\n"
    "  cmpw 14, 13\n"
    "  mullw 16, 17, 18\n"
    "  b 1f\n"
    "1:\n"
    "  mulhwu 19, 17, 18\n"
    "  mullwo 20, 21, 22\n"
    "  mulhwu 23, 21, 22\n"
    "  mulhwu 24, 25, 26\n"
    "  lmw 25, 0(1)\n"
    "  mullw 27, 25, 26\n"
    "  blr\n");

/* Never called by main either: a compare, then the host call (primary opcode 1), whose handler may change
   any register, then a carrying add, a compare into CR7 (which copies XER's summary overflow) and a branch
   on CR0, which read what the handler left. */
__asm__(
    ".text\n"
    ".globl host_call_flags\n"
    "host_call_flags:\n"
    "  cmpwi 3, 0\n"
    "  li 4, 0\n"
    "  .long 0x04000000\n"
    "  addze 4, 4\n"
    "  cmpwi 7, 4, 1\n"
    "  beq 1f\n"
    "  li 5, 1\n"
    "1:\n"
    "  blr\n");

/* Never called by main either: single-precision arithmetic, then the host call, whose handler reads the
   FPSCR and may change it and the floating-point registers, then arithmetic on what the handler left. */
__asm__(
    ".text\n"
    ".globl float_around_host_call\n"
    "float_around_host_call:\n"
    "  fadds 4, 1, 2\n"
    "  .long 0x04000000\n"
    "  frsp 3, 3\n"
    "  fadds 5, 4, 3\n"
    "  b 1f\n"
    "1:\n"
    "  blr\n");

/* Never called by main either: integer compares set CR0 and CR1, then a paired-single compare into CR0,
   an ordered compare into CR1 or a record-form sum. Given a signalling NaN with the invalid-operation
   exception enabled, each raises, the compares after setting their field. */
__asm__(
    ".text\n"
    ".globl raise_after_ps_cmpo0\n"
    "raise_after_ps_cmpo0:\n"
    "  cmpwi 0, 3, 0\n"
    "  cmpwi 1, 3, 0\n"
    "  ps_cmpo0 0, 1, 2\n"
    "  blr\n"
    ".globl raise_after_fcmpo\n"
    "raise_after_fcmpo:\n"
    "  cmpwi 0, 3, 0\n"
    "  cmpwi 1, 3, 0\n"
    "  fcmpo 1, 1, 2\n"
    "  blr\n"
    ".globl raise_after_fadd_rc\n"
    "raise_after_fadd_rc:\n"
    "  cmpwi 0, 3, 0\n"
    "  cmpwi 1, 3, 0\n"
    "  fadd. 3, 1, 2\n"
    "  blr\n");

/* Never called by main either: roundings to single, which a page leaves pending, with a move after one, a
   compare of the other's result and a conversion, all in runs of the FPSCR in the page's local, the FPSCR
   read back after each run and stored through r3; and a record form. */
__asm__(
    ".text\n"
    ".globl round_compare_convert\n"
    "round_compare_convert:\n"
    "  frsp 2, 1\n"
    "  fmr 4, 2\n"
    "  mffs 7\n"
    "  stfd 7, 0(3)\n"
    "  frsp 6, 1\n"
    "  fcmpu 1, 6, 3\n"
    "  fctiwz 5, 4\n"
    "  mffs 8\n"
    "  stfd 8, 8(3)\n"
    "  stfd 5, 16(3)\n"
    "  frsp. 9, 1\n"
    "  blr\n");

/* Never called by main either: a compare of a rounding's result, which settles what the rounding left
   pending but for FPCC, and the FPSCR read back at once, before anything sets FI and FR again. */
__asm__(
    ".text\n"
    ".globl round_then_compare\n"
    "round_then_compare:\n"
    "  frsp 6, 1\n"
    "  fcmpu 1, 6, 3\n"
    "  mffs 8\n"
    "  stfd 8, 0(3)\n"
    "  blr\n");

/* Never called by main either: a block of floating-point work that runs on into a loop whose head needs
   MSR[FP] again, and a block start inside the loop after more of it. */
__asm__(
    ".text\n"
    ".globl fp_block_then_loop\n"
    "fp_block_then_loop:\n"
    "  fmr 4, 1\n"
    "  mtctr 4\n"
    "1:\n"
    "  fadd 4, 4, 2\n"
    "  cmpwi 4, 0\n"
    "  fmul 5, 4, 2\n"
    "  beq 2f\n"
    "  fsub 5, 5, 1\n"
    "2:\n"
    "  fmr 6, 5\n"
    "  bdnz 1b\n"
    "  blr\n");

/* Never called by main either: a page of its own holding one routine of floating-point work, long enough
   that one test of MSR[FP] at its first floating-point instruction covers all of it. */
__asm__(
    ".text\n"
    ".balign 4096\n"
    ".globl fp_routine_page\n"
    "fp_routine_page:\n"
    "  addi 5, 3, 1\n"
    ".rept 7\n"
    "  fadd 4, 1, 2\n"
    "  fmul 5, 4, 2\n"
    "  fsub 6, 5, 1\n"
    "  fadd 7, 6, 4\n"
    "  fmul 8, 7, 2\n"
    "  fsub 9, 8, 5\n"
    ".endr\n"
    "  blr\n"
    ".balign 4096\n");

/* Never called by main either: floating-point work in a loop of r4 rounds, around a load and a store through
   r3 (RAM, or nothing there), with compares and conversions after results that set FPSCR bits of their
   own, and a record form. */
__asm__(
    ".text\n"
    ".globl float_run_loop\n"
    "float_run_loop:\n"
    "  mtctr 4\n"
    "1:\n"
    "  fmadds 4, 1, 2, 3\n"
    "  fsubs 5, 4, 2\n"
    "  lfs 6, 0(3)\n"
    "  fmuls 7, 5, 6\n"
    "  fcmpu 2, 7, 1\n"
    "  fadd 8, 7, 1\n"
    "  frsp 9, 8\n"
    "  fctiwz 10, 9\n"
    "  stfd 10, 8(3)\n"
    "  fdivs 11, 9, 2\n"
    "  fnmsubs 12, 11, 2, 3\n"
    "  fmr 1, 12\n"
    "  fadds. 13, 12, 6\n"
    "  fmul 2, 2, 6\n"
    "  fctiwz 14, 2\n"
    "  fcmpu 3, 2, 2\n"
    "  bdnz 1b\n"
    "  blr\n");

/* Never called by main either: a loop without end of one block, whose first instruction is single-precision
   arithmetic. */
__asm__(
    ".text\n"
    ".globl float_spin\n"
    "float_spin:\n"
    "  fadds 1, 1, 2\n"
    "  b float_spin\n");

/* Never called by main either: a loop of r4 rounds whose arithmetic stays in its common case, with the
   FPSCR read back after a double-precision sum that follows single-precision arithmetic and after a
   conversion that follows a rounding of a negative value, and stored through r3. */
__asm__(
    ".text\n"
    ".globl float_sums_loop\n"
    "float_sums_loop:\n"
    "  mtctr 4\n"
    "1:\n"
    "  fmadds 4, 1, 2, 3\n"
    "  fadd 5, 4, 3\n"
    "  mffs 6\n"
    "  fmuls 7, 4, 2\n"
    "  fneg 8, 7\n"
    "  frsp 8, 8\n"
    "  fctiwz 9, 8\n"
    "  mffs 10\n"
    "  fadds 1, 4, 2\n"
    "  stfd 6, 0(3)\n"
    "  bdnz 1b\n"
    "  blr\n");

/* Never called by main either: a loop of r4 rounds of fused single-precision products whose sums, as
   doubles, drop nothing when rounded to single, each with the FPSCR read back after it. Entered under
   three names, with inputs that make the sums exact (fused_sums_exact) or make the first sum's double
   its larger term alone, the addend lost in its rounding (fused_sums_lost_addend) or the product
   (fused_sums_lost_product). */
__asm__(
    ".text\n"
    ".globl fused_sums_exact\n"
    ".globl fused_sums_lost_addend\n"
    ".globl fused_sums_lost_product\n"
    "fused_sums_exact:\n"
    "fused_sums_lost_addend:\n"
    "fused_sums_lost_product:\n"
    "  mtctr 4\n"
    "1:\n"
    "  fmadds 4, 1, 2, 3\n"
    "  mffs 13\n"
    "  fmadds 5, 1, 7, 2\n"
    "  mffs 14\n"
    "  fnmsubs 6, 1, 2, 3\n"
    "  mffs 15\n"
    "  bdnz 1b\n"
    "  blr\n");

/* Never called by main either: a loop of r4 rounds of single-precision differences, each with the FPSCR read
   back after it: of f1 and f3, and of the product of f1 and f2 and f3, whose doubles are exact, drop bits that
   a single keeps or drop f3 whole (as their inputs choose); then fused sums of products of singles that frsp
   made, with f7 (any double) and with one of those singles as the addend. */
__asm__(
    ".text\n"
    ".globl single_differences\n"
    "single_differences:\n"
    "  mtctr 4\n"
    "1:\n"
    "  fsubs 4, 1, 3\n"
    "  mffs 13\n"
    "  fmsubs 5, 1, 2, 3\n"
    "  mffs 14\n"
    "  fnmsubs 6, 1, 2, 3\n"
    "  mffs 15\n"
    "  frsp 8, 1\n"
    "  frsp 9, 2\n"
    "  fmadds 10, 8, 9, 7\n"
    "  mffs 16\n"
    "  fmadds 11, 8, 9, 8\n"
    "  mffs 17\n"
    "  bdnz 1b\n"
    "  blr\n");

/* Never called by main either: a loop of r4 rounds that turns r6, counting up, into a double as compilers do
   (the integer with its sign bit flipped as the low word of a double of 2^52, less f9, 2^52 + 2^31), takes
   a difference of zero after a rounding and adds f12 (-f9) to the same double as a record form, reads the
   FPSCR back, then makes the conversion again after single-precision arithmetic whose FPSCR is still to be
   set and reads the FPSCR back again, and once more after a product and the conversion of f18 to an integer
   (from 1.75 down by f23, 0.75, in each round: rounding up, exact, down, to even and negative), then takes
   the difference of f21 (an infinity) with itself. */
__asm__(
    ".text\n"
    ".globl float_converts_loop\n"
    "float_converts_loop:\n"
    "  mtctr 4\n"
    "  lis 0, 0x4330\n"
    "  stw 0, 8(3)\n"
    "1:\n"
    "  xoris 5, 6, 0x8000\n"
    "  stw 5, 12(3)\n"
    "  lfd 7, 8(3)\n"
    "  fsub 8, 7, 9\n"
    "  frsp 13, 3\n"
    "  fsub 14, 13, 13\n"
    "  fadd. 11, 7, 12\n"
    "  mffs 10\n"
    "  stfd 10, 16(3)\n"
    "  fmadds 4, 1, 2, 3\n"
    "  fsub 15, 7, 9\n"
    "  mffs 16\n"
    "  stfd 16, 24(3)\n"
    "  fmuls 20, 1, 2\n"
    "  fctiw 17, 18\n"
    "  mffs 19\n"
    "  stfd 19, 40(3)\n"
    "  stfd 14, 32(3)\n"
    "  fsub 22, 21, 21\n"
    "  fsub 18, 18, 23\n"
    "  addi 6, 6, 1\n"
    "  bdnz 1b\n"
    "  blr\n");

/* Never called by main either: single-precision arithmetic, then a load from r3 and a store after it (RAM,
   a device, or nothing there) with no arithmetic after them in the block, then the arithmetic's FPSCR read
   back in a block of its own. */
__asm__(
    ".text\n"
    ".globl float_then_access\n"
    "float_then_access:\n"
    "  fmadds 4, 1, 2, 3\n"
    "  fmuls 5, 4, 2\n"
    "  lwz 6, 0(3)\n"
    "  stw 6, 4(3)\n"
    "  b 1f\n"
    "1:\n"
    "  mffs 7\n"
    "  stfd 7, 8(3)\n"
    "  blr\n");

/* Never called by main either: a single-precision quotient whose enabled exception (invalid or zero divide,
   with MSR taking no floating-point exceptions) keeps its target's old value, which holds more bits than a
   single; then a move to the FPSCR that disables the exception, and single-precision arithmetic on that
   value and on a single, all in one block. */
__asm__(
    ".text\n"
    ".globl float_after_kept_target\n"
    "float_after_kept_target:\n"
    "  frsp 4, 3\n"
    "  fdivs 1, 6, 7\n"
    "  mtfsfi 6, 0\n"
    "  fadds 5, 1, 4\n"
    "  b 1f\n"
    "1:\n"
    "  blr\n");

/* Never called by main either: a loop of r4 rounds whose single-precision results are written again in their
   block (so that the page owes their second halves until the last write): a load through r3 (RAM, or nothing
   there) while one is owed, a move and a paired-single merge that read what the arithmetic left, and a
   quotient by zero while two are owed, which leaves the common case (and where the exception is enabled,
   keeps its target). */
__asm__(
    ".text\n"
    ".globl owed_halves_loop\n"
    "owed_halves_loop:\n"
    "  mtctr 4\n"
    "1:\n"
    "  fmadds 4, 1, 2, 3\n"
    "  lfs 5, 0(3)\n"
    "  fmuls 4, 4, 2\n"
    "  fadds 5, 5, 4\n"
    "  fmr 6, 5\n"
    "  fmsubs 5, 5, 2, 3\n"
    "  ps_merge10 7, 5, 4\n"
    "  fadds 8, 1, 2\n"
    "  fadds 9, 8, 3\n"
    "  fdivs 8, 1, 0\n"
    "  fmuls 9, 9, 2\n"
    "  bdnz 1b\n"
    "  blr\n");

/* Never called by main either: a single-precision result stored through r3 (RAM, or nothing there) while its
   second half is owed, then written again. */
__asm__(
    ".text\n"
    ".globl owed_half_store\n"
    "owed_half_store:\n"
    "  fmadds 4, 1, 2, 3\n"
    "  stfs 4, 4(3)\n"
    "  fmuls 4, 4, 2\n"
    "  blr\n");

/* Never called by main either: a single-precision result and a single loaded through r3 (RAM, or nothing
   there: the load's slow way), whose second halves are owed, then a move to the FPSCR that enables the inexact
   exception, which its XX has (taken where MSR takes floating-point exceptions), before both are written
   again. */
__asm__(
    ".text\n"
    ".globl owed_half_raise\n"
    "owed_half_raise:\n"
    "  fmadds 4, 1, 2, 3\n"
    "  lfs 5, 0(3)\n"
    "  mtfsb1 28\n"
    "  fmuls 4, 4, 2\n"
    "  fadds 5, 5, 4\n"
    "  blr\n");

/* Never called by main either: a single loaded from RAM whose second half is owed, then written by a quotient
   by zero (kept from its target where the exception is enabled), and a quotient by zero whose own second half
   would be owed, then a store through r3 (RAM, or nothing there) before it is written again. */
__asm__(
    ".text\n"
    ".globl owed_half_withheld\n"
    "owed_half_withheld:\n"
    "  lis 10, 0x8020\n"
    "  lfs 8, 0(10)\n"
    "  fdivs 8, 1, 0\n"
    "  fdivs 9, 1, 0\n"
    "  stfs 1, 4(3)\n"
    "  fadds 9, 1, 2\n"
    "  blr\n");

/* Never called by main either: a single-precision result whose second half is owed, then a move to the FPSCR
   that enables the zero-divide exception, after which a quotient by zero leaves the common case (and raises
   it, where MSR takes floating-point exceptions) before the result is written again. */
__asm__(
    ".text\n"
    ".globl owed_half_bail\n"
    "owed_half_bail:\n"
    "  fmadds 4, 1, 2, 3\n"
    "  mtfsb1 27\n"
    "  fdivs 8, 1, 0\n"
    "  fmuls 4, 4, 2\n"
    "  blr\n");

/* Never called by main either: sums the words from r4 on into r6 and stores each sum from r3 on, r5 of
   them, counting in r7 and mixing into r10, the values that each round hands to the next kept in host
   registers by the page. Two copies, each with access sites of its own: the first for stores that run past
   memory, one of which faults in the middle of the loop (after which its site takes the slow way for
   good), the second for stores that stay in RAM. */
#define SUM_LOOP(name)        \
  ".globl " name "\n" name    \
  ":\n"                       \
  "  mtctr 5\n"               \
  "1:\n"                      \
  "  lwz 8, 0(4)\n"           \
  "  add 6, 6, 8\n"           \
  "  stw 6, 0(3)\n"           \
  "  addi 7, 7, 1\n"          \
  "  rlwinm 9, 6, 7, 0, 31\n" \
  "  xor 10, 10, 9\n"         \
  "  addi 3, 3, 4\n"          \
  "  addi 4, 4, 4\n"          \
  "  bdnz 1b\n"               \
  "  blr\n"
__asm__(".text\n" SUM_LOOP("fault_loop") SUM_LOOP("carry_loop"));

/* Never called by main either: sums the words from r4 on as a 64-bit value into r7:r6, and into r11 the
   borrow of each word less one (zero words borrow), storing each sum's two words from r3 on, r5 rounds:
   the carry goes from one word of the sum to the next and round the loop, which the page then holds as a
   word of its own. Two copies, as above. */
#define WIDE_SUM_LOOP(name) \
  ".globl " name "\n" name  \
  ":\n"                     \
  "  mtctr 5\n"             \
  "1:\n"                    \
  "  lwz 8, 0(4)\n"         \
  "  addc 6, 6, 8\n"        \
  "  addze 7, 7\n"          \
  "  stw 6, 0(3)\n"         \
  "  addic 9, 8, -1\n"      \
  "  subfe 10, 9, 8\n"      \
  "  adde 11, 11, 10\n"     \
  "  stw 7, 4(3)\n"         \
  "  subfc 12, 8, 6\n"      \
  "  addme 12, 12\n"        \
  "  addi 3, 3, 8\n"        \
  "  addi 4, 4, 4\n"        \
  "  bdnz 1b\n"             \
  "  blr\n"
__asm__(".text\n" WIDE_SUM_LOOP("wide_fault_loop") WIDE_SUM_LOOP("wide_sum_loop"));

/* Never called by main either: the same kind of sum, with registers that a round writes again across its
   accesses, as a hash's rounds do (r8 three times, across a load and both stores; r9 across the first store):
   the page holds such values in locals up to their last write, and a store that faults or a deadline between
   finds them in the state all the same. Two copies, as above. */
#define WIDE_AGAIN_LOOP(name) \
  ".globl " name "\n" name    \
  ":\n"                       \
  "  mtctr 5\n"               \
  "1:\n"                      \
  "  lwz 8, 0(4)\n"           \
  "  lwz 9, 4(4)\n"           \
  "  addc 8, 8, 6\n"          \
  "  stw 8, 0(3)\n"           \
  "  adde 9, 9, 7\n"          \
  "  stw 9, 4(3)\n"           \
  "  xor 8, 8, 9\n"           \
  "  add 6, 6, 8\n"           \
  "  addze 7, 7\n"            \
  "  addi 3, 3, 8\n"          \
  "  addi 4, 4, 4\n"          \
  "  bdnz 1b\n"               \
  "  blr\n"
__asm__(".text\n" WIDE_AGAIN_LOOP("wide_again_fault_loop") WIDE_AGAIN_LOOP("wide_again_loop"));

/* Never called by main either: 64-bit arithmetic in 32-bit pairs, as a hash's rounds make it: a word pair
   loaded little-endian through r4, multiplied by the pair (r11, r10) (three mullw, a mulhwu and two adds),
   added to the pair (r6, r7) with addc and adde, rotated left by 31 (two shifts and two rlwimi), one half
   stored below the stack and loaded back; each round first stores the pair as the last one left it through
   r3, so that a store that faults finds that round's carry. The page runs whole rounds of it with the pairs
   as 64-bit values. Two copies, as above. */
#define PAIR_LOOP(name)       \
  ".globl " name "\n" name    \
  ":\n"                       \
  "  mtctr 5\n"               \
  "1:\n"                      \
  "  stw 6, 0(3)\n"           \
  "  stw 7, 4(3)\n"           \
  "  lwbrx 8, 0, 4\n"         \
  "  li 12, 4\n"              \
  "  lwbrx 9, 12, 4\n"        \
  "  mullw 12, 8, 11\n"       \
  "  mullw 0, 10, 9\n"        \
  "  add 0, 0, 12\n"          \
  "  mulhwu 12, 8, 10\n"      \
  "  mullw 8, 8, 10\n"        \
  "  add 9, 0, 12\n"          \
  "  addc 7, 7, 8\n"          \
  "  adde 6, 6, 9\n"          \
  "  srwi 8, 6, 1\n"          \
  "  rlwimi 8, 7, 31, 0, 0\n" \
  "  srwi 9, 7, 1\n"          \
  "  rlwimi 9, 6, 31, 0, 0\n" \
  "  stw 8, -16(1)\n"         \
  "  mr 6, 9\n"               \
  "  lwz 7, -16(1)\n"         \
  "  addi 3, 3, 8\n"          \
  "  addi 4, 4, 8\n"          \
  "  bdnz 1b\n"               \
  "  blr\n"
__asm__(".text\n" PAIR_LOOP("pair_fault_loop") PAIR_LOOP("pair_loop"));

/* Never called by main either: rounds of pairs that load a double word through r3, store a word across
   the middle of it (two bytes into each of its words) and load the double word again, adding it to the
   pair (r6, r7). */
__asm__(
    ".text\n"
    ".globl pair_overlap_loop\n"
    "pair_overlap_loop:\n"
    "  mtctr 5\n"
    "1:\n"
    "  lwz 8, 0(3)\n"
    "  lwz 9, 4(3)\n"
    "  stw 6, 2(3)\n"
    "  lwz 10, 0(3)\n"
    "  lwz 12, 4(3)\n"
    "  addc 7, 7, 12\n"
    "  adde 6, 6, 10\n"
    "  xor 0, 8, 9\n"
    "  addi 3, 3, 8\n"
    "  bdnz 1b\n"
    "  blr\n");

/* Never called by main either: a loop whose compares and record form set CR7, CR0 and CR6 every round, the
   page keeping those fields apart from the rest of the condition register, with the whole register read
   (mfcr) and written by field (mtcrf) inside the loop, a bit set from two of them (cror), a load through r3
   and a store through r7 (RAM, or nothing there: a data fault), a branch on a kept field inside the loop, and ways out
   at its end and from its middle. */
__asm__(
    ".text\n"
    ".globl cr_field_loop\n"
    "cr_field_loop:\n"
    "  mtctr 4\n"
    "  li 6, 0\n"
    "1:\n"
    "  lwz 8, 0(3)\n"
    "  cmpw 7, 8, 5\n"
    "  add. 9, 8, 6\n"
    "  cmplw 6, 6, 4\n"
    "  mfcr 10\n"
    "  xor 11, 11, 10\n"
    "  stw 11, 0(7)\n"
    "  blt 7, 2f\n"
    "  addi 5, 5, 3\n"
    "2:\n"
    "  cror 25, 28, 2\n"
    "  beq 0, 3f\n"
    "  addi 6, 6, 1\n"
    "  mtcrf 0x02, 6\n"
    "  bdnz 1b\n"
    "  blr\n"
    "3:\n"
    "  mfcr 12\n"
    "  blr\n");

/* Never called by main either: two loops in one page that keep condition register fields, with every other
   way to the fields inside them: a store conditional (CR0) after its load reserved, mcrxr into a kept field
   after mtxer set XER, mcrf from a kept field to one that is not and back, a bit of a kept field set from
   two others (crxor), a branch on a bit of a field that is not kept, word stores through r3 and r5 (RAM, a
   device or nothing), and a way out of the first loop straight into the second. */
__asm__(
    ".text\n"
    ".globl cr_route_loop\n"
    "cr_route_loop:\n"
    "  mtctr 4\n"
    "  li 9, 0\n"
    "1:\n"
    "  lwarx 8, 0, 3\n"
    "  addi 8, 8, 1\n"
    "  stwcx. 8, 0, 3\n"
    "  mtxer 6\n"
    "  cmplw 2, 9, 4\n"
    "  mcrxr 5\n"
    "  mfcr 10\n"
    "  cmpwi 5, 8, 6\n"
    "  mcrf 3, 5\n"
    "  mcrf 4, 1\n"
    "  crxor 21, 0, 9\n"
    "  stw 9, 0(5)\n"
    "  xor 10, 10, 9\n"
    "  stw 10, 4(3)\n"
    "  bc 12, 13, 2f\n"
    "  addi 9, 9, 1\n"
    "2:\n"
    "  beq 5, 4f\n"
    "  bdnz 1b\n"
    "  li 11, 0\n"
    "4:\n"
    "  cmpwi 1, 11, 1\n"
    "  addic. 11, 11, -1\n"
    "  mfcr 12\n"
    "  stw 12, 8(3)\n"
    "  bgt 1, 4b\n"
    "  blr\n");

/* One of two functions that call each other down to the depth in r4, each with its own work on r3 on its
   way back. */
#define MUTUAL_CALLER(name, other, work)                                   \
  ".globl " #name "\n" #name                                               \
  ":\n  cmpwi 4, 0\n  beqlr\n  stwu 1, -16(1)\n  mflr 0\n  stw 0, 20(1)\n" \
  "  addi 4, 4, -1\n  bl " #other "\n  lwz 0, 20(1)\n" work "  addi 1, 1, 16\n  mtlr 0\n  blr\n"

/* Never called by main either: calls from page to page. ping and pong, each alone at the start of a page,
   call each other down to the depth in r4 and work r3 over on their way back; ping_entry, on the other
   page, calls ping down to a depth of 2 first, so that both pages are bound by the second call.
   yield_caller, called from the other page twice by yield_entry, calls yield_callee there, which stores r3
   at the address in r4: first r7's, then r4's as yield_entry found it. patched_caller, called from
   the other page (patch_entry), so that its page has a way in there, calls patching_callee there, which
   writes the word in r5 to the address in r6 before it returns: first to r7's, then over the word after
   that call, in the caller's page. With a NaN in f1 the callee's sum leaves its common case, and the
   interpreter runs the block, the store and the return with it, which go back to the caller without
   leaving the call. callee_patch_entry calls patched_callee on the other page twice and returns the sum of
   what it returned: between the calls it writes the word in r5 to the address in r6 (patched_callee's
   first word) and calls other_callee there, so that the page is bound again, where its new bytes match a
   translation, before the second call. */
__asm__(
    ".text\n"
    ".balign 4096\n"
    MUTUAL_CALLER(ping, pong, "  mulli 3, 3, 3\n  addi 3, 3, 1\n")
    ".globl yield_caller\n"
    "yield_caller:\n"
    "  mflr 8\n"
    "  bl yield_callee\n"
    "  addi 3, 3, 1\n"
    "  mtlr 8\n"
    "  blr\n"
    ".globl patched_caller\n"
    "patched_caller:\n"
    "  mflr 8\n"
    "  bl patching_callee\n"
    ".globl patched_caller_return\n"
    "patched_caller_return:\n"
    "  li 3, 1\n"
    "  mtlr 8\n"
    "  blr\n"
    ".globl patched_callee\n"
    "patched_callee:\n"
    "  li 3, 1\n"
    "  blr\n"
    ".globl other_callee\n"
    "other_callee:\n"
    "  blr\n"
    ".balign 4096\n"
    MUTUAL_CALLER(pong, ping, "  xori 3, 3, 0x55\n")
    ".globl ping_entry\n"
    "ping_entry:\n"
    "  mflr 9\n"
    "  mr 10, 4\n"
    "  li 4, 2\n"
    "  bl ping\n"
    "  mr 4, 10\n"
    "  bl ping\n"
    "  mtlr 9\n"
    "  blr\n"
    ".globl yield_entry\n"
    "yield_entry:\n"
    "  mflr 9\n"
    "  mr 10, 4\n"
    "  mr 4, 7\n"
    "  bl yield_caller\n"
    "  mr 4, 10\n"
    "  bl yield_caller\n"
    "  mtlr 9\n"
    "  blr\n"
    ".globl yield_callee\n"
    "yield_callee:\n"
    "  stw 3, 0(4)\n"
    "  blr\n"
    ".globl patch_entry\n"
    "patch_entry:\n"
    "  mflr 9\n"
    "  mr 10, 6\n"
    "  mr 6, 7\n"
    "  bl patched_caller\n"
    "  mr 6, 10\n"
    "  bl patched_caller\n"
    "  mtlr 9\n"
    "  blr\n"
    ".globl patching_callee\n"
    "patching_callee:\n"
    "  fadds 2, 1, 1\n"
    "  stw 5, 0(6)\n"
    "  blr\n"
    ".globl callee_patch_entry\n"
    "callee_patch_entry:\n"
    "  mflr 9\n"
    "  bl patched_callee\n"
    "  mr 11, 3\n"
    "  stw 5, 0(6)\n"
    "  bl other_callee\n"
    "  bl patched_callee\n"
    "  add 3, 3, 11\n"
    "  mtlr 9\n"
    "  blr\n");

/* Never called by main: r3 rounds of a loop whose head ends one page and whose way back lies on the next,
   whose first words the first page runs as its own code. In round r8 a store on the first page, and in
   round r10 one on the second, write r6 over the word at r7 (rewritten_span_patched, on the second page,
   which adds 1 to r5); each round stores r4 at r12, stepping r12 by 4, and adds f2 to f1 in single
   precision. The branch on the first page goes to the second page's first word. */
__asm__(
    ".text\n"
    ".balign 4096\n"
    "  .fill 1016, 4, 0x60000000\n"
    ".globl rewritten_span\n"
    "rewritten_span:\n"
    "  li 4, 0\n"
    "  li 5, 0\n"
    "  mtctr 3\n"
    ".globl rewritten_span_head\n"
    "rewritten_span_head:\n"
    "  addi 4, 4, 1\n"
    "  cmpw 4, 8\n"
    "  bne 1f\n"
    "  stw 6, 0(7)\n"
    "  nop\n"
    "1:\n"
    "  cmpw 4, 10\n"
    "  bne 2f\n"
    "  stw 6, 0(7)\n"
    "2:\n"
    "  stw 4, 0(12)\n"
    "  addi 12, 12, 4\n"
    "  fadds 1, 1, 2\n"
    ".globl rewritten_span_patched\n"
    "rewritten_span_patched:\n"
    "  addi 5, 5, 1\n"
    "  bdnz rewritten_span_head\n"
    "  mr 3, 5\n"
    "  blr\n");

/* Never called by main either: what a block knows of the registers that hold singles where it begins. A loop
   of r5 rounds rounds f1 and f3 to single at its head; its other blocks, which only the page's own code reaches,
   know so, but for the one after a call to singles_callee, on the next page, which the head's branch past
   the call reaches as well as the call's way back. The callee moves f4 (given a double with more bits than
   a single) into f1, and the sum after the call rounds it once. With r3 = 1 the call is skipped, with 2 the
   sum after the next branch. */
__asm__(
    ".text\n"
    ".balign 4096\n"
    ".globl singles_across_blocks\n"
    "singles_across_blocks:\n"
    "  mflr 9\n"
    "  mtctr 5\n"
    "1:\n"
    "  frsp 1, 1\n"
    "  frsp 3, 3\n"
    "  fadds 6, 1, 1\n"
    "  cmpwi 3, 1\n"
    "  beq 2f\n"
    "  bl singles_callee\n"
    "2:\n"
    "  fadds 7, 1, 3\n"
    "  cmpwi 3, 2\n"
    "  beq 3f\n"
    "  fadds 8, 7, 7\n"
    "3:\n"
    "  fadds 10, 7, 3\n"
    "  bdnz 1b\n"
    "  mtlr 9\n"
    "  blr\n"
    ".balign 4096\n"
    ".globl singles_callee\n"
    "singles_callee:\n"
    "  fmr 1, 4\n"
    "  blr\n");

/* Never called by main either: constants that a loop takes as singles, tested where the loop is entered.
   Each of r6 rounds calls singles_widen, on the next page, then multiplies f21 by f20 (both rounded to single
   before the first round) r5 times into f2 and sums the products in f3. With r4 = 1 the callee leaves f4 in
   f20 instead, a double with more bits than a single, whose product this processor takes with frC rounded
   first; singles_guarded_head is the inner loop's head, for an entry there. */
__asm__(
    ".text\n"
    ".balign 4096\n"
    ".globl singles_guarded\n"
    "singles_guarded:\n"
    "  mflr 9\n"
    "  frsp 20, 20\n"
    "  frsp 21, 21\n"
    "1:\n"
    "  bl singles_widen\n"
    "  mtctr 5\n"
    ".globl singles_guarded_head\n"
    "singles_guarded_head:\n"
    "  fmuls 2, 21, 20\n"
    "  fadds 3, 3, 2\n"
    "  bdnz singles_guarded_head\n"
    "  addic. 6, 6, -1\n"
    "  bne 1b\n"
    "  mtlr 9\n"
    "  blr\n"
    ".balign 4096\n"
    ".globl singles_widen\n"
    "singles_widen:\n"
    "  cmpwi 4, 1\n"
    "  bnelr\n"
    "  fmr 20, 4\n"
    "  blr\n");

/* Never called by main either: a loop whose compares and record form are read only by the branches after
   them in their own blocks, so that it holds CR0 and CR7 as compares' differences. Each of r4 rounds loads
   the next word after r3 and compares it with r8 signed into CR0 and unsigned into CR7, and ands it with r6
   into CR0; the branches count what they saw in r11 and r12. */
__asm__(
    ".text\n"
    ".globl cr_difference_loop\n"
    "cr_difference_loop:\n"
    "  mtctr 4\n"
    "1:\n"
    "  lwzu 9, 4(3)\n"
    "  cmpw 9, 8\n"
    "  blt 2f\n"
    "  addi 11, 11, 1\n"
    "2:\n"
    "  cmplw 7, 9, 8\n"
    "  bgt 7, 3f\n"
    "  addi 12, 12, 1\n"
    "3:\n"
    "  and. 10, 9, 6\n"
    "  beq 4f\n"
    "  addi 11, 11, 16\n"
    "4:\n"
    "  bdnz 1b\n"
    "  blr\n");

/* Never called by main either: the same form of loop with an o-form between a compare and the branch on it,
   which sets XER[SO] in the round where r3, climbing by r6, passes the largest word: CR7 keeps the SO that
   the compare found. */
__asm__(
    ".text\n"
    ".globl cr_difference_so_loop\n"
    "cr_difference_so_loop:\n"
    "  mtctr 4\n"
    "1:\n"
    "  cmpw 7, 3, 5\n"
    "  addo 3, 3, 6\n"
    "  blt 7, 2f\n"
    "  addi 11, 11, 1\n"
    "2:\n"
    "  bdnz 1b\n"
    "  blr\n");

/* Never called by main either: skip_entry calls skip_callee, alone on a page of its own, three times in a
   loop, and each time the callee returns to the word after the one after the call, which it makes LR's: r3
   adds 2 a round and skips the 1. (The first call binds the callee's page, so that the next run as host
   calls.) */
__asm__(
    ".text\n"
    ".balign 4096\n"
    ".globl skip_entry\n"
    "skip_entry:\n"
    "  mflr 9\n"
    "  li 3, 0\n"
    "  li 10, 3\n"
    "  mtctr 10\n"
    "1:\n"
    "  bl skip_callee\n"
    "  addi 3, 3, 1\n"
    "  addi 3, 3, 2\n"
    "  bdnz 1b\n"
    "  mtlr 9\n"
    "  blr\n"
    ".balign 4096\n"
    ".globl skip_callee\n"
    "skip_callee:\n"
    "  mflr 11\n"
    "  addi 11, 11, 4\n"
    "  mtlr 11\n"
    "  blr\n"
    ".balign 4096\n");

/* Never called by main either: single-precision arithmetic under rounding toward zero, which the page
   hands to the interpreter with the rest of its block, a store in that block of the word in r5 over the word
   at r6 (bail_then_patch_loop, in the loop after it, or bail_then_patch_after, past the loop), a loop of r4
   rounds, and the word past it. */
__asm__(
    ".text\n"
    ".balign 4096\n"
    ".globl bail_then_patch\n"
    "bail_then_patch:\n"
    "  mtfsfi 7, 1\n"
    "  fadds 1, 2, 3\n"
    "  stw 5, 0(6)\n"
    "  mtctr 4\n"
    "1:\n"
    ".globl bail_then_patch_loop\n"
    "bail_then_patch_loop:\n"
    "  addi 7, 7, 1\n"
    "  cmpw 7, 8\n"
    "  bdnz 1b\n"
    ".globl bail_then_patch_after\n"
    "bail_then_patch_after:\n"
    "  li 3, 1\n"
    "  mtfsfi 7, 0\n"
    "  blr\n");

/* Never called by main either: host calls whose handler stores the word in r5 over the word at r6, in
   their own page (host_call_patch_after, the word after the call) or in a page that called theirs
   (host_call_patch_back, the word the call comes back to). */
__asm__(
    ".text\n"
    ".balign 4096\n"
    ".globl host_call_patch\n"
    "host_call_patch:\n"
    "  .long 0x04000000\n"
    ".globl host_call_patch_after\n"
    "host_call_patch_after:\n"
    "  li 3, 1\n"
    "  blr\n"
    ".globl host_call_patch_caller\n"
    "host_call_patch_caller:\n"
    "  mflr 12\n"
    "  bl host_call_patch_callee\n"
    ".globl host_call_patch_back\n"
    "host_call_patch_back:\n"
    "  li 3, 1\n"
    "  mtlr 12\n"
    "  blr\n"
    ".balign 4096\n"
    "host_call_patch_callee:\n"
    "  .long 0x04000000\n"
    "  blr\n"
    ".balign 4096\n");
