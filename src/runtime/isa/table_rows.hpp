// Rows of the instruction table, as an X-macro: ROW(mnemonic, semantics, primary, extended, mask, flags).
#pragma once

// clang-format off
#define SABLON_INTEGER_ROWS(ROW)                                              \
  ROW("twi", op_twi, 3, 0, 0, kRaises)                                        \
  ROW("mulli", op_mulli, 7, 0, 0, 0)                                          \
  ROW("subfic", op_subfic, 8, 0, 0, kCarry)                                   \
  ROW("cmpli", op_cmpli, 10, 0, 0, 0)                                         \
  ROW("cmpi", op_cmpi, 11, 0, 0, 0)                                           \
  ROW("addic", op_addic, 12, 0, 0, kCarry)                                    \
  ROW("addic.", op_addic_rc, 13, 0, 0, kCarry)                                \
  ROW("addi", op_addi, 14, 0, 0, 0)                                           \
  ROW("addis", op_addis, 15, 0, 0, 0)                                         \
  ROW("rlwimi", op_rlwimi, 20, 0, 0, 0)                                       \
  ROW("rlwinm", op_rlwinm, 21, 0, 0, 0)                                       \
  ROW("rlwnm", op_rlwnm, 23, 0, 0, 0)                                         \
  ROW("ori", op_ori, 24, 0, 0, 0)                                             \
  ROW("oris", op_oris, 25, 0, 0, 0)                                           \
  ROW("xori", op_xori, 26, 0, 0, 0)                                           \
  ROW("xoris", op_xoris, 27, 0, 0, 0)                                         \
  ROW("andi.", op_andi_rc, 28, 0, 0, 0)                                       \
  ROW("andis.", op_andis_rc, 29, 0, 0, 0)                                     \
  ROW("cmp", op_cmp, 31, 0, 0x3FF, 0)                                         \
  ROW("tw", op_tw, 31, 4, 0x3FF, kRaises)                                     \
  ROW("subfc", op_subfc, 31, 8, 0x1FF, kCarry)                                \
  ROW("addc", op_addc, 31, 10, 0x1FF, kCarry)                                 \
  ROW("mulhwu", op_mulhwu, 31, 11, 0x1FF, 0)                                  \
  ROW("mfcr", op_mfcr, 31, 19, 0x3FF, 0)                                      \
  ROW("slw", op_slw, 31, 24, 0x3FF, 0)                                        \
  ROW("cntlzw", op_cntlzw, 31, 26, 0x3FF, 0)                                  \
  ROW("and", op_and, 31, 28, 0x3FF, 0)                                        \
  ROW("cmpl", op_cmpl, 31, 32, 0x3FF, 0)                                      \
  ROW("subf", op_subf, 31, 40, 0x1FF, 0)                                      \
  ROW("andc", op_andc, 31, 60, 0x3FF, 0)                                      \
  ROW("mulhw", op_mulhw, 31, 75, 0x1FF, 0)                                    \
  ROW("neg", op_neg, 31, 104, 0x1FF, 0)                                       \
  ROW("nor", op_nor, 31, 124, 0x3FF, 0)                                       \
  ROW("subfe", op_subfe, 31, 136, 0x1FF, kCarry)                              \
  ROW("adde", op_adde, 31, 138, 0x1FF, kCarry)                                \
  ROW("mtcrf", op_mtcrf, 31, 144, 0x3FF, 0)                                   \
  ROW("subfze", op_subfze, 31, 200, 0x1FF, kCarry)                            \
  ROW("addze", op_addze, 31, 202, 0x1FF, kCarry)                              \
  ROW("subfme", op_subfme, 31, 232, 0x1FF, kCarry)                            \
  ROW("addme", op_addme, 31, 234, 0x1FF, kCarry)                              \
  ROW("mullw", op_mullw, 31, 235, 0x1FF, 0)                                   \
  ROW("add", op_add, 31, 266, 0x1FF, 0)                                       \
  ROW("eqv", op_eqv, 31, 284, 0x3FF, 0)                                       \
  ROW("xor", op_xor, 31, 316, 0x3FF, 0)                                       \
  ROW("orc", op_orc, 31, 412, 0x3FF, 0)                                       \
  ROW("or", op_or, 31, 444, 0x3FF, 0)                                         \
  ROW("divwu", op_divwu, 31, 459, 0x1FF, 0)                                   \
  ROW("nand", op_nand, 31, 476, 0x3FF, 0)                                     \
  ROW("divw", op_divw, 31, 491, 0x1FF, 0)                                     \
  ROW("mcrxr", op_mcrxr, 31, 512, 0x3FF, kCarry)                              \
  ROW("srw", op_srw, 31, 536, 0x3FF, 0)                                       \
  ROW("sraw", op_sraw, 31, 792, 0x3FF, kCarry)                                \
  ROW("srawi", op_srawi, 31, 824, 0x3FF, kCarry)                              \
  ROW("extsh", op_extsh, 31, 922, 0x3FF, 0)                                   \
  ROW("extsb", op_extsb, 31, 954, 0x3FF, 0)

