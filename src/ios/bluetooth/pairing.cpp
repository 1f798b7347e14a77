// Pairing of the emulated remotes with the guest: the virtual pairing request per slot, the SYNC vendor
// event, the test that ends a pairing once both sides hold the same key, the pairing record kept in the
// profile's side file, and the controller reset.
#include <cstring>
#include <stdexcept>

#include "ios/bluetooth/bluetooth_emu_device.hpp"
#include "ios/bluetooth/wire_fields.hpp"

namespace IOS::HLE {
namespace {

// The pairing record: magic, entry count, then per entry the address, flags and two keys.
constexpr char kRecordMagic[8] = {'W', 'I', 'I', 'B', 'T', '0', '0', '1'};
constexpr u32 kRecordHeader = 9;
constexpr u32 kRecordEntry = 39;
constexpr u32 kRecordCapacity = 512;
constexpr u8 kEntryEndpointKey = 0x01;  // the endpoint's own link key follows
constexpr u8 kEntryStoredKey = 0x02;    // a stored link-key table entry follows

using wire::fail;

// The configuration store after every reset: the write opcode and the parameters it holds.
struct ConfigurationDefault {
  u16 opcode;
  std::vector<u8> bytes;
};
const std::vector<ConfigurationDefault>& configuration_defaults() {
  static const std::vector<ConfigurationDefault> defaults = {
      {0x0C24, {0x00, 0x00, 0x00}},       // class of device
      {0x0C13, std::vector<u8>(248, 0)},  // local name
      {0x0C0A, {0x00}},                   // PIN type
      {0x0C18, {0x00, 0x20}},             // page timeout 0x2000
      {0x0C1A, {0x00}},                   // scan enable
      {0x0C45, {0x00}},                   // inquiry mode
      {0x0C47, {0x00}},                   // page scan type
      {0x0C43, {0x00}},                   // inquiry scan type
  };
  return defaults;
}

}  // namespace

bool BluetoothEmuDevice::SlotPairingComplete(std::size_t slot) const {
  const WiimoteDevice& endpoint = *endpoints_[slot];
  const auto stored = stored_link_keys_.find(endpoint.GetAddress());
  return endpoint.link_key_valid && stored != stored_link_keys_.end() && stored->second == endpoint.link_key;
}

void BluetoothEmuDevice::PressSync() {
  for (std::size_t slot = 0; slot < kRemoteSlots; ++slot) {
    if (pairing_requested_[slot] && endpoints_[slot]->IsSourceValid()) sync_armed_[slot] = 1;
  }
  SQueuedEvent event(3, 0);
  event.data[0] = 0xFF;  // vendor event
  event.data[1] = 0x01;
  event.data[2] = 0x08;  // SYNC button
  AddEventToQueue(event);
}

void BluetoothEmuDevice::PairRemote(u32 slot) {
  if (slot >= kRemoteSlots) fail("Invalid virtual Remote pairing index");
  if (SlotPairingComplete(slot)) return;
  if (!pairing_requested_[slot]) sync_armed_[slot] = 0;
  pairing_requested_[slot] = 1;
  endpoints_[slot]->SetPairing(true);
}

void BluetoothEmuDevice::PairFirstRemote() {
  if (!stored_link_keys_.empty()) return;
  for (const auto& endpoint : endpoints_) {
    if (endpoint->link_key_valid) return;
  }
  PairRemote(0);
}

void BluetoothEmuDevice::UpdateFirstRemotePairing() {
  bool sync_due = false;
  for (std::size_t slot = 0; slot < kRemoteSlots; ++slot) {
    if (!pairing_requested_[slot]) continue;
    if (SlotPairingComplete(slot)) {
      pairing_requested_[slot] = 0;
      endpoints_[slot]->SetPairing(host_pairing_request_[slot] != 0);
    } else if (!sync_armed_[slot] && endpoints_[slot]->IsSourceValid() && pending_event_read_ &&
               (scan_enable_ & 0x02)) {
      sync_armed_[slot] = 1;
      sync_due = true;
    }
  }
  if (sync_due) PressSync();
}

void BluetoothEmuDevice::SavePairings() {
  if (!store_.write) return;
  std::vector<u8> record(kRecordMagic, kRecordMagic + sizeof kRecordMagic);
  record.push_back(0);
  for (const auto& endpoint : endpoints_) {
    const auto stored = stored_link_keys_.find(endpoint->GetAddress());
    const bool in_table = stored != stored_link_keys_.end();
    if (!endpoint->link_key_valid && !in_table) continue;
    record.insert(record.end(), endpoint->GetAddress().begin(), endpoint->GetAddress().end());
    record.push_back(
        static_cast<u8>((endpoint->link_key_valid ? kEntryEndpointKey : 0) | (in_table ? kEntryStoredKey : 0)));
    const std::array<u8, 16> none{};
    const auto& own = endpoint->link_key_valid ? endpoint->link_key : none;
    const auto& table = in_table ? stored->second : none;
    record.insert(record.end(), own.begin(), own.end());
    record.insert(record.end(), table.begin(), table.end());
    ++record[8];
  }
  if (!store_.write(store_.context, record.data(), static_cast<u32>(record.size()))) {
    fail("Bluetooth EEPROM write failed");
  }
}

void BluetoothEmuDevice::LoadPairings() {
  if (!store_.read) return;
  std::array<u8, kRecordCapacity> record{};
  u32 size = 0;
  if (!store_.read(store_.context, record.data(), kRecordCapacity, &size)) fail("Bluetooth EEPROM read failed");
  if (size == 0) return;
  if (size <= 8 || size > kRecordCapacity || std::memcmp(record.data(), kRecordMagic, 8) != 0 || record[8] > 5 ||
      size != kRecordHeader + kRecordEntry * record[8]) {
    fail("Invalid Bluetooth EEPROM");
  }
  std::vector<BdAddress> seen;
  for (u32 k = 0; k < record[8]; ++k) {
    const u8* entry = record.data() + kRecordHeader + kRecordEntry * k;
    BdAddress address;
    std::copy(entry, entry + 6, address.begin());
    WiimoteDevice* endpoint = AccessWiimote(address);
    const u8 flags = entry[6];
    if (!endpoint || std::find(seen.begin(), seen.end(), address) != seen.end() || flags == 0 || flags > 3) {
      fail("Invalid Bluetooth pairing record");
    }
    seen.push_back(address);
    if (flags & kEntryEndpointKey) {
      std::copy(entry + 7, entry + 23, endpoint->link_key.begin());
      endpoint->link_key_valid = 1;
    }
    if (flags & kEntryStoredKey) std::copy(entry + 23, entry + 39, stored_link_keys_[address].begin());
  }
}

void BluetoothEmuDevice::ResetController() {
  scan_enable_ = 0;
  events_.clear();
  acl_pool_.Clear();
  link_settings_.clear();
  completed_packets_.fill(0);
  for (auto& endpoint : endpoints_) endpoint->Reset();
  for (std::size_t slot = 0; slot < kRemoteSlots; ++slot) {
    if (pairing_requested_[slot]) sync_armed_[slot] = 0;
  }
  configuration_.clear();
  for (const ConfigurationDefault& entry : configuration_defaults()) configuration_[entry.opcode] = entry.bytes;
}

}  // namespace IOS::HLE
