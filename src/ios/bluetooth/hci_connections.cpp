// The HCI commands of one remote or one connection: connection set-up and release, the link-key and PIN
// exchange by which the guest authenticates and pairs a remote, the link settings, the remote
// information queries and the stored link-key table.
#include <stdexcept>

#include "ios/bluetooth/bluetooth_emu_device.hpp"
#include "ios/bluetooth/hci_event_writer.hpp"
#include "ios/bluetooth/wire_fields.hpp"
#include "platform/random.hpp"

namespace IOS::HLE {
namespace {

constexpr u8 kStatusSuccess = 0x00;
constexpr u8 kStatusNoConnection = 0x02;  // a command for a remote whose link just ended
constexpr u8 kStatusAuthenticationFailure = 0x05;
constexpr u8 kStatusKeyMissing = 0x06;
constexpr u8 kStatusConnectionTimeout = 0x08;
constexpr u8 kPinCodeRequest = 0x16;
constexpr u8 kLinkKeyNotification = 0x18;
constexpr u8 kReturnLinkKeys = 0x15;
constexpr u8 kCombinationKey = 0x02;
// CommandSniffMode requires this bit in the link's policy, so the guest has to write a policy
// containing it before it asks for sniff mode, unless the link already has one.
constexpr u16 kSniffPolicyBit = 0x0004;
// The four low bits are the policy flags accepted; a higher bit makes CommandWriteLinkPolicy fail.
constexpr u16 kMaxLinkPolicy = 0x000F;
constexpr u8 kSniffMode = 2;
// Six because the expected PIN is a BD address, which has six bytes.
constexpr u8 kPinLength = 6;

using wire::fail;

using wire::le16;

// The span must hold at least six bytes, which is not checked here. The result is a copy, so it
// stays valid whatever happens to the guest's buffer.
BdAddress address_at(std::span<const u8> p) {
  BdAddress address;
  std::copy(p.begin(), p.begin() + 6, address.begin());
  return address;
}

// Command Complete blocks: status and a BD address, or status and a handle.
std::array<u8, 7> status_and_address(u8 status, const BdAddress& address) {
  // The initializer sets the status and leaves the rest zero until the copy fills it.
  std::array<u8, 7> block{status};
  std::copy(address.begin(), address.end(), block.begin() + 1);
  return block;
}
std::array<u8, 3> status_and_handle(u8 status, u16 handle) {
  // The handle goes out low byte first: status 0 with handle 0x0102 gives 00 02 01.
  return {status, static_cast<u8>(handle), static_cast<u8>(handle >> 8)};
}

}  // namespace

// The Command Status says that the command was taken; the outcome follows in Connection Complete,
// which is sent for failures too.
void BluetoothEmuDevice::CommandCreateCon(u32 p) {
  const BdAddress address = address_at(ResolveGuestBuffer(p, 13));
  SendEventCommandStatus(0x0405);
  WiimoteDevice* endpoint = AccessWiimote(address);
  // The null test comes first, so an address without an endpoint and an endpoint that declines
  // both end as a connection timeout.
  const u8 status = endpoint && endpoint->EventConnectionRequest() ? kStatusSuccess : kStatusConnectionTimeout;
  SendEventConnectionComplete(address, status);
}

void BluetoothEmuDevice::CommandAcceptCon(u32 p) {
  const auto params = ResolveGuestBuffer(p, 7);
  const BdAddress address = address_at(params);
  SendEventCommandStatus(0x0409);
  WiimoteDevice* endpoint = AccessWiimote(address);
  if (endpoint && endpoint->EventConnectionAccept()) {
    // Byte 6 is the role the guest wants, and 0x00 asks to become master. The role change is
    // queued before Connection Complete, so the guest knows its role when the link is reported.
    if (params[6] == 0x00) SendEventRoleChange(address, true);
    SendEventConnectionComplete(address, kStatusSuccess);
  } else {
    SendEventConnectionComplete(address, kStatusConnectionTimeout);
  }
}

// The event builder looks the remote up by handle, so the endpoint is told of the disconnect last,
// when the other steps that need the handle are done.
void BluetoothEmuDevice::CommandDisconnect(u32 p) {
  const auto params = ResolveGuestBuffer(p, 3);
  const u16 handle = le16(params.data());
  const u8 reason = params[2];
  SendEventCommandStatus(0x0406);
  SendEventDisconnect(handle, reason);
  ForgetAuthentication(handle);
  AccessWiimote(handle).EventDisconnect(reason);
}

// Starts the exchange that authentication_state tracks: 0 is idle, 1 waits for a link-key reply
// and 2 waits for a PIN reply. The reply handlers check the state they expect and then move it on.
void BluetoothEmuDevice::CommandAuthenticationRequested(u32 p) {
  const u16 handle = le16(ResolveGuestBuffer(p, 2).data());
  LinkSettings* link = LinkIfConnected(handle);
  if (!link) {
    SendEventCommandStatus(0x0411, kStatusNoConnection);
    return;
  }
  if (link->authentication_state != 0) fail("Overlapping Bluetooth authentication");
  SendEventCommandStatus(0x0411);
  link->authentication_state = 1;
  // An earlier success is withdrawn at once, so the link does not count as authenticated while the
  // new exchange is running.
  link->authenticated = 0;
  SendEventRequestLinkKey(AccessWiimote(handle).GetAddress());
}

// The 22 bytes are a six-byte address and a 16-byte key. The key is compared with the one the
// endpoint holds, not with the table of stored keys.
void BluetoothEmuDevice::CommandLinkKeyRep(u32 p) {
  const auto params = ResolveGuestBuffer(p, 22);
  const BdAddress address = address_at(params);
  WiimoteDevice* endpoint = AccessWiimote(address);
  if (!endpoint) fail("Unknown Bluetooth key reply address");
  const u16 handle = GetConnectionHandle(address);
  LinkSettings* link = LinkIfConnected(handle);
  // The temporary array lives to the end of this statement, which suffices because
  // SendEventCommandComplete copies the bytes into the event.
  if (!link) return SendEventCommandComplete(0x040B, status_and_address(kStatusNoConnection, address).data(), 7);
  if (link->authentication_state != 1) fail("Unexpected Bluetooth link-key reply");
  SendEventCommandComplete(0x040B, status_and_address(kStatusSuccess, address).data(), 7);
  link->authentication_state = 0;
  // An endpoint that has no valid key matches nothing, whatever bytes its key field contains. On a
  // mismatch the guest's key is dropped and the endpoint keeps its own.
  const bool matches =
      endpoint->link_key_valid && std::equal(endpoint->link_key.begin(), endpoint->link_key.end(), params.begin() + 6);
  link->authenticated = matches ? 1 : 0;
  SendEventAuthenticationCompleted(handle, matches ? kStatusSuccess : kStatusAuthenticationFailure);
}

// The guest has no key for this remote. A remote that is pairing moves on to the PIN step; for
// another one the authentication ends with the key-missing status.
void BluetoothEmuDevice::CommandLinkKeyNegRep(u32 p) {
  const BdAddress address = address_at(ResolveGuestBuffer(p, 6));
  WiimoteDevice* endpoint = AccessWiimote(address);
  if (!endpoint) fail("Unknown Bluetooth key reply address");
  const u16 handle = GetConnectionHandle(address);
  LinkSettings* link = LinkIfConnected(handle);
  if (!link) return SendEventCommandComplete(0x040C, status_and_address(kStatusNoConnection, address).data(), 7);
  if (link->authentication_state != 1) fail("Unexpected Bluetooth negative-key reply");
  SendEventCommandComplete(0x040C, status_and_address(kStatusSuccess, address).data(), 7);
  if (endpoint->IsPairing()) {
    // The exchange stays open in state 2, so no completion is sent yet; CommandPinReply sends it.
    link->authentication_state = 2;
    AddEventToQueue(EventWriter(kPinCodeRequest, 8, handle).bytes(address).event());
  } else {
    link->authentication_state = 0;
    SendEventAuthenticationCompleted(handle, kStatusKeyMissing);
  }
}

// Serves both PIN replies. The positive one has 23 bytes: the address, a PIN length and a 16-byte
// PIN field. The negative one is the address alone.
void BluetoothEmuDevice::CommandPinReply(u32 p, bool negative) {
  const u16 opcode = negative ? 0x040E : 0x040D;
  const auto params = ResolveGuestBuffer(p, negative ? 6 : 23);
  const BdAddress address = address_at(params);
  WiimoteDevice* endpoint = AccessWiimote(address);
  if (!endpoint) fail("Unknown Bluetooth PIN address");
  const u16 handle = GetConnectionHandle(address);
  LinkSettings* link = LinkIfConnected(handle);
  if (!link) return SendEventCommandComplete(opcode, status_and_address(kStatusNoConnection, address).data(), 7);
  if (link->authentication_state != 2) fail("Unexpected Bluetooth PIN reply");
  SendEventCommandComplete(opcode, status_and_address(kStatusSuccess, address).data(), 7);
  link->authentication_state = 0;
  // The PIN of a remote paired by its SYNC button is the host's own address, byte for byte.
  const bool paired = !negative && endpoint->IsPairing() && params[6] == kPinLength &&
                      std::equal(kControllerAddress.begin(), kControllerAddress.end(), params.begin() + 7);
  if (!paired) {
    SendEventAuthenticationCompleted(handle, kStatusAuthenticationFailure);
    return;
  }
  std::array<u8, 16> key;
  sablon::platform::fill_random(key);
  // The new key is placed in the endpoint, where CommandLinkKeyRep will look for it in a later
  // authentication, and it is saved before the guest hears of it.
  endpoint->link_key = key;
  endpoint->link_key_valid = 1;
  SavePairings();
  // The size is 2 header bytes, 6 of address, 16 of key and 1 of key type, 25 in all. The key is
  // announced before the authentication completes, so the guest already holds it when it sees the
  // success.
  AddEventToQueue(EventWriter(kLinkKeyNotification, 25, handle).bytes(address).bytes(key).u8v(kCombinationKey).event());
  link->authenticated = 1;
  SendEventAuthenticationCompleted(handle, kStatusSuccess);
}

void BluetoothEmuDevice::CommandChangeConPacketType(u32 p) {
  const auto params = ResolveGuestBuffer(p, 4);
  const u16 handle = le16(params.data());
  const u16 packet_type = le16(params.data() + 2);
  LinkSettings* link = LinkIfConnected(handle);
  if (!link) {
    SendEventCommandStatus(0x040F, kStatusNoConnection);
    return;
  }
  // The guest's value is kept and echoed in the event without being checked or narrowed.
  link->packet_type = packet_type;
  SendEventCommandStatus(0x040F);
  SendEventConPacketTypeChange(handle, packet_type);
}

void BluetoothEmuDevice::CommandWriteLinkPolicy(u32 p) {
  const auto params = ResolveGuestBuffer(p, 4);
  const u16 handle = le16(params.data());
  const u16 policy = le16(params.data() + 2);
  // This comes before the link lookup, so an unknown policy fails even when the handle has no
  // connection.
  if (policy > kMaxLinkPolicy) fail("Unknown Bluetooth link policy");
  LinkSettings* link = LinkIfConnected(handle);
  if (link) link->link_policy = policy;
  SendEventCommandComplete(0x080D, status_and_handle(link ? kStatusSuccess : kStatusNoConnection, handle).data(), 3);
}

void BluetoothEmuDevice::CommandWriteLinkSupervisionTimeout(u32 p) {
  const auto params = ResolveGuestBuffer(p, 4);
  const u16 handle = le16(params.data());
  LinkSettings* link = LinkIfConnected(handle);
  // Without a link the timeout is dropped, and the status in the answer tells the guest so.
  if (link) link->supervision_timeout = le16(params.data() + 2);
  SendEventCommandComplete(0x0C37, status_and_handle(link ? kStatusSuccess : kStatusNoConnection, handle).data(), 3);
}

// Checks the whole request before it changes the link, so a refused one leaves mode and interval
// as they were. The last two parameter bytes are not used.
void BluetoothEmuDevice::CommandSniffMode(u32 p) {
  const auto params = ResolveGuestBuffer(p, 10);
  const u16 handle = le16(params.data());
  const u16 maximum = le16(params.data() + 2);
  const u16 minimum = le16(params.data() + 4);
  const u16 attempt = le16(params.data() + 6);
  LinkSettings* link = LinkIfConnected(handle);
  if (!link) {
    SendEventCommandStatus(0x0803, kStatusNoConnection);
    return;
  }
  if (minimum <= 1 || maximum < minimum || attempt == 0 || !(link->link_policy & kSniffPolicyBit)) {
    fail("Invalid Bluetooth sniff-mode request");
  }
  // The largest even value within the maximum is chosen. A range of 8 to 9 gives 8, while 9 to 9
  // also gives 8, falls below its minimum and is refused by the next check.
  const u16 interval = maximum & ~1u;
  if (interval < minimum) fail("Invalid Bluetooth sniff interval");
  link->sniff_interval = interval;
  link->mode = kSniffMode;
  SendEventCommandStatus(0x0803);
  SendEventModeChange(handle, kSniffMode, interval);
}

void BluetoothEmuDevice::CommandRemoteNameReq(u32 p) {
  const BdAddress address = address_at(ResolveGuestBuffer(p, 10));
  SendEventCommandStatus(0x0419);
  SendEventRemoteNameReq(address);
}

void BluetoothEmuDevice::CommandReadRemoteFeatures(u32 p) {
  const u16 handle = le16(ResolveGuestBuffer(p, 2).data());
  SendEventCommandStatus(0x041B);
  SendEventReadRemoteFeatures(handle);
}

void BluetoothEmuDevice::CommandReadRemoteVerInfo(u32 p) {
  const u16 handle = le16(ResolveGuestBuffer(p, 2).data());
  SendEventCommandStatus(0x041D);
  SendEventReadRemoteVerInfo(handle);
}

void BluetoothEmuDevice::CommandReadClockOffset(u32 p) {
  const u16 handle = le16(ResolveGuestBuffer(p, 2).data());
  SendEventCommandStatus(0x041F);
  SendEventReadClockOffsetComplete(handle);
}

// Selector 0 asks for the key of one address and 1 for all keys. The keys travel in their own
// event, and the Command Complete that follows carries just their number.
void BluetoothEmuDevice::CommandReadStoredLinkKey(u32 p) {
  const auto params = ResolveGuestBuffer(p, 7);
  const BdAddress address = address_at(params);
  if (params[6] > 1) fail("Invalid Bluetooth stored-key selector");
  std::vector<std::pair<BdAddress, std::array<u8, 16>>> keys;
  for (const auto& [entry_address, key] : stored_link_keys_) {
    if (params[6] == 1 || entry_address == address) keys.emplace_back(entry_address, key);
  }
  if (!keys.empty()) {
    // The size is the two-byte header, the count and 22 bytes for each key, so two keys need 47.
    // The length byte can express at most 11 keys.
    EventWriter event(kReturnLinkKeys, 3 + 22 * static_cast<u32>(keys.size()), 0);
    event.u8v(static_cast<u8>(keys.size()));
    for (const auto& [entry_address, key] : keys) event.bytes(entry_address).bytes(key);
    AddEventToQueue(event.event());
  }
  // Status, then a capacity of 0x00FF, then the number of keys read, both low byte first. When no
  // key matched, this answer with the number 0 is all the guest gets.
  const u8 answer[5] = {0x00, 0xFF, 0x00, static_cast<u8>(keys.size()), 0x00};
  SendEventCommandComplete(0x0C0D, answer, sizeof answer);
}

// Works in two passes: all entries are checked and collected before the table is touched, so a bad
// entry late in the list does not leave the earlier ones written.
void BluetoothEmuDevice::CommandWriteStoredLinkKey(u32 p) {
  const u8 count = ResolveGuestBuffer(p, 1)[0];
  std::vector<std::pair<BdAddress, std::array<u8, 16>>> entries;
  for (u32 i = 0; i < count; ++i) {
    // Entries follow the count byte without gaps: entry 0 starts at p + 1 and entry 1 at p + 23.
    // Validation has already tied the command length to this count.
    const auto entry = ResolveGuestBuffer(p + 1 + 22 * i, 22);
    const BdAddress address = address_at(entry);
    const bool repeated =
        std::any_of(entries.begin(), entries.end(), [&](const auto& e) { return e.first == address; });
    // An address must belong to an endpoint and may appear once in a command. An address that is
    // already in the table is fine; its key is replaced below.
    if (!AccessWiimote(address) || repeated) fail("Unsupported Bluetooth stored-key address");
    std::array<u8, 16> key;
    std::copy(entry.begin() + 6, entry.begin() + 22, key.begin());
    entries.emplace_back(address, key);
  }
  for (const auto& [address, key] : entries) stored_link_keys_[address] = key;
  SavePairings();
  const u8 answer[2] = {0x00, count};
  SendEventCommandComplete(0x0C11, answer, sizeof answer);
}

void BluetoothEmuDevice::CommandDeleteStoredLinkKey(u32 p) {
  const auto params = ResolveGuestBuffer(p, 7);
  if (params[6] > 1) fail("Invalid Bluetooth delete-key selector");
  u16 deleted;
  if (params[6] == 1) {
    // The size has to be taken before the table is emptied, or the answer would report 0.
    deleted = static_cast<u16>(stored_link_keys_.size());
    stored_link_keys_.clear();
  } else {
    // Erasing by address removes one key or none. A missing address is not an error: the guest
    // gets status 0 and a count of 0.
    deleted = static_cast<u16>(stored_link_keys_.erase(address_at(params)));
  }
  SavePairings();
  const u8 answer[3] = {0x00, static_cast<u8>(deleted), static_cast<u8>(deleted >> 8)};
  SendEventCommandComplete(0x0C12, answer, sizeof answer);
}

}  // namespace IOS::HLE