// Primary 19 is shared between these rows and rfi and isync in the system rows, so a new extended
// value must be free in both lists. The link bit is bit 0 of the word, outside bits 1-10, so one
// row serves both forms: 0x4E800020 and 0x4E800021 each give primary 19 and extended 16, which is
// bclr, and kLinks therefore says only that LR may be set. kBranch and kLinks are not part of
// kReachesOut. The condition register rows carry no flags because they change registers only.
#define SABLON_BRANCH_ROWS(ROW)                                               \
  ROW("bc", op_bc, 16, 0, 0, kBranch | kLinks)                                \
  ROW("b", op_b, 18, 0, 0, kBranch | kLinks)                                  \
  ROW("mcrf", op_mcrf, 19, 0, 0x3FF, 0)                                       \
  ROW("bclr", op_bclr, 19, 16, 0x3FF, kBranch | kLinks)                       \
  ROW("crnor", op_crnor, 19, 33, 0x3FF, 0)                                    \
  ROW("crandc", op_crandc, 19, 129, 0x3FF, 0)                                 \
  ROW("crxor", op_crxor, 19, 193, 0x3FF, 0)                                   \
  ROW("crnand", op_crnand, 19, 225, 0x3FF, 0)                                 \
  ROW("crand", op_crand, 19, 257, 0x3FF, 0)                                   \
  ROW("creqv", op_creqv, 19, 289, 0x3FF, 0)                                   \
  ROW("crorc", op_crorc, 19, 417, 0x3FF, 0)                                   \
  ROW("cror", op_cror, 19, 449, 0x3FF, 0)                                     \
  ROW("bcctr", op_bcctr, 19, 528, 0x3FF, kBranch | kLinks)

// Flags here decide what the page generator does after the instruction, so a missing one leaves a
// pending exception untested or lets a block run on past a context change. mtmsr and mtspr carry
// kEndsBlock while mfmsr and mfspr do not; isync and icbi end the block without raising. Semantics
// names repeat: four mnemonics share op_cache_hint and two share op_tlb, so only the mnemonic
// tells such rows apart. dcbz_l lies under primary 4 among the paired rows; the low five bits of
// 1014 are 22, a value that no paired row masked with 0x1F uses.
#define SABLON_SYSTEM_ROWS(ROW)                                               \
  ROW("hostcall", op_host_call, 1, 0, 0, kRaises | kEndsBlock)                \
  ROW("sc", op_sc, 17, 0, 0, kRaises | kEndsBlock)                            \
  ROW("rfi", op_rfi, 19, 50, 0x3FF, kRaises | kEndsBlock)                     \
  ROW("isync", op_isync, 19, 150, 0x3FF, kEndsBlock)                          \
  ROW("mfmsr", op_mfmsr, 31, 83, 0x3FF, kRaises)                              \
  ROW("mtmsr", op_mtmsr, 31, 146, 0x3FF, kRaises | kEndsBlock)                \
  ROW("mtsr", op_mtsr, 31, 210, 0x3FF, kRaises)                               \
  ROW("mtsrin", op_mtsrin, 31, 242, 0x3FF, kRaises)                           \
  ROW("mfspr", op_mfspr, 31, 339, 0x3FF, kRaises)                             \
  ROW("mftb", op_mftb, 31, 371, 0x3FF, kRaises)                               \
  ROW("mtspr", op_mtspr, 31, 467, 0x3FF, kRaises | kEndsBlock)                \
  ROW("mfsr", op_mfsr, 31, 595, 0x3FF, kRaises)                               \
  ROW("mfsrin", op_mfsrin, 31, 659, 0x3FF, kRaises)                           \
  ROW("sync", op_sync, 31, 598, 0x3FF, 0)                                     \
  ROW("eieio", op_eieio, 31, 854, 0x3FF, 0)                                   \
  ROW("dcbst", op_cache_hint, 31, 54, 0x3FF, 0)                               \
  ROW("dcbf", op_cache_hint, 31, 86, 0x3FF, 0)                                \
  ROW("dcbtst", op_cache_hint, 31, 246, 0x3FF, 0)                             \
  ROW("dcbt", op_cache_hint, 31, 278, 0x3FF, 0)                               \
  ROW("tlbie", op_tlb, 31, 306, 0x3FF, kRaises)                               \
  ROW("dcbi", op_dcbi, 31, 470, 0x3FF, kRaises)                               \
  ROW("tlbsync", op_tlb, 31, 566, 0x3FF, kRaises)                             \
  ROW("icbi", op_icbi, 31, 982, 0x3FF, kEndsBlock)                            \
  ROW("dcbz", op_dcbz, 31, 1014, 0x3FF, kRaises | kMemory)                    \
  ROW("dcbz_l", op_dcbz_l, 4, 1014, 0x3FF, kRaises | kMemory)

