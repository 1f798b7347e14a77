// The translated pages built into this program: the registry that the page generator writes, or none.
#pragma once

#include "runtime/dispatch.hpp"

// The generated registry's module, or null when the program was built without translated pages.
const GcnOverlayModule* sablon_overlay_module();

// The processor the pages were compiled for: 3 where the compiler could use the instructions of
// x86-64-v3 in them (AVX2, BMI1 and BMI2, FMA, F16C, LZCNT and MOVBE), 1 for the baseline. The registry
// records the level of its own compile, which is that of every page beside it; without pages it is 1.
extern const u32 sablon_overlay_processor;
#if defined(__AVX2__) && defined(__BMI__) && defined(__BMI2__) && defined(__FMA__) && defined(__F16C__) && \
    defined(__LZCNT__) && defined(__MOVBE__)
inline constexpr u32 kGcnCompiledProcessor = 3;
#else
inline constexpr u32 kGcnCompiledProcessor = 1;
#endif

namespace sablon::runtime {

// Null when this processor has what the built-in pages were compiled for, else the sentence that says
// why the program cannot run here. A program calls it first, before any page or any code shared with
// the pages can run.
const char* overlay_processor_refusal();
// The same for pages of the given level on a processor that has x86-64-v3's instructions or not.
const char* overlay_processor_refusal(u32 pages_level, bool processor_has_v3);

}  // namespace sablon::runtime
