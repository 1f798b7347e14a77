// The launcher's options on the host's command line.
#include <cstring>

#include "launcher/run/run.hpp"

// The last launcher option before "--" wins. Kept arguments slide down in place, so "game
// --launcher a" leaves "game a", count 2 and answer 1.
int trelk_launcher_parse_cli_args(int* argc, char** argv) {
  if (argc == nullptr || argv == nullptr || *argc < 1) return 0;
  for (int i = 1; i < *argc; ++i) {
    if (argv[i] == nullptr) return 0;
  }
  int choice = 0;
  int kept = 1;
  int i = 1;
  for (; i < *argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--") == 0) break;
    if (std::strcmp(arg, "--no-launcher") == 0 || std::strcmp(arg, "--skip-launcher") == 0) {
      choice = 2;
    } else if (std::strcmp(arg, "--launcher") == 0) {
      choice = 1;
    } else {
      argv[kept++] = argv[i];
    }
  }
  for (; i < *argc; ++i) argv[kept++] = argv[i];
  // With nothing removed this writes slot *argc, so argv needs the usual slot past its last
  // argument.
  argv[kept] = nullptr;
  *argc = kept;
  return choice;
}

bool trelk_launcher_cli_should_skip(int choice, int skip_setting) {
  // Choice 1 overrides a stored skip setting.
  return choice == 2 || (skip_setting != 0 && choice != 1);
}
