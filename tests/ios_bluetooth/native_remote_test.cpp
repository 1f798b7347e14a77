/*
 * Tests the emulated remote on its own, without Bluetooth: output reports go in through
 * InterruptDataOutput, and a callback collects the input reports that come back. Some replies,
 * such as acknowledgements and the first chunk of a memory read, arrive during the call itself,
 * while later chunks and mode reports need an Update. The collected reports form a queue that
 * tests empty from the front, so each acknowledgement has to be taken or cleared before the next
 * report is checked. Memory contents, camera, extension and speaker are reached through the same
 * read and write reports that a guest uses.
 */
#include "ios/bluetooth/native_remote.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace WiimoteCommon {
namespace {

using Bytes = std::vector<u8>;

// The callback stores reports without their 0xA1 header, so index 0 is the report id and indexes 1
// and 2 hold the buttons where the report has them.
class Remote : public ::testing::Test {
 protected:
  Remote() {
    remote.SetReportCallback([this](u8 header, const u8* data, u32 size) {
      EXPECT_EQ(header, 0xA1);
      reports.emplace_back(data, data + size);
    });
  }
  void output(Bytes report) { remote.InterruptDataOutput(report.data(), static_cast<u32>(report.size())); }
  // Starts from the current host input, so that attaching the Nunchuk leaves the other inputs
  // alone.
  void with_nunchuk() {
    WiiBluetoothInput input = remote.HostInput();
    input.extension = 1;
    remote.SetHostInput(input);
  }
  void update(const WiimoteEmu::DesiredWiimoteState& state = {}) { remote.Update(state); }
  // Removes and returns the oldest report. On an empty queue it records a failure and returns
  // early, since front() needs an element.
  Bytes take() {
    EXPECT_FALSE(reports.empty());
    if (reports.empty()) return {};
    Bytes first = reports.front();
    reports.erase(reports.begin());
    return first;
  }
  std::string failure_of(Bytes report) {
    try {
      output(std::move(report));
    } catch (const std::runtime_error& error) {
      return error.what();
    }
    return "";
  }

