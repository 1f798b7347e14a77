// A processor and machine whose memory holds stand-in menu code at every range the frame layer
// proves, with the digest table of those bytes; the layer is stopped, quietly, at the end.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "base/big_endian.hpp"
#include "machine/machine.hpp"
#include "native/menu/menu_digests.hpp"
#include "native/menu/menu_frame.hpp"
#include "runtime/memory.hpp"
#include "runtime/native_code.hpp"

struct MenuMachineFixture : ::testing::Test {
  std::unique_ptr<CPUState> cpu = std::make_unique<CPUState>();
  std::unique_ptr<WiiMachine> machine = std::make_unique<WiiMachine>();
  WiiMenuCodeDigests digests{};

  // Fills the proved ranges with bytes made from `salt`.
  void set_up_code(u32 salt) {
    ASSERT_TRUE(cpu_init(cpu.get(), kGcnMem1Size, kGcnMem2Size));
    ASSERT_TRUE(wii_machine_init(machine.get(), cpu.get()));
    for (u32 i = 0; i < kWiiMenuDigestCount; ++i) {
      const WiiMenuCodeRange& range = kWiiMenuProvedRanges[i];
      for (u32 b = 0; b < range.length; ++b) *at(range.address + b) = static_cast<u8>(b * salt + i);
    }
  }
  void TearDown() override {
    ::testing::internal::CaptureStdout();
    wii_menu_frame_stop();
    ::testing::internal::GetCapturedStdout();
    sablon::runtime::reset_native_code();
    wii_machine_destroy(machine.get());
    cpu_free(cpu.get());
  }

  u8* at(u32 a) {
    u32 available = 0;
    return gcn_mem_resolve(cpu.get(), a, &available);
  }
  void put32(u32 a, u32 v) { sablon::store_be32(at(a), v); }
  void put16(u32 a, u16 v) { sablon::store_be16(at(a), v); }
};
