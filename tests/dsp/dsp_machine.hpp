// The DSP host of the shared test support, with helpers that fail the current test when the engine
// refuses.
#pragma once

#include <gtest/gtest.h>

#include "support/dsp_host.hpp"

namespace dsp_test {

class DspMachine : public DspHost {
 public:
  using DspHost::DspHost;

  void mails(std::initializer_list<u32> values) {
    for (const u32 value : values) ASSERT_TRUE(mail(value)) << std::hex << value;
  }
  u32 read_mail() {
    const u32 value = DspHost::read_mail();
    EXPECT_TRUE(read_ok);
    return value;
  }
  std::vector<u32> drain() {
    std::vector<u32> out;
    while (mail_waiting()) out.push_back(read_mail());
    return out;
  }
  void start() { ASSERT_TRUE(DspHost::start()); }
  bool boot(u32 selector, u32 address = 0x80001000) {
    EXPECT_EQ(Common::HashEctor(code_with_checksum(selector)), selector);
    return DspHost::boot(selector, address);
  }
  void upload(u32 selector, u32 address = 0x80002000) { ASSERT_TRUE(DspHost::upload(selector, address)); }
};

}  // namespace dsp_test
