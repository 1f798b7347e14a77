// Feeds one remote endpoint L2CAP frames and its remote HID output reports from the input, through the
// signalling channel, an SDP channel and both HID channels. Refusals are exceptions; nothing may read
// past a frame.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "ios/bluetooth/native_remote.hpp"
#include "ios/bluetooth/wiimote_device.hpp"

namespace {

struct NullHost final : IOS::HLE::WiimoteHost {
  virtual ~NullHost() = default;
  void SendACLPacket(const IOS::HLE::BdAddress&, const u8*, u32 size) override {
    if (size > 339) throw std::runtime_error("Bluetooth ACL packet overflow");
  }
  bool RemoteConnect(IOS::HLE::WiimoteDevice&) override { return true; }
  bool RemoteDisconnect(const IOS::HLE::BdAddress&) override { return true; }
  const u32* ConfigurationWord() const override { return &gpio; }
  u32 gpio = 0x100;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  NullHost host;
  WiimoteCommon::NativeRemote remote;
  IOS::HLE::WiimoteDevice device{&host, {0x02, 0x53, 0x42, 0x4C, 0x4E, 0x00}, 0};
  WiiBluetoothInput input;
  input.extension = size > 0 ? data[0] & 1 : 0;
  input.pointer_visible = 1;
  remote.SetHostInput(input);
  device.SetPairing(true);
  device.SetSource(&remote);
  device.EventConnectionRequest();
  // Frames of the guest follow, each with a one-byte length; every few frames the endpoint updates.
  std::size_t at = 1;
  int frames = 0;
  while (at < size) {
    const std::size_t length = data[at++];
    if (at + length > size) break;
    try {
      if (length > 0 && data[at] == 0xFF) {
        remote.InterruptDataOutput(data + at + 1, static_cast<u32>(length - 1));
      } else {
        device.ExecuteL2capCmd(data + at, static_cast<u32>(length));
      }
      if (++frames % 4 == 0) {
        device.Update();
        WiimoteEmu::DesiredWiimoteState state;
        device.UpdateInput(device.PrepareInput(&state), state);
      }
    } catch (const std::runtime_error&) {
      // a refusal: the controller would stop here
    }
    at += length;
  }
  return 0;
}
