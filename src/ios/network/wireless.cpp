// "/dev/net/wd/command": the wireless command device. There is no radio: whenever the host has a usable
// IPv4 address the device presents one access point named "sablon", and it reports the console's own
// wireless information from the device MAC and the host's link.
#include <algorithm>
#include <cstring>

#include "base/big_endian.hpp"
#include "ios/network/network_device.hpp"

using namespace sablon;
using namespace sablon::ios;

namespace {

constexpr s32 kWirelessOk = 0;
constexpr s32 kNotOpen = static_cast<s32>(0x80008000u);
constexpr s32 kBadArguments = static_cast<s32>(0x80008001u);
constexpr s32 kRefused = static_cast<s32>(0x80008002u);
constexpr s32 kNoDevice = -6;
constexpr s32 kOpenStatus = 3;
constexpr u32 kModeKeepBit = 0x10000;
constexpr u32 kOpenMode = 3;

constexpr u32 kScanParametersSize = 78;
constexpr u32 kNetworkDescriptorSize = 64;
constexpr u32 kInformationSize = 144;
constexpr u16 kScanReportFlag = 0x0002;
constexpr u64 kCyclesPerMillisecond = 729'000;
constexpr std::string_view kSsid = "sablon";
constexpr std::array<u8, 6> kAnyBssid{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

enum WirelessIoctlv : u32 {
  kGetStatus = 0x1001,
  kSetEnabled = 0x1002,
  kGetLink = 0x1003,
  kScan = 0x100A,
  kGetInformation = 0x100E,
  kReceiveFrame = 0x8000,
  kReceiveFrameAlt = 0x8001,
};

// Derives a stable access point address from the MAC. The first byte is made unicast and locally
// administered, and the last byte's top bit is flipped so the two always differ: 00:11:22:33:44:55
// becomes 02:11:22:33:44:D5.
std::array<u8, 6> own_bssid(const std::array<u8, 6>& mac) {
  std::array<u8, 6> bssid = mac;
  bssid[0] = static_cast<u8>((mac[0] & 0xFC) | 0x02);
  bssid[5] = static_cast<u8>(mac[5] ^ 0x80);
  return bssid;
}

bool has_address(WiiNetwork& network) { return network.refreshed_interface().address != 0; }

// Everything but the deadline is worked out again on each attempt, so the answer reflects the
// host's link when the wait ends, not when the scan began.
s32 scan(WiiNetwork& network, Request& request, u64 cycles) {
  if (request.inputs.size() != 1 || request.inputs[0].data.size() != kScanParametersSize ||
      request.outputs.size() != 1 || request.outputs[0].data.size() < 2) {
    return kBadArguments;
  }
  const std::vector<u8>& p = request.inputs[0].data;
  const u16 flags = load_be16(p.data());
  const u16 dwell = load_be16(p.data() + 2);
  const u16 reserved = load_be16(p.data() + 0x0A);
  const u16 ssid_length = load_be16(p.data() + 0x0C);
  // At most 32 name bytes keeps the loop below inside the 78-byte block: the name starts at 0x0E
  // and its mask at 0x2E, which ends at 0x4E.
  if (ssid_length > 32 || reserved > 1) return kBadArguments;
  const std::array<u8, 6> bssid = own_bssid(network.mac);
  const bool bssid_matches = std::equal(kAnyBssid.begin(), kAnyBssid.end(), p.begin() + 4) ||
                             std::equal(bssid.begin(), bssid.end(), p.begin() + 4);
  // Without the report flag nothing is found and no wait is armed, so the scan finishes on its
  // first attempt with a count of 0.
  bool found = bssid_matches && (flags & kScanReportFlag) && has_address(network);
  if (found && ssid_length != 0) {
    found = ssid_length == kSsid.size();
    for (u32 i = 0; found && i < kSsid.size(); ++i) {
      // Only bits set in the mask must agree. With mask 0xDF, 'S' (0x53) matches 's' (0x73),
      // because they differ only in bit 0x20. The length must be 6 regardless of the mask.
      found = ((p[0x0E + i] ^ static_cast<u8>(kSsid[i])) & p[0x2E + i]) == 0;
    }
  }
  Buffer& out = request.outputs[0];
  // A match needs 66 bytes, the count and one descriptor. Testing before the deadline reports a
  // small buffer at once instead of after the dwell time.
  if (found && out.data.size() < 2 + kNetworkDescriptorSize) return kBadArguments;
  if (!request.deadline_armed) {
    const u64 wait = (flags & kScanReportFlag) ? u64{dwell} * kCyclesPerMillisecond : 0;
    // Refuses a wait that would wrap around, which would put the deadline in the past. A dwell of
    // 100 adds 72,900,000 cycles.
    if (cycles > ~u64{0} - wait) return kBadArguments;
    request.deadline = cycles + wait;
    // Set once per request; otherwise each retry would push the deadline further away and the scan
    // would never end.
    request.deadline_armed = true;
  }
  if (cycles < request.deadline) return kNetworkRetry;
  // The count is a big-endian 16-bit value, so its high byte comes first and is zero.
  const u8 count[2] = {0, static_cast<u8>(found ? 1 : 0)};
  out.put(0, count, 2);
  if (found) {
    std::array<u8, kNetworkDescriptorSize> d{};
    store_be16(d.data(), 0x0020);
    store_be16(d.data() + 2, 0xFFFF);
    std::copy(bssid.begin(), bssid.end(), d.begin() + 4);
    store_be16(d.data() + 0x0A, static_cast<u16>(kSsid.size()));
    std::copy(kSsid.begin(), kSsid.end(), d.begin() + 0x0C);
    store_be16(d.data() + 0x2C, 0x0001);
    store_be16(d.data() + 0x2E, 0x000F);
    store_be16(d.data() + 0x30, 0x0FFF);
    store_be16(d.data() + 0x32, 0x0064);
    store_be16(d.data() + 0x34, 0x0001);
    store_be16(d.data() + 0x36, 0x0001);
    out.put(2, d.data(), kNetworkDescriptorSize);
  }
  return kWirelessOk;
}

s32 information(WiiNetwork& network, Request& request) {
  if (!request.inputs.empty() || request.outputs.size() != 1 || request.outputs[0].data.size() < kInformationSize) {
    return kBadArguments;
  }
  const bool online = has_address(network);
  std::array<u8, kInformationSize> info{};
  std::copy(network.mac.begin(), network.mac.end(), info.begin());
  info[0x07] = online ? 2 : 0;
  info[0x0A] = 'U';
  info[0x0B] = 'S';
  info[0x0E] = 1;
  info[0x0F] = online ? 1 : 0;
  constexpr std::string_view kName = "sablon host IPv4";
  std::copy(kName.begin(), kName.end(), info.begin() + 0x10);
  // Only the first 144 bytes are written, even when the output is larger.
  request.outputs[0].put(0, info.data(), kInformationSize);
  return kWirelessOk;
}

}  // namespace

namespace sablon::ios {

s32 execute_wireless(WiiNetwork& network, Request& request, u64 cycles) {
  // The sign test comes first because a closed device holds -1, which after the cast would equal a
  // request descriptor of 0xFFFFFFFF.
  if (network.wireless_descriptor < 0 || static_cast<u32>(network.wireless_descriptor) != request.descriptor) {
    return kNotOpen;
  }
  const bool no_vectors = request.inputs.empty() && request.outputs.empty();
  switch (request.number) {
    case kGetStatus: return no_vectors ? network.wireless_status : kBadArguments;
    case kSetEnabled: {
      if (request.inputs.size() != 1 || !request.outputs.empty() || request.inputs[0].data.size() < 4) {
        return kBadArguments;
      }
      const u32 value = load_be32(request.inputs[0].data.data());
      if (value > 1) return kBadArguments;
      network.wireless_enabled = value != 0;
      return kWirelessOk;
    }
    case kGetLink:
      if (!no_vectors) return kBadArguments;
      return network.wireless_enabled && has_address(network) ? 1 : 0;
    case kScan: return scan(network, request, cycles);
    case kGetInformation: return information(network, request);
    case kReceiveFrame:
    // No attempt at these ever completes. They stay in flight until wii_network_wireless_close
    // marks them cancelled.
    case kReceiveFrameAlt: return request.outputs.empty() ? kBadArguments : kNetworkRetry;
    default: return kRefused;
  }
}

}  // namespace sablon::ios

s32 wii_network_wireless_open(WiiNetwork* network, u32 descriptor, u32 mode) {
  if (!network || !network->runtime->started) return kNoDevice;
  if (!has_address(*network)) return kNoDevice;
  if (descriptor >= kSocketSlots) return kNotOpen;
  // The keep bit is masked off before comparing, so modes 3 and 0x10003 both open the device. It
  // has one opener at a time; a second open is refused until the first is closed.
  if ((mode & ~kModeKeepBit) != kOpenMode || network->wireless_descriptor >= 0) return kRefused;
  network->wireless_descriptor = static_cast<s32>(descriptor);
  network->wireless_status = kOpenStatus;
  network->wireless_enabled = false;
  return kWirelessOk;
}

s32 wii_network_wireless_close(WiiNetwork* network, s32 descriptor) {
  // The test for a negative stored descriptor keeps close(-1) on a closed device from matching the
  // -1 kept there.
  if (!network || network->wireless_descriptor < 0 || network->wireless_descriptor != descriptor) return kNotOpen;
  for (Request& request : network->requests) {
    // Ends the frame receives and scans still waiting on this descriptor; the socket device's
    // requests are left alone.
    if (request.wireless && static_cast<s32>(request.descriptor) == descriptor) request.cancelled = true;
  }
  network->wireless_enabled = false;
  network->wireless_descriptor = -1;
  network->wireless_status = 0;
  return kWirelessOk;
}

bool wii_network_link(WiiNetwork* network) { return network && network->runtime->started && has_address(*network); }
