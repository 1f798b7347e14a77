// The emulated Bluetooth controller behind the IOS executor's controller port: the factory the machine
// hands the executor, and the way back from the port to the controller for the host's input.
#pragma once

#include <memory>

#include "ios/bluetooth/bluetooth.hpp"
#include "ios/bluetooth_port.hpp"

// Creates the controller for the executor; null when creation failed (its line is already written).
std::unique_ptr<WiiBluetoothController> wii_bluetooth_controller_create(CPUState* cpu, const u32* gpio_output,
                                                                        const WiiBluetoothStore* store);
inline constexpr WiiBluetoothFactory kWiiBluetoothFactory = &wii_bluetooth_controller_create;

// The controller behind a port made by that factory (null for null), for the input, SYNC and pairing
// entry points.
WiiBluetooth* wii_bluetooth_of(WiiBluetoothController* port);
