/*
 * Generates shader text from pseudo-random keys and runs each through a WGSL compiler, expecting
 * no errors.
 */
#include <gtest/gtest.h>

#include "random_key.hpp"
#include "renderer/gxcore/shaders/shader_generator.hpp"
#include "wgsl_compiler.hpp"

namespace {

using gxnative::gxcore::generate_uber_wgsl;
using gxnative::gxcore::generate_wgsl;
using gxnative::gxcore::ShaderKey;

// Shows that the compiler does report errors; otherwise the empty error lists expected below would
// prove nothing.
TEST(GeneratedModule, CompilerReportsAnUndeclaredName) {
  ASSERT_TRUE(sablon::test::wgsl_compiler_ready());
  EXPECT_FALSE(sablon::test::wgsl_errors("@fragment fn fs_main() -> @location(0) vec4f { return missing; }").empty());
}

TEST(GeneratedModule, EveryRandomValidKeyCompiles) {
  ASSERT_TRUE(sablon::test::wgsl_compiler_ready());
  // The fixed seed is meant to make the index in a failure message lead back to the same key.
  sablon::test::RandomKeys keys{0x5eed};
  for (int i = 0; i < 400; ++i) {
    const ShaderKey key = keys.next();
    const std::string text = generate_wgsl(key);
    const auto errors = sablon::test::wgsl_errors(text);
    ASSERT_TRUE(errors.empty()) << "key " << i << ": " << errors.front() << "\n" << text;
  }
}

}  // namespace