// Rows with mask 0 are chosen by the primary alone: 0x80030004 >> 26 is 32, so it is lwz whatever
// its lower bits hold. Indexed forms share primary 31 with the integer and system rows, where a
// mask of 0x1FF claims two values, as addc does with 10 and 522; a new row must avoid both. An
// update form lies 32 above its indexed form (lwzx 23, lwzux 55) and 1 above its displacement form
// (lwz 32, lwzu 33). Plain integer accesses have kMemory alone, which already puts them in
// kReachesOut; the floating-point ones add kFloat and kRaises.
#define SABLON_LOAD_STORE_ROWS(ROW)                                           \
  ROW("lwarx", op_lwarx, 31, 20, 0x3FF, kRaises | kMemory)                    \
  ROW("lwzx", op_lwzx, 31, 23, 0x3FF, kMemory)                                \
  ROW("lwzux", op_lwzux, 31, 55, 0x3FF, kMemory)                              \
  ROW("lbzx", op_lbzx, 31, 87, 0x3FF, kMemory)                                \
  ROW("lbzux", op_lbzux, 31, 119, 0x3FF, kMemory)                             \
  ROW("stwcx.", op_stwcx_rc, 31, 150, 0x3FF, kRaises | kMemory)               \
  ROW("stwx", op_stwx, 31, 151, 0x3FF, kMemory)                               \
  ROW("stwux", op_stwux, 31, 183, 0x3FF, kMemory)                             \
  ROW("stbx", op_stbx, 31, 215, 0x3FF, kMemory)                               \
  ROW("stbux", op_stbux, 31, 247, 0x3FF, kMemory)                             \
  ROW("lhzx", op_lhzx, 31, 279, 0x3FF, kMemory)                               \
  ROW("eciwx", op_eciwx, 31, 310, 0x3FF, kRaises | kMemory)                   \
  ROW("lhzux", op_lhzux, 31, 311, 0x3FF, kMemory)                             \
  ROW("lhax", op_lhax, 31, 343, 0x3FF, kMemory)                               \
  ROW("lhaux", op_lhaux, 31, 375, 0x3FF, kMemory)                             \
  ROW("sthx", op_sthx, 31, 407, 0x3FF, kMemory)                               \
  ROW("ecowx", op_ecowx, 31, 438, 0x3FF, kRaises | kMemory)                   \
  ROW("sthux", op_sthux, 31, 439, 0x3FF, kMemory)                             \
  ROW("lswx", op_lswx, 31, 533, 0x3FF, kMemory)                               \
  ROW("lwbrx", op_lwbrx, 31, 534, 0x3FF, kMemory)                             \
  ROW("lfsx", op_lfsx, 31, 535, 0x3FF, kFloat | kRaises | kMemory)            \
  ROW("lfsux", op_lfsux, 31, 567, 0x3FF, kFloat | kRaises | kMemory)          \
  ROW("lswi", op_lswi, 31, 597, 0x3FF, kMemory)                               \
  ROW("lfdx", op_lfdx, 31, 599, 0x3FF, kFloat | kRaises | kMemory)            \
  ROW("lfdux", op_lfdux, 31, 631, 0x3FF, kFloat | kRaises | kMemory)          \
  ROW("stswx", op_stswx, 31, 661, 0x3FF, kMemory)                             \
  ROW("stwbrx", op_stwbrx, 31, 662, 0x3FF, kMemory)                           \
  ROW("stfsx", op_stfsx, 31, 663, 0x3FF, kFloat | kRaises | kMemory)          \
  ROW("stfsux", op_stfsux, 31, 695, 0x3FF, kFloat | kRaises | kMemory)        \
  ROW("stswi", op_stswi, 31, 725, 0x3FF, kMemory)                             \
  ROW("stfdx", op_stfdx, 31, 727, 0x3FF, kFloat | kRaises | kMemory)          \
  ROW("stfdux", op_stfdux, 31, 759, 0x3FF, kFloat | kRaises | kMemory)        \
  ROW("lhbrx", op_lhbrx, 31, 790, 0x3FF, kMemory)                             \
  ROW("sthbrx", op_sthbrx, 31, 918, 0x3FF, kMemory)                           \
  ROW("stfiwx", op_stfiwx, 31, 983, 0x3FF, kFloat | kRaises | kMemory)        \
  ROW("lwz", op_lwz, 32, 0, 0, kMemory)                                       \
  ROW("lwzu", op_lwzu, 33, 0, 0, kMemory)                                     \
  ROW("lbz", op_lbz, 34, 0, 0, kMemory)                                       \
  ROW("lbzu", op_lbzu, 35, 0, 0, kMemory)                                     \
  ROW("stw", op_stw, 36, 0, 0, kMemory)                                       \
  ROW("stwu", op_stwu, 37, 0, 0, kMemory)                                     \
  ROW("stb", op_stb, 38, 0, 0, kMemory)                                       \
  ROW("stbu", op_stbu, 39, 0, 0, kMemory)                                     \
  ROW("lhz", op_lhz, 40, 0, 0, kMemory)                                       \
  ROW("lhzu", op_lhzu, 41, 0, 0, kMemory)                                     \
  ROW("lha", op_lha, 42, 0, 0, kMemory)                                       \
  ROW("lhau", op_lhau, 43, 0, 0, kMemory)                                     \
  ROW("sth", op_sth, 44, 0, 0, kMemory)                                       \
  ROW("sthu", op_sthu, 45, 0, 0, kMemory)                                     \
  ROW("lmw", op_lmw, 46, 0, 0, kRaises | kMemory)                             \
  ROW("stmw", op_stmw, 47, 0, 0, kRaises | kMemory)                           \
  ROW("lfs", op_lfs, 48, 0, 0, kFloat | kRaises | kMemory)                    \
  ROW("lfsu", op_lfsu, 49, 0, 0, kFloat | kRaises | kMemory)                  \
  ROW("lfd", op_lfd, 50, 0, 0, kFloat | kRaises | kMemory)                    \
  ROW("lfdu", op_lfdu, 51, 0, 0, kFloat | kRaises | kMemory)                  \
  ROW("stfs", op_stfs, 52, 0, 0, kFloat | kRaises | kMemory)                  \
  ROW("stfsu", op_stfsu, 53, 0, 0, kFloat | kRaises | kMemory)                \
  ROW("stfd", op_stfd, 54, 0, 0, kFloat | kRaises | kMemory)                  \
  ROW("stfdu", op_stfdu, 55, 0, 0, kFloat | kRaises | kMemory)
