// The control channel: none is made in this system, and a control object with a live server is polled
// and released.
#include "machine/control.hpp"

#include <gtest/gtest.h>

#include "diagnostics/diag_server.hpp"
#include "runtime/cpu_state.hpp"

namespace {

TEST(Control, NoneIsStartedAndNullIsHarmless) {
  EXPECT_EQ(wii_control_start(), nullptr);
  CPUState cpu{};
  wii_control_poll(nullptr, &cpu);
  wii_control_stop(nullptr);
  EXPECT_EQ(cpu.halt, 0);
}

TEST(Control, AControlObjectPollsItsServerAndReleasesIt) {
  auto* control = new WiiControl{};
  control->server = diag_server_create(0);
  ASSERT_NE(control->server, nullptr);
  CPUState cpu{};
  wii_control_poll(control, &cpu);
  wii_control_poll(control, &cpu);
  EXPECT_EQ(control->polls, 2u);
  EXPECT_EQ(control->pending_output, 0u);
  EXPECT_EQ(cpu.halt, 0);
  wii_control_stop(control);
}

}  // namespace
