/*
 * Replaces the global operator new and delete with versions over malloc and free, each new adding
 * one to a total shared by all threads and to the calling thread's own count.
 */
#include "allocations.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SABLON_BENCH_NO_COUNTING 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
// GCC announces the sanitizer by this macro, Clang by the feature test above.
#define SABLON_BENCH_NO_COUNTING 1
#endif

namespace {

std::atomic<std::uint64_t> g_total{0};
// Needs no atomic, as each thread touches only its own copy.
thread_local std::uint64_t t_mine = 0;

}  // namespace

namespace sablon::bench {

#ifdef SABLON_BENCH_NO_COUNTING
bool allocations_counted() { return false; }
#else
bool allocations_counted() { return true; }
#endif
std::uint64_t allocations_total() { return g_total.load(std::memory_order_relaxed); }
std::uint64_t allocations_on_this_thread() { return t_mine; }

}  // namespace sablon::bench

#ifndef SABLON_BENCH_NO_COUNTING
void* operator new(std::size_t size) {
  g_total.fetch_add(1, std::memory_order_relaxed);
  ++t_mine;
  // malloc(0) may return null, which would pass for exhaustion, so one byte is requested.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc{};
}
// Forwarding counts an array once.
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif
