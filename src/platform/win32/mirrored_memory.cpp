#include "platform/mirrored_memory.hpp"

#include <windows.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "platform/win32/errors.hpp"
#include "platform/win32/mirror_gap.hpp"

namespace sablon::platform {

// The range is reserved as one placeholder, split where a view goes and replaced by the view. Where the
// system refuses placeholders (older Windows, Wine), it is reserved plainly: the piece of the reservation
// that holds a view's place is released, the view mapped at its fixed address and the rest of the piece
// reserved again, so that nothing else of the process comes to lie in the range; should anything else
// take a place of the range in that instant, the range is built anew elsewhere.
namespace {

// Windows 10 1803 and later: the calls are looked up at run time, and the flags are named here because
// older SDK headers lack them.
constexpr ULONG kReservePlaceholder = 0x00040000;
constexpr ULONG kReplacePlaceholder = 0x00004000;
constexpr ULONG kPreservePlaceholder = 0x00000002;
using VirtualAlloc2Call = PVOID(WINAPI*)(HANDLE, PVOID, SIZE_T, ULONG, ULONG, void*, ULONG);
using MapViewOfFile3Call = PVOID(WINAPI*)(HANDLE, HANDLE, PVOID, ULONG64, SIZE_T, ULONG, ULONG, void*, ULONG);

struct PlaceholderCalls {
  VirtualAlloc2Call alloc = nullptr;
  MapViewOfFile3Call map = nullptr;
};

const PlaceholderCalls& placeholder_calls() {
  static const PlaceholderCalls calls = [] {
    PlaceholderCalls found;
    if (HMODULE base = GetModuleHandleW(L"kernelbase.dll")) {
      found.alloc = reinterpret_cast<VirtualAlloc2Call>(reinterpret_cast<void*>(GetProcAddress(base, "VirtualAlloc2")));
      found.map = reinterpret_cast<MapViewOfFile3Call>(reinterpret_cast<void*>(GetProcAddress(base, "MapViewOfFile3")));
    }
    return found;
  }();
  return calls;
}

HANDLE as_handle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

thread_local std::function<void(u8*, std::size_t)> t_gap;

// How often a range whose places other threads keep taking is built anew before the mapping fails.
constexpr int kMoves = 16;

enum class Placed { Done, Taken, Failed };

// A plainly reserved range: its first byte, and the views and reserved pieces that are its own.
struct PlainRange {
  u8* base;
  std::vector<MirroredMemory::View>& views;
  std::vector<u8*>& pieces;
};

// Puts `view` in the reserved piece of the range that holds its place: the piece gives way, the view is
// mapped at its fixed address, and what is left of the piece on either side is reserved again (or the
// whole piece, when the view could not be mapped). Taken when another thread took some of the piece in
// the meantime; a view that went in is the range's own then too.
Placed place_view(PlainRange range, HANDLE memory, const MirroredMemory::View& view, std::error_code& error) {
  u8* const place = range.base + view.at;
  MEMORY_BASIC_INFORMATION info{};
  u8* const first = VirtualQuery(place, &info, sizeof info) ? static_cast<u8*>(info.AllocationBase) : nullptr;
  u8* const end = static_cast<u8*>(info.BaseAddress) + info.RegionSize;
  const auto own = std::find(range.pieces.begin(), range.pieces.end(), first);
  if (info.State != MEM_RESERVE || own == range.pieces.end() || place + view.size > end) {
    error = std::make_error_code(std::errc::invalid_argument);
    return Placed::Failed;
  }
  range.pieces.erase(own);
  VirtualFree(first, 0, MEM_RELEASE);
  if (t_gap) t_gap(first, static_cast<std::size_t>(end - first));
  void* mapped = MapViewOfFileEx(memory, FILE_MAP_WRITE, static_cast<DWORD>(static_cast<u64>(view.offset) >> 32),
                                 static_cast<DWORD>(view.offset), view.size, place);
  const DWORD why = GetLastError();
  bool whole = true;
  const auto hold = [&](u8* from, u8* to) {
    if (from >= to) return;
    if (VirtualAlloc(from, static_cast<std::size_t>(to - from), MEM_RESERVE, PAGE_NOACCESS) == from) {
      range.pieces.push_back(from);
    } else {
      whole = false;
    }
  };
  if (mapped == place) {
    range.views.push_back(view);
    hold(first, place);
    hold(place + view.size, end);
  } else {
    if (mapped) UnmapViewOfFile(mapped);
    hold(first, end);
  }
  if (!whole) return Placed::Taken;
  if (mapped == place) return Placed::Done;
  // The piece was whole again at once, so nothing had taken the place: the mapping failed for itself.
  error = win32::error_from(why);
  return Placed::Failed;
}

// Frees what is the range's own, and nothing else that may have come to lie in it.
void release_plainly(PlainRange range) {
  for (const MirroredMemory::View& view : range.views) UnmapViewOfFile(range.base + view.at);
  for (u8* piece : range.pieces) VirtualFree(piece, 0, MEM_RELEASE);
  range.views.clear();
  range.pieces.clear();
}

}  // namespace

ScopedMirrorGap::ScopedMirrorGap(std::function<void(u8*, std::size_t)> gap) : previous_(std::move(t_gap)) {
  t_gap = std::move(gap);
}

ScopedMirrorGap::~ScopedMirrorGap() { t_gap = std::move(previous_); }

void MirroredMemory::release() {
  if (base_ != nullptr && !placeholders_) {
    release_plainly({base_, views_, pieces_});
  } else if (base_ != nullptr) {
    // Views are unmapped one by one, and the placeholders between them released; nothing else can lie
    // in a range held as placeholders, but only what begins in it is the range's own.
    u8* at = base_;
    while (at < base_ + span_) {
      MEMORY_BASIC_INFORMATION info{};
      if (!VirtualQuery(at, &info, sizeof info)) break;
      const auto* first = static_cast<const u8*>(info.AllocationBase);
      if (first >= base_ && first < base_ + span_) {
        if (info.Type == MEM_MAPPED) {
          UnmapViewOfFile(info.AllocationBase);
        } else if (info.State == MEM_RESERVE) {
          VirtualFree(info.AllocationBase, 0, MEM_RELEASE);
        }
      }
      at = static_cast<u8*>(info.BaseAddress) + info.RegionSize;
    }
  }
  if (memory_ != -1) CloseHandle(as_handle(memory_));
  base_ = nullptr;
  memory_ = -1;
}

MirroredMemory MirroredMemory::create(std::size_t span, std::size_t size, std::error_code& error) {
  if (span == 0 || size == 0 || size % kMirrorGranularity != 0) {
    error = std::make_error_code(std::errc::invalid_argument);
    return {};
  }
  const auto wide_size = static_cast<u64>(size);
  HANDLE memory = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, static_cast<DWORD>(wide_size >> 32),
                                     static_cast<DWORD>(wide_size), nullptr);
  if (!memory) {
    error = win32::last_error();
    return {};
  }
  return reserve_over(reinterpret_cast<std::intptr_t>(memory), span, size, error);
}

