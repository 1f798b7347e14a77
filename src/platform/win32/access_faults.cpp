#include "platform/access_faults.hpp"

#include <windows.h>

#include <cstdint>

#include "platform/access_fault_sites.hpp"

namespace sablon::platform {

namespace {

// Turns the site into a jump to the slow way, the code's pages writable only meanwhile.
void rewrite(u8* site, const u8* slow) {
  DWORD old = 0;
  if (!VirtualProtect(site, kAccessSiteJumpSize, PAGE_EXECUTE_READWRITE, &old)) return;
  write_access_site_jump(site, slow);
  DWORD ignored = 0;
  VirtualProtect(site, kAccessSiteJumpSize, old, &ignored);
  FlushInstructionCache(GetCurrentProcess(), site, kAccessSiteJumpSize);
}

// First in line, so that an access site's fault is answered before any frame's handler sees it; any other
// exception goes on to them and to whatever the process had before.
LONG CALLBACK on_exception(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
  if (record.ExceptionCode != EXCEPTION_ACCESS_VIOLATION || record.NumberParameters < 2) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  // The second parameter of an access violation is the address the access reached for.
  CONTEXT& machine = *exception->ContextRecord;
  u8* const pc = reinterpret_cast<u8*>(machine.Rip);
  u8* site = nullptr;
  lock_site_rewrites();
  u8* const slow = access_fault_slow_way(pc, static_cast<std::uintptr_t>(record.ExceptionInformation[1]), site);
  if (slow != nullptr && site != nullptr) rewrite(site, slow);
  unlock_site_rewrites();
  if (slow == nullptr) return EXCEPTION_CONTINUE_SEARCH;
  machine.Rip = reinterpret_cast<DWORD64>(slow);
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

void install_access_fault_handler() { AddVectoredExceptionHandler(1, on_exception); }

}  // namespace sablon::platform
