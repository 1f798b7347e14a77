// Outputs of the Linux tools that some tests check against (the PowerPC assembler and linker, qemu-ppc),
// kept by their input. The Linux build runs the tools and keeps what they made; a build for a host that
// cannot run them (Windows, under Wine) reads those outputs back, so the Linux tests run first.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "base/types.hpp"

namespace sablon::testing {

// The output that `make` gives for `input`, a text holding everything the output depends on (the tool's
// options and its source). Where the tools cannot run, the output kept for that input, or nothing with a
// test failure that says to run the Linux tests first.
std::optional<std::vector<u8>> tool_output(std::string_view input,
                                           const std::function<std::optional<std::vector<u8>>()>& make);

}  // namespace sablon::testing
