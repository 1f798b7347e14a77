// A processor with guest memory and a machine behind its device hooks, for driving the bus as guest
// loads and stores do.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "machine/machine.hpp"
#include "runtime/memory.hpp"

namespace sablon::machine::testing {

class MachineFixture : public ::testing::Test {
 protected:
  MachineFixture() : cpu_(std::make_unique<CPUState>()), machine_(std::make_unique<WiiMachine>()) {
    EXPECT_TRUE(cpu_init(cpu_.get(), 24u << 20, 64u << 20));
    cpu_->pc = 0x80004000;
    EXPECT_TRUE(wii_machine_init(machine_.get(), cpu_.get()));
  }
  ~MachineFixture() override {
    wii_machine_destroy(machine_.get());
    cpu_free(cpu_.get());
  }

  CPUState* cpu() { return cpu_.get(); }
  WiiMachine* machine() { return machine_.get(); }
  u32 read32(u32 address) { return mem_read32_legacy(cpu(), address); }
  u16 read16(u32 address) { return mem_read16_legacy(cpu(), address); }
  void write32(u32 address, u32 value) { mem_write32_legacy(cpu(), address, value); }
  void write16(u32 address, u16 value) { mem_write16_legacy(cpu(), address, value); }
  // Moves guest time on and services the domains that fell due, as the slice loop does.
  void advance_to(u64 cycle) {
    while (cpu()->cycles < cycle) {
      const u64 deadline = domains_deadline(machine(), cpu()->cycles);
      cpu()->cycles = std::min(deadline, cycle);
      ASSERT_TRUE(domains_service(machine(), cpu()->cycles));
    }
  }

 private:
  std::unique_ptr<CPUState> cpu_;
  std::unique_ptr<WiiMachine> machine_;
};

}  // namespace sablon::machine::testing
