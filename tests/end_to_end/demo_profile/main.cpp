// sablon-demo-profile FOLDER: makes FOLDER a NAND profile with the demo installed as its title, unless it
// is one already, so that scripts/run can start the demo as that title and its count of starts lasts.
#include <cstdio>
#include <filesystem>

#include "../demo_profile.hpp"
#include "platform/path_text.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: sablon-demo-profile FOLDER\n", stderr);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  if (std::filesystem::exists(folder / "nand" / ".sablon-nand-profile")) return 0;
  sablon::end_to_end::DemoProfile profile(folder);
  std::printf("%s\n", sablon::platform::path_to_utf8(profile.nand).c_str());
  return 0;
}
