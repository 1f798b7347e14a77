// Assembler text of any shape: assembly either fails or yields words that the disassembler prints whole.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/tools/assembler.hpp"
#include "dsp/tools/disassembler.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const bool tolerate : {false, true}) {
    DSP::AssemblerSettings settings;
    settings.tolerate_errors = tolerate;
    DSP::DSPAssembler assembler(settings);
    std::vector<u16> code;
    if (!assembler.Assemble(text, code)) continue;
    if (code.empty()) std::abort();
    std::string listing;
    DSP::DSPDisassembler(settings).Disassemble(code, listing);
  }
  return 0;
}
