/*
 * Puts plain C functions over one high-level DSP adapter and lends it the host's memory, time base
 * and interrupt through callbacks that get the engine as their context. The run, control and mail
 * functions do their adapter work inside guarded, which turns an exception into a zero result and
 * a set fault flag. Memory requests come back out through resolve, which checks bounds and informs
 * the host before it hands over a pointer. One engine can exist at a time, recorded in owner. A
 * mail from the CPU arrives as two 16-bit halves, and the high half waits here until the low half
 * sends both.
 */
#include "dsp/engine.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>

#include "dsp/adapter.hpp"
#include "dsp/log.hpp"

extern "C" struct GcnDspEngine {
  DspEngineHostContext host;
  FerrantDspAdapter* adapter;
  // High half of the CPU mail, kept until the low half is written. It lives outside the adapter's
  // state, so capture and restore carry it in their own header.
  u16 latched_high;
  u8 latched;
  u8 fault;
};

namespace {

constexpr u32 kAramSize = 0x1000000;
constexpr u32 kCoefSize = 4096;
constexpr u32 kLargestRun = 0x7FFFFFFF;
constexpr u32 kGuestPhysicalMask = 0x1FFFFFFF;
constexpr u32 kMem2Bit = 0x10000000;
constexpr u64 kLatchFlag = u64{1} << 48;
constexpr u64 kHeaderLimit = u64{1} << 49;

GcnDspEngine* owner = nullptr;

// Compares the handle with owner before reading through it, so a handle to an engine already
// destroyed is turned down without touching freed memory.
bool live(const GcnDspEngine* engine) { return engine != nullptr && engine == owner && engine->adapter != nullptr; }
bool usable(const GcnDspEngine* engine) { return live(engine) && engine->fault == 0; }

void report(const char* text) { Common::WriteOutputLine(fmt::format("[native-dsp-hle] {}", text)); }

[[noreturn]] void reject(GcnDspEngine* engine) {
  // The fault is set before the throw, so it stays recorded even if code between here and guarded
  // catches the exception.
  engine->fault = 1;
  throw std::runtime_error("DSP host memory observation/write rejected");
}

// Turns a guest address into a host pointer or throws; it never returns null. The address is first
// cut to its physical part, so 0x80003100 becomes offset 0x3100 in MEM1. On the Wii, 0x90000100
// becomes physical 0x10000100, whose MEM2 bit selects the second block at offset 0x100.
u8* resolve(GcnDspEngine* engine, u32 address, u32 length, bool write) {
  const u32 physical = address & kGuestPhysicalMask;
  u8* base = engine->host.mem1_base;
  u32 size = engine->host.mem1_size;
  u32 offset = physical;
  if (engine->host.wii && (address & kMem2Bit)) {
    base = engine->host.mem2_base;
    size = engine->host.mem2_size;
    offset = physical - kMem2Bit;
  }
  // The offset is compared with size first, so size - offset cannot wrap below zero. Adding offset
  // and length instead could overflow for a large length.
  if (base == nullptr || offset > size || size - offset < length) reject(engine);
  // The host gets the physical address, not the offset within the block. Both calls come before
  // the pointer is handed out, so a refusal by the host stops the access.
  if (!engine->host.prepare(engine->host.host, physical, length, write)) reject(engine);
  if (write && !engine->host.written(engine->host.host, physical, length)) reject(engine);
  return base + offset;
}

u8* write_pointer(void* context, u32 address, u32 length) {
  return resolve(static_cast<GcnDspEngine*>(context), address, length, true);
}
u8* read_pointer(void* context, u32 address, u32 length) {
  return resolve(static_cast<GcnDspEngine*>(context), address, length, false);
}
u64 timebase(void* context) {
  auto* engine = static_cast<GcnDspEngine*>(context);
  return engine->host.timebase(engine->host.host);
}
void interrupt(void* context) {
  auto* engine = static_cast<GcnDspEngine*>(context);
  engine->host.interrupt(engine->host.host);
}

// Runs one engine call; an error latches the fault and is reported once.
template <typename Body>
int guarded(GcnDspEngine* engine, Body&& body) {
  try {
    body();
  } catch (const std::exception& error) {
    engine->fault = 1;
    report(error.what());
    return 0;
  } catch (...) {
    engine->fault = 1;
    report("unknown error");
    return 0;
  }
  // A body that returns normally can still have failed, if a fault was latched and its exception
  // caught on the way.
  return engine->fault == 0 ? 1 : 0;
}

// High half of the CPU mailbox as the CPU reads it back. Once a high half has been written, its
// low 15 bits come from the latch, but bit 15 comes from the adapter's mailbox: latch 0xFACE with
// a peek of 0x00000000 reads as 0x7ACE.
u16 cpu_high(GcnDspEngine* engine, u32 peek) {
  if (!engine->latched) return static_cast<u16>(peek >> 16);
  return static_cast<u16>((engine->latched_high & 0x7FFF) | ((peek >> 16) & 0x8000));
}

bool host_context_valid(const DspEngineHostContext& c) {
  if (c.mem1_base == nullptr || c.mem1_size == 0 || c.aram_base == nullptr || c.aram_size != kAramSize) return false;
  if (c.wii && (c.mem2_base == nullptr || c.mem2_size == 0)) return false;
  // The coefficient image is either absent, with null pointer and zero size, or present at exactly
  // 4096 bytes; mixed forms are refused.
  if (!((c.coef_size == 0 && c.coef == nullptr) || (c.coef_size == kCoefSize && c.coef != nullptr))) return false;
  return c.prepare != nullptr && c.written != nullptr && c.timebase != nullptr && c.interrupt != nullptr;
}

}  // namespace

