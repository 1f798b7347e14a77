#include "platform/access_faults.hpp"

#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace sablon::platform {

namespace {

// The ranges are read in the handler, which takes no lock: a slot's size is published after its start,
// and a removed slot's start is cleared first.
struct Range {
  std::atomic<std::uintptr_t> begin{0};
  std::atomic<std::size_t> size{0};
};
constexpr std::size_t kRanges = 64;
Range g_ranges[kRanges];
std::mutex g_ranges_mutex;

std::atomic<u64> g_taken{0};
std::atomic<u64> g_rewritten{0};

struct sigaction g_previous_segv;
std::uintptr_t g_host_page = 4096;

bool in_range(std::uintptr_t address) {
  for (const Range& range : g_ranges) {
    const std::uintptr_t begin = range.begin.load(std::memory_order_acquire);
    if (begin != 0 && address - begin < range.size.load(std::memory_order_acquire)) return true;
  }
  return false;
}

// Turns the marker into `jmp rel32` to the slow way. The three bytes after the jump are never reached.
bool rewrite(u8* marker, const u8* slow) {
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(marker) & ~(g_host_page - 1);
  const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(marker) + kAccessSiteMarkerSize - 1) & ~(g_host_page - 1);
  const std::size_t length = last - first + g_host_page;
  void* const pages = reinterpret_cast<void*>(first);
  if (::mprotect(pages, length, PROT_READ | PROT_WRITE | PROT_EXEC) != 0) return false;
  u8 jump[5] = {0xE9};
  const auto distance = static_cast<std::int32_t>(slow - (marker + sizeof jump));
  std::memcpy(jump + 1, &distance, sizeof distance);
  std::memcpy(marker, jump, sizeof jump);
  ::mprotect(pages, length, PROT_READ | PROT_EXEC);
  return true;
}

// Hands a fault that is not an access site's to the handler that was there before, or to the default
// action: the faulting instruction runs again on return and faults once more, this time to it.
void pass_on(int signal, siginfo_t* info, void* context) {
  const struct sigaction& previous = g_previous_segv;
  if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
    previous.sa_sigaction(signal, info, context);
    return;
  }
  if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler != nullptr) {
    previous.sa_handler(signal);
    return;
  }
  struct sigaction fallback{};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
}

void on_fault(int signal, siginfo_t* info, void* context) {
  auto* const machine = static_cast<ucontext_t*>(context);
  u8* const pc = reinterpret_cast<u8*>(machine->uc_mcontext.gregs[REG_RIP]);
  if (in_range(reinterpret_cast<std::uintptr_t>(info->si_addr)) &&
      std::memcmp(pc - kAccessSiteMarkerSize, kAccessSiteMarker, sizeof kAccessSiteMarker) == 0) {
    std::int32_t distance;
    std::memcpy(&distance, pc - sizeof distance, sizeof distance);
    u8* const slow = pc + distance;
    g_taken.fetch_add(1, std::memory_order_relaxed);
    if (rewrite(pc - kAccessSiteMarkerSize, slow)) g_rewritten.fetch_add(1, std::memory_order_relaxed);
    machine->uc_mcontext.gregs[REG_RIP] = reinterpret_cast<greg_t>(slow);
    return;
  }
  pass_on(signal, info, context);
}

void install() {
  const long page = ::sysconf(_SC_PAGESIZE);
  if (page > 0) g_host_page = static_cast<std::uintptr_t>(page);
  struct sigaction action{};
  action.sa_sigaction = on_fault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGSEGV, &action, &g_previous_segv);
}

}  // namespace

bool add_access_fault_range(const void* begin, std::size_t size) {
  static std::once_flag installed;
  std::call_once(installed, install);
  const std::lock_guard lock(g_ranges_mutex);
  for (Range& range : g_ranges) {
    if (range.begin.load(std::memory_order_relaxed) != 0) continue;
    range.size.store(size, std::memory_order_release);
    range.begin.store(reinterpret_cast<std::uintptr_t>(begin), std::memory_order_release);
    return true;
  }
  return false;
}

void remove_access_fault_range(const void* begin) {
  const std::lock_guard lock(g_ranges_mutex);
  for (Range& range : g_ranges) {
    if (range.begin.load(std::memory_order_relaxed) != reinterpret_cast<std::uintptr_t>(begin)) continue;
    range.begin.store(0, std::memory_order_release);
    range.size.store(0, std::memory_order_release);
  }
}

u64 access_faults_taken() { return g_taken.load(std::memory_order_relaxed); }
u64 access_sites_rewritten() { return g_rewritten.load(std::memory_order_relaxed); }

}  // namespace sablon::platform
