// The service records a Wii Remote publishes over SDP, and the two requests the guest uses to read them:
// a service search for the HID class and service attribute requests for the HID record, followed
// through its continuation offsets. The records are fixed; they are encoded once, with the shortest
// standard data-element forms, and cut into the response fragments the guest walks through.
#include <array>
#include <span>
#include <stdexcept>
#include <vector>

#include "ios/bluetooth/wiimote_device.hpp"
#include "ios/bluetooth/wire_fields.hpp"

namespace IOS::HLE {
namespace {

// The search response spells this handle out byte by byte as 00 01 00 00, so the two have to
// change together.
constexpr u32 kHidRecord = 0x00010000;
constexpr u32 kDeviceIdRecord = 0x00010001;
constexpr u8 kServiceSearchRequest = 0x02;
constexpr u8 kServiceSearchResponse = 0x03;
constexpr u8 kServiceAttributeRequest = 0x04;
constexpr u8 kServiceAttributeResponse = 0x05;
constexpr u8 kSequence8 = 0x35;
constexpr u8 kUuid16 = 0x19;
// In a list of attribute ids, a 32-bit unsigned element stands for a range: the first id in the
// upper half, the last in the lower half.
constexpr u8 kUnsignedRange32 = 0x0A;
constexpr u16 kUuidHid = 0x1124;
// A full fragment that is not the last takes 2 length bytes, 2 count bytes, 118 data bytes and 3
// continuation bytes. That makes 125, which has to fit the 128 bytes the response buffer keeps
// after the transaction id.
constexpr u32 kFragmentBytes = 118;  // attribute bytes per response fragment

// Builds SDP data elements (big-endian) into a byte vector.
class Element {
 public:
  Element& u8v(u8 v) { return put(0x08, {v}); }
  Element& u16v(u16 v) { return put(0x09, {static_cast<u8>(v >> 8), static_cast<u8>(v)}); }
  Element& u32v(u32 v) {
    return put(0x0A, {static_cast<u8>(v >> 24), static_cast<u8>(v >> 16), static_cast<u8>(v >> 8), static_cast<u8>(v)});
  }
  Element& uuid(u16 v) { return put(kUuid16, {static_cast<u8>(v >> 8), static_cast<u8>(v)}); }
  Element& boolean(bool v) { return put(0x28, {static_cast<u8>(v)}); }
  // Type 0x25 carries a one-byte length, so callers must stay within 255 bytes. The longest text
  // here is the report descriptor: 16 opening bytes, 25 reports of 8 bytes and the end byte make
  // 217.
  Element& text(std::span<const u8> bytes) {
    bytes_.push_back(0x25);
    bytes_.push_back(static_cast<u8>(bytes.size()));
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  Element& text(std::string_view s) { return text({reinterpret_cast<const u8*>(s.data()), s.size()}); }
  // A sequence with an 8-bit length (all of these records' inner sequences fit).
  Element& sequence(const Element& inner) {
    bytes_.push_back(kSequence8);
    bytes_.push_back(static_cast<u8>(inner.bytes_.size()));
    bytes_.insert(bytes_.end(), inner.bytes_.begin(), inner.bytes_.end());
    return *this;
  }
  // Id and value alternate in the list, so the value must be exactly one element; several have to
  // be wrapped in a sequence first. For example, id 0x0202 with u8v(0x04) appends 09 02 02 08 04.
  Element& attribute(u16 id, const Element& value) {
    u16v(id);
    bytes_.insert(bytes_.end(), value.bytes_.begin(), value.bytes_.end());
    return *this;
  }
  // The whole attribute list as one sequence with a 16-bit length.
  std::vector<u8> as_record() const {
    // The HID attributes come to 460 bytes, too many for an 8-bit length, so that record opens
    // with 36 01 CC.
    std::vector<u8> out = {0x36, static_cast<u8>(bytes_.size() >> 8), static_cast<u8>(bytes_.size())};
    out.insert(out.end(), bytes_.begin(), bytes_.end());
    return out;
  }

 private:
  // The low three bits of the type byte encode the value's size (0 for one byte, 1 for two, 2 for
  // four), so the type passed in must agree with the number of bytes in the list.
  Element& put(u8 type, std::initializer_list<u8> value) {
    bytes_.push_back(type);
    bytes_.insert(bytes_.end(), value);
    return *this;
  }
  std::vector<u8> bytes_;
};

// Nesting this call yields a list that holds one list, the form several attributes need even for a
// single entry.
Element seq(const Element& inner) { return Element{}.sequence(inner); }

// The HID report descriptor: a Generic Desktop game pad whose reports are all arrays of vendor-defined
// bytes 0..255. (report id, byte count after the id, output?)
std::vector<u8> report_descriptor() {
  struct Report {
    u8 id;
    u8 count;
    bool output;
  };
  constexpr Report kReports[] = {
      {0x10, 1, true},   {0x11, 1, true},   {0x12, 2, true},   {0x13, 1, true},   {0x14, 1, true},
      {0x15, 1, true},   {0x16, 21, true},  {0x17, 6, true},   {0x18, 21, true},  {0x19, 1, true},
      {0x1A, 1, true},   {0x20, 6, false},  {0x21, 21, false}, {0x22, 4, false},  {0x30, 2, false},
      {0x31, 5, false},  {0x32, 10, false}, {0x33, 17, false}, {0x34, 21, false}, {0x35, 21, false},
      {0x36, 21, false}, {0x37, 21, false}, {0x3D, 21, false}, {0x3E, 21, false}, {0x3F, 21, false},
  };
  std::vector<u8> d = {
      0x05, 0x01,        // usage page: generic desktop
      0x09, 0x05,        // usage: game pad
      0xA1, 0x01,        // collection: application
      0x06, 0x00, 0xFF,  // usage page: vendor defined
      0x15, 0x00,        // logical minimum 0
      0x26, 0xFF, 0x00,  // logical maximum 255
      0x75, 0x08,        // report size: 8 bits
  };
  for (const Report& r : kReports) {
    // Each report adds eight bytes: its id, a usage, its byte count and an output (0x91) or input
    // (0x81) item. Report 0x12 becomes 85 12 09 01 95 02 91 00.
    d.insert(d.end(), {0x85, r.id, 0x09, 0x01, 0x95, r.count, static_cast<u8>(r.output ? 0x91 : 0x81), 0x00});
  }
  d.push_back(0xC0);  // end collection
  return d;
}

std::vector<u8> hid_record() {
  const std::vector<u8> descriptor = report_descriptor();
  Element attributes;
  // SDP wants attributes in ascending id order and the builder does not sort, so a new one has to
  // be inserted at its place. The protocol lists name channels 0x0011 and 0x0013, the same numbers
  // the device uses for HID control and interrupt. The descriptor's outer sequence holds 223
  // bytes, which leaves 32 before its one-byte length runs out.
  attributes.attribute(0x0000, Element{}.u32v(kHidRecord))
      .attribute(0x0001, seq(Element{}.uuid(kUuidHid)))
      .attribute(0x0004, seq(Element{}.sequence(Element{}.uuid(0x0100).u16v(0x0011)).sequence(Element{}.uuid(0x0011))))
      .attribute(0x0005, seq(Element{}.uuid(0x1002)))
      .attribute(0x0006, seq(Element{}.u16v(0x656E).u16v(0x006A).u16v(0x0100)))
      .attribute(0x0009, seq(seq(Element{}.uuid(kUuidHid).u16v(0x0100))))
      .attribute(0x000D,
                 seq(seq(Element{}.sequence(Element{}.uuid(0x0100).u16v(0x0013)).sequence(Element{}.uuid(0x0011)))))
      .attribute(0x0100, Element{}.text("Nintendo RVL-CNT-01"))
      .attribute(0x0101, Element{}.text("Nintendo RVL-CNT-01"))
      .attribute(0x0102, Element{}.text("Nintendo"))
      .attribute(0x0200, Element{}.u16v(0x0100))
      .attribute(0x0201, Element{}.u16v(0x0111))
      .attribute(0x0202, Element{}.u8v(0x04))
      .attribute(0x0203, Element{}.u8v(0x33))
      .attribute(0x0204, Element{}.boolean(false))
      .attribute(0x0205, Element{}.boolean(true))
      .attribute(0x0206, seq(seq(Element{}.u8v(0x22).text(descriptor))))
      .attribute(0x0207, seq(seq(Element{}.u16v(0x0409).u16v(0x0100))))
      .attribute(0x0208, Element{}.boolean(false))
      .attribute(0x0209, Element{}.boolean(true))
      .attribute(0x020A, Element{}.boolean(true))
      .attribute(0x020B, Element{}.u16v(0x0100))
      .attribute(0x020C, Element{}.u16v(0x0C80))
      .attribute(0x020D, Element{}.boolean(false))
      .attribute(0x020E, Element{}.boolean(false));
  return attributes.as_record();
}

std::vector<u8> device_id_record() {
  Element attributes;
  attributes.attribute(0x0000, Element{}.u32v(kDeviceIdRecord))
      .attribute(0x0001, seq(Element{}.uuid(0x1200)))
      .attribute(0x0004, seq(Element{}.sequence(Element{}.uuid(0x0100).u16v(0x0001)).sequence(Element{}.uuid(0x0001))))
      .attribute(0x0005, seq(Element{}.uuid(0x1002)))
      .attribute(0x0009, seq(seq(Element{}.uuid(0x1200).u16v(0x0100))))
      .attribute(0x0200, Element{}.u16v(0x0100))
      .attribute(0x0201, Element{}.u16v(0x057E))
      .attribute(0x0202, Element{}.u16v(0x0306))
      .attribute(0x0203, Element{}.u16v(0x0600))
      .attribute(0x0204, Element{}.boolean(true))
      .attribute(0x0205, Element{}.u16v(0x0002));
  return attributes.as_record();
}

// One attribute-response fragment: parameter length, byte count, the bytes, continuation state.
std::vector<u8> fragment(const std::vector<u8>& record, u32 offset, u32 count) {
  const bool last = offset + count >= record.size();
  // The last fragment ends in a single zero byte; the others end in a length byte of 2 and the
  // 16-bit offset of the next fragment.
  const u32 continuation = last ? 1 : 3;
  const u32 parameters = 2 + count + continuation;
  std::vector<u8> out = {static_cast<u8>(parameters >> 8), static_cast<u8>(parameters), static_cast<u8>(count >> 8),
                         static_cast<u8>(count)};
  out.insert(out.end(), record.begin() + offset, record.begin() + offset + count);
  if (last) {
    out.push_back(0);
  } else {
    // The guest sends this offset back to ask for more. The first HID fragment ends in 02 00 76,
    // since 0x76 is 118.
    const u32 next = offset + count;
    out.insert(out.end(), {2, static_cast<u8>(next >> 8), static_cast<u8>(next)});
  }
  return out;
}

// Entry i of offsets is the record position where entry i of hid starts, so both vectors grow
// together. The Device ID record fits one fragment and needs no offset.
struct Fragments {
  std::vector<u32> offsets;
  std::vector<std::vector<u8>> hid;
  std::vector<u8> device_id;
};

const Fragments& fragments() {
  // Built on the first call and constant afterwards, so pointers into these vectors stay valid
  // while the program runs.
  static const Fragments stored = [] {
    Fragments f;
    const std::vector<u8> hid = hid_record();
    for (u32 offset = 0; offset < hid.size(); offset += kFragmentBytes) {
      f.offsets.push_back(offset);
      // The HID record is 463 bytes with its header, which gives offsets 0, 118, 236 and 354; the
      // minimum trims the last fragment to 109 bytes.
      f.hid.push_back(fragment(hid, offset, std::min<u32>(kFragmentBytes, static_cast<u32>(hid.size()) - offset)));
    }
    const std::vector<u8> device_id = device_id_record();
    // Passing the whole size as the count makes this the last fragment at once: 93 record bytes,
    // so a parameter length of 96.
    f.device_id = fragment(device_id, 0, static_cast<u32>(device_id.size()));
    return f;
  }();
  return stored;
}

using wire::be16;
using wire::be32;

using wire::fail;

}  // namespace

const u8* GetAttribPacket(u32 record_handle, u32 continuation_offset, u32& size) {
  const Fragments& f = fragments();
  if (record_handle == kHidRecord) {
    for (std::size_t i = 0; i < f.offsets.size(); ++i) {
      // Only an exact fragment start matches. Offset 118 finds the second fragment, while 119
      // finds nothing and yields null.
      if (f.offsets[i] == continuation_offset) {
        size = static_cast<u32>(f.hid[i].size());
        return f.hid[i].data();
      }
    }
    return nullptr;
  }
  if (record_handle == kDeviceIdRecord) {
    if (continuation_offset != 0) fail("Bluetooth assertion: cont == 0x00");
    size = static_cast<u32>(f.device_id.size());
    return f.device_id.data();
  }
  return nullptr;
}

// The checks here and in the two response methods count on fail not returning, because the code
// after them reads the bytes they vouch for.
void WiimoteDevice::HandleSDP(u16 channel, const u8* pdu, u32 size) {
  if (size == 0) fail("Truncated SDP request");
  switch (pdu[0]) {
    case kServiceSearchRequest:
      // The 13 bytes are 5 of header, 5 of search pattern, 2 of maximum record count and 1 of
      // continuation state, so the pattern reads stay in bounds.
      if (size != 13) fail("Bluetooth assertion: size == 13");
      return SDPSendServiceSearchResponse(channel, be16(pdu + 1), pdu + 5);
    case kServiceAttributeRequest: {
      // Requests shorter than the fields read from them are refused rather than read past their end.
      if (size < 19) fail("Truncated SDP request");
      if (pdu[11] != kSequence8) fail("Bluetooth assertion: sequence == SDP_SEQ8");
      if (pdu[13] != kUnsignedRange32) fail("Unsupported Bluetooth operation");
      // The handle is at byte 5 and the continuation state at byte 18. With at least 19 bytes
      // present, its length byte can be read and size - 18 cannot wrap.
      return SDPSendServiceAttributeResponse(channel, be16(pdu + 1), be32(pdu + 5), pdu + 18, size - 18);
    }
    default: fail("Unsupported Bluetooth operation");
  }
}

void WiimoteDevice::SDPSendServiceSearchResponse(u16 channel, u16 transaction, const u8* pattern) {
  if (pattern[0] != kSequence8) fail("Bluetooth assertion: buffer.Read8(0) == SDP_SEQ8");
  if (pattern[1] != 0x03) fail("Bluetooth assertion: buffer.Read8(1) == 0x03");
  if (pattern[2] != kUuid16) fail("Bluetooth assertion: buffer.Read8(2) == 0x19");
  if (be16(pattern + 3) != kUuidHid) fail("Bluetooth assertion: buffer.Read16(3) == 0x1124");
  // The parameter length of 9 covers a total count of 1, a count of 1 in this response, the
  // four-byte handle and a zero continuation byte.
  const u8 response[14] = {kServiceSearchResponse,
                           static_cast<u8>(transaction >> 8),
                           static_cast<u8>(transaction),
                           0x00,
                           0x09,
                           0x00,
                           0x01,
                           0x00,
                           0x01,
                           0x00,
                           0x01,
                           0x00,
                           0x00,
                           0x00};
  SendFrame(channel, response, sizeof response);
}

void WiimoteDevice::SDPSendServiceAttributeResponse(u16 channel, u16 transaction, u32 handle, const u8* continuation,
                                                    u32 continuation_bytes) {
  // The search offers the guest just the HID handle, so no other is served here.
  if (handle != kHidRecord) fail("Unsupported Bluetooth operation");
  u32 offset = 0;
  if (continuation[0] == 2) {
    // An offset needs its length byte and two more; the caller guarantees just the first.
    if (continuation_bytes < 3) fail("Truncated SDP request");
    offset = be16(continuation + 1);
  } else if (continuation[0] != 0) {
    fail("Unsupported Bluetooth operation");
  }
  u32 fragment_size = 0;
  const u8* stored = GetAttribPacket(kHidRecord, offset, fragment_size);
  std::array<u8, 3 + 128> response{kServiceAttributeResponse, static_cast<u8>(transaction >> 8),
                                   static_cast<u8>(transaction)};
  // The stored fragment already starts with its parameter length, so it goes straight behind the
  // transaction id. Without a matching fragment, the three leading bytes are sent alone.
  if (stored) std::copy(stored, stored + fragment_size, response.begin() + 3);
  SendFrame(channel, response.data(), 3 + (stored ? fragment_size : 0));
}

}  // namespace IOS::HLE
