// A session brought up and down through the main table, on the display and GPU.
#include <gtest/gtest.h>

#include "support/native_gx_host.hpp"

namespace {

using sablon::test::NativeGxHost;

TEST(NativeGxSession, StartsStopsAndStartsAgain) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "GPU tests run under scripts/with-display";
  NativeGxHost host{RENDERER_LIBRARY};
  ASSERT_TRUE(host) << host.error();
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(host.start()) << "round " << round;
    const MorvikNativeGxApi* api = host.api();
    EXPECT_EQ(api->start(nullptr), 0u);
    MorvikNativeGxConfig again = host.config();
    EXPECT_EQ(api->start(&again), 0u) << "a second start while live";
    EXPECT_EQ(api->service(), 1u);
    EXPECT_EQ(api->drain(), 1u);
    EXPECT_EQ(host.status().failed, 0u);
    host.stop();
  }
}

}  // namespace