// The other range holds a handle of its own to the same section, so that each closes its own.
MirroredMemory MirroredMemory::share(std::size_t span, std::error_code& error) const {
  if (memory_ == -1 || span == 0) {
    error = std::make_error_code(std::errc::invalid_argument);
    return {};
  }
  HANDLE memory = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), as_handle(memory_), GetCurrentProcess(), &memory, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    error = win32::last_error();
    return {};
  }
  return reserve_over(reinterpret_cast<std::intptr_t>(memory), span, size_, error);
}

bool MirroredMemory::reserve(std::size_t span, std::error_code& error) {
  void* p = nullptr;
  if (const auto& calls = placeholder_calls(); calls.alloc && calls.map && !t_gap) {
    p = calls.alloc(nullptr, nullptr, span, MEM_RESERVE | kReservePlaceholder, PAGE_NOACCESS, nullptr, 0);
  }
  placeholders_ = p != nullptr;
  if (!p) {
    p = VirtualAlloc(nullptr, span, MEM_RESERVE, PAGE_NOACCESS);
    if (!p) {
      error = win32::last_error();
      return false;
    }
    pieces_.push_back(static_cast<u8*>(p));
  }
  base_ = static_cast<u8*>(p);
  span_ = span;
  return true;
}

bool MirroredMemory::protect(std::size_t at, std::size_t size, Access access, std::error_code& error) {
  if (!can_protect(at, size, error)) return false;
  const DWORD protection = access == Access::read_write ? PAGE_READWRITE
                           : access == Access::read     ? PAGE_READONLY
                                                        : PAGE_NOACCESS;
  // VirtualProtect takes pages of one view at a time, so the span is set view by view; a place that no
  // view of the range's holds is refused. A range that a later view moves (without placeholders) has its
  // views read-write again, so access is set once the last view is in.
  u8* place = base_ + at;
  u8* const end = place + size;
  while (place < end) {
    MEMORY_BASIC_INFORMATION info{};
    const bool viewed = VirtualQuery(place, &info, sizeof info) && info.Type == MEM_MAPPED &&
                        info.AllocationBase >= static_cast<void*>(base_) &&
                        info.AllocationBase < static_cast<void*>(base_ + span_);
    if (!viewed) {
      error = std::make_error_code(std::errc::invalid_argument);
      return false;
    }
    u8* const next = std::min(end, static_cast<u8*>(info.BaseAddress) + info.RegionSize);
    DWORD old = 0;
    if (!VirtualProtect(place, static_cast<std::size_t>(next - place), protection, &old)) {
      error = win32::last_error();
      return false;
    }
    place = next;
  }
  error.clear();
  return true;
}

