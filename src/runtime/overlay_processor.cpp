#include "runtime/overlay_module.hpp"

namespace sablon::runtime {

const char* overlay_processor_refusal(u32 pages_level, bool processor_has_v3) {
  if (pages_level >= 3 && !processor_has_v3) {
    return "This program's translated code was built for processors with the x86-64-v3 instructions (AVX2, "
           "BMI2, FMA, LZCNT and MOVBE), which this processor lacks: translate the game again on this computer.";
  }
  return nullptr;
}

// Only C calls here: a C++ library function that the pages also use may have been linked in as the
// pages' copy, compiled for their processor.
const char* overlay_processor_refusal() {
  bool has_v3 = false;
#if defined(__x86_64__)
  __builtin_cpu_init();
  has_v3 = __builtin_cpu_supports("x86-64-v3");
#endif
  return overlay_processor_refusal(sablon_overlay_processor, has_v3);
}

}  // namespace sablon::runtime
