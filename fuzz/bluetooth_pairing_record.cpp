// Creates the Bluetooth controller with the input as the profile's pairing record.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "ios/bluetooth/bluetooth.hpp"
#include "runtime/cpu_state.hpp"

namespace {

// The input serves as the stored record: the first callback copies it out whole, and the second
// accepts a write by its length alone. The Record pointer travels as a WiiFs pointer and is cast
// back in the read callback, so nothing may use it as a real WiiFs.
struct Record {
  const u8* data;
  std::size_t size;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static CPUState cpu = [] {
    CPUState state{};
    cpu_init(&state, 1u << 20, 0);
    return state;
  }();
  Record record{data, size};
  const WiiBluetoothStore store{reinterpret_cast<WiiFs*>(&record),
                                [](WiiFs* fs, u8* buffer, u32 capacity, u32* out) {
                                  const auto* r = reinterpret_cast<const Record*>(fs);
                                  // An input larger than the caller's buffer is a failed read,
                                  // decided before anything is copied or the length set.
                                  if (r->size > capacity) return false;
                                  std::copy(r->data, r->data + r->size, buffer);
                                  *out = static_cast<u32>(r->size);
                                  return true;
                                },
                                [](WiiFs*, const u8*, u32 length) { return length <= 512; }};
  const u32 gpio = 0;
  wii_bluetooth_destroy(wii_bluetooth_create(&cpu, &gpio, &store));
  return 0;
}
