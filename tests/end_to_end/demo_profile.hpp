// The demo installed as a title in a fresh NAND profile, and the command line that runs it as that title.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "program_runner.hpp"
#include "support/nand_profile.hpp"

namespace sablon::end_to_end {

inline constexpr u64 kDemoTitle = 0x0001000153424C4Eull;

struct DemoProfile {
  explicit DemoProfile(const std::filesystem::path& folder) : DemoProfile(folder / "nand", InPlace{}) {}
  // The profile in the folder `profile` itself, such as a user folder's managed one.
  struct InPlace {};
  DemoProfile(std::filesystem::path profile, InPlace) : nand(std::move(profile)), builder(nand) {
    sablon::testing::TitleSpec title;
    title.title_id = kDemoTitle;
    title.contents = {{0x00000000, 0, false, read_dump(guest_dol("demo"))}};
    builder.title(title).uid(kDemoTitle, 0x1000);
  }
  // The demo for `cycles` guest cycles with the high-level DSP, dumping MEM1 to `dump`.
  std::vector<std::string> arguments(const std::string& cycles, const std::filesystem::path& dump) const {
    return {guest_dol("demo"), cycles, dump.string(), "0", "@hle", "@hle", nand.string(), "0x1000", "0x3031"};
  }

  std::filesystem::path nand;
  sablon::testing::ProfileBuilder builder;
};

}  // namespace sablon::end_to_end
