// The USB host with two ports: the root descriptor lists the attached devices and offers an insertion
// hook; each port's descriptor carries control transfers, a removal hook, suspend, resume and reset, and
// the data transfers of its device (boot-keyboard interrupt reads, or the mass-storage bulk transport).
#include <algorithm>

#include "base/big_endian.hpp"
#include "ios/storage/storage_devices.hpp"

namespace sablon::ios {

namespace {

// Requests enter through serve_usb, which checks the descriptor, its kind and its port generation,
// validates the vectors and passes on to the root or port handlers. Most requests finish at once.
// Hooks and keyboard interrupt reads are instead parked by wait in the descriptor's pending slot,
// together with a snapshot of a counter. complete_waiting later compares that snapshot with the
// present state and yields a result once the event has happened. Attach counts, port generations
// and the keyboard state in WiiPeripherals link the two halves.
enum RootIoctlv : u32 { kDeviceList = 12, kInsertionHook = 28 };
enum PortIoctl : u32 { kSuspend = 5, kResume = 6, kRemovalHook = 26, kResetDevice = 29 };
enum PortIoctlv : u32 { kControlTransfer = 0, kBulkTransfer = 1, kInterruptTransfer = 2 };

constexpr u32 kMaxInputVectors = 8;
constexpr u32 kMaxVectors = 8;
constexpr u16 kVendorId = 0x1209;
constexpr u8 kKeyboardClass = 3;
constexpr u8 kMassStorageClass = 8;
// Also the bulk IN endpoint of the mass-storage device, which is why the bulk path tests against
// it too.
constexpr u8 kInterruptEndpoint = 0x81;
constexpr u8 kBulkOutEndpoint = 0x02;
// 4 ms per idle-rate unit at 729 MHz.
constexpr u64 kCyclesPerIdleUnit = 2'916'000;

// The product's low byte alone tells the two ports apart. run passes 0x40 plus the port index,
// matching the 0x5740 + port that serve_root lists; change both together.
constexpr std::array<u8, 18> device_descriptor(u8 product_low) {
  return {0x12, 0x01,        0x00, 0x02, 0x00, 0x00, 0x00, 0x40, 0x09,
          0x12, product_low, 0x57, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01};
}

constexpr std::array<u8, 34> kKeyboardConfiguration{
    0x09, 0x02, 0x22, 0x00, 0x01, 0x01, 0x00, 0x80, 0x32,  // configuration 1, 100 mA
    0x09, 0x04, 0x00, 0x00, 0x01, 0x03, 0x01, 0x01, 0x00,  // HID boot keyboard interface
    0x09, 0x21, 0x11, 0x01, 0x00, 0x01, 0x22, 0x3F, 0x00,  // HID 1.11, 63-byte report descriptor
    0x07, 0x05, 0x81, 0x03, 0x08, 0x00, 0x0A,              // interrupt IN, 8 bytes, every 10 ms
};

constexpr std::array<u8, 32> kMassStorageConfiguration{
    0x09, 0x02, 0x20, 0x00, 0x01, 0x01, 0x00, 0x80, 0x32,  // configuration 1, 100 mA
    0x09, 0x04, 0x00, 0x00, 0x02, 0x08, 0x06, 0x50, 0x00,  // SCSI transparent, bulk-only
    0x07, 0x05, 0x81, 0x02, 0x40, 0x00, 0x00,              // bulk IN, 64 bytes
    0x07, 0x05, 0x02, 0x02, 0x40, 0x00, 0x00,              // bulk OUT, 64 bytes
};

// Its length is also stated in the HID part of kKeyboardConfiguration, so the two have to change
// together.
constexpr std::array<u8, 63> kKeyboardReportDescriptor{
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25, 0x01,
    0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x75, 0x08, 0x81, 0x01, 0x95, 0x05, 0x75, 0x01,
    0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x91, 0x02, 0x95, 0x01, 0x75, 0x03, 0x91, 0x01, 0x95, 0x06,
    0x75, 0x08, 0x15, 0x00, 0x25, 0x65, 0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00, 0xC0,
};

// An empty port would come out as mass storage, so callers must rule out Empty first.
u8 device_class(UsbPortKind kind) { return kind == UsbPortKind::Keyboard ? kKeyboardClass : kMassStorageClass; }

// Filter 0 watches both classes. With the starting counts of 1 keyboard and 0 storage devices,
// filter 0 gives 1 and filter 8 gives 0. Other classes give a constant 0, and complete_waiting
// keeps such hooks waiting.
u64 attach_snapshot(const WiiPeripherals& p, u8 filter) {
  switch (filter) {
    case 0: return p.keyboard_attach_count + p.storage_attach_count;
    case kKeyboardClass: return p.keyboard_attach_count;
    case kMassStorageClass: return p.storage_attach_count;
    default: return 0;
  }
}

// The boot-keyboard report of the stored host keyboard state.
std::array<u8, 8> keyboard_report(const WiiPeripherals& p) {
  std::array<u8, 8> report{};
  // The first stored byte says whether the rest counts. When it is 0 the report is all zeros,
  // which means no key is held.
  if (p.keyboard[0] == 0) return report;
  report[0] = p.keyboard[1];
  // Stored byte 1 holds the modifiers and bytes 2 to 7 the keys. Report byte 1 is reserved in the
  // boot format and stays 0.
  std::copy(p.keyboard.begin() + 2, p.keyboard.end(), report.begin() + 2);
  return report;
}

// A descriptor has one pending slot, so a second request finishes at once with -2 while the first
// stays parked. The caller fills in the event fields; the message address set here marks the slot
// as taken. The descriptor must already be in range.
int wait(WiiPeripherals& p, const StorageRequest& request, PendingRequest waiting, s32& result) {
  PendingRequest& slot = p.pending[request.descriptor];
  if (slot.message != 0) {
    result = kStorageAlreadyWaiting;
    return 1;
  }
  waiting.message = request.address;
  waiting.command = request.command;
  slot = waiting;
  return 2;
}

// Valid only for vectors that passed read_storage_vectors. An empty vector gives an empty span, so
// check the size before indexing.
std::span<u8> bytes_of(const GuestMemory& guest, const IosVector& v) {
  return v.size == 0 ? std::span<u8>{} : *guest.buffer(v.address, v.size);
}

// Decodes and answers one control transfer. The setup fields come in separate vectors: type,
// request, value, index, length and one more byte, followed by the data. The constructor indexes
// them unchecked, so has_sizes must have succeeded before.
class ControlTransfer {
 public:
  ControlTransfer(WiiPeripherals& p, GuestMemory& guest, u32 port_index, const IosVectors& v)
      : p_(p), port_(p.ports[port_index]), port_index_(port_index), guest_(guest), data_(v[6]) {
    type_ = bytes_of(guest, v[0])[0];
    request_ = bytes_of(guest, v[1])[0];
    const auto value = bytes_of(guest, v[2]);
    // Value and length are little-endian here: bytes 00 22 make 0x2200. The length in bulk and
    // interrupt requests is big-endian.
    value_ = static_cast<u16>(value[0] | (value[1] << 8));
    const auto length = bytes_of(guest, v[4]);
    length_ = static_cast<u16>(length[0] | (length[1] << 8));
  }

