// Argument checks shared by the small IOS devices: an ioctl's input and output buffers and an ioctlv's
// vectors, each usable when it passes the guest buffer check with the stated number of bytes.
#pragma once

#include "base/big_endian.hpp"
#include "ios/router.hpp"

namespace sablon::ios {

inline bool aligned(u32 address) { return address != 0 && address % 4 == 0; }

class IoctlArgs {
 public:
  explicit IoctlArgs(const RequestContext& context) : context_(context), request_(context.request) {}

  u32 number() const { return request_.number(); }
  u32 in() const { return request_.in_address(); }
  u32 in_length() const { return request_.in_length(); }
  u32 out() const { return request_.out_address(); }
  u32 out_length() const { return request_.out_length(); }
  bool in_usable(u64 length) const { return context_.guest.buffer(in(), length).has_value(); }
  bool out_usable(u64 length) const { return context_.guest.buffer(out(), length).has_value(); }
  // Input word i; the input must have been found usable for it.
  u32 in_word(u32 i) const { return load_be32(context_.guest.buffer(in() + 4 * i, 4)->data()); }
  u8 in_byte(u32 i) const { return (*context_.guest.buffer(in() + i, 1))[0]; }
  void store_out(u32 offset, u32 value) const { context_.guest.store32(out() + offset, value); }

 private:
  const RequestContext& context_;
  const IosRequest& request_;
};

class IoctlvArgs {
 public:
  // Reads the table when it is usable for `in + io` entries and those are the counts of the request.
  IoctlvArgs(const RequestContext& context, u32 in, u32 io) : context_(context) {
    const IosRequest& request = context.request;
    if (request.in_count() != in || request.io_count() != io) return;
    vectors_ = read_vectors(context.guest, request.table(), u64{in} + io);
  }

  bool ok() const { return vectors_.has_value(); }
  const IosVector& operator[](u32 i) const { return (*vectors_)[i]; }
  // Vector i is usable for `length` bytes.
  bool usable(u32 i, u64 length) const { return context_.guest.buffer((*this)[i].address, length).has_value(); }
  std::span<u8> bytes(u32 i, u64 length) const { return *context_.guest.buffer((*this)[i].address, length); }
  u32 word(u32 i, u32 offset = 0) const { return load_be32(bytes(i, offset + 4).data() + offset); }
  u64 title(u32 i) const { return load_be64(bytes(i, 8).data()); }
  void store_word(u32 i, u32 offset, u32 value) const { context_.guest.store32((*this)[i].address + offset, value); }

 private:
  const RequestContext& context_;
  std::optional<IosVectors> vectors_;
};

}  // namespace sablon::ios
