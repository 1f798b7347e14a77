/*
 * Puts a process under faults on purpose: a child killed in the middle of its work, a ceiling on
 * file size or address space, and a small disk that can fill up. The two limits apply to the whole
 * process and last as long as their objects. Each destructor puts back the soft limit its
 * constructor found, so objects of one kind must end in the reverse order of their creation.
 */
#include "platform/process_faults.hpp"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>

#include "platform/child_work.hpp"

namespace sablon::platform {

void run_child_work_if_asked() {}  // a child here is a fork: it never starts from main

bool run_child_work(std::string_view name, const std::vector<std::string>& texts, u64 delay_us) {
  // The lookup comes before the fork, so an unknown name throws in the caller and no child is
  // started.
  const ChildWork work = find_child_work(name);
  if (!work) throw std::runtime_error("no child work is registered as " + std::string(name));
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    work(texts);
    ::_exit(0);
  }
  if (delay_us != kChildNeverKilled) {
    ::usleep(static_cast<useconds_t>(delay_us));
    ::kill(child, SIGKILL);  // harmless when the child has ended but is not yet reaped
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // True only when SIGKILL ended the child; false when the work finished before the delay was
  // over.
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// By default SIGXFSZ ends the process; with it ignored, a write past the limit fails with EFBIG
// instead. Only the soft limit is changed, since raising a lowered hard limit again would take
// privilege.
FileSizeLimit::FileSizeLimit(u64 bytes) {
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  previous_soft_ = limit.rlim_cur;
  limit.rlim_cur = bytes;
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
}

FileSizeLimit::~FileSizeLimit() {
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = previous_soft_;
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

MemoryGrowthLimit::MemoryGrowthLimit(u64 bytes) {
  // The address space now mapped: the first field of statm, in pages.
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  char text[128] = {};
  const ssize_t got = fd >= 0 ? ::read(fd, text, sizeof text - 1) : -1;
  if (fd >= 0) ::close(fd);
  if (got <= 0) throw std::runtime_error("the mapped size of this process cannot be read");
  // stoull stops at the blank after the first field. RLIMIT_AS counts the whole address space, so
  // the growth is added to what is mapped: 1000 pages of 4096 bytes and a growth of 1,000,000 give
  // a limit of 5,096,000.
  const u64 mapped = std::stoull(text) * static_cast<u64>(::sysconf(_SC_PAGESIZE));
  rlimit limit{};
  ::getrlimit(RLIMIT_AS, &limit);
  previous_ = limit.rlim_cur;
  limit.rlim_cur = mapped + bytes;
  if (::setrlimit(RLIMIT_AS, &limit) != 0) throw std::runtime_error("setrlimit failed");
}

MemoryGrowthLimit::~MemoryGrowthLimit() {
  rlimit limit{};
  ::getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = previous_;
  ::setrlimit(RLIMIT_AS, &limit);
}

namespace {

bool write_text(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // The text goes out in a single write, as the kernel's id map files require; a short write
  // counts as failure.
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return written;
}

// Becomes root of a new user namespace with a mount namespace of its own, mapped to the caller's ids.
bool enter_own_namespace() {
  // The ids are read before unshare, because inside the new namespace they show as the overflow id
  // until the maps are written.
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  // Without privilege in the parent namespace, the kernel accepts a gid_map only after setgroups
  // has been denied. For user 1000 the uid map reads "0 1000 1": id 0 inside is 1000 outside, for
  // one id.
  write_text("/proc/self/setgroups", "deny");
  return write_text("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") &&
         write_text("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n");
}

bool mount_memory(const std::filesystem::path& folder, u64 bytes) {
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
  return ::mount("sablon-scratch", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

}  // namespace

std::optional<ScratchDisk> ScratchDisk::mount(const std::filesystem::path& folder, u64 bytes, std::error_code& error) {
  // The namespace is entered only when the plain mount lacks permission, and the process then
  // stays in it.
  if (!mount_memory(folder, bytes) && !(errno == EPERM && enter_own_namespace() && mount_memory(folder, bytes))) {
    error = {errno, std::generic_category()};
    return std::nullopt;
  }
  error.clear();
  return ScratchDisk(folder);
}

ScratchDisk::~ScratchDisk() {
  // MNT_DETACH takes the mount out of the tree at once, even while files on it are open.
  if (!folder_.empty()) ::umount2(folder_.c_str(), MNT_DETACH);
}

}  // namespace sablon::platform
