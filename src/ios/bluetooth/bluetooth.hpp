// The Bluetooth controller's entry points: the only way the router, the executor and the machine reach
// it. Each catches the controller's refusals, writes one line to standard error and reports failure.
#pragma once

#include "base/types.hpp"
#include "diagnostics/wii_bluetooth_input.hpp"
#include "ios/bluetooth_port.hpp"

struct CPUState;

namespace IOS::HLE {
class BluetoothEmuDevice;
}
using WiiBluetooth = IOS::HLE::BluetoothEmuDevice;

// `gpio_output` is the machine's Hollywood GPIO output word (read only); `store` may be null.
WiiBluetooth* wii_bluetooth_create(CPUState* cpu, const u32* gpio_output, const WiiBluetoothStore* store);
void wii_bluetooth_destroy(WiiBluetooth* controller);
// The guest closed its descriptor: pending reads and queued data are dropped; remotes and keys stay.
void wii_bluetooth_close(WiiBluetooth* controller);
bool wii_bluetooth_submit(WiiBluetooth* controller, u32 request_address);
// Runs the controller's update and hands out at most one due completion.
bool wii_bluetooth_poll(WiiBluetooth* controller, u32* request_address, s32* result, bool* ready);
// Cycles until the controller needs service, at least 1; all ones for a null controller.
u64 wii_bluetooth_deadline(const WiiBluetooth* controller, u64 now);
bool wii_bluetooth_set_input(WiiBluetooth* controller, const WiiBluetoothInput* input);
bool wii_bluetooth_set_input_indexed(WiiBluetooth* controller, u32 index, const WiiBluetoothInput* input);
bool wii_bluetooth_press_sync(WiiBluetooth* controller);
bool wii_bluetooth_pair_remote(WiiBluetooth* controller, u32 index);
bool wii_bluetooth_pair_first_remote(WiiBluetooth* controller);
