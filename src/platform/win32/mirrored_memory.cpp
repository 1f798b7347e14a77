#include "platform/mirrored_memory.hpp"

#include <windows.h>

#include <utility>

#include "platform/win32/errors.hpp"

namespace sablon::platform {

// The range is reserved as one placeholder, split where a view goes and replaced by the view. Where the
// system refuses placeholders (older Windows, Wine), it is reserved plainly: the piece of the reservation
// that holds a view's place is released, the view mapped at its fixed address and the rest of the piece
// reserved again, so that nothing else of the process comes to lie in the range.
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

}  // namespace

void MirroredMemory::release() {
  if (base_ != nullptr) {
    // Views are unmapped one by one, and the reserved pieces between them released; only what begins in
    // the range is the range's own.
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
  MirroredMemory mirrored;
  if (span == 0 || size == 0 || size % kMirrorGranularity != 0) {
    error = std::make_error_code(std::errc::invalid_argument);
    return mirrored;
  }
  const auto wide_size = static_cast<u64>(size);
  HANDLE memory = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, static_cast<DWORD>(wide_size >> 32),
                                     static_cast<DWORD>(wide_size), nullptr);
  if (!memory) {
    error = win32::last_error();
    return mirrored;
  }
  mirrored.memory_ = reinterpret_cast<std::intptr_t>(memory);
  void* p = nullptr;
  if (const auto& calls = placeholder_calls(); calls.alloc && calls.map) {
    p = calls.alloc(nullptr, nullptr, span, MEM_RESERVE | kReservePlaceholder, PAGE_NOACCESS, nullptr, 0);
  }
  mirrored.placeholders_ = p != nullptr;
  if (!p) {
    p = VirtualAlloc(nullptr, span, MEM_RESERVE, PAGE_NOACCESS);
    if (!p) {
      error = win32::last_error();
      return {};
    }
  }
  mirrored.base_ = static_cast<u8*>(p);
  mirrored.span_ = span;
  mirrored.size_ = size;
  error.clear();
  return mirrored;
}

bool MirroredMemory::map(std::size_t at, std::size_t offset, std::size_t size, std::error_code& error) {
  if (!can_show(at, offset, size, error)) return false;
  u8* const place = base_ + at;
  MEMORY_BASIC_INFORMATION info{};
  // The reserved piece of the range that holds the place, if it is one.
  const bool reserved = VirtualQuery(place, &info, sizeof info) && info.State == MEM_RESERVE &&
                        info.AllocationBase >= static_cast<void*>(base_) &&
                        info.AllocationBase < static_cast<void*>(base_ + span_);
  u8* const first = static_cast<u8*>(info.AllocationBase);
  u8* const end = static_cast<u8*>(info.BaseAddress) + info.RegionSize;
  if (reserved && place + size > end) {
    error = std::make_error_code(std::errc::invalid_argument);
    return false;
  }
  void* view = nullptr;
  const auto map_plainly = [&] {
    return MapViewOfFileEx(as_handle(memory_), FILE_MAP_WRITE, static_cast<DWORD>(static_cast<u64>(offset) >> 32),
                           static_cast<DWORD>(offset), size, place);
  };
  if (reserved && placeholders_) {
    // Cut the view's piece out of the placeholder that holds it, then put the view in its place.
    if (place > first) VirtualFree(first, static_cast<std::size_t>(place - first), MEM_RELEASE | kPreservePlaceholder);
    if (place + size < end) VirtualFree(place, size, MEM_RELEASE | kPreservePlaceholder);
    view = placeholder_calls().map(as_handle(memory_), GetCurrentProcess(), place, offset, size, kReplacePlaceholder,
                                   PAGE_READWRITE, nullptr, 0);
  } else if (reserved) {
    // The piece gives way to the view, and what is left of it on either side is reserved again (or the
    // whole piece, when the view could not be mapped).
    VirtualFree(first, 0, MEM_RELEASE);
    view = map_plainly();
    const DWORD why = GetLastError();
    const auto hold = [](u8* from, u8* to) {
      if (from < to) VirtualAlloc(from, static_cast<std::size_t>(to - from), MEM_RESERVE, PAGE_NOACCESS);
    };
    if (view == place) {
      hold(first, place);
      hold(place + size, end);
    } else {
      hold(first, end);
    }
    SetLastError(why);
  } else {
    view = map_plainly();
  }
  if (view != place) {
    error = win32::last_error();
    if (view) UnmapViewOfFile(view);
    return false;
  }
  error.clear();
  return true;
}

}  // namespace sablon::platform
