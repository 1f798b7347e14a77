// "/dev/fs" and open NAND files: the guest's file-system requests, checked against their fixed shapes and
// passed to the mounted profile. Bytes the file system wrote through a host pointer into guest memory are
// stored again through the guest store path, so that the machine sees the write.
#include <algorithm>
#include <cstdio>

#include "ios/fs/wii_fs.hpp"
#include "ios/request_args.hpp"

namespace sablon::ios {

namespace {

// Caps how much of the output fs_ioctl stores again after a successful call, so a guest that
// declares a very long output buffer does not cause a copy of that length.
constexpr u32 kFsIoctlOutputLimit = 74;
constexpr u32 kNandPathSize = 64;
constexpr u32 kNameSize = 13;
// The largest count whose byte size still fits in 32 bits: 330382099 * 13 is 4294967287, while one
// more name gives 4294967300, which wraps to 4 and would let a tiny buffer pass the size check in
// read_directory.
constexpr u32 kMaxDirectoryNames = 330382099;

enum FsIoctlv : u32 { kReadDirectory = 4, kDirectoryUsage = 12 };

// Stores again what a service wrote into guest memory through its host pointer.
void restore(GuestMemory& guest, u32 address, u64 length) {
  if (length == 0) return;
  const auto bytes = guest.buffer(address, length);
  if (bytes) guest.store(address, *bytes);
}

// The buffer lookup is dereferenced without a test, so callers must first have shown that a
// non-empty range is usable. An empty range skips the lookup and yields null.
u8* host_or_null(GuestMemory& guest, u32 address, u32 length) {
  return length == 0 ? nullptr : guest.buffer(address, length)->data();
}

// Serves both the file-system device and open files. Empty input or output is accepted, but a
// non-empty range must be usable in full before its host pointer is taken.
Answer fs_ioctl(const RequestContext& context, u8 kind) {
  WiiIosNativeState& state = context.state;
  const IoctlArgs args{context};
  if ((args.in_length() != 0 && !args.in_usable(args.in_length())) ||
      (args.out_length() != 0 && !args.out_usable(args.out_length()))) {
    return answered(state, kIosFsInvalid);
  }
  // Only an open file has an entry to look up by descriptor; a request on the device itself passes
  // -1 as its handle.
  const s32 handle = kind == kKindNandFile ? state.file_handles[context.request.descriptor] : -1;
  s32 outcome = kIosFsInvalid;
  // The return value and the outcome are separate: false means the ioctl is not handled and ends
  // as Unsupported, while true leaves the guest's result, which may be an error, in outcome.
  if (!wii_fs_ioctl(state.file_system, handle, args.number(), host_or_null(context.guest, args.in(), args.in_length()),
                    args.in_length(), host_or_null(context.guest, args.out(), args.out_length()), args.out_length(),
                    &outcome)) {
    std::fprintf(stderr, "native IOS unsupported file-system ioctl=%u fd=%u\n", args.number(),
                 context.request.descriptor);
    return Answer::Unsupported;
  }
  if (outcome == 0) restore(context.guest, args.out(), std::min(args.out_length(), kFsIoctlOutputLimit));
  return answered(state, outcome);
}

// Takes one path and returns two words. The results land in host locals and reach the guest
// through store_word, so no restore is needed here.
Answer directory_usage(const RequestContext& context) {
  WiiIosNativeState& state = context.state;
  const IoctlvArgs v{context, 1, 2};
  if (!v.ok() || v[0].size != kNandPathSize || v[1].size != 4 || v[2].size != 4 || !v.usable(0, kNandPathSize) ||
      !v.usable(1, 4) || !v.usable(2, 4)) {
    return answered(state, kIosFsInvalid);
  }
  u32 first = 0;
  u32 second = 0;
  const s32 outcome = wii_fs_directory_usage(state.file_system, v.bytes(0, kNandPathSize).data(), &first, &second);
  if (outcome == 0) {
    v.store_word(1, 0, first);
    v.store_word(2, 0, second);
  }
  return answered(state, outcome);
}

// Handles two shapes. With n = 1 the vectors are path and count, and only the number of entries is
// asked for; with n = 2 they are path, maximum, names and count.
Answer read_directory(const RequestContext& context) {
  WiiIosNativeState& state = context.state;
  const u32 n = context.request.in_count();
  if ((n != 1 && n != 2) || context.request.io_count() != n) return answered(state, kIosFsInvalid);
  const IoctlvArgs v{context, n, n};
  // The count is the final vector in both shapes: index 1 when n is 1, index 3 when n is 2.
  const u32 last = 2 * n - 1;
  if (!v.ok() || v[0].size != kNandPathSize || !v.usable(0, kNandPathSize) || v[last].size != 4 || !v.usable(last, 4)) {
    return answered(state, kIosFsInvalid);
  }
  const u8* path = v.bytes(0, kNandPathSize).data();
  u32 count = 0;
  if (n == 1) {
    const s32 outcome = wii_fs_read_directory(state.file_system, path, nullptr, 0, &count);
    if (outcome == 0) v.store_word(last, 0, count);
    return answered(state, outcome);
  }
  if (v[1].size != 4 || !v.usable(1, 4)) return answered(state, kIosFsInvalid);
  const u32 maximum = v.word(1);
  // The limit is tested first so that the multiplication cannot wrap. The names buffer must then
  // match exactly: a maximum of 10 requires 130 bytes.
  if (maximum > kMaxDirectoryNames || v[2].size != kNameSize * maximum || !v.usable(2, v[2].size)) {
    return answered(state, kIosFsInvalid);
  }
  u8* names = v[2].size == 0 ? nullptr : v.bytes(2, v[2].size).data();
  const s32 outcome = wii_fs_read_directory(state.file_system, path, names, maximum, &count);
  if (outcome == 0) {
    // Only the filled entries are stored again: with a maximum of 10 and a count of 3, that is 39
    // bytes. Clamping to maximum keeps the range inside the names buffer, while the guest still
    // receives the unclamped count.
    restore(context.guest, v[2].address, u64{std::min(count, maximum)} * kNameSize);
    v.store_word(3, 0, count);
  }
  return answered(state, outcome);
}

Answer file_transfer(const RequestContext& context) {
  WiiIosNativeState& state = context.state;
  const IosRequest& request = context.request;
  const u32 length = request.length();
  // The range is tested before host_or_null, which relies on it. A zero-length transfer skips the
  // test and goes on with a null buffer.
  if (length != 0 && !context.guest.buffer(request.buffer(), length)) return answered(state, kIosFsInvalid);
  u8* buffer = host_or_null(context.guest, request.buffer(), length);
  const u32 handle = static_cast<u32>(state.file_handles[request.descriptor]);
  // A write only takes bytes out of guest memory, so it returns without the restore that a read
  // needs.
  if (request.command == kIosWrite) return answered(state, wii_fs_write(state.file_system, handle, buffer, length));
  const s32 outcome = wii_fs_read(state.file_system, handle, buffer, length);
  // A positive outcome is the number of bytes read, so a short read stores again just that part;
  // zero and error results store nothing.
  if (outcome > 0) restore(context.guest, request.buffer(), std::min<u32>(static_cast<u32>(outcome), length));
  return answered(state, outcome);
}

}  // namespace

// Picks the handler by command and by the kind of descriptor: ioctls work on both kinds, vectored
// ioctls only on the device, and read, write and seek only on open files. Without a mounted file
// system every request is unsupported, so the handlers can use state.file_system freely.
Answer fs_request(const RequestContext& context, u8 kind) {
  WiiIosNativeState& state = context.state;
  if (!state.file_system) return unsupported(context);
  const IosRequest& request = context.request;
  switch (request.command) {
    case kIosIoctl: return fs_ioctl(context, kind);
    case kIosIoctlv:
      if (kind != kKindFs) return unsupported(context);
      if (request.number() == kDirectoryUsage) return directory_usage(context);
      if (request.number() == kReadDirectory) return read_directory(context);
      return unsupported(context);
    case kIosRead:
    case kIosWrite:
      if (kind != kKindNandFile) return unsupported(context);
      return file_transfer(context);
    case kIosSeek:
      if (kind != kKindNandFile) return unsupported(context);
      return answered(state, wii_fs_seek(state.file_system, static_cast<u32>(state.file_handles[request.descriptor]),
                                         static_cast<u32>(request.offset()), static_cast<u32>(request.whence())));
    default: return unsupported(context);
  }
}

}  // namespace sablon::ios
