#include "ios/bluetooth/bluetooth_controller.hpp"

namespace {

class EmulatedController final : public WiiBluetoothController {
 public:
  explicit EmulatedController(WiiBluetooth* controller) : controller_(controller) {}
  ~EmulatedController() override { wii_bluetooth_destroy(controller_); }
  EmulatedController(const EmulatedController&) = delete;
  EmulatedController& operator=(const EmulatedController&) = delete;

  bool pair_first_remote() override { return wii_bluetooth_pair_first_remote(controller_); }
  bool submit(CPUState*, u32 message) override { return wii_bluetooth_submit(controller_, message); }
  bool poll(CPUState*, std::optional<WiiBluetoothCompletion>& completion) override {
    u32 message = 0;
    s32 result = 0;
    bool ready = false;
    if (!wii_bluetooth_poll(controller_, &message, &result, &ready)) return false;
    if (ready) completion = WiiBluetoothCompletion{message, result};
    return true;
  }
  void close() override { wii_bluetooth_close(controller_); }
  u64 deadline(u64 now) override { return wii_bluetooth_deadline(controller_, now); }

  WiiBluetooth* controller() const { return controller_; }

 private:
  WiiBluetooth* controller_;
};

}  // namespace

std::unique_ptr<WiiBluetoothController> wii_bluetooth_controller_create(CPUState* cpu, const u32* gpio_output,
                                                                        const WiiBluetoothStore* store) {
  WiiBluetooth* controller = wii_bluetooth_create(cpu, gpio_output, store);
  if (!controller) return nullptr;
  return std::make_unique<EmulatedController>(controller);
}

WiiBluetooth* wii_bluetooth_of(WiiBluetoothController* port) {
  auto* emulated = dynamic_cast<EmulatedController*>(port);
  return emulated ? emulated->controller() : nullptr;
}