  NativeRemote remote;
  std::vector<Bytes> reports;
};

// Does no bounds check; from + count must not exceed the size.
Bytes slice(const Bytes& bytes, std::size_t from, std::size_t count) {
  return Bytes(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(from + count));
}

TEST_F(Remote, ReadsTheEepromInSixteenByteChunksOnePerUpdate) {
  // The last two bytes are the size, high byte first: 40 bytes come back as chunks of 16, 16 and
  // 8.
  output({0x17, 0x00, 0x00, 0x00, 0x00, 0x00, 40});
  ASSERT_EQ(reports.size(), 1u);  // the first chunk goes out at once
  const Bytes first = take();
  EXPECT_EQ(first.size(), 22u);
  EXPECT_EQ(first[0], 0x21);
  // The high half is the chunk size minus one and the low half the error code, so 0xF0 means 16
  // bytes without error and 0x70 below means 8.
  EXPECT_EQ(first[3], 0xF0);
  EXPECT_EQ(slice(first, 4, 2), (Bytes{0x00, 0x00}));
  EXPECT_EQ(slice(first, 6, 11), (Bytes{0x7F, 0x5D, 0x03, 0x80, 0x5D, 0x80, 0xA2, 0xB8, 0x7F, 0xA2, 0x0C}));
  update();
  const Bytes second = take();
  EXPECT_EQ(slice(second, 3, 3), (Bytes{0xF0, 0x00, 0x10}));
  update();
  const Bytes third = take();
  EXPECT_EQ(slice(third, 3, 3), (Bytes{0x70, 0x00, 0x20}));
  EXPECT_EQ(slice(third, 14, 8), Bytes(8, 0));  // bytes beyond the chunk
  update();
  EXPECT_EQ(take()[0], 0x30);  // the read is over: the pending mode report follows
}

TEST_F(Remote, ReadsTheAccelerometerCalibrationAndItsCopy) {
  // The tenth byte is a checksum: 3 x 0x80 + 3 x 0x9A + 0x55 = 0x3A3, of which 0xA3 is kept. The
  // copy starts right after it, at 0x0020.
  output({0x17, 0x00, 0x00, 0x00, 0x16, 0x00, 16});
  EXPECT_EQ(slice(take(), 6, 16),
            (Bytes{0x80, 0x80, 0x80, 0x00, 0x9A, 0x9A, 0x9A, 0x00, 0x00, 0xA3, 0x80, 0x80, 0x80, 0x00, 0x9A, 0x9A}));
}

TEST_F(Remote, AnswersMemoryErrorsInTheReadReply) {
  // The error code stands in the low half of the status byte, and the high half is 0xF whatever
  // size was asked for. In the first entry 0xFA + 16 runs past 0x100; in the EEPROM entry 0x16FC +
  // 8 runs past 0x1700.
  const struct {
    Bytes request;
    bool nunchuk;
    u8 status;
  } cases[] = {
      {{0x17, 0x04, 0xA4, 0x00, 0xFA, 0x00, 16}, true, 0xF8},  // past the end of the extension block
      {{0x17, 0x04, 0xA4, 0x00, 0x00, 0x00, 6}, false, 0xF7},  // no extension
      {{0x17, 0x04, 0xB0, 0x00, 0x00, 0x00, 1}, false, 0xF7},  // camera still off
      {{0x17, 0x0C, 0x00, 0x00, 0x00, 0x00, 1}, false, 0xF6},  // space 3
      {{0x17, 0x00, 0x00, 0x16, 0xFC, 0x00, 8}, false, 0xF8},  // EEPROM end
      {{0x17, 0x04, 0xA0, 0x00, 0x00, 0x00, 1}, false, 0xF8},  // block 0xA0
      {{0x17, 0x04, 0xC0, 0x00, 0x00, 0x00, 1}, false, 0xF7},  // unmapped block
  };
  for (const auto& c : cases) {
    // A new remote for each entry, so neither the Nunchuk nor a read from one entry affects the
    // next.
    NativeRemote fresh;
    Bytes reply;
    fresh.SetReportCallback([&](u8, const u8* data, u32 size) { reply.assign(data, data + size); });
    if (c.nunchuk) {
      WiiBluetoothInput input;
      input.extension = 1;
      fresh.SetHostInput(input);
    }
    fresh.InterruptDataOutput(c.request.data(), static_cast<u32>(c.request.size()));
    ASSERT_EQ(reply.size(), 22u);
    EXPECT_EQ(reply[3], c.status) << int{c.request[2]};
    EXPECT_EQ(slice(reply, 6, 16), Bytes(16, 0));
    reply.clear();
    fresh.Update({});
    EXPECT_NE(reply.empty() ? 0 : reply[0], 0x21);  // the failed read ended
  }
}

TEST_F(Remote, ReadsTheNunchukIdentifierAndEncryptsOnceSwitchedOn) {
  with_nunchuk();
  output({0x17, 0x04, 0xA4, 0x00, 0xFA, 0x00, 6});
  EXPECT_EQ(slice(take(), 6, 6), (Bytes{0x00, 0x00, 0xA4, 0x20, 0x00, 0x00}));

  // Writing 0xAA to register 0xF0 switches encryption on; the same identifier read before and
  // after shows the difference.
  output({0x16, 0x04, 0xA4, 0x00, 0xF0, 1, 0xAA});
  EXPECT_EQ(take(), (Bytes{0x22, 0x00, 0x00, 0x16, 0x00}));
  Bytes key_data = {0x16, 0x04, 0xA4, 0x00, 0x40, 16};
  // The cast keeps the low byte: for i = 6 the sum is 301, stored as 45.
  for (u8 i = 0; i < 16; ++i) key_data.push_back(static_cast<u8>(0x31 * i + 7));
  output(key_data);
  take();
  WiimoteEmu::KeyData kd;
  // Skips the six bytes in front of the data: report id, four address bytes and the size.
  std::copy(key_data.begin() + 6, key_data.end(), kd.begin());
  const WiimoteEmu::EncryptionKey key = WiimoteEmu::KeyGen1stParty{}.GenerateFromExtensionKeyData(kd);

  output({0x17, 0x04, 0xA4, 0x00, 0xFA, 0x00, 6});
  Bytes encrypted = slice(take(), 6, 6);
  // The offset has to match the register the bytes were read from, because the cipher depends on
  // the address.
  key.Decrypt(encrypted.data(), 0xFA, 6);
  EXPECT_EQ(encrypted, (Bytes{0x00, 0x00, 0xA4, 0x20, 0x00, 0x00}));

  // The extension bytes of data reports are encrypted the same way, from register 0.
  output({0x12, 0x00, 0x32});
  update();  // announces the Nunchuk
  EXPECT_EQ(take()[0], 0x20);
  update();
  Bytes report = take();
  ASSERT_EQ(report.size(), 11u);
  Bytes extension = slice(report, 3, 8);
  key.Decrypt(extension.data(), 0, 8);
  // Six Nunchuk bytes, padded with zeros to the eight that mode 0x32 carries. The 0x03 means both
  // buttons are released, since a pressed button reads as 0.
  EXPECT_EQ(extension, (Bytes{0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00}));
}

TEST_F(Remote, PacksTheNunchukIntoItsSixDataBytes) {
  WiiBluetoothInput input;
  input.extension = 1;
  input.nunchuk_stick_x = 0x12, input.nunchuk_stick_y = 0xEE;
  input.nunchuk_buttons = 1;  // Z pressed, C released
  input.nunchuk_accel_x = 0x3FF, input.nunchuk_accel_y = 0x201, input.nunchuk_accel_z = 0x002;
  remote.SetHostInput(input);
  Bytes out(6);
  ASSERT_EQ(remote.ReadNunchuk(0, out.data(), 6), kMemoryOk);
  // The accelerometer values lose their low two bits to the last byte, which holds Z, Y, X and
  // then the C and Z buttons. For example, 0x201 gives 0x80 in its own byte and 01 in the shared
  // one.
  EXPECT_EQ(out, (Bytes{0x12, 0xEE, 0xFF, 0x80, 0x00, 0b10'01'11'10}));
}

TEST_F(Remote, SendsModeReportsWithAccelerometerAndButtons) {
  output({0x12, 0x00, 0x31});
  WiimoteEmu::DesiredWiimoteState state;
  state.buttons = 0x9F1F;
  state.accel_x = 0x3FD;  // bits 0-1 = 01
  state.accel_y = 0x002;  // bit 1 set
  state.accel_z = 0x1FE;  // bit 1 set
  update(state);
  // The low accelerometer bits travel in spare button bits: X bits 0-1 in bits 5-6 of the first
  // byte, bit 1 of Y and Z in bits 5 and 6 of the second. The upper eight bits follow, so 0x1FE
  // gives 0x7F.
  EXPECT_EQ(take(), (Bytes{0x31, 0x1F | 0x20, 0x9F | 0x20 | 0x40, 0xFF, 0x00, 0x7F}));
  update(state);
  EXPECT_EQ(reports.size(), 1u);  // mode 0x31 reports at every update, changed or not
}

TEST_F(Remote, CoreButtonModeReportsOnlyChangesUnlessContinuous) {
  update();
  EXPECT_EQ(take(), (Bytes{0x30, 0x00, 0x00}));  // the mode was set at link time
  update();
  EXPECT_TRUE(reports.empty());
  WiimoteEmu::DesiredWiimoteState pressed;
  pressed.buttons = 0x0008;
  update(pressed);
  EXPECT_EQ(take(), (Bytes{0x30, 0x08, 0x00}));
  update(pressed);
  EXPECT_TRUE(reports.empty());
  output({0x12, 0x04, 0x30});  // continuous
  update(pressed);
  update(pressed);
  EXPECT_EQ(reports.size(), 2u);
}

TEST_F(Remote, ShowsTwoDotsOnlyInTheFormatTheCameraWasSetUpFor) {
  // The camera needs both switches, 0x13 and 0x1A, before its registers are set.
  output({0x13, 0x04});
  output({0x1A, 0x04});
  output({0x16, 0x04, 0xB0, 0x00, 0x30, 1, 0x08});
  output({0x16, 0x04, 0xB0, 0x00, 0x33, 1, 0x03});
  reports.clear();
  WiimoteEmu::DesiredWiimoteState state;
  // The two dots lie 100 to either side of the pointer, limited to 0..1023: 50 gives 0 and 150,
  // and 1000 further down gives 900 and 1023.
  state.pointer_x = 50, state.pointer_y = 0x2F0, state.ir_visible = 1;
  output({0x12, 0x00, 0x37});
  update(state);
  const Bytes basic_off = take();
  EXPECT_EQ(slice(basic_off, 6, 10), Bytes(10, 0xFF));  // register 0x33 = 3 is the extended format

  output({0x12, 0x00, 0x33});
  update(state);
  const Bytes extended = take();
  ASSERT_EQ(extended.size(), 18u);
  // Dot 1 at X 0, dot 2 at X 150, both at Y 0x2F0; objects 3 and 4 absent.
  EXPECT_EQ(slice(extended, 6, 12),
            (Bytes{0x00, 0xF0, 0x80 | 0x05, 150, 0xF0, 0x80 | 0x05, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));

  output({0x16, 0x04, 0xB0, 0x00, 0x33, 1, 0x01});
  take();
  state.pointer_x = 1000;
  output({0x12, 0x00, 0x36});
  update(state);
  const Bytes basic = take();
  // 900 = 0x384, 1023 = 0x3FF; the Y high bits of both in one byte.
  EXPECT_EQ(slice(basic, 3, 10),
            (Bytes{0x84, 0xF0, 0x80 | 0x30 | 0x08 | 0x03, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(slice(basic, 13, 9), Bytes(9, 0xFF));  // no extension attached

  state.ir_visible = 0;
  update(state);
  EXPECT_EQ(slice(take(), 3, 10), Bytes(10, 0xFF));
}

TEST_F(Remote, StatusReportCarriesLedsExtensionSpeakerAndCamera) {
  with_nunchuk();
  output({0x11, 0x10});
  output({0x13, 0x04});
  output({0x15, 0x00});
  // Flags 0x1A are LED 1 (0x10), camera (0x08) and extension (0x02); the speaker bit 0x04 is clear
  // because it was not switched on.
  EXPECT_EQ(take(), (Bytes{0x20, 0x00, 0x00, 0x1A, 0x00, 0x00, 0x69}));
}

TEST_F(Remote, AcknowledgesSwitchesOnlyWhenAskedButMemoryWritesAlways) {
  output({0x13, 0x04});
  EXPECT_TRUE(reports.empty());
  // Bit 0x02 in the first byte asks for the acknowledgement; 0x04 is the switch itself.
  output({0x13, 0x06});
  EXPECT_EQ(take(), (Bytes{0x22, 0x00, 0x00, 0x13, 0x00}));
  output({0x16, 0x00, 0x00, 0x17, 0x00, 1, 0x55});  // past the EEPROM
  EXPECT_EQ(take(), (Bytes{0x22, 0x00, 0x00, 0x16, 0x08}));
}

// Uses Read and Write directly, where the error code is the return value and devices are named by
// 7-bit address, hence the shifts. Spaces 1 and 2 both lead to registers.
TEST_F(Remote, TheDirectReadFollowsTheMemoryMapOfTheReadReplies) {
  u8 out[10] = {};
  EXPECT_EQ(remote.Read(0, 0, 0x0016, out, 10), 0);
  EXPECT_EQ(Bytes(out, out + 10), (Bytes{0x80, 0x80, 0x80, 0x00, 0x9A, 0x9A, 0x9A, 0x00, 0x00, 0xA3}));
  EXPECT_EQ(remote.Read(0, 0, 0x16FC, out, 8), 8);          // past the EEPROM
  EXPECT_EQ(remote.Read(3, 0, 0x0000, out, 1), 6);          // no such space
  EXPECT_EQ(remote.Read(1, 0xA0 >> 1, 0x0000, out, 1), 8);  // block 0xA0
  EXPECT_EQ(remote.Read(1, 0xB0 >> 1, 0x0000, out, 1), 7);  // camera off
  EXPECT_EQ(remote.Read(2, 0xA4 >> 1, 0x00FA, out, 6), 7);  // no extension
  EXPECT_EQ(remote.Read(1, 0xC0 >> 1, 0x0000, out, 1), 7);  // nothing there
  const u8 speaker[3] = {0x11, 0x22, 0x33};
  ASSERT_EQ(remote.Write(1, 0xA2 >> 1, 0x00FF, speaker, 3), 0);  // wraps into registers 0 and 1
  EXPECT_EQ(remote.Read(1, 0xA2 >> 1, 0x00FE, out, 4), 0);
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{0x00, 0x11, 0x22, 0x33}));
  with_nunchuk();
  EXPECT_EQ(remote.Read(2, 0xA4 >> 1, 0x00FA, out, 6), 0);
  EXPECT_EQ(Bytes(out, out + 6), (Bytes{0x00, 0x00, 0xA4, 0x20, 0x00, 0x00}));
}

TEST_F(Remote, RefusesASecondReadWhileOneIsPending) {
  // Two chunks: the first goes out at once and the second is still owed when the next request
  // arrives. That request gets error 4, and the first read goes on undisturbed.
  output({0x17, 0x00, 0x00, 0x00, 0x00, 0x00, 32});
  take();
  output({0x17, 0x00, 0x00, 0x00, 0x00, 0x00, 32});
  EXPECT_EQ(take(), (Bytes{0x22, 0x00, 0x00, 0x17, 0x04}));
  update();
  EXPECT_EQ(slice(take(), 3, 3), (Bytes{0xF0, 0x00, 0x10}));
  // A read of zero bytes gets no reply at all.
  output({0x17, 0x00, 0x00, 0x00, 0x00, 0x00, 0});
  EXPECT_TRUE(reports.empty());
}

TEST_F(Remote, StoresSpeakerRegistersButNotSamplesAtRegisterZero) {
  output({0x16, 0x04, 0xA2, 0x00, 0x01, 7, 1, 2, 3, 4, 5, 6, 7});
  take();
  EXPECT_EQ(slice(Bytes(remote.SpeakerRegisters().begin(), remote.SpeakerRegisters().end()), 0, 9),
            (Bytes{0, 1, 2, 3, 4, 5, 6, 7, 0}));
  // A write that starts at register 0 carries samples, so it is acknowledged without being stored.
  output({0x16, 0x04, 0xA2, 0x00, 0x00, 2, 9, 9});
  EXPECT_EQ(take()[4], 0x00);
  EXPECT_EQ(remote.SpeakerRegisters()[0], 0);
  output({0x14, 0x04});  // speaker on with a divisor set: samples would have to play
  // The upper five bits of the second byte give the sample count: 0x08 means one byte.
  EXPECT_EQ(failure_of({0x18, 0x08, 0x00}), "Active Wiimote speaker audio is not implemented");
  output({0x19, 0x04});  // muted: dropped
  EXPECT_EQ(failure_of({0x18, 0x08, 0x00}), "");
}

TEST_F(Remote, RefusesMalformedOutputReports) {
  // Write sizes must lie within 1..16 and be covered by the data. Speaker counts are shifted by
  // three, so 0xA8 announces 21 bytes and 0x10 announces 2 where one follows. The report numbers
  // in the messages are decimal.
  const struct {
    Bytes report;
    const char* message;
  } cases[] = {
      {{0x12}, "Truncated Wiimote output report"},
      {{0x12, 0x00}, "Truncated Wiimote report-mode request"},
      {{0x12, 0x00, 0x3D}, "Unimplemented Wiimote input mode"},
      {{0x16, 0x00, 0x00, 0x00, 0x00}, "Malformed Wiimote memory write"},
      {{0x16, 0x00, 0x00, 0x00, 0x00, 0}, "Malformed Wiimote memory write"},
      {{0x16, 0x00, 0x00, 0x00, 0x00, 17}, "Malformed Wiimote memory write"},
      {{0x16, 0x00, 0x00, 0x00, 0x00, 2, 1}, "Malformed Wiimote memory write"},
      {{0x17, 0x00, 0x00, 0x00, 0x00, 0x00}, "Truncated Wiimote memory read"},
      {{0x18, 0xA8}, "Malformed Wiimote speaker data"},
      {{0x18, 0x10, 0x00}, "Malformed Wiimote speaker data"},
      {{0x1B, 0x00}, "Unimplemented Wiimote output report 27"},
      {{0x0F, 0x00}, "Unimplemented Wiimote output report 15"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure_of(c.report), c.message) << int{c.report[0]};
}

TEST_F(Remote, LinkEventsResetTheLinkStateButKeepTheEeprom) {
  output({0x16, 0x00, 0x00, 0x01, 0x00, 1, 0x42});
  output({0x12, 0x04, 0x35});
  output({0x11, 0xF0});
  remote.EventUnlinked();
  EXPECT_EQ(remote.ReportMode(), 0x30);
  EXPECT_EQ(remote.Leds(), 0);
  // Drops the acknowledgement of the EEPROM write, so that take() returns the read reply, whose
  // data starts at index 6.
  reports.clear();
  output({0x17, 0x00, 0x00, 0x01, 0x00, 0x00, 1});
  EXPECT_EQ(take()[6], 0x42);
}

}  // namespace
}  // namespace WiimoteCommon
