// Special-purpose registers: the permission table, and moves with their side effects (decrementer,
// time base, locked-cache DMA). Page code stores the PC and the cycle count before either call and tests
// the pending-exception word after it.
#pragma once

#include "runtime/cpu_state.hpp"

// SPR numbers the rest of the runtime names.
inline constexpr u32 kSprXer = 1;
inline constexpr u32 kSprLr = 8;
inline constexpr u32 kSprCtr = 9;
inline constexpr u32 kSprDsisr = 18;
inline constexpr u32 kSprDar = 19;
inline constexpr u32 kSprDec = 22;
inline constexpr u32 kSprSdr1 = 25;
inline constexpr u32 kSprSrr0 = 26;
inline constexpr u32 kSprSrr1 = 27;
inline constexpr u32 kSprSprg0 = 272;
inline constexpr u32 kSprEar = 282;
inline constexpr u32 kSprTbl = 284;  // write form
inline constexpr u32 kSprTbu = 285;
inline constexpr u32 kSprPvr = 287;
inline constexpr u32 kSprGqr0 = 912;
inline constexpr u32 kSprHid2 = 920;
inline constexpr u32 kSprWpar = 921;
inline constexpr u32 kSprDmaU = 922;
inline constexpr u32 kSprDmaL = 923;
inline constexpr u32 kSprHid0 = 1008;
inline constexpr u32 kSprHid1 = 1009;
inline constexpr u32 kSprHid4 = 1011;
inline constexpr u32 kSprL2cr = 1017;
// Time base numbers of mftb.
inline constexpr u32 kTbrLower = 268;
inline constexpr u32 kTbrUpper = 269;

// HID2 bits.
inline constexpr u32 kHid2Lsqe = 1u << 31;  // quantised paired-single loads and stores
inline constexpr u32 kHid2Wpe = 1u << 30;   // write-gather pipe
inline constexpr u32 kHid2Pse = 1u << 29;   // paired singles
inline constexpr u32 kHid2Lce = 1u << 28;   // locked cache

u32 ppc_mfspr(CPUState* cpu, u32 spr, u32 cia);
void ppc_mtspr(CPUState* cpu, u32 spr, u32 value, u32 cia);
// mftb: the time base halves.
u32 ppc_mftb(CPUState* cpu, u32 tbr, u32 cia);
