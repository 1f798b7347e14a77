// The folder of the running program, where the setup's choices are kept beside it. In a file of its own,
// so that a program that keeps them elsewhere (a test program, in a folder of its own) gives its own.
#include <string>

#include "launcher/model/model_internal.hpp"
#include "platform/library.hpp"
#include "platform/path_text.hpp"

const char* lm_executable_folder() {
  static const std::string folder = sablon::platform::path_to_utf8(sablon::platform::executable_folder());
  return folder.c_str();
}