// clang-format on

// clang-format off
#define SABLON_FLOAT_ROWS(ROW)                                                \
  ROW("fdivs", op_fdivs, 59, 18, 0x1F, kFloat | kRaises | kArithmetic)        \
  ROW("fsubs", op_fsubs, 59, 20, 0x1F, kFloat | kRaises | kArithmetic)        \
  ROW("fadds", op_fadds, 59, 21, 0x1F, kFloat | kRaises | kArithmetic)        \
  ROW("fres", op_fres, 59, 24, 0x1F, kFloat | kRaises | kArithmetic)          \
  ROW("fmuls", op_fmuls, 59, 25, 0x1F, kFloat | kRaises | kArithmetic)        \
  ROW("fmsubs", op_fmsubs, 59, 28, 0x1F, kFloat | kRaises | kArithmetic)      \
  ROW("fmadds", op_fmadds, 59, 29, 0x1F, kFloat | kRaises | kArithmetic)      \
  ROW("fnmsubs", op_fnmsubs, 59, 30, 0x1F, kFloat | kRaises | kArithmetic)    \
  ROW("fnmadds", op_fnmadds, 59, 31, 0x1F, kFloat | kRaises | kArithmetic)    \
  ROW("fdiv", op_fdiv, 63, 18, 0x1F, kFloat | kRaises | kArithmetic)          \
  ROW("fsub", op_fsub, 63, 20, 0x1F, kFloat | kRaises | kArithmetic)          \
  ROW("fadd", op_fadd, 63, 21, 0x1F, kFloat | kRaises | kArithmetic)          \
  ROW("fsel", op_fsel, 63, 23, 0x1F, kFloat | kRaises)                        \
  ROW("fmul", op_fmul, 63, 25, 0x1F, kFloat | kRaises | kArithmetic)          \
  ROW("frsqrte", op_frsqrte, 63, 26, 0x1F, kFloat | kRaises | kArithmetic)    \
  ROW("fmsub", op_fmsub, 63, 28, 0x1F, kFloat | kRaises | kArithmetic)        \
  ROW("fmadd", op_fmadd, 63, 29, 0x1F, kFloat | kRaises | kArithmetic)        \
  ROW("fnmsub", op_fnmsub, 63, 30, 0x1F, kFloat | kRaises | kArithmetic)      \
  ROW("fnmadd", op_fnmadd, 63, 31, 0x1F, kFloat | kRaises | kArithmetic)      \
  ROW("fcmpu", op_fcmpu, 63, 0, 0x3FF, kFloat | kRaises | kArithmetic)        \
  ROW("frsp", op_frsp, 63, 12, 0x3FF, kFloat | kRaises | kArithmetic)         \
  ROW("fctiw", op_fctiw, 63, 14, 0x3FF, kFloat | kRaises | kArithmetic)       \
  ROW("fctiwz", op_fctiwz, 63, 15, 0x3FF, kFloat | kRaises | kArithmetic)     \
  ROW("fcmpo", op_fcmpo, 63, 32, 0x3FF, kFloat | kRaises | kArithmetic)       \
  ROW("mtfsb1", op_mtfsb1, 63, 38, 0x3FF, kFloat | kRaises)                   \
  ROW("fneg", op_fneg, 63, 40, 0x3FF, kFloat | kRaises)                       \
  ROW("mcrfs", op_mcrfs, 63, 64, 0x3FF, kFloat | kRaises)                     \
  ROW("mtfsb0", op_mtfsb0, 63, 70, 0x3FF, kFloat | kRaises)                   \
  ROW("fmr", op_fmr, 63, 72, 0x3FF, kFloat | kRaises)                         \
  ROW("mtfsfi", op_mtfsfi, 63, 134, 0x3FF, kFloat | kRaises)                  \
  ROW("fnabs", op_fnabs, 63, 136, 0x3FF, kFloat | kRaises)                    \
  ROW("fabs", op_fabs, 63, 264, 0x3FF, kFloat | kRaises)                      \
  ROW("mffs", op_mffs, 63, 583, 0x3FF, kFloat | kRaises)                      \
  ROW("mtfsf", op_mtfsf, 63, 711, 0x3FF, kFloat | kRaises)

