// The request handlers behind wii_peripherals_submit and wii_peripherals_poll: the SD slot, the USB host
// root and port devices, and the mass-storage transport of a port. Each returns the submit answer (0 not
// served, 1 finished, 2 waiting) and leaves the IOS result in `result`, which starts at -4.
#pragma once

#include <optional>

#include "ios/guest_memory.hpp"
#include "ios/ios_message.hpp"
#include "ios/storage/peripherals.hpp"

namespace sablon::ios {

using StorageRequest = IosRequest;

// Results of the peripheral devices.
inline constexpr s32 kStorageOk = 0;
inline constexpr s32 kStorageAlreadyWaiting = -2;
inline constexpr s32 kStorageInvalid = -4;
inline constexpr s32 kStorageIoFailure = -5;
inline constexpr s32 kStorageNoDevice = -6;
inline constexpr s32 kStorageReadOnly = -13;

// Every vector of a peripheral request is at most 16 MiB.
inline constexpr u32 kStorageVectorLimit = 0x1000000;

int serve_sd(WiiPeripherals& p, GuestMemory& guest, const StorageRequest& request, s32& result);
int serve_usb(WiiPeripherals& p, GuestMemory& guest, const StorageRequest& request, u8 kind, s32& result);
// The result of the waiting request of `descriptor` when it is ready to complete.
std::optional<s32> complete_waiting(WiiPeripherals& p, GuestMemory& guest, u32 descriptor);

// Bulk transfer of the mass-storage transport: endpoint 0x02 from the guest, 0x81 to the guest; the data
// vector has passed the guest buffer check. Answers the IOS result.
s32 mass_storage_bulk(UsbSlot& port, GuestMemory& guest, u8 endpoint, IosVector data);

// The vectors of a peripheral ioctlv: the table and every non-empty vector usable, none above 16 MiB.
std::optional<IosVectors> read_storage_vectors(const GuestMemory& guest, const StorageRequest& request);

}  // namespace sablon::ios
