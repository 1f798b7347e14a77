#include "ios/usb/keyboard.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "guest_machine.hpp"

namespace sablon::ios::testing {
namespace {

constexpr u32 kLeftControl = 224;
constexpr u32 kLeftShift = 225;
constexpr u32 kKeyA = 4;

std::array<u8, 8> report_of(const std::vector<u32>& pressed, u32 length = 256, bool typing = false) {
  std::vector<u8> state(length, 0);
  for (u32 code : pressed) {
    if (code < length) state[code] = 1;  // keys past a short state array are simply not held
  }
  wii_keyboard_host_begin(typing);
  wii_keyboard_host_keys(state.data(), length, true);
  std::array<u8, 8> report{};
  wii_keyboard_host_end(true, report.data());
  return report;
}

TEST(HostKeyboard, ReportsListKeysInOrderAndRollOverPastSix) {
  EXPECT_EQ(report_of({kLeftShift, kKeyA}), (std::array<u8, 8>{1, 0x02, 4, 0, 0, 0, 0, 0}));
  EXPECT_EQ(report_of({kLeftControl, 9, 5, 6, 7, 8, 10, 11}), (std::array<u8, 8>{1, 0x01, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(report_of({kLeftControl, kLeftShift}, 225), (std::array<u8, 8>{1, 0x01, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(report_of({kLeftShift}, 224)[1], 0);
  // Unfocused: present, nothing pressed, and the capture ends.
  wii_keyboard_host_begin(true);
  EXPECT_TRUE(wii_keyboard_host_captured());
  wii_keyboard_host_begin(false);
  wii_keyboard_host_keys(nullptr, 0, true);
  std::array<u8, 8> report{};
  wii_keyboard_host_end(true, report.data());
  EXPECT_EQ(report, (std::array<u8, 8>{1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(wii_keyboard_host_captured());
  // Not delivered: all zero.
  wii_keyboard_host_begin(false);
  wii_keyboard_host_keys(nullptr, 0, true);
  wii_keyboard_host_end(false, report.data());
  EXPECT_EQ(report, (std::array<u8, 8>{}));
  wii_keyboard_host_reset();
}

TEST(KeyboardQueue, MessagesFollowTheReportsAndAFullQueueTakesNothing) {
  WiiKeyboardQueue queue;
  const u8 attached_with_key[8] = {1, 0x02, 4, 0, 0, 0, 0, 0};
  const u8 same[8] = {1, 0x02, 4, 0, 0, 0, 0, 0};
  const u8 released[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  const u8 gone[8] = {};
  ASSERT_TRUE(wii_keyboard_update(&queue, attached_with_key));
  EXPECT_EQ(queue.count, 2u);
  ASSERT_TRUE(wii_keyboard_update(&queue, same));
  EXPECT_EQ(queue.count, 2u);
  ASSERT_TRUE(wii_keyboard_update(&queue, released));
  ASSERT_TRUE(wii_keyboard_update(&queue, gone));
  std::array<u8, 16> message{};
  const std::array<std::array<u8, 16>, 4> expected{{
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, 2, 0, 0, 0, 0, 0x02, 0, 4, 0, 0, 0, 0, 0},
      {0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
  }};
  for (const auto& want : expected) {
    ASSERT_TRUE(wii_keyboard_pop(&queue, message.data()));
    EXPECT_EQ(message, want);
  }
  EXPECT_FALSE(wii_keyboard_pop(&queue, message.data()));

  // 31 messages: an attach with a key needs two entries and is refused; without a key it fits.
  WiiKeyboardQueue nearly;
  nearly.count = 31;
  EXPECT_FALSE(wii_keyboard_update(&nearly, attached_with_key));
  EXPECT_EQ(nearly.count, 31u);
  EXPECT_TRUE(wii_keyboard_can_update(&nearly, released));
  WiiKeyboardQueue corrupt;
  corrupt.head = 32;
  EXPECT_FALSE(wii_keyboard_update(&corrupt, released));
  EXPECT_FALSE(wii_keyboard_pop(&corrupt, message.data()));
}

class GuestKeyboard : public ::testing::Test {
 protected:
  s32 read(u32 fd, u32 at, u32 out_length = 16) {
    m_.record(at, 6, fd, {0, 0, 0, at + 0x800, out_length});
    return m_.ring(at) ? 0 : -1;
  }
  void press(std::array<u8, 8> report) { ASSERT_GE(wii_ios_native_keyboard_input(&m_.ios, report.data()), 0); }
  GuestMachine m_;
};

TEST_F(GuestKeyboard, APendingReadReceivesTheAttachAndThenEachChange) {
  press({1, 0, 0, 0, 0, 0, 0, 0});
  const u32 fd = static_cast<u32>(m_.open("/dev/usb/kbd"));
  read(fd, kRecord + 0x40);
  EXPECT_EQ(m_.await(kRecord + 0x40).result, 0);
  EXPECT_EQ(m_.get32(kRecord + 0x840), 0u);  // attached
  read(fd, kRecord + 0x40);
  m_.run_steps(100, 100);
  EXPECT_EQ(m_.get32(kRecord + 0x40), 6u);  // no change yet
  press({1, 0x02, 4, 0, 0, 0, 0, 0});
  EXPECT_EQ(m_.await(kRecord + 0x40).result, 0);
  EXPECT_EQ(m_.get(kRecord + 0x840, 16), (std::vector<u8>{0, 0, 0, 2, 0, 0, 0, 0, 0x02, 0, 4, 0, 0, 0, 0, 0}));

  // A second pending read is refused; a short buffer too.
  read(fd, kRecord + 0x40);
  m_.record(kRecord, 6, fd, {0, 0, 0, kScratch, 16});
  EXPECT_EQ(m_.call(), -2);
  m_.record(kRecord + 0x80, 6, fd, {0, 0, 0, kScratch, 15});
  EXPECT_EQ(m_.call(kRecord + 0x80), -4);
  // Writes of LED reports: 5 or 8 bytes whose first word is 0.
  m_.put32(kScratch, 0);
  m_.record(kRecord + 0x80, 4, fd, {kScratch, 8});
  EXPECT_EQ(m_.call(kRecord + 0x80), 0);
  m_.record(kRecord + 0x80, 4, fd, {kScratch, 6});
  EXPECT_EQ(m_.call(kRecord + 0x80), -4);

  // Closing with the read pending answers it -4; the same descriptor cannot reopen before that.
  EXPECT_EQ(m_.close(fd), 0);
  EXPECT_EQ(m_.get32(kRecord + 0x40), 8u);
  EXPECT_EQ(static_cast<s32>(m_.get32(kRecord + 0x44)), -4);
  EXPECT_EQ(m_.open("/dev/usb/kbd"), static_cast<s32>(fd));
}

TEST_F(GuestKeyboard, TheUsbPortKeyboardDeliversBootReportsAndHonoursTheIdleRate) {
  const u32 fd = static_cast<u32>(m_.open("/dev/usb/oh0/1209/5740"));
  press({1, 0x01, 0x1E, 0, 0, 0, 0, 0});
  const u32 endpoint = kScratch + 0x10;
  const u32 length = kScratch + 0x14;
  const u32 data = kScratch + 0x20;
  m_.host(endpoint)[0] = 0x81;
  m_.host(length)[0] = 0;
  m_.host(length)[1] = 8;
  m_.vectors(kScratch + 0x100, {{endpoint, 1}, {length, 2}, {data, 8}});
  auto interrupt_read = [&](u32 at) {
    m_.record(at, 7, fd, {2, 2, 1, kScratch + 0x100});
    EXPECT_TRUE(m_.ring(at));
  };
  interrupt_read(kRecord + 0x40);
  EXPECT_EQ(m_.await(kRecord + 0x40).result, 8);
  EXPECT_EQ(m_.get(data, 8), (std::vector<u8>{0x01, 0, 0x1E, 0, 0, 0, 0, 0}));

  // SET_IDLE 1 (4 ms): an unchanged state is reported again once 2,916,000 cycles have passed.
  const u32 setup = kScratch + 0x200;
  const std::array<u8, 9> set_idle{0x21, 0x0A, 0x00, 0x01, 0, 0, 0, 0, 0};
  m_.put(setup, set_idle);
  m_.vectors(kScratch + 0x300,
             {{setup, 1}, {setup + 1, 1}, {setup + 2, 2}, {setup + 4, 2}, {setup + 6, 2}, {setup + 8, 1}, {0, 0}});
  m_.record(kRecord, 7, fd, {0, 6, 1, kScratch + 0x300});
  EXPECT_EQ(m_.call(), 0);
  const u64 delivered = m_.cpu.cycles;
  interrupt_read(kRecord + 0x40);
  const Reply again = m_.await(kRecord + 0x40, 10'000, 10'000'000);
  EXPECT_EQ(again.result, 8);
  EXPECT_GE(again.replied - delivered, 2'916'000u - 20'000);

  // Reconfiguring the port to nothing completes a waiting read with -6.
  interrupt_read(kRecord + 0x40);
  m_.run_steps(10, 1000);
  WiiPeripheralsConfig empty{};
  char message[128];
  ASSERT_TRUE(wii_ios_native_configure_peripherals(&m_.ios, &empty, message, sizeof message));
  EXPECT_EQ(m_.await(kRecord + 0x40).result, -6);
  // With no USB keyboard, /dev/usb/kbd readers see the keyboard detach.
}

TEST_F(GuestKeyboard, DeviceListAndDescriptorsDescribeBothPorts) {
  const u32 fd = static_cast<u32>(m_.open("/dev/usb/oh0"));
  const u32 args = kScratch;
  m_.host(args)[0] = 4;      // maximum entries
  m_.host(args + 1)[0] = 0;  // any class
  m_.vectors(kScratch + 0x100, {{args, 1}, {args + 1, 1}, {args + 8, 1}, {args + 16, 32}});
  m_.record(kRecord, 7, fd, {12, 2, 2, kScratch + 0x100});
  EXPECT_EQ(m_.call(), 0);
  EXPECT_EQ(m_.host(args + 8)[0], 1);
  EXPECT_EQ(m_.get(args + 16, 16), (std::vector<u8>{0, 0, 0, 1, 0x12, 0x09, 0x57, 0x40, 0, 0, 0, 0, 0, 0, 0, 0}));
  m_.host(args + 1)[0] = 8;  // mass storage only
  m_.record(kRecord, 7, fd, {12, 2, 2, kScratch + 0x100});
  EXPECT_EQ(m_.call(), 0);
  EXPECT_EQ(m_.host(args + 8)[0], 0);

  const u32 port = static_cast<u32>(m_.open("/dev/usb/oh0/1209/5740"));
  const u32 setup = kScratch + 0x200;
  const std::array<u8, 9> get_configuration{0x80, 0x06, 0x00, 0x02, 0, 0, 9, 0, 0};
  m_.put(setup, get_configuration);
  m_.vectors(kScratch + 0x300, {{setup, 1},
                                {setup + 1, 1},
                                {setup + 2, 2},
                                {setup + 4, 2},
                                {setup + 6, 2},
                                {setup + 8, 1},
                                {kScratch + 0x400, 9}});
  m_.record(kRecord, 7, port, {0, 6, 1, kScratch + 0x300});
  EXPECT_EQ(m_.call(), 9);
  EXPECT_EQ(m_.get(kScratch + 0x400, 9), (std::vector<u8>{0x09, 0x02, 0x22, 0x00, 0x01, 0x01, 0x00, 0x80, 0x32}));
  // A bulk transfer on a keyboard port is not served: the run ends.
  m_.vectors(kScratch + 0x500, {{setup, 1}, {setup + 4, 2}, {kScratch + 0x400, 8}});
  m_.record(kRecord, 7, port, {1, 2, 1, kScratch + 0x500});
  EXPECT_TRUE(m_.step_fails());
}

}  // namespace
}  // namespace sablon::ios::testing

namespace sablon::ios::testing {
namespace {

// The renderer tick hands host reports in from its own thread while the machine's step delivers them.
TEST_F(GuestKeyboard, ReportsFromAnotherThreadReachPendingReadsWithoutRaces) {
  const u32 fd = static_cast<u32>(m_.open("/dev/usb/kbd"));
  std::atomic<bool> stop{false};
  std::thread renderer([&] {
    for (u8 key = 4; !stop.load(); key = static_cast<u8>(key == 40 ? 4 : key + 1)) {
      const std::array<u8, 8> report{1, 0, key, 0, 0, 0, 0, 0};
      EXPECT_GE(wii_ios_native_keyboard_input(&m_.ios, report.data()), 0);
      std::this_thread::yield();
    }
  });
  // A read is answered once the other thread has run, which a busy machine may put off for any number of
  // service steps: each read is stepped on until its reply, the bound only ending a lost report's wait.
  int events = 0;
  for (int i = 0; i < 50; ++i) {
    read(fd, kRecord + 0x40);
    std::optional<Reply> reply;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!reply && std::chrono::steady_clock::now() < give_up) reply = m_.await_for(kRecord + 0x40, 100, 1'000'000);
    if (!reply) {
      ADD_FAILURE() << "no reply to read " << i;
      break;
    }
    if (reply->result == 0) ++events;
  }
  stop = true;
  renderer.join();
  EXPECT_EQ(events, 50);
}

}  // namespace
}  // namespace sablon::ios::testing
