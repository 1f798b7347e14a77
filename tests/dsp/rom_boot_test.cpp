#include <gtest/gtest.h>

#include <stdexcept>

#include "dsp/emulator_services.hpp"
#include "dsp/hle/dsp_hle.hpp"
#include "dsp/hle/rom_ucode.hpp"
#include "dsp/hle/ucode.hpp"
#include "dsp_machine.hpp"

namespace {

using dsp_test::CapturedOutput;
using dsp_test::DspMachine;

// The boot command is spent before the boot is attempted: a boot that fails leaves the ROM waiting for a
// new command, not treating the next mail as another init vector.
TEST(DspRomBoot, AFailedBootLeavesNoCommandWaiting) {
  DspMachine machine{false};  // guest memory and the services the core reaches through the system
  CapturedOutput output;
  const auto code = dsp_test::code_with_checksum(0x12345678);
  for (std::size_t i = 0; i < code.size(); ++i) machine.guest(0x80001000)[i] = code[i];

  DSP::HLE::DSPHLE dsp{Core::System::GetInstance()};
  ASSERT_TRUE(dsp.Initialize(false, false));
  DSP::HLE::UCodeInterface* const rom = dsp.GetUCode();
  ASSERT_NE(dynamic_cast<DSP::HLE::ROMUCode*>(rom), nullptr);
  dsp.AccessMailHandler().ClearPending();
  dsp.AccessMailHandler().SetHalted(false);
  for (const u32 mail : {0x80F3A001u, 0x80001000u, 0x80F3A002u, static_cast<u32>(code.size()), 0x80F3D001u}) {
    dsp.SendMailToDSP(mail);
  }
  EXPECT_THROW(dsp.SendMailToDSP(0x0010), std::runtime_error);
  EXPECT_EQ(dsp.GetUCode(), rom);  // nothing was replaced

  // Were the boot command still waiting, this mail would be its parameter and boot again.
  EXPECT_NO_THROW(dsp.SendMailToDSP(0x12345678));
  EXPECT_EQ(dsp.AccessMailHandler().ReadDSPMailboxHigh(), 0xFEEE);
  EXPECT_EQ(dsp.AccessMailHandler().ReadDSPMailboxLow(), 0x9234);
}

}  // namespace
