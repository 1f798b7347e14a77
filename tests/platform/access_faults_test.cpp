// Access sites as translated pages lay them out, over a guest range made of mirrored memory: a site whose
// access the host refuses resumes at its slow way and is rewritten to go there at once ever after, and
// every other fault ends the process as it would without the handler.
#include "platform/access_faults.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <system_error>

#include "access_site_inline.hpp"
#include "platform/mirrored_memory.hpp"
#include "platform/process.hpp"

#if SABLON_ACCESS_SITES_IN_TABLE
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>
#endif

namespace sablon::platform {
namespace {

// The site whose slow way ran last. Storing it also makes each site's code differ from the others', so
// that none is folded into another.
volatile int g_slow_site = 0;

// A four-byte load at an access site of its own in each function that it is put in line in: the bytes at
// `at`, or nothing when the site took its slow way.
template <int kSite>
[[gnu::always_inline]] inline std::optional<u32> site_load(const u8* at) {
  u32 value;
  asm volatile goto(SABLON_ACCESS_SITE("movl %1, %0") : "=r"(value) : "m"(*reinterpret_cast<const u32*>(at)) : : slow);
  return value;
slow:
  g_slow_site = kSite;
  return std::nullopt;
}
template <int kSite>
[[gnu::noinline]] std::optional<u32> load_at_site(const u8* at) {
  return site_load<kSite>(at);
}

// A four-byte store at an access site of its own: false when the site took its slow way.
template <int kSite>
[[gnu::noinline]] bool store_at_site(u8* at, u32 value) {
  asm volatile goto(SABLON_ACCESS_SITE("movl %1, %0") : "=m"(*reinterpret_cast<u32*>(at)) : "r"(value) : : slow);
  return true;
slow:
  g_slow_site = kSite;
  return false;
}

// The same load as load_at_site's, in code that the linker lays out before the rest (cold code, in the
// section it puts first), while the program's table of sites, where there is one, holds its entry after
// some of theirs: the table is put in order before any fault is taken.
template <int kSite>
[[gnu::cold, gnu::noinline]] std::optional<u32> load_at_cold_site(const u8* at);

#if SABLON_ACCESS_SITES_IN_TABLE
// A load written as a site's access instruction is, with a slow way of its own, but with no entry in the
// program's table of sites: a fault there is not an access site's.
[[gnu::noinline]] bool load_outside_the_table(const u8* at) {
  u32 value;
  asm volatile goto("%{disp32%} movl %1, %0" : "=r"(value) : "m"(*reinterpret_cast<const u32*>(at)) : : slow);
  return true;
slow:
  return false;
}

// A load with an entry in the table whose slow way is the load itself: resumed there, it would fault
// again and again, and its jump would jump to itself.
[[gnu::noinline]] bool load_whose_slow_way_is_itself(const u8* at) {
  u32 value;
  asm volatile(
      "1:\t%{disp32%} movl %1, %0\n\t.pushsection sablon_access_sites, \"awR?\"\n\t.balign 4\n\t"
      ".long 1b - ., 1b - .\n\t.popsection"
      : "=r"(value)
      : "m"(*reinterpret_cast<const u32*>(at)));
  return value != 0;
}

// Whether a sanitizer's own handler was in place before the access fault handler, which sends it every
// fault that is no site's.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerHandlesFaults = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitizerHandlesFaults = true;
#else
constexpr bool kSanitizerHandlesFaults = false;
#endif
#else
constexpr bool kSanitizerHandlesFaults = false;
#endif

// In a child: the access fault handler wrapped, to tell how it answers a fault that is no access site's.
// One that it resumes elsewhere ends the child with kResumed, and one after which it stays in place ends it
// with kSwallowed: the fault would come again, and again (this takes the handler that was there before
// ours for one that ends the process, as the sanitizers' do, or for the default action). A fault sent on
// to the default action comes again once the wrapper returns, and ends the child there. The wrapper takes
// the handler's own flags and mask.
constexpr int kResumed = 42;
constexpr int kSwallowed = 43;
struct sigaction g_access_fault_handler;
void on_fault_in_child(int signal, siginfo_t* info, void* context) {
  auto* const machine = static_cast<ucontext_t*>(context);
  const greg_t pc = machine->uc_mcontext.gregs[REG_RIP];
  g_access_fault_handler.sa_sigaction(signal, info, context);
  if (machine->uc_mcontext.gregs[REG_RIP] != pc) ::_exit(kResumed);
  struct sigaction now{};
  ::sigaction(SIGSEGV, nullptr, &now);
  if ((now.sa_flags & SA_SIGINFO) != 0 && now.sa_sigaction == on_fault_in_child) ::_exit(kSwallowed);
}
void wrap_access_fault_handler() {
  ::sigaction(SIGSEGV, nullptr, &g_access_fault_handler);
  struct sigaction wrapper = g_access_fault_handler;
  wrapper.sa_sigaction = on_fault_in_child;
  ::sigaction(SIGSEGV, &wrapper, nullptr);
}
#endif

// A load after a long no-op that differs from a site's marker (where sites have one) in its last byte
// alone, with the rest of such a site behind it: a fault there is not an access site's.
[[gnu::noinline]] bool load_after_another_no_op(const u8* at) {
  u32 value;
  asm volatile goto(".byte 0x0f, 0x1f, 0x84, 0x01\n\t.long %l[slow] - 1f\n1:\n\tmovl %1, %0"
                    : "=r"(value)
                    : "m"(*reinterpret_cast<const u32*>(at))
                    :
                    : slow);
  return true;
slow:
  return false;
}

// A load after the eight-byte no-op that compilers pad code with, which has a marker's first four bytes
// and a displacement of 0: a fault there is no access site's either.
[[gnu::noinline]] u32 load_after_padding(const u8* at) {
  u32 value;
  asm volatile(".byte 0x0f, 0x1f, 0x84, 0x00, 0x00, 0x00, 0x00, 0x00\n\tmovl %1, %0"
               : "=r"(value)
               : "m"(*reinterpret_cast<const u32*>(at)));
  return value;
}

constexpr std::size_t g = kMirrorGranularity;
constexpr std::size_t kPage = kAccessGranularity;
// The guest range: a read-write view of the memory at [0, g) whose second page is read-only and whose
// third page has no access at all, and nothing at [g, 2g).
constexpr std::size_t kReadOnly = kPage;
constexpr std::size_t kNoAccess = 2 * kPage;
constexpr std::size_t kNoView = g;
constexpr std::size_t kSpan = 2 * g;
constexpr u8 kBytes[4] = {0x11, 0x22, 0x33, 0x44};
constexpr u32 kValue = 0x44332211;  // kBytes, little-endian

struct Counts {
  u64 taken, rewritten;
  bool operator==(const Counts&) const = default;
};
Counts counts() { return {access_faults_taken(), access_sites_rewritten()}; }

class GuestRange : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code error;
    memory_ = MirroredMemory::create(kSpan, g, error);
    ASSERT_TRUE(memory_) << error.message();
    ASSERT_TRUE(memory_.map(0, 0, g, error)) << error.message();
    std::memcpy(at(16), kBytes, sizeof kBytes);
    std::memcpy(at(kReadOnly + 16), kBytes, sizeof kBytes);
    ASSERT_TRUE(memory_.protect(kReadOnly, kPage, MirroredMemory::Access::read, error)) << error.message();
    ASSERT_TRUE(memory_.protect(kNoAccess, kPage, MirroredMemory::Access::none, error)) << error.message();
    ASSERT_TRUE(add_access_fault_range(memory_.data(), kSpan));
  }
  void TearDown() override {
    if (memory_) remove_access_fault_range(memory_.data());
  }
  u8* at(std::size_t offset) const { return memory_.data() + offset; }