// Three mask widths share primary 4, and they must not overlap. With 0x1F the upper five bits are
// a register field, so a row covers 32 of the 1024 values: 61 & 0x1F is 29, ps_madd. With 0x3F the
// upper four bits are operands and a row covers 16 values. The rows stay apart by their low five
// bits: full-mask rows have 0, 8 or 16, indexed quantised ones 6 or 7, and the 0x1F rows use other
// values. kQuantised comes with kPaired and kFloat, since all three enables are needed. No row
// here carries kArithmetic.
#define SABLON_PAIRED_ROWS(ROW)                                               \
  ROW("ps_cmpu0", op_ps_cmpu0, 4, 0, 0x3FF, kFloat | kPaired | kRaises)       \
  ROW("ps_cmpo0", op_ps_cmpo0, 4, 32, 0x3FF, kFloat | kPaired | kRaises)      \
  ROW("ps_neg", op_ps_neg, 4, 40, 0x3FF, kFloat | kPaired | kRaises)          \
  ROW("ps_cmpu1", op_ps_cmpu1, 4, 64, 0x3FF, kFloat | kPaired | kRaises)      \
  ROW("ps_mr", op_ps_mr, 4, 72, 0x3FF, kFloat | kPaired | kRaises)            \
  ROW("ps_cmpo1", op_ps_cmpo1, 4, 96, 0x3FF, kFloat | kPaired | kRaises)      \
  ROW("ps_nabs", op_ps_nabs, 4, 136, 0x3FF, kFloat | kPaired | kRaises)       \
  ROW("ps_abs", op_ps_abs, 4, 264, 0x3FF, kFloat | kPaired | kRaises)         \
  ROW("ps_merge00", op_ps_merge00, 4, 528, 0x3FF, kFloat | kPaired | kRaises) \
  ROW("ps_merge01", op_ps_merge01, 4, 560, 0x3FF, kFloat | kPaired | kRaises) \
  ROW("ps_merge10", op_ps_merge10, 4, 592, 0x3FF, kFloat | kPaired | kRaises) \
  ROW("ps_merge11", op_ps_merge11, 4, 624, 0x3FF, kFloat | kPaired | kRaises) \
  ROW("ps_sum0", op_ps_sum0, 4, 10, 0x1F, kFloat | kPaired | kRaises)         \
  ROW("ps_sum1", op_ps_sum1, 4, 11, 0x1F, kFloat | kPaired | kRaises)         \
  ROW("ps_muls0", op_ps_muls0, 4, 12, 0x1F, kFloat | kPaired | kRaises)       \
  ROW("ps_muls1", op_ps_muls1, 4, 13, 0x1F, kFloat | kPaired | kRaises)       \
  ROW("ps_madds0", op_ps_madds0, 4, 14, 0x1F, kFloat | kPaired | kRaises)     \
  ROW("ps_madds1", op_ps_madds1, 4, 15, 0x1F, kFloat | kPaired | kRaises)     \
  ROW("ps_div", op_ps_div, 4, 18, 0x1F, kFloat | kPaired | kRaises)           \
  ROW("ps_sub", op_ps_sub, 4, 20, 0x1F, kFloat | kPaired | kRaises)           \
  ROW("ps_add", op_ps_add, 4, 21, 0x1F, kFloat | kPaired | kRaises)           \
  ROW("ps_sel", op_ps_sel, 4, 23, 0x1F, kFloat | kPaired | kRaises)           \
  ROW("ps_res", op_ps_res, 4, 24, 0x1F, kFloat | kPaired | kRaises)           \
  ROW("ps_mul", op_ps_mul, 4, 25, 0x1F, kFloat | kPaired | kRaises)           \
  ROW("ps_rsqrte", op_ps_rsqrte, 4, 26, 0x1F, kFloat | kPaired | kRaises)     \
  ROW("ps_msub", op_ps_msub, 4, 28, 0x1F, kFloat | kPaired | kRaises)         \
  ROW("ps_madd", op_ps_madd, 4, 29, 0x1F, kFloat | kPaired | kRaises)         \
  ROW("ps_nmsub", op_ps_nmsub, 4, 30, 0x1F, kFloat | kPaired | kRaises)       \
  ROW("ps_nmadd", op_ps_nmadd, 4, 31, 0x1F, kFloat | kPaired | kRaises)       \
  ROW("psq_lx", op_psq_lx, 4, 6, 0x3F, kFloat | kPaired | kQuantised | kRaises | kMemory)   \
  ROW("psq_stx", op_psq_stx, 4, 7, 0x3F, kFloat | kPaired | kQuantised | kRaises | kMemory) \
  ROW("psq_lux", op_psq_lux, 4, 38, 0x3F, kFloat | kPaired | kQuantised | kRaises | kMemory) \
  ROW("psq_stux", op_psq_stux, 4, 39, 0x3F, kFloat | kPaired | kQuantised | kRaises | kMemory) \
  ROW("psq_l", op_psq_l, 56, 0, 0, kFloat | kPaired | kQuantised | kRaises | kMemory)       \
  ROW("psq_lu", op_psq_lu, 57, 0, 0, kFloat | kPaired | kQuantised | kRaises | kMemory)     \
  ROW("psq_st", op_psq_st, 60, 0, 0, kFloat | kPaired | kQuantised | kRaises | kMemory)     \
  ROW("psq_stu", op_psq_stu, 61, 0, 0, kFloat | kPaired | kQuantised | kRaises | kMemory)
// clang-format on