  u16 length() const { return length_; }

  // A non-negative result is the number of data bytes moved. The port is not empty here, so a
  // device that is not storage is a keyboard.
  s32 run() {
    const bool keyboard = port_.kind == UsbPortKind::Keyboard;
    const bool storage = port_.kind == UsbPortKind::MassStorage;
    const u8 value_high = static_cast<u8>(value_ >> 8);
    const u8 value_low = static_cast<u8>(value_);
    // Type and request are joined into one key, type in the high byte: type 0x80 with request 6 is
    // 0x8006.
    switch (type_ << 8 | request_) {
      case 0x8006:
        if (value_high == 1) return send(device_descriptor(static_cast<u8>(0x40 + port_index_)));
        if (value_high == 2) return storage ? send(kMassStorageConfiguration) : send(kKeyboardConfiguration);
        return kStorageInvalid;
      case 0x8106:
        if (value_ == 0x2200 && keyboard) return send(kKeyboardReportDescriptor);
        return kStorageInvalid;
      case 0x0009:
        if (value_ > 1 || length_ != 0) return kStorageInvalid;
        port_.configuration = static_cast<u8>(value_);
        return 0;
      case 0x8008:
        if (length_ != 1) return kStorageInvalid;
        return send(std::array<u8, 1>{port_.configuration});
      // Accepted without touching any port state.
      case 0x0201: return length_ == 0 ? 0 : kStorageInvalid;
      case 0x210A:
        if (!keyboard || value_low != 0 || length_ != 0) return kStorageInvalid;
        // The high byte is the repeat interval in 4 ms units: value 0x7D00 stores 125, or 500 ms.
        // Zero turns repeats off, so a read then completes only on a change.
        port_.idle_rate = value_high;
        return 0;
      case 0x210B:
        if (!keyboard || value_ > 1 || length_ != 0) return kStorageInvalid;
        port_.protocol = static_cast<u8>(value_);
        return 0;
      case 0x2109:
        if (!keyboard || value_ != 0x0200 || length_ != 1) return kStorageInvalid;
        // The byte exists because the caller has matched the length field, 1 here, with the size
        // of the data vector.
        port_.leds = bytes_of(guest_, data_)[0] & 0x1F;
        return 1;
      case 0x21FF:
        if (!storage || length_ != 0) return kStorageInvalid;
        port_.reset_transport();
        return 0;
      case 0xA102:
        if (!keyboard || length_ != 1) return kStorageInvalid;
        return send(std::array<u8, 1>{port_.idle_rate});
      case 0xA103:
        if (!keyboard || length_ != 1) return kStorageInvalid;
        return send(std::array<u8, 1>{port_.protocol});
      case 0xA101:
        if (!keyboard || value_ != 0x0100 || length_ != 8) return kStorageInvalid;
        // Reading the report this way does not mark the change as seen, so a waiting interrupt
        // read still delivers it.
        return send(keyboard_report(p_));
      case 0xA1FE:
        if (!storage || length_ != 1) return kStorageInvalid;
        // The highest logical unit number is 0, so the device has a single unit.
        return send(std::array<u8, 1>{0});
      default: return kStorageInvalid;
    }
  }

