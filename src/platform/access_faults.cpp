#include "platform/access_faults.hpp"

#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/access_fault_sites.hpp"

namespace sablon::platform {

namespace {

struct sigaction g_previous_segv;
std::uintptr_t g_host_page = 4096;

// Turns the site into a jump to the slow way.
bool rewrite(u8* site, const u8* slow) {
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(site) & ~(g_host_page - 1);
  const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(site) + kAccessSiteJumpSize - 1) & ~(g_host_page - 1);
  const std::size_t length = last - first + g_host_page;
  void* const pages = reinterpret_cast<void*>(first);
  if (::mprotect(pages, length, PROT_READ | PROT_WRITE | PROT_EXEC) != 0) return false;
  write_access_site_jump(site, slow);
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
  u8* site = nullptr;
  const int saved_errno = errno;
  lock_site_rewrites();
  u8* const slow = access_fault_slow_way(pc, reinterpret_cast<std::uintptr_t>(info->si_addr), site);
  if (slow != nullptr && site != nullptr) rewrite(site, slow);
  unlock_site_rewrites();
  errno = saved_errno;
  if (slow != nullptr) {
    machine->uc_mcontext.gregs[REG_RIP] = reinterpret_cast<greg_t>(slow);
    return;
  }
  pass_on(signal, info, context);
}

}  // namespace

void install_access_fault_handler() {
  const long page = ::sysconf(_SC_PAGESIZE);
  if (page > 0) g_host_page = static_cast<std::uintptr_t>(page);
  struct sigaction action{};
  action.sa_sigaction = on_fault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGSEGV, &action, &g_previous_segv);
}

}  // namespace sablon::platform