bool MirroredMemory::map(std::size_t at, std::size_t offset, std::size_t size, std::error_code& error) {
  if (!can_show(at, offset, size, error)) return false;
  u8* const place = base_ + at;
  if (placeholders_) {
    MEMORY_BASIC_INFORMATION info{};
    // The placeholder of the range that holds the place: cut the view's piece out of it, then put the
    // view in its place.
    const bool reserved = VirtualQuery(place, &info, sizeof info) && info.State == MEM_RESERVE &&
                          info.AllocationBase >= static_cast<void*>(base_) &&
                          info.AllocationBase < static_cast<void*>(base_ + span_);
    u8* const first = static_cast<u8*>(info.AllocationBase);
    u8* const end = static_cast<u8*>(info.BaseAddress) + info.RegionSize;
    if (!reserved || place + size > end) {
      error = std::make_error_code(std::errc::invalid_argument);
      return false;
    }
    if (place > first) VirtualFree(first, static_cast<std::size_t>(place - first), MEM_RELEASE | kPreservePlaceholder);
    if (place + size < end) VirtualFree(place, size, MEM_RELEASE | kPreservePlaceholder);
    void* view = placeholder_calls().map(as_handle(memory_), GetCurrentProcess(), place, offset, size,
                                         kReplacePlaceholder, PAGE_READWRITE, nullptr, 0);
    if (view != place) {
      error = win32::last_error();
      if (view) UnmapViewOfFile(view);
      return false;
    }
    error.clear();
    return true;
  }
  const View view{at, offset, size};
  const Placed placed = place_view({base_, views_, pieces_}, as_handle(memory_), view, error);
  if (placed == Placed::Failed) return false;
  if (placed == Placed::Done) {
    error.clear();
    return true;
  }
  // Another thread took a place of the range while a piece was free: the range is no longer whole, so it
  // is built anew elsewhere with every view, this one too, and the old one's own parts are let go.
  const bool went_in =
      std::find_if(views_.begin(), views_.end(), [&](const View& v) { return v.at == at; }) != views_.end();
  if (!went_in) views_.push_back(view);
  // A view that is not in the old range must not be unmapped there, should the range stay where it is.
  const auto fail = [&] {
    if (!went_in) views_.pop_back();
    return false;
  };
  for (int move = 0; move < kMoves; ++move) {
    void* p = VirtualAlloc(nullptr, span_, MEM_RESERVE, PAGE_NOACCESS);
    if (!p) {
      error = win32::last_error();
      return fail();
    }
    std::vector<View> views;
    std::vector<u8*> pieces{static_cast<u8*>(p)};
    const PlainRange fresh{static_cast<u8*>(p), views, pieces};
    Placed outcome = Placed::Done;
    for (const View& v : views_) {
      outcome = place_view(fresh, as_handle(memory_), v, error);
      if (outcome != Placed::Done) break;
    }
    if (outcome == Placed::Done) {
      release_plainly({base_, views_, pieces_});
      base_ = fresh.base;
      views_ = std::move(views);
      pieces_ = std::move(pieces);
      error.clear();
      return true;
    }
    release_plainly(fresh);
    if (outcome == Placed::Failed) return fail();
  }
  error = std::make_error_code(std::errc::resource_unavailable_try_again);
  return fail();
}

}  // namespace sablon::platform