  MirroredMemory memory_;
};

TEST_F(GuestRange, AccessesThatTheHostAllowsTakeNoFault) {
  const Counts before = counts();
  EXPECT_EQ(load_at_site<1>(at(16)), kValue);
  EXPECT_EQ(load_at_site<2>(at(kReadOnly + 16)), kValue) << "a read-only page loads";
  EXPECT_TRUE(store_at_site<3>(at(32), kValue));
  EXPECT_EQ(std::memcmp(at(32), kBytes, sizeof kBytes), 0);
  EXPECT_EQ(counts(), before);
}

// The first fault at a site is one fault and one rewrite; from then on the site jumps to its slow way
// without faulting, also where the host would allow its access.
TEST_F(GuestRange, AFaultingSiteTakesItsSlowWayAndIsRewrittenOnce) {
  struct Case {
    const char* what;
    bool (*slow_at)(u8* place);  // true when the site took its slow way
    std::size_t refused;
    int site;
  };
  const Case cases[] = {
      {"a load where the range has no view", [](u8* p) { return !load_at_site<11>(p); }, kNoView + 16, 11},
      {"a load of a page without access", [](u8* p) { return !load_at_site<12>(p); }, kNoAccess + 16, 12},
      {"a store to the read-only page", [](u8* p) { return !store_at_site<13>(p, 0x55555555); }, kReadOnly + 16, 13},
      {"a load in cold code", [](u8* p) { return !load_at_cold_site<14>(p); }, kNoView + 64, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Counts before = counts();
    g_slow_site = 0;
    EXPECT_TRUE(c.slow_at(at(c.refused)));
    EXPECT_EQ(g_slow_site, c.site);
    const Counts once{before.taken + 1, before.rewritten + 1};
    EXPECT_EQ(counts(), once);
    for (const std::size_t place : {c.refused, std::size_t{48}}) {
      g_slow_site = 0;
      EXPECT_TRUE(c.slow_at(at(place))) << place;
      EXPECT_EQ(g_slow_site, c.site);
      EXPECT_EQ(counts(), once) << place;
    }
  }
  EXPECT_EQ(std::memcmp(at(kReadOnly + 16), kBytes, sizeof kBytes), 0) << "the refused store left no bytes";
  EXPECT_EQ(at(48)[0], 0) << "the rewritten store site stored nothing";
}

// A site that every file calling it lays out, and the linker keeps once, is found in the copy kept.
TEST_F(GuestRange, ASiteOfCodeThatEachFileLaysOutIsTheOneCopyKept) {
  const Counts before = counts();
  EXPECT_FALSE(load_at_inline_site(at(kNoView + 80)));
  const Counts once{before.taken + 1, before.rewritten + 1};
  EXPECT_EQ(counts(), once);
  EXPECT_FALSE(load_at_inline_site_from_another_file(at(48))) << "the other file's call meets the rewritten site";
  EXPECT_EQ(counts(), once);
}

// A fault that is not an access site's on a range in place is none of the handler's: the process ends.
// Each case's work returns 0 should it come through.
TEST_F(GuestRange, EveryOtherFaultStillEndsTheProcess) {
  std::error_code error;
  auto outside = MirroredMemory::create(g, g, error);
  ASSERT_TRUE(outside) << error.message();
  auto removed = MirroredMemory::create(g, g, error);
  ASSERT_TRUE(removed) << error.message();
  ASSERT_TRUE(add_access_fault_range(removed.data(), g));
  remove_access_fault_range(removed.data());

  struct Case {
    const char* what;
    std::function<int()> work;
  };
  const Case cases[] = {
#if SABLON_ACCESS_SITES_IN_TABLE
      {"a load in no site's entry, where the range has no view",
       [&] {
         (void)load_outside_the_table(at(kNoView + 16));
         return 0;
       }},
      {"a load whose entry's slow way is itself, where the range has no view",
       [&] {
         (void)load_whose_slow_way_is_itself(at(kNoView + 16));
         return 0;
       }},
#endif
      {"a load after a no-op that is not the marker, where the range has no view",
       [&] {
         (void)load_after_another_no_op(at(kNoView + 16));
         return 0;
       }},
      {"a load after the padding no-op, where the range has no view",
       [&] {
         (void)load_after_padding(at(kNoView + 32));
         return 0;
       }},
      {"an access site's load outside every range",
       [&] {
         (void)load_at_site<21>(outside.data());
         return 0;
       }},
      {"an access site's load in a range that was removed",
       [&] {
         (void)load_at_site<22>(removed.data());
         return 0;
       }},
      {"a load through a null pointer",
       [] {
         const volatile u8* volatile place = nullptr;
         return static_cast<int>(*place) & 0;
       }},
  };
  for (const Case& c : cases) {
#if SABLON_ACCESS_SITES_IN_TABLE
    const int status = run_in_child([&] {
      wrap_access_fault_handler();
      return c.work();
    });
    EXPECT_NE(status, kResumed) << c.what << ": the handler resumed it";
    EXPECT_NE(status, kSwallowed) << c.what << ": the handler neither resumed it nor sent it on";
    if (kSanitizerHandlesFaults) {
      EXPECT_NE(status, 128 + SIGSEGV) << c.what << ": the sanitizer's handler, there before, never saw it";
    } else {
      EXPECT_EQ(status, 128 + SIGSEGV) << c.what << ": not ended by the default action";
    }
#else
    const int status = run_in_child(c.work);
#endif
    EXPECT_NE(status, 0) << c.what << ": the child came through the fault";
    EXPECT_NE(status, -1) << c.what << ": no child ran";
  }
}

TEST(AccessFaultRanges, AtMostSixtyFourAreInPlaceAtOnce) {
  static u8 places[65];
  std::size_t added = 0;
  while (added < std::size(places) && add_access_fault_range(&places[added], 1)) ++added;
  EXPECT_EQ(added, 64u);
  remove_access_fault_range(&places[0]);
  EXPECT_TRUE(add_access_fault_range(&places[64], 1)) << "a removed range's place is free again";
  for (u8& place : places) remove_access_fault_range(&place);
}

template <int kSite>
std::optional<u32> load_at_cold_site(const u8* at) {
  return site_load<kSite>(at);
}

}  // namespace
}  // namespace sablon::platform
