#include "ios/bluetooth/bluetooth.hpp"

#include <cstdio>
#include <exception>
#include <limits>
#include <memory>

#include "diagnostics/input_recorder.hpp"
#include "ios/bluetooth/bluetooth_emu_device.hpp"
#include "runtime/cpu_state.hpp"

namespace {

// Runs `work`; a refusal becomes one line on standard error and a false result.
template <typename Work>
bool guarded(const char* line, Work&& work) {
  try {
    work();
    return true;
  } catch (const std::exception& error) {
    std::fprintf(stderr, line, error.what());
    return false;
  }
}

}  // namespace

WiiBluetooth* wii_bluetooth_create(CPUState* cpu, const u32* gpio_output, const WiiBluetoothStore* store) {
  std::unique_ptr<WiiBluetooth> controller;
  guarded("Bluetooth init: %s\n", [&] { controller = std::make_unique<WiiBluetooth>(cpu, gpio_output, store); });
  return controller.release();
}

void wii_bluetooth_destroy(WiiBluetooth* controller) { delete controller; }

void wii_bluetooth_close(WiiBluetooth* controller) {
  if (controller) controller->Close();
}

bool wii_bluetooth_submit(WiiBluetooth* controller, u32 request_address) {
  return guarded("Bluetooth stopped: %s\n", [&] { controller->Submit(request_address); });
}

bool wii_bluetooth_poll(WiiBluetooth* controller, u32* request_address, s32* result, bool* ready) {
  return guarded("Bluetooth update stopped: %s\n", [&] {
    u32 address = 0;
    s32 value = 0;
    const bool done = controller->Poll(address, value);
    *ready = done;
    if (done) {
      *request_address = address;
      *result = value;
    }
  });
}

u64 wii_bluetooth_deadline(const WiiBluetooth* controller, u64 now) {
  return controller ? controller->Deadline(now) : std::numeric_limits<u64>::max();
}

bool wii_bluetooth_set_input_indexed(WiiBluetooth* controller, u32 index, const WiiBluetoothInput* input) {
  if (!controller || !input) return false;
  if (!guarded("Bluetooth input: %s\n", [&] { controller->SetInput(index, *input); })) return false;
  wii_diagnostics_input(controller->RecordingCpu()->cycles, index, input);
  return true;
}

bool wii_bluetooth_set_input(WiiBluetooth* controller, const WiiBluetoothInput* input) {
  return wii_bluetooth_set_input_indexed(controller, 0, input);
}

bool wii_bluetooth_press_sync(WiiBluetooth* controller) {
  return controller && guarded("Bluetooth Sync: %s\n", [&] { controller->PressSync(); });
}

bool wii_bluetooth_pair_remote(WiiBluetooth* controller, u32 index) {
  return controller && guarded("Bluetooth Remote pairing: %s\n", [&] { controller->PairRemote(index); });
}

bool wii_bluetooth_pair_first_remote(WiiBluetooth* controller) {
  return controller && guarded("Bluetooth first pairing: %s\n", [&] { controller->PairFirstRemote(); });
}
