// The line the executor writes for an ES ioctlv refused with a negative result, naming the request's
// shape and, where the request carries one, its title.
#include <cstdio>

#include "ios/request_args.hpp"

namespace sablon::ios {

namespace {

// These ioctlv numbers carry a title at the start of their first input vector; for others the line
// shows a title of zero.
bool names_a_title(u32 number) {
  switch (number) {
    case 8:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 33:
    case 36: return true;
    default: return false;
  }
}

}  // namespace

// Parses the record again from state.message, so it must run while that message and its result are
// still current. Anything but a refused ES ioctlv returns without output.
void es_refusal_diagnostic(WiiIosNativeState& state, GuestMemory& guest) {
  const auto record = guest.buffer(state.message, kIosMessageSize);
  if (!record) return;
  const IosRequest request = IosRequest::parse(*record, state.message);
  if (request.command != kIosIoctlv || request.descriptor >= kIosDescriptors ||
      state.device_kinds[request.descriptor] != kKindEs || state.result >= 0) {
    return;
  }
  const u32 in = request.in_count();
  const u32 io = request.io_count();
  u64 title = 0;
  u32 first = 0;
  u32 second = 0;
  u32 last = 0;
  // With more than 8 inputs or outputs the table is not read; the counts are still printed and the
  // sizes stay 0.
  const auto vectors = in <= 8 && io <= 8 ? read_vectors(guest, request.table(), u64{in} + io) : std::nullopt;
  if (vectors && vectors->count > 0) {
    first = (*vectors)[0].size;
    // With a single vector the second size is 0 and the last equals the first.
    second = vectors->count > 1 ? (*vectors)[1].size : 0;
    last = (*vectors)[vectors->count - 1].size;
    if (in > 0 && first >= 8 && names_a_title(request.number())) {
      if (const auto bytes = guest.buffer((*vectors)[0].address, 8)) title = load_be64(bytes->data());
    }
  }
  // The operation is printed in hexadecimal, so ioctlv 33 appears as 21.
  std::fprintf(stderr,
               "ES request refused: check=ioctlv-contract operation=%02x title=%016llx result=%d inputs=%u outputs=%u "
               "first_size=%u second_size=%u last_size=%u\n",
               request.number(), static_cast<unsigned long long>(title), state.result, in, io, first, second, last);
}

}  // namespace sablon::ios