extern "C" {

GcnDspEngine* gcn_dsp_engine_create(const DspEngineHostContext* context) {
  if (context == nullptr || owner != nullptr || !host_context_valid(*context)) return nullptr;
  // The host context is copied, so the caller's struct need not outlive this call, but the memory
  // and callbacks it points to must outlive the engine.
  auto* engine = new (std::nothrow) GcnDspEngine{*context, nullptr, 0, 0, 0};
  if (engine == nullptr) return nullptr;
  try {
    engine->adapter = ferrant_dsp_adapter_create_hle_console(engine, write_pointer, context->aram_base, kAramSize,
                                                             timebase, interrupt, context->wii, read_pointer,
                                                             context->coef, context->coef_size);
    if (engine->adapter == nullptr || !ferrant_dsp_adapter_is_hle(engine->adapter) || engine->fault) {
      throw std::runtime_error("DSP HLE initialization failed");
    }
  } catch (const std::exception& error) {
    Common::WriteOutputLine(fmt::format("[native-dsp-hle] initialization: {}", error.what()));
    ferrant_dsp_adapter_destroy(engine->adapter);
    delete engine;
    return nullptr;
  }
  // Ownership is taken only once the adapter is ready, so a failed creation leaves room for
  // another attempt.
  owner = engine;
  return engine;
}

void gcn_dsp_engine_destroy(GcnDspEngine* engine) {
  if (!live(engine)) return;
  ferrant_dsp_adapter_destroy(engine->adapter);
  owner = nullptr;
  delete engine;
}

int gcn_dsp_engine_run(GcnDspEngine* engine, u32 cycles) {
  if (!usable(engine)) return 0;
  if (cycles == 0) return 1;
  return guarded(engine, [&] {
    u32 remaining = cycles;
    while (remaining > 0) {
      // The adapter takes a signed 32-bit count, so a larger request is split: 0xFFFFFFFF cycles
      // run as 0x7FFFFFFF, 0x7FFFFFFF and 1.
      const u32 chunk = remaining > kLargestRun ? kLargestRun : remaining;
      ferrant_dsp_adapter_run_cycles(engine->adapter, static_cast<s32>(chunk));
      remaining -= chunk;
      if (engine->fault) throw std::runtime_error("DSP HLE update failed");
    }
  });
}

int gcn_dsp_engine_read_control(GcnDspEngine* engine, u16* out) {
  if (out == nullptr || !usable(engine)) return 0;
  return guarded(engine, [&] { *out = ferrant_dsp_adapter_read_control(engine->adapter); });
}

int gcn_dsp_engine_write_control(GcnDspEngine* engine, u16 value) {
  if (!usable(engine)) return 0;
  return guarded(engine, [&] { ferrant_dsp_adapter_write_control(engine->adapter, value); });
}

int gcn_dsp_engine_read_mail(GcnDspEngine* engine, bool cpu_mailbox, bool low_half, u16* out) {
  if (out == nullptr || !usable(engine)) return 0;
  return guarded(engine, [&] {
    if (cpu_mailbox) {
      const u32 peek = ferrant_dsp_adapter_peek_cpu_mailbox(engine->adapter);
      *out = low_half ? static_cast<u16>(peek) : cpu_high(engine, peek);
    } else {
      // Only the low half of the DSP mailbox goes through the adapter's read call; the high half
      // is just peeked. A caller that wants the whole mail therefore reads the high half first.
      const u32 peek = ferrant_dsp_adapter_peek_dsp_mailbox(engine->adapter);
      *out = low_half ? ferrant_dsp_adapter_read_dsp_mailbox_low(engine->adapter) : static_cast<u16>(peek >> 16);
    }
  });
}

int gcn_dsp_engine_write_mail(GcnDspEngine* engine, bool low_half, u16 value) {
  if (!usable(engine)) return 0;
  // The high half alone reaches no microcode. Writing 0xFACE high and then 0x0010 low delivers the
  // single mail 0xFACE0010.
  if (!low_half) {
    engine->latched_high = value;
    engine->latched = 1;
    return 1;
  }
  return guarded(engine, [&] {
    const u32 mail = (static_cast<u32>(engine->latched_high) << 16) | value;
    ferrant_dsp_adapter_write_cpu_mailbox(engine->adapter, mail);
  });
}

u16 gcn_dsp_engine_peek_mail_high(GcnDspEngine* engine, bool cpu_mailbox) {
  if (!live(engine)) return 0;
  try {
    if (cpu_mailbox) return cpu_high(engine, ferrant_dsp_adapter_peek_cpu_mailbox(engine->adapter));
    return static_cast<u16>(ferrant_dsp_adapter_peek_dsp_mailbox(engine->adapter) >> 16);
  } catch (...) {
    return 0;
  }
}

int gcn_dsp_engine_update_pending(GcnDspEngine* engine) {
  // An unusable engine reports pending work, so zero is returned only by a working engine with
  // nothing to do.
  if (!usable(engine)) return 1;
  return ferrant_dsp_adapter_update_pending(engine->adapter) ? 1 : 0;
}

GcnDspEngineStats* gcn_dsp_engine_stats(GcnDspEngineStats* stats, GcnDspEngine* engine) {
  if (stats == nullptr) return nullptr;
  std::memset(stats, 0, sizeof(*stats));
  stats->provider = 1;
  stats->failed = usable(engine) ? 0 : 1;
  // A faulted engine that is still live also gets its control register read, so failed and control
  // can both be set.
  if (live(engine)) {
    try {
      stats->control = ferrant_dsp_adapter_read_control(engine->adapter);
    } catch (...) {
      stats->failed = 1;
    }
  }
  return stats;
}

int gcn_dsp_engine_capture(GcnDspEngine* engine, u8** block, u32* size) {
  if (block == nullptr || size == nullptr) return 0;
  *block = nullptr;
  *size = 0;
  if (!usable(engine)) return 0;
  u8* state = nullptr;
  u32 length = 0;
  try {
    length = ferrant_dsp_adapter_save_state(engine->adapter, &state);
  } catch (...) {
    std::free(state);
    return 0;
  }
  // The block is 8 bytes longer than the state, so a length above 0xFFFFFFF7 would overflow the
  // 32-bit size.
  if (length == 0 || length > 0xFFFFFFFFu - 8) {
    std::free(state);
    return 0;
  }
  auto* out = static_cast<u8*>(std::malloc(u64{length} + 8));
  if (out == nullptr) {
    std::free(state);
    return 0;
  }
  // Header layout: bits 0 to 31 hold the state length, 32 to 47 the latched high half, bit 48 the
  // latch flag. A state of 0x100 bytes with 0xFACE latched gives 0x0001FACE00000100, stored in
  // host byte order.
  const u64 header = u64{length} | (u64{engine->latched_high} << 32) | (engine->latched ? kLatchFlag : 0);
  std::memcpy(out, &header, sizeof(header));
  std::memcpy(out + 8, state, length);
  std::free(state);
  *block = out;
  *size = length + 8;
  return 1;
}

int gcn_dsp_engine_restore(GcnDspEngine* engine, const u8* block, u32 size) {
  if (!usable(engine) || block == nullptr || size < 8) return 0;
  u64 header;
  std::memcpy(&header, block, sizeof(header));
  const u32 length = static_cast<u32>(header);
  // The stored length must match the block exactly, and a header with a bit set above the latch
  // flag is refused. These checks run before the adapter is touched.
  if (length == 0 || length != size - 8 || header >= kHeaderLimit) return 0;

  // The current state is saved first, because a load that fails halfway may leave the adapter
  // partly overwritten.
  u8* backup = nullptr;
  u32 backup_length = 0;
  try {
    backup_length = ferrant_dsp_adapter_save_state(engine->adapter, &backup);
  } catch (...) {
    std::free(backup);
    return 0;
  }
  if (backup_length == 0) {
    std::free(backup);
    return 0;
  }
  bool loaded = false;
  try {
    loaded = ferrant_dsp_adapter_load_state(engine->adapter, block + 8, length) != 0;
  } catch (...) {
    loaded = false;
  }
  if (loaded) {
    // The latch is replaced only after the adapter took the state, so a failed restore leaves the
    // old latch in place.
    engine->latched_high = static_cast<u16>(header >> 32);
    engine->latched = (header & kLatchFlag) ? 1 : 0;
    std::free(backup);
    return 1;
  }
  // Put back the state from before the call; the fault latch records only a failure to do so.
  engine->fault = 0;
  bool restored = false;
  try {
    restored = ferrant_dsp_adapter_load_state(engine->adapter, backup, backup_length) != 0;
  } catch (...) {
    restored = false;
  }
  if (!restored) engine->fault = 1;
  std::free(backup);
  return 0;
}

}  // extern "C"
