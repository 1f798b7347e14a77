/*
 * Decodes the big-endian request record and ioctlv vector table into host structures.
 */
#include "ios/ios_message.hpp"

#include "base/big_endian.hpp"

namespace sablon::ios {

IosRequest IosRequest::parse(std::span<const u8> record, u32 address) {
  BigEndianReader in{record};
  IosRequest request;
  request.address = address;
  request.command = in.u32();
  // Skips the result word at +4, which only the reply fills.
  in.skip(4);
  request.descriptor = in.u32();
  for (u32& argument : request.arguments) argument = in.u32();
  return request;
}

std::optional<IosVectors> read_vectors(const GuestMemory& guest, u32 table, u64 count) {
  // Checked first, so the loop cannot run past the fixed entries array.
  if (count > kMaxIosVectors) return std::nullopt;
  IosVectors vectors;
  vectors.count = static_cast<u32>(count);
  if (count == 0) return vectors;
  const auto bytes = guest.buffer(table, count * 8);
  if (!bytes) return std::nullopt;
  BigEndianReader in{*bytes};
  // Braced initialisation evaluates left to right, which guarantees that the address is read
  // before the size.
  for (u32 i = 0; i < count; ++i) vectors.entries[i] = {in.u32(), in.u32()};
  return vectors;
}

}  // namespace sablon::ios
