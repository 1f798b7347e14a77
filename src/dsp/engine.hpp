// The DSP engine: the plain functions through which the machine's DSP interface creates the audio DSP,
// runs it, reaches its control register and mailboxes, takes its statistics and snapshots it. Behind it
// sits one high-level adapter. Anything that fails inside latches a fault, after which every call but
// destroy, stats and the mailbox peek refuses.
#pragma once

#include "base/types.hpp"

extern "C" {

struct DspEngineHostContext {
  u8* mem1_base;
  u32 mem1_size;
  u8* aram_base;
  u32 aram_size;  // must be 0x1000000
  const u8* irom;
  u32 irom_size;  // 8192 or 0; carried, not used by the high-level engine
  const u8* coef;
  u32 coef_size;  // 0 with no image, 4096 with one
  void* host;
  bool (*prepare)(void* host, u32 address, u32 length, bool write);
  bool (*written)(void* host, u32 address, u32 length);
  u64 (*timebase)(void* host);
  void (*interrupt)(void* host);
  u8* mem2_base;
  u32 mem2_size;
  u8 wii;
};

struct GcnDspEngineStats {
  u64 native_count;
  u64 interpreter_count;
  u64 miss_count;
  u64 fourth_count;
  u32 provider;
  u32 failed;
  u16 reserved;
  u16 control;
};

struct GcnDspEngine;

GcnDspEngine* gcn_dsp_engine_create(const DspEngineHostContext* context);
void gcn_dsp_engine_destroy(GcnDspEngine* engine);
int gcn_dsp_engine_run(GcnDspEngine* engine, u32 cycles);
int gcn_dsp_engine_read_control(GcnDspEngine* engine, u16* out);
int gcn_dsp_engine_write_control(GcnDspEngine* engine, u16 value);
int gcn_dsp_engine_read_mail(GcnDspEngine* engine, bool cpu_mailbox, bool low_half, u16* out);
int gcn_dsp_engine_write_mail(GcnDspEngine* engine, bool low_half, u16 value);
u16 gcn_dsp_engine_peek_mail_high(GcnDspEngine* engine, bool cpu_mailbox);
int gcn_dsp_engine_update_pending(GcnDspEngine* engine);
GcnDspEngineStats* gcn_dsp_engine_stats(GcnDspEngineStats* stats, GcnDspEngine* engine);
// The snapshot, in a block from malloc that the caller frees.
int gcn_dsp_engine_capture(GcnDspEngine* engine, u8** block, u32* size);
int gcn_dsp_engine_restore(GcnDspEngine* engine, const u8* block, u32 size);

}  // extern "C"
