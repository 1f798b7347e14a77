/*
 * Checks how the Bluetooth controller reads its pairing record at creation and writes it back when
 * link keys change. The helpers build a record byte by byte, a MemoryStore serves it to a new
 * controller, and the tests then look at endpoints, the stored key table and the bytes saved. HCI
 * commands sent through the host trigger the saves, so a controller must exist before any of them
 * can run. The last test leaves the store aside and follows the sync event from a pending pairing
 * through a controller reset.
 */
#include <gtest/gtest.h>

#include <string>

#include "guest_stack.hpp"

namespace sablon::testing {
namespace {

Bytes address_of(u8 slot) { return {0x02, 0x53, 0x42, 0x4C, 0x4E, slot}; }
// An entry takes 39 bytes: 6 of address, 1 of flags and two 16-byte keys. Bit 0 of the flags marks
// the endpoint's own key as present and bit 1 the key in the controller's stored table, so 3 means
// both. A key whose bit is clear still takes its 16 bytes, here as zeros.
Bytes entry(u8 slot, u8 flags, u8 own = 0, u8 stored = 0) {
  return cat({address_of(slot), {flags}, Bytes(16, own), Bytes(16, stored)});
}
Bytes record(std::initializer_list<Bytes> entries) {
  // The header is eight magic characters and a count byte, so the count sits at offset 8 and the
  // first entry begins at offset 9.
  Bytes out = {'W', 'I', 'I', 'B', 'T', '0', '0', '1', static_cast<u8>(entries.size())};
  for (const Bytes& e : entries) out.insert(out.end(), e.begin(), e.end());
  return out;
}

// The line creation writes for a stored record, or "" when the controller was made.
std::string creation_failure(const Bytes& content) {
  // The store and the persistence struct are locals that outlive the controller, which is
  // destroyed before the function returns. Only the pointer's null state is used after that.
  MemoryStore store;
  store.record = content;
  const WiiBluetoothStore persistence = store.store();
  CPUState cpu{};
  EXPECT_TRUE(cpu_init(&cpu, 24u << 20, 0));
  u32 gpio = 0;
  ::testing::internal::CaptureStderr();
  WiiBluetooth* controller = wii_bluetooth_create(&cpu, &gpio, &persistence);
  const std::string line = ::testing::internal::GetCapturedStderr();
  wii_bluetooth_destroy(controller);
  cpu_free(&cpu);
  return controller ? "" : line;
}

TEST(PairingStore, RefusesMalformedRecordsAtCreation) {
  // A wrong length or magic is reported as an invalid EEPROM, while a well-sized record with a bad
  // entry is reported as an invalid pairing record. An empty list with count 0 is valid. Flags
  // must be 1, 2 or 3: both 0 and 4 are refused, as is a second entry for the same address.
  const struct {
    Bytes content;
    const char* line;
  } cases[] = {
      {record({}), ""},
      {Bytes{'W', 'I', 'I', 'B', 'T', '0', '0', '1'}, "Bluetooth init: Invalid Bluetooth EEPROM\n"},
      {Bytes{'W', 'I', 'I', 'B', 'T', '0', '0', '2', 0}, "Bluetooth init: Invalid Bluetooth EEPROM\n"},
      {[] {
         Bytes r = record({entry(0, 1)});
         r[8] = 2;  // count 2 but one entry: 48 bytes
         return r;
       }(),
       "Bluetooth init: Invalid Bluetooth EEPROM\n"},
      {record({entry(5, 1)}), "Bluetooth init: Invalid Bluetooth pairing record\n"},
      {record({entry(1, 1), entry(1, 2)}), "Bluetooth init: Invalid Bluetooth pairing record\n"},
      {record({entry(1, 0)}), "Bluetooth init: Invalid Bluetooth pairing record\n"},
      {record({entry(1, 4)}), "Bluetooth init: Invalid Bluetooth pairing record\n"},
      {[] {
         Bytes r = record({entry(1, 1)});
         r[9] = 0x03;  // right last byte, wrong address
         return r;
       }(),
       "Bluetooth init: Invalid Bluetooth pairing record\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(creation_failure(c.content), c.line) << c.content.size();
  MemoryStore unreadable;
  // A store that fails to read is not treated as a blank one: creation gives no controller.
  unreadable.fail_reads = true;
  const WiiBluetoothStore persistence = unreadable.store();
  BluetoothHost host{&persistence};
  EXPECT_EQ(host.controller, nullptr);
}

TEST(PairingStore, LoadsKeysIntoEndpointsAndTheStoredTable) {
  MemoryStore store;
  store.record = record({entry(1, 3, 0x11, 0x22), entry(3, 2, 0x00, 0x33)});
  const WiiBluetoothStore persistence = store.store();
  BluetoothHost host{&persistence};
  ASSERT_NE(host.controller, nullptr);
  EXPECT_TRUE(host.controller->Endpoint(1).link_key_valid);
  EXPECT_EQ(host.controller->Endpoint(1).link_key,
            (std::array<u8, 16>{0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                0x11, 0x11}));
  EXPECT_FALSE(host.controller->Endpoint(3).link_key_valid);  // flags 2 only fill the table
  // Both entries have bit 1 set, so the table holds two keys although only endpoint 1 got one of
  // its own.
  EXPECT_EQ(host.controller->StoredLinkKeys().size(), 2u);
  // Pairing the first remote is for a console with no pairing at all.
  ASSERT_TRUE(wii_bluetooth_pair_first_remote(host.controller));
  // The call above succeeds without doing anything, because the record already holds pairings.
  EXPECT_FALSE(host.controller->Endpoint(0).IsPairing());
}

TEST(PairingStore, SavesEveryEndpointWithAKeyOnEitherSide) {
  MemoryStore store;
  store.record = record({entry(1, 3, 0x11, 0x11), entry(3, 1, 0x44)});
  const WiiBluetoothStore persistence = store.store();
  BluetoothHost host{&persistence};
  ASSERT_NE(host.controller, nullptr);
  ASSERT_TRUE(host.arm_event_read());
  // 0x0C12 is the HCI command Delete Stored Link Key: an address, then a flag that is 1 to delete
  // all keys. Slot 0 has no stored key, so the saved record must equal the loaded one.
  ASSERT_TRUE(host.hci(0x0C12, cat({address_of(0), {0}})));  // deletes nothing, saves all the same
  EXPECT_EQ(store.writes, 1);
  EXPECT_EQ(store.record, record({entry(1, 3, 0x11, 0x11), entry(3, 1, 0x44, 0x00)}));
  // Deleting all keys empties the table only. Slot 1 drops from flags 3 to 1 and keeps its own
  // key, so its entry survives.
  ASSERT_TRUE(host.hci(0x0C12, cat({address_of(0), {1}})));
  EXPECT_EQ(store.record, record({entry(1, 1, 0x11), entry(3, 1, 0x44)}));

  MemoryStore blank;
  const WiiBluetoothStore blank_store = blank.store();
  BluetoothHost fresh{&blank_store};
  ASSERT_TRUE(fresh.hci(0x0C12, cat({address_of(0), {1}})));
  // Endpoints without a key on either side get no entry, which leaves just the nine header bytes.
  EXPECT_EQ(blank.record, record({}));
  blank.fail_writes = true;
  ::testing::internal::CaptureStderr();
  // A failed save is fatal for the controller, not just for the command: the call returns false
  // and the error says Bluetooth has stopped.
  EXPECT_FALSE(fresh.hci(0x0C12, cat({address_of(0), {1}})));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Bluetooth stopped: Bluetooth EEPROM write failed\n");
}

TEST(PairingStore, SyncIsSentOnceForAPendingPairingAndAgainAfterAReset) {
  BluetoothHost host;
  ASSERT_TRUE(host.arm_event_read());
  // 0x0C1A is Write Scan Enable, and 2 turns on page scan alone.
  ASSERT_TRUE(host.hci(0x0C1A, {0x02}));
  ASSERT_TRUE(host.run(kSettle));
  ASSERT_TRUE(wii_bluetooth_pair_remote(host.controller, 1));
  WiiBluetoothInput input;
  input.present = 1;
  ASSERT_TRUE(wii_bluetooth_set_input_indexed(host.controller, 1, &input));
  EXPECT_EQ(wii_bluetooth_deadline(host.controller, host.cpu.cycles), 1u);
  // Events from the setup are dropped so that the loop below counts only syncs sent during this
  // run.
  host.events.clear();
  ASSERT_TRUE(host.run(10 * 3645000ull));
  int syncs = 0;
  while (host.next_event(0xFF)) ++syncs;
  EXPECT_EQ(syncs, 1);
  // An HCI reset puts scan enable back to its default, so it has to be written again before the
  // still pending pairing can bring a second sync.
  ASSERT_TRUE(host.hci(0x0C03));
  ASSERT_TRUE(host.hci(0x0C1A, {0x02}));
  ASSERT_TRUE(host.run(kSettle));
  EXPECT_TRUE(host.next_event(0xFF));
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(wii_bluetooth_pair_remote(host.controller, 4));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Bluetooth Remote pairing: Invalid virtual Remote pairing index\n");
  ASSERT_TRUE(wii_bluetooth_press_sync(host.controller));  // queued whether or not anything pairs
}

}  // namespace
}  // namespace sablon::testing
