// The L2CAP signalling channel of one remote endpoint: the guest's connection, configuration and
// disconnection requests and responses, and the requests the endpoint sends itself.
#include <cstdio>
#include <stdexcept>

#include "ios/bluetooth/wiimote_device.hpp"
#include "ios/bluetooth/wire_fields.hpp"
#include "ios/trace.hpp"

namespace IOS::HLE {
namespace {

enum SignalCode : u8 {
  kCommandReject = 0x01,
  kConnectionRequest = 0x02,
  kConnectionResponse = 0x03,
  kConfigurationRequest = 0x04,
  kConfigurationResponse = 0x05,
  kDisconnectionRequest = 0x06,
  kDisconnectionResponse = 0x07,
};

// Both option types take a two-byte value; ReceiveConfigurationReq turns down any other length.
enum OptionType : u8 { kOptionMtu = 1, kOptionFlushTimeout = 2 };

constexpr u16 kResultSuccess = 0;
constexpr u16 kResultPending = 1;
constexpr u16 kResultNoResources = 4;
// Sizes two buffers: the frame in SendCommandToACL, which adds four header bytes, and the option
// echo in ReceiveConfigurationReq. The frame must stay large enough for the longest echo.
constexpr u32 kMaxConfigurationResponse = 1024;

using wire::le16;
using wire::put_le16;

using wire::fail;

}  // namespace

// Puts a four-byte header (code, identifier, little-endian payload length) before the payload and
// sends both as one frame. The length is not checked here, so callers must stay within
// kMaxConfigurationResponse. The fixed requests and responses need at most 12 bytes, and the
// option loop bounds the configuration echo.
void WiimoteDevice::SendCommandToACL(u8 identifier, u8 code, u16 length, const u8* data) {
  std::array<u8, 4 + kMaxConfigurationResponse> command;
  command[0] = code;
  command[1] = identifier;
  put_le16(&command[2], length);
  std::copy(data, data + length, command.begin() + 4);
  SendFrame(kSignallingChannel, command.data(), 4u + length);
}

void WiimoteDevice::SendConnectionRequest(u16 psm) {
  if (FindChannelWithPSM(psm)) fail("Bluetooth assertion: FindChannelWithPSM(psm) == nullptr");
  const u16 id = GenerateChannelID();
  // Stored before the request goes out, because ReceiveConnectionResponse finds the channel by
  // this id and fills in the guest's id, which is 0 until then.
  channels_[id] = SChannel{0, psm, 0, 0};
  u8 data[4];
  put_le16(&data[0], psm);
  put_le16(&data[2], id);
  SendCommandToACL(0x02, kConnectionRequest, sizeof data, data);
}

// An option is added only when its value differs from the default, so the payload is 4, 8 or 12
// bytes and data holds the longest exactly. An MTU option of 185 is written as 01 02 B9 00: type,
// value length, little-endian value.
void WiimoteDevice::SendConfigurationRequest(u16 destination, u16 mtu, u16 flush_timeout) {
  u8 data[12];
  u16 length = 0;
  put_le16(&data[0], destination);
  put_le16(&data[2], 0);
  length = 4;
  if (mtu != kDefaultMtu) {
    data[length] = kOptionMtu;
    data[length + 1] = 2;
    put_le16(&data[length + 2], mtu);
    length += 4;
  }
  if (flush_timeout != kNoFlushTimeout) {
    data[length] = kOptionFlushTimeout;
    data[length + 1] = 2;
    put_le16(&data[length + 2], flush_timeout);
    length += 4;
  }
  SendCommandToACL(0x04, kConfigurationRequest, length, data);
}

// Walks the commands packed into one payload, each starting where the last one ended. The handlers
// rely on the least-length check here for the fixed fields they read.
void WiimoteDevice::SignalChannel(const u8* payload, u32 size) {
  u32 offset = 0;
  // A header takes four bytes. The unsigned difference cannot wrap, because the length check keeps
  // every step inside the payload. An empty payload skips the loop and passes the final check.
  while (size - offset > 3) {
    const u8* command = payload + offset;
    const u8 code = command[0];
    const u8 identifier = command[1];
    const u16 length = le16(command + 2);
    if (length > size - offset - 4) fail("Truncated L2CAP command");
    const u8* data = command + 4;
    // Only the commands that are read have a least length; a command reject (whose reason alone takes two
    // bytes) and the codes that end the payload are passed over whatever their length.
    const u16 least = code == kConnectionResponse ? 8 : code == kConfigurationResponse ? 6 : 4;
    const bool read = code >= kConnectionRequest && code <= kDisconnectionRequest;
    if (read && length < least) fail("Short L2CAP signal");
    switch (code) {
      case kCommandReject: break;
      case kConnectionRequest: ReceiveConnectionReq(identifier, data); break;
      case kConnectionResponse: ReceiveConnectionResponse(identifier, data, length); break;
      case kConfigurationRequest: ReceiveConfigurationReq(identifier, data, length); break;
      case kConfigurationResponse: ReceiveConfigurationResponse(identifier, data); break;
      case kDisconnectionRequest: ReceiveDisconnectionReq(identifier, data); break;
      default: return;  // an unknown code ends this payload, later commands unread
    }
    offset += 4u + length;
  }
  if (offset != size) fail("Truncated L2CAP signal header");
}

// A PSM has room for one channel: a second request for it is answered with destination 0 and
// kResultNoResources, and the existing channel stays as it was. The request's identifier is echoed
// so that the guest can match the answer.
void WiimoteDevice::ReceiveConnectionReq(u8 identifier, const u8* data) {
  const u16 psm = le16(data);
  const u16 source = le16(data + 2);
  u16 destination = 0;
  u16 result = kResultNoResources;
  if (!FindChannelWithPSM(psm)) {
    destination = GenerateChannelID();
    channels_[destination] = SChannel{0, psm, source, 0};
    result = kResultSuccess;
  }
  u8 response[8];
  put_le16(&response[0], destination);
  put_le16(&response[2], source);
  put_le16(&response[4], result);
  put_le16(&response[6], 0);
  SendCommandToACL(identifier, kConnectionResponse, sizeof response, response);
}

// The ids are named from the requester's side: source is the id chosen in SendConnectionRequest,
// destination the one the guest assigned. SignalChannel guarantees at least 8 bytes; this handler
// wants exactly 8.
void WiimoteDevice::ReceiveConnectionResponse(u8, const u8* data, u16 length) {
  if (length != 8) fail("Bluetooth assertion: size == sizeof(l2cap_con_rsp_cp)");
  const u16 destination = le16(data);
  const u16 source = le16(data + 2);
  const u16 result = le16(data + 4);
  const u16 status = le16(data + 6);
  if (sablon::ios::ios_trace()) {
    std::fprintf(stderr, "L2CAP connection response cid=%04x remote=%04x result=%04x status=%04x\n", source,
                 destination, result, status);
  }
  // Pending is not an answer yet: the channel keeps its remote id of 0 until a later response
  // settles it.
  if (result == kResultPending) return;
  if (result != kResultSuccess) {
    // The guest refused a channel the remote asked for: the remote drops the link.
    host_->RemoteDisconnect(address_);
    Reset();
    return;
  }
  if (status != 0) fail("Bluetooth assertion: rsp->status == L2CAP_NO_INFO");
  const auto channel = channels_.find(source);
  if (channel == channels_.end()) fail("Bluetooth assertion: DoesChannelExist(rsp->scid)");
  channel->second.remote_cid = destination;
}

// Accepts the guest's options by echoing each one behind the six fixed response bytes. A lone MTU
// option takes four bytes, so its response is 10 bytes long.
void WiimoteDevice::ReceiveConfigurationReq(u8 identifier, const u8* data, u16 length) {
  const u16 destination = le16(data);
  if (le16(data + 2) != 0) fail("Bluetooth assertion: command_config_req->flags == 0x00");
  const auto channel = channels_.find(destination);
  if (channel == channels_.end()) fail("Bluetooth assertion: DoesChannelExist(command_config_req->dcid)");
  std::array<u8, kMaxConfigurationResponse> response{};
  put_le16(&response[0], channel->second.remote_cid);
  u32 response_length = 6;  // id, flags 0, result 0
  u16 mtu = kDefaultMtu;
  u32 offset = 4;
  while (offset < length) {
    if (length - offset == 1) fail("Truncated L2CAP option");
    const u8 type = data[offset];
    const u8 value_length = data[offset + 1];
    // Checks the value against both the rest of the request and the room left in the response. The
    // subtraction of 2 cannot wrap, since a single leftover byte was caught just before.
    if (value_length > length - offset - 2 || response_length + 2 + value_length > response.size()) {
      fail("Invalid L2CAP option length");
    }
    switch (type) {
      case kOptionMtu:
        if (value_length != 2) fail("Bluetooth assertion: options->length == L2CAP_OPT_MTU_SIZE");
        mtu = le16(data + offset + 2);
        break;
      case kOptionFlushTimeout:
        if (value_length != 2) fail("Bluetooth assertion: options->length == L2CAP_OPT_FLUSH_TIMO_SIZE");
        break;
      default: fail("Bluetooth assertion: 0");
    }
    std::copy(data + offset, data + offset + 2 + value_length, response.begin() + response_length);
    response_length += 2u + value_length;
    offset += 2u + value_length;
  }
  SendCommandToACL(identifier, kConfigurationResponse, static_cast<u16>(response_length), response.data());
  // A request without an MTU option sets the default again, even if an earlier one had set another
  // value.
  channels_[destination].remote_mtu = mtu;
}

void WiimoteDevice::ReceiveConfigurationResponse(u8, const u8* data) {
  if (le16(data + 4) != kResultSuccess) fail("Bluetooth assertion: rsp->result == L2CAP_SUCCESS");
  channels_[le16(data)].state = 2;
}

// Here destination is the remote's own id and source the guest's. Both go back in the order
// received.
void WiimoteDevice::ReceiveDisconnectionReq(u8 identifier, const u8* data) {
  const u16 destination = le16(data);
  const u16 source = le16(data + 2);
  if (!channels_.erase(destination)) fail("Bluetooth assertion: DoesChannelExist(command_disconnection_req->dcid)");
  u8 response[4];
  put_le16(&response[0], destination);
  put_le16(&response[2], source);
  SendCommandToACL(identifier, kDisconnectionResponse, sizeof response, response);
}

}  // namespace IOS::HLE
