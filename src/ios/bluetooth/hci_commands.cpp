// HCI command intake: validation of every command before it runs, the dispatch by opcode, the
// controller-wide handlers (inquiry, reset, configuration writes, local information) and the answers
// of the configuration reads from what the writes stored.
#include <cstdio>
#include <stdexcept>

#include "ios/bluetooth/bluetooth_emu_device.hpp"
#include "ios/bluetooth/wire_fields.hpp"
#include "ios/trace.hpp"
#include "runtime/cpu_state.hpp"

namespace IOS::HLE {
namespace {

using wire::fail;

using wire::le16;

// What validation asks of an opcode: its exact parameter length (or a rule of its own), and whether the
// parameters are kept in the configuration store.
enum class Rule : u8 {
  Length,       // the parameter length must be `length`
  Inquiry,      // LAP 0x9E8B00..0x9E8B3F, length 1..48
  EventFilter,  // type 0 alone, or type 1 with condition 0
  ByteAtMost,   // one byte, at most `limit`
  StoredKeys,   // 1 + 22 n bytes, n 1..5
};

// One row describes one accepted opcode. `length` is compared for the Length and Inquiry rules and
// `limit` is read by ByteAtMost alone. `message` may stay null in a Length row because that rule
// has no check that uses it; the other rules pass it to fail.
struct CommandRule {
  u16 opcode;
  u8 length;
  Rule rule;
  bool stored;
  u8 limit;
  const char* message;  // of the opcode's own rule
};

// An opcode without a row here is refused before dispatch, so a new command needs a row in this
// table as well as an entry in kDispatch or an answer in ReadConfiguration.
constexpr CommandRule kRules[] = {
    {0x0401, 5, Rule::Inquiry, false, 0, "Unsupported Bluetooth inquiry"},
    {0x0402, 0, Rule::Length, false, 0, nullptr},
    {0x0405, 13, Rule::Length, false, 0, nullptr},
    {0x0406, 3, Rule::Length, false, 0, nullptr},
    {0x0409, 7, Rule::Length, false, 0, nullptr},
    {0x040B, 22, Rule::Length, false, 0, nullptr},
    {0x040C, 6, Rule::Length, false, 0, nullptr},
    {0x040D, 23, Rule::Length, false, 0, nullptr},
    {0x040E, 6, Rule::Length, false, 0, nullptr},
    {0x040F, 4, Rule::Length, false, 0, nullptr},
    {0x0411, 2, Rule::Length, false, 0, nullptr},
    {0x0419, 10, Rule::Length, false, 0, nullptr},
    {0x041B, 2, Rule::Length, false, 0, nullptr},
    {0x041D, 2, Rule::Length, false, 0, nullptr},
    {0x041F, 2, Rule::Length, false, 0, nullptr},
    {0x0803, 10, Rule::Length, false, 0, nullptr},
    {0x080C, 2, Rule::Length, false, 0, nullptr},
    {0x080D, 4, Rule::Length, false, 0, nullptr},
    {0x0C03, 0, Rule::Length, false, 0, nullptr},
    {0x0C05, 0, Rule::EventFilter, true, 0, "Unimplemented HCI event filter"},
    {0x0C09, 0, Rule::Length, false, 0, nullptr},
    {0x0C0A, 1, Rule::ByteAtMost, true, 1, "Unsupported HCI configuration"},
    {0x0C0D, 7, Rule::Length, false, 0, nullptr},
    {0x0C11, 0, Rule::StoredKeys, true, 0, "Invalid Bluetooth stored-key count"},
    {0x0C12, 7, Rule::Length, false, 0, nullptr},
    {0x0C13, 248, Rule::Length, true, 0, nullptr},
    {0x0C14, 0, Rule::Length, false, 0, nullptr},
    {0x0C17, 0, Rule::Length, false, 0, nullptr},
    {0x0C18, 2, Rule::Length, true, 0, nullptr},
    {0x0C19, 0, Rule::Length, false, 0, nullptr},
    {0x0C1A, 1, Rule::ByteAtMost, true, 3, "Unsupported HCI scan mode"},
    {0x0C23, 0, Rule::Length, false, 0, nullptr},
    {0x0C24, 3, Rule::Length, true, 0, nullptr},
    {0x0C33, 7, Rule::Length, true, 0, nullptr},
    {0x0C36, 2, Rule::Length, true, 0, nullptr},
    {0x0C37, 4, Rule::Length, true, 0, nullptr},
    {0x0C42, 0, Rule::Length, false, 0, nullptr},
    {0x0C43, 1, Rule::ByteAtMost, true, 1, "Unsupported HCI configuration"},
    {0x0C44, 0, Rule::Length, false, 0, nullptr},
    {0x0C45, 1, Rule::ByteAtMost, true, 2, "Unsupported inquiry mode"},
    {0x0C46, 0, Rule::Length, false, 0, nullptr},
    {0x0C47, 1, Rule::ByteAtMost, true, 1, "Unsupported HCI configuration"},
    {0x1001, 0, Rule::Length, false, 0, nullptr},
    {0x1003, 0, Rule::Length, false, 0, nullptr},
    {0x1005, 0, Rule::Length, false, 0, nullptr},
    {0x1009, 0, Rule::Length, false, 0, nullptr},
};

// Returns null for an opcode that has no row, which ValidateCommand turns into a failure. The
// first match wins, so a second row for the same opcode would have no effect.
const CommandRule* find_rule(u16 opcode) {
  for (const CommandRule& rule : kRules) {
    if (rule.opcode == opcode) return &rule;
  }
  return nullptr;
}

// The configuration reads answered from the store: read opcode, write opcode, bytes after the status.
struct ConfigurationRead {
  u16 read;
  u16 write;
  u8 bytes;
};
// The write opcode of a pair must have `stored` set in kRules, since ValidateCommand files the
// parameters under that opcode. No entry may exceed 248 bytes, the room ReadConfiguration has
// after the status.
constexpr ConfigurationRead kConfigurationReads[] = {
    {0x0C23, 0x0C24, 3}, {0x0C14, 0x0C13, 248}, {0x0C09, 0x0C0A, 1}, {0x0C17, 0x0C18, 2},
    {0x0C19, 0x0C1A, 1}, {0x0C42, 0x0C43, 1},   {0x0C44, 0x0C45, 1}, {0x0C46, 0x0C47, 1},
};

// These two reads carry a connection handle and are answered from the settings of that link, so
// they are not in the table above.
constexpr u16 kReadLinkPolicy = 0x080C;
constexpr u16 kReadSupervisionTimeout = 0x0C36;
constexpr u8 kStatusNoConnection = 0x02;

}  // namespace

// Runs before any handler, so a handler can rely on the lengths and ranges checked here. Nothing
// is stored until all the checks have passed, so a refused command leaves the configuration as it
// was.
void BluetoothEmuDevice::ValidateCommand(const USB::V0Message& message) {
  const auto command = ResolveGuestBuffer(message.data_address, message.length);
  // The header is a two-byte opcode and a length byte. The size test comes first so that
  // command[2] is not read from a shorter message. With command[2] = 5 the message must be exactly
  // 8 bytes long.
  if (message.length <= 2 || message.length != 3u + command[2]) fail("Malformed HCI command");
  const u16 opcode = le16(command.data());
  const u8 length = command[2];
  const u8* p = command.data() + 3;
  if (sablon::ios::ios_trace()) {
    std::fprintf(stderr, "Bluetooth HCI opcode=%04x parameters=%u\n", opcode, unsigned{length});
  }
  const CommandRule* rule = find_rule(opcode);
  // The switch below dereferences `rule`, so this relies on fail not returning.
  if (!rule) fail("Unimplemented Bluetooth HCI command");
  switch (rule->rule) {
    case Rule::Length: break;
    case Rule::Inquiry:
      // Eight bytes are the header and five parameters. The LAP is little-endian, so 0x9E8B33
      // arrives as 33 8B 9E and just its lowest byte may vary. The length test stands first
      // because p[3] exists only in a long enough message.
      if (message.length != 8 || p[0] > 0x3F || p[1] != 0x8B || p[2] != 0x9E || p[3] < 1 || p[3] > 48) {
        fail(rule->message);
      }
      break;
    case Rule::EventFilter:
      // Each alternative tests the length before it touches p, so a command without parameters is
      // refused without a read past its end.
      if (!(length == 1 && p[0] == 0) && !(length == 2 && p[0] == 1 && p[1] == 0)) fail(rule->message);
      break;
    case Rule::ByteAtMost:
      // Four bytes are the header and one parameter. A wrong length is therefore reported with the
      // opcode's own message, not with the general length message below.
      if (message.length != 4 || p[0] > rule->limit) fail(rule->message);
      break;
    case Rule::StoredKeys:
      // The count is checked before it is used in the size formula. Five keys give 1 + 22 * 5 =
      // 111 bytes, which still fits the one-byte length.
      if (message.length <= 3 || p[0] < 1 || p[0] > 5) fail(rule->message);
      if (length != 1 + 22 * p[0]) fail("Wrong HCI parameter length");
      break;
  }
  // The remaining rules have settled the length themselves. Their `length` column must not be
  // compared here: it is 0 for the event filter and the stored keys, whose real lengths vary.
  if ((rule->rule == Rule::Length || rule->rule == Rule::Inquiry) && length != rule->length) {
    fail("Wrong HCI parameter length");
  }
  // The assignment replaces the whole earlier value and copies it out of guest memory, so a later
  // read does not depend on the guest's buffer. It happens before the handler runs, which is why
  // most write handlers need not look at their parameters.
  if (rule->stored) configuration_[opcode].assign(p, p + length);
}

// Queues the answer and returns true, or returns false with nothing queued when the opcode is not
// a configuration read. The caller treats false as an unsupported opcode.
bool BluetoothEmuDevice::ReadConfiguration(u16 opcode, u32 parameters) {
  if (opcode == kReadLinkPolicy || opcode == kReadSupervisionTimeout) {
    const u16 handle = le16(ResolveGuestBuffer(parameters, 2).data());
    const LinkSettings* link = LinkIfConnected(handle);
    // Without a link the value is 0 and the status below says why, so the guest still gets a full
    // five-byte answer.
    const u16 value = !link ? 0 : opcode == kReadLinkPolicy ? link->link_policy : link->supervision_timeout;
    // Status, handle and value, the last two low byte first. Handle 0x0100 with the value 0x7D00
    // gives 00 00 01 00 7D.
    const u8 answer[5] = {link ? u8{0} : kStatusNoConnection, static_cast<u8>(handle), static_cast<u8>(handle >> 8),
                          static_cast<u8>(value), static_cast<u8>(value >> 8)};
    SendEventCommandComplete(opcode, answer, sizeof answer);
    return true;
  }
  for (const ConfigurationRead& read : kConfigurationReads) {
    if (read.read != opcode) continue;
    // Sized for the longest read, the 248-byte name behind its status. The zero fill supplies the
    // success status and pads a stored value that is shorter than the read.
    std::array<u8, 1 + 248> answer{};
    const std::vector<u8>& stored = configuration_[read.write];
    // The smaller of the two sizes bounds the copy on both sides. If the store holds nothing for
    // the write opcode, no bytes are copied and the guest reads zeros. A stored 00 20 for opcode
    // 0x0C17 becomes the answer 00 00 20.
    std::copy_n(stored.begin(), std::min<std::size_t>(stored.size(), read.bytes), answer.begin() + 1);
    SendEventCommandComplete(opcode, answer.data(), 1u + read.bytes);
    return true;
  }
  return false;
}

// Validates, runs the handler, then completes the request. The handlers receive the guest address
// of the parameters, not a pointer, and resolve it again for the bytes they need.
void BluetoothEmuDevice::ExecuteHCICommandMessage(const USB::V0Message& message) {
  ValidateCommand(message);
  const u16 opcode = le16(ResolveGuestBuffer(message.data_address, 3).data());
  const u32 parameters = message.data_address + 3;
  struct Dispatch {
    u16 opcode;
    Handler handler;
    u8 minimum;  // parameter bytes the handler reads
  };
  // The opcodes of kRules that are absent here are the ones ReadConfiguration answers. `minimum`
  // is 0 where the handler ignores its parameters. For 0x0C11 it covers the count byte alone,
  // because that handler resolves the entries one by one.
  static constexpr Dispatch kDispatch[] = {
      {0x0401, &BluetoothEmuDevice::CommandInquiry, 5},
      {0x0402, &BluetoothEmuDevice::CommandInquiryCancel, 0},
      {0x0405, &BluetoothEmuDevice::CommandCreateCon, 13},
      {0x0406, &BluetoothEmuDevice::CommandDisconnect, 3},
      {0x0409, &BluetoothEmuDevice::CommandAcceptCon, 7},
      {0x040B, &BluetoothEmuDevice::CommandLinkKeyRep, 22},
      {0x040C, &BluetoothEmuDevice::CommandLinkKeyNegRep, 6},
      {0x040D, &BluetoothEmuDevice::CommandPinReplyPositive, 23},
      {0x040E, &BluetoothEmuDevice::CommandPinReplyNegative, 6},
      {0x040F, &BluetoothEmuDevice::CommandChangeConPacketType, 4},
      {0x0411, &BluetoothEmuDevice::CommandAuthenticationRequested, 2},
      {0x0419, &BluetoothEmuDevice::CommandRemoteNameReq, 10},
      {0x041B, &BluetoothEmuDevice::CommandReadRemoteFeatures, 2},
      {0x041D, &BluetoothEmuDevice::CommandReadRemoteVerInfo, 2},
      {0x041F, &BluetoothEmuDevice::CommandReadClockOffset, 2},
      {0x0803, &BluetoothEmuDevice::CommandSniffMode, 10},
      {0x080D, &BluetoothEmuDevice::CommandWriteLinkPolicy, 4},
      {0x0C03, &BluetoothEmuDevice::CommandReset, 0},
      {0x0C05, &BluetoothEmuDevice::CommandSetEventFilter, 0},
      {0x0C0A, &BluetoothEmuDevice::CommandWritePinType, 1},
      {0x0C0D, &BluetoothEmuDevice::CommandReadStoredLinkKey, 7},
      {0x0C11, &BluetoothEmuDevice::CommandWriteStoredLinkKey, 1},
      {0x0C12, &BluetoothEmuDevice::CommandDeleteStoredLinkKey, 7},
      {0x0C13, &BluetoothEmuDevice::CommandWriteLocalName, 248},
      {0x0C18, &BluetoothEmuDevice::CommandWritePageTimeOut, 2},
      {0x0C1A, &BluetoothEmuDevice::CommandWriteScanEnable, 1},
      {0x0C24, &BluetoothEmuDevice::CommandWriteUnitClass, 3},
      {0x0C33, &BluetoothEmuDevice::CommandHostBufferSize, 7},
      {0x0C37, &BluetoothEmuDevice::CommandWriteLinkSupervisionTimeout, 4},
      {0x0C43, &BluetoothEmuDevice::CommandWriteInquiryScanType, 1},
      {0x0C45, &BluetoothEmuDevice::CommandWriteInquiryMode, 1},
      {0x0C47, &BluetoothEmuDevice::CommandWritePageScanType, 1},
      {0x1001, &BluetoothEmuDevice::CommandReadLocalVer, 0},
      {0x1003, &BluetoothEmuDevice::CommandReadLocalFeatures, 0},
      {0x1005, &BluetoothEmuDevice::CommandReadBufferSize, 0},
      {0x1009, &BluetoothEmuDevice::CommandReadBDAdrr, 0},
  };
  bool handled = false;
  for (const Dispatch& entry : kDispatch) {
    if (entry.opcode != opcode) continue;
    // The returned buffer is not used; the call makes the range get resolved before the handler
    // has queued any event or changed any state.
    if (entry.minimum) ResolveGuestBuffer(parameters, entry.minimum);
    (this->*entry.handler)(parameters);
    handled = true;
    break;
  }
  if (!handled) {
    if (opcode == 0xFC4C) {
      CommandVendorSpecific_FC4C(parameters, message.length - 3);
    } else if (opcode == 0xFC4F) {
      CommandVendorSpecific_FC4F(parameters, message.length - 3);
    } else if (!ReadConfiguration(opcode, parameters)) {
      fail("Unsupported Bluetooth HCI opcode");
    }
  }
  // The completion is queued after the handler's events and reports the whole message, header
  // included, as transferred. A command that ends in fail does not get this far.
  QueueCompletion(message.request_address, static_cast<s32>(message.length));
}

// The status, the result and the end of the inquiry are queued in one go; the inquiry length the
// guest asked for causes no wait.
void BluetoothEmuDevice::CommandInquiry(u32) {
  SendEventCommandStatus(0x0401);
  SendEventInquiryResponse();
}

void BluetoothEmuDevice::CommandInquiryCancel(u32) { SendStatusComplete(0x0402); }

void BluetoothEmuDevice::CommandReset(u32) {
  // The answer is queued after the reset has returned, so it cannot be touched by what the reset
  // does to the controller's state.
  ResetController();
  SendStatusComplete(0x0C03);
}

// The configuration writes: validation already kept their values; each answers its status alone.
void BluetoothEmuDevice::CommandSetEventFilter(u32) { SendStatusComplete(0x0C05); }
void BluetoothEmuDevice::CommandWritePinType(u32) { SendStatusComplete(0x0C0A); }
void BluetoothEmuDevice::CommandWriteLocalName(u32) { SendStatusComplete(0x0C13); }
void BluetoothEmuDevice::CommandWritePageTimeOut(u32) { SendStatusComplete(0x0C18); }
void BluetoothEmuDevice::CommandWriteUnitClass(u32) { SendStatusComplete(0x0C24); }
void BluetoothEmuDevice::CommandHostBufferSize(u32) { SendStatusComplete(0x0C33); }
void BluetoothEmuDevice::CommandWriteInquiryScanType(u32) { SendStatusComplete(0x0C43); }
void BluetoothEmuDevice::CommandWriteInquiryMode(u32) { SendStatusComplete(0x0C45); }
void BluetoothEmuDevice::CommandWritePageScanType(u32) { SendStatusComplete(0x0C47); }

void BluetoothEmuDevice::CommandWriteScanEnable(u32 p) {
  // The value, 0 to 3 after validation, is now held twice: here for the device itself and in the
  // configuration store, from which opcode 0x0C19 is answered. Code that changes one must keep the
  // other in step.
  scan_enable_ = ResolveGuestBuffer(p, 1)[0];
  if (sablon::ios::ios_trace()) {
    std::fprintf(stderr, "Bluetooth HCI WRITE_SCAN_ENABLE cycles=%llu value=%02x\n",
                 static_cast<unsigned long long>(cpu_->cycles), unsigned{scan_enable_});
  }
  SendStatusComplete(0x0C1A);
}

void BluetoothEmuDevice::CommandReadLocalVer(u32) {
  // HCI version 3, revision 0, LMP version 3, manufacturer 0x000F, LMP subversion 0.
  const u8 answer[9] = {0x00, 0x03, 0x00, 0x00, 0x03, 0x0F, 0x00, 0x00, 0x00};
  SendEventCommandComplete(0x1001, answer, sizeof answer);
}

void BluetoothEmuDevice::CommandReadLocalFeatures(u32) {
  // The status byte comes first, followed by eight bytes of feature flags.
  const u8 answer[9] = {0x00, 0xFF, 0xFF, 0x8D, 0xFE, 0x9B, 0xF9, 0x00, 0x80};
  SendEventCommandComplete(0x1003, answer, sizeof answer);
}

void BluetoothEmuDevice::CommandReadBufferSize(u32) {
  // ACL packets of 339 bytes, SCO packets of 64, 10 ACL packets, no SCO packets.
  const u8 answer[8] = {0x00, 0x53, 0x01, 0x40, 0x0A, 0x00, 0x00, 0x00};
  // The two-byte fields are little-endian: 53 01 is 0x0153, or 339. The SCO size is a single byte,
  // so the ten of the packet count starts at the fifth byte.
  SendEventCommandComplete(0x1005, answer, sizeof answer);
}

void BluetoothEmuDevice::CommandReadBDAdrr(u32) {
  // The first byte stays 0 as the success status, and the address fills the other six.
  std::array<u8, 7> answer{};
  // This is the same constant that CommandPinReply compares the PIN with, so a guest that builds
  // its PIN from this answer matches there.
  std::copy(kControllerAddress.begin(), kControllerAddress.end(), answer.begin() + 1);
  SendEventCommandComplete(0x1009, answer.data(), answer.size());
}

void BluetoothEmuDevice::CommandVendorSpecific_FC4C(u32, u32) { fail("Unimplemented vendor firmware operation"); }
void BluetoothEmuDevice::CommandVendorSpecific_FC4F(u32, u32) { fail("Unimplemented vendor firmware operation"); }

}  // namespace IOS::HLE