 private:
  template <std::size_t N>
  s32 send(const std::array<u8, N>& bytes) {
    // A short buffer gets the start of the data and the shorter count. Asking for 9 bytes of the
    // 34-byte keyboard configuration returns 9.
    const std::size_t n = std::min<std::size_t>(N, data_.size);
    guest_.store(data_.address, {bytes.data(), n});
    return static_cast<s32>(n);
  }

  WiiPeripherals& p_;
  UsbSlot& port_;
  u32 port_index_;
  GuestMemory& guest_;
  IosVector data_;
  u8 type_ = 0;
  u8 request_ = 0;
  u16 value_ = 0;
  u16 length_ = 0;
};

// Checks the leading vectors only and does not test how many there are; the caller compares the
// counts first.
bool has_sizes(const IosVectors& v, std::initializer_list<u32> sizes) {
  u32 i = 0;
  for (u32 size : sizes) {
    if (v[i++].size != size) return false;
  }
  return true;
}

int serve_root(WiiPeripherals& p, GuestMemory& guest, const StorageRequest& request, const IosVectors& v, s32& result) {
  const u32 in = request.in_count();
  const u32 io = request.io_count();
  if (request.number() == kInsertionHook) {
    if (in != 1 || io != 0 || v[0].size != 1) return 1;
    const u8 filter = bytes_of(guest, v[0])[0];
    // The snapshot is taken now, so devices already attached do not complete the hook; the
    // matching count has to change afterwards.
    return wait(
        p, request,
        {.number = WaitingRequest::InsertionHook, .generation = attach_snapshot(p, filter), .class_filter = filter},
        result);
  }
  if (request.number() != kDeviceList || in != 2 || io != 2 || v[0].size != 1 || v[1].size != 1 || v[2].size == 0) {
    return 1;
  }
  const u32 maximum = bytes_of(guest, v[0])[0];
  const u8 filter = bytes_of(guest, v[1])[0];
  const IosVector& list = v[3];
  // Each entry takes 8 bytes, so a 24-byte list holds 3 even if the guest allows more. The loop
  // ends after two ports in any case.
  const u32 limit = std::min(list.size / 8, maximum);
  // The whole list is written back, so the room behind the last entry reads as zeros.
  std::vector<u8> entries(list.size, 0);
  u32 count = 0;
  for (u32 port = 0; port < 2 && count < limit; ++port) {
    const UsbPortKind kind = p.ports[port].kind;
    if (kind == UsbPortKind::Empty || (filter != 0 && filter != device_class(kind))) continue;
    // Entries are packed, and skipped ports leave no gap. With only port 2 attached, the single
    // entry is 00 00 00 02 12 09 57 41.
    u8* entry = entries.data() + count * 8;
    store_be32(entry, port + 1);
    store_be16(entry + 4, kVendorId);
    store_be16(entry + 6, static_cast<u16>(0x5740 + port));
    ++count;
  }
  guest.store(list.address, entries);
  guest.store8(v[2].address, static_cast<u8>(count));
  result = kStorageOk;
  return 1;
}

int serve_port_ioctl(WiiPeripherals& p, const StorageRequest& request, u32 port_index, s32& result) {
  if (request.in_length() != 0 || request.out_length() != 0) return 0;
  UsbSlot& port = p.ports[port_index];
  const bool empty = port.kind == UsbPortKind::Empty;
  switch (request.number()) {
    case kRemovalHook:
      // Accepted on an empty port too; complete_waiting then finds the port empty and finishes the
      // hook when next asked.
      return wait(p, request,
                  {.number = WaitingRequest::RemovalHook, .port = port_index, .generation = port.generation}, result);
    case kSuspend:
    case kResume: result = empty ? kStorageNoDevice : kStorageOk; return 1;
    case kResetDevice:
      if (empty) {
        result = kStorageNoDevice;
      } else {
        port.reset_transport();
        result = kStorageOk;
      }
      return 1;
    default: return 0;
  }
}

int serve_port_ioctlv(WiiPeripherals& p, GuestMemory& guest, const StorageRequest& request, u32 port_index,
                      const IosVectors& v, s32& result) {
  UsbSlot& port = p.ports[port_index];
  const u32 in = request.in_count();
  const u32 io = request.io_count();
  const u32 number = request.number();
  // Numbers that do not suit the attached device are "not served", while an empty port answers -6
  // to all three transfers. The device tests must therefore come before the one for Empty.
  if (number != kControlTransfer && number != kBulkTransfer && number != kInterruptTransfer) return 0;
  if (number == kBulkTransfer && port.kind == UsbPortKind::Keyboard) return 0;
  if (number == kInterruptTransfer && port.kind == UsbPortKind::MassStorage) return 0;
  if (port.kind == UsbPortKind::Empty) {
    result = kStorageNoDevice;
    return 1;
  }
  if (number == kControlTransfer) {
    if (in != 6 || io != 1 || !has_sizes(v, {1, 1, 2, 2, 2, 1})) return 1;
    ControlTransfer transfer{p, guest, port_index, v};
    // run relies on the length field and the data vector agreeing when it reads guest data.
    if (transfer.length() != v[6].size) return 1;
    result = transfer.run();
    return 1;
  }
  if (in != 2 || io != 1 || v[0].size != 1 || v[1].size != 2) return 1;
  const u8 endpoint = bytes_of(guest, v[0])[0];
  const u16 length = load_be16(bytes_of(guest, v[1]).data());
  const IosVector& data = v[2];
  if (number == kBulkTransfer) {
    if (data.size != length || length == 0) return 1;
    if (endpoint != kBulkOutEndpoint && endpoint != kInterruptEndpoint) return 1;
    result = mass_storage_bulk(port, guest, endpoint, data);
    return 1;
  }
  if (endpoint != kInterruptEndpoint || length != 8 || data.size != 8) return 1;
  // The read is parked even if a key change is already outstanding; complete_waiting makes the
  // delivery. Only the guest address is kept, not a host pointer.
  return wait(p, request,
              {.number = WaitingRequest::InterruptRead,
               .port = port_index,
               .data_address = data.address,
               .data_length = 8,
               .generation = port.generation},
              result);
}

}  // namespace

int serve_usb(WiiPeripherals& p, GuestMemory& guest, const StorageRequest& request, u8 kind, s32& result) {
  if (request.descriptor >= kPeripheralDescriptors) return 1;
  // For the root kind this wraps to a huge index, so it may be used only after the root has been
  // ruled out.
  const u32 port_index = kind - kKindUsbPort1;
  if (kind != kKindUsbRoot) {
    // A descriptor belongs to the device generation it was opened on. Once the port's generation
    // moves on, its requests get -6 until it is opened again.
    if (p.open_kind[request.descriptor] != kind ||
        p.open_generation[request.descriptor] != p.ports[port_index].generation) {
      result = kStorageNoDevice;
      return 1;
    }
  }
  if (request.command == kIosIoctl && kind != kKindUsbRoot) return serve_port_ioctl(p, request, port_index, result);
  if (request.command != kIosIoctlv) return 0;
  // Bounding the counts first keeps the vector table small; the largest request served, a control
  // transfer, uses 7. The sum is 64-bit so that it cannot wrap.
  if (request.in_count() > kMaxInputVectors || u64{request.in_count()} + request.io_count() > kMaxVectors) return 1;
  const auto vectors = read_storage_vectors(guest, request);
  if (!vectors) return 1;
  if (kind == kKindUsbRoot) return serve_root(p, guest, request, *vectors, result);
  return serve_port_ioctlv(p, guest, request, port_index, *vectors, result);
}

// An empty optional means keep waiting. The pending slot is only read here, so freeing it is left
// to the caller.
std::optional<s32> complete_waiting(WiiPeripherals& p, GuestMemory& guest, u32 descriptor) {
  const PendingRequest& waiting = p.pending[descriptor];
  // Cancellation is tested first and wins even when the event has happened as well.
  if (waiting.cancelled) return kStorageInvalid;
  switch (waiting.number) {
    case WaitingRequest::InsertionHook: {
      const u8 filter = waiting.class_filter;
      if (filter != 0 && filter != kKeyboardClass && filter != kMassStorageClass) return std::nullopt;
      if (attach_snapshot(p, filter) == waiting.generation) return std::nullopt;
      return kStorageOk;
    }
    case WaitingRequest::RemovalHook: {
      const UsbSlot& port = p.ports[waiting.port];
      // Either a new generation or an empty port counts as removal, so a device swapped for
      // another between two polls is noticed.
      if (port.generation == waiting.generation && port.kind != UsbPortKind::Empty) return std::nullopt;
      return kStorageOk;
    }
    case WaitingRequest::InterruptRead: {
      const UsbSlot& port = p.ports[waiting.port];
      if (port.kind != UsbPortKind::Keyboard || port.generation != waiting.generation) return kStorageNoDevice;
      const u64 now = guest.now();
      // What has been seen is kept per descriptor, so one key change reaches a waiting read on
      // each open descriptor.
      const bool changed = p.keyboard_changes != p.seen_changes[descriptor];
      // An idle rate of 125 makes the unchanged report due again after 125 * 2,916,000 =
      // 364,500,000 cycles.
      const bool idle_due =
          port.idle_rate != 0 && now - p.last_delivery[descriptor] >= u64{port.idle_rate} * kCyclesPerIdleUnit;
      if (!changed && !idle_due) return std::nullopt;
      // The address was checked at submit, but the guest has run since and its mapping may have
      // changed.
      if (!guest.buffer(waiting.data_address, 8)) return kStorageInvalid;
      guest.store(waiting.data_address, keyboard_report(p));
      // Recorded only after the store, so a read that fails the buffer check does not use up the
      // change. The 8 returned is the report's byte count.
      p.seen_changes[descriptor] = p.keyboard_changes;
      p.last_delivery[descriptor] = now;
      return 8;
    }
  }
  return std::nullopt;
}

}  // namespace sablon::ios
