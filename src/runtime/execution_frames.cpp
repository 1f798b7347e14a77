/*
 * Frames nest by keeping the outer guest pointer, depth and error in locals of the host call. An
 * unbacked store reads that state to choose between a recorded bus error, an unwinding guest fault
 * and a logged drop.
 */
#include "runtime/execution_frames.hpp"

#include <cstdio>

#include "runtime/exceptions.hpp"

namespace {

thread_local CPUState* t_current_guest = nullptr;

}  // namespace

CPUState* wii_current_guest() { return t_current_guest; }

bool wii_guest_execute(CPUState* cpu, GcnGuestWork work, void* context) {
  CPUState* const outer = t_current_guest;
  const u32 outer_depth = cpu->host_frame_depth;
  t_current_guest = cpu;
  // Guest work started from device code must fault as a guest, not record a bus error in the outer
  // host frame.
  cpu->host_frame_depth = 0;
  bool completed = true;
  try {
    work(cpu, context);
  } catch (const sablon::runtime::GuestDataFault&) {
    completed = false;
  }
  cpu->host_frame_depth = outer_depth;
  t_current_guest = outer;
  return completed;
}

bool wii_host_execute(CPUState* cpu, GcnHostWork work, void* frame) {
  CPUState* const outer = t_current_guest;
  const u8 outer_error = cpu->host_bus_error;
  t_current_guest = nullptr;
  cpu->host_frame_depth += 1;
  cpu->host_bus_error = 0;
  work(frame);
  const bool clean = cpu->host_bus_error == 0;
  cpu->host_frame_depth -= 1;
  // A nested call's error thus reaches only its own caller.
  cpu->host_bus_error = outer_error;
  t_current_guest = outer;
  return clean;
}

bool wii_host_bus_error(CPUState* cpu) {
  if (cpu == nullptr || cpu->host_frame_depth == 0) return false;
  cpu->host_bus_error = 1;
  return true;
}

namespace sablon::runtime {

void unbacked_store(CPUState* cpu, u32 address, u32 width, u32 cia) {
  if (wii_host_bus_error(cpu)) return;
  if (t_current_guest == cpu) {
    // Taken before the throw, so the PC is already at the vector when the frame returns false.
    gcn_raise_dsi(cpu, cia, address, true);
    throw GuestDataFault{address};
  }
  // A width of 4 bytes logs as write32.
  std::fprintf(stderr, "gcn mem: unbacked write%u at %08x pc=%08x\n", width * 8, address, cia);
}

}  // namespace sablon::runtime
