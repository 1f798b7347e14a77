// The instruction handlers, found for each template of the instruction table.
#pragma once

#include "dsp/lle/instruction_table.hpp"
#include "dsp/lle/interpreter.hpp"

namespace DSP::Interpreter {

// The handler of a main template; the raw-word template runs as a no-operation.
Handler MainHandlerFor(const DSPOPCTemplate& opc);
// The runner of an extension template for one selector (the low 7 or 8 bits of the word).
Extension ExtensionHandlerFor(const DSPOPCTemplate& opc, u8 selector);
// The extension that does nothing (the raw-value extension).
Extension NoOperationExtension();

}  // namespace DSP::Interpreter
