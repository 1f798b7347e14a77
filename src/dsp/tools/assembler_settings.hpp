// The options shared by the DSP disassembler and assembler.
#pragma once

#include "base/types.hpp"

namespace DSP {

struct AssemblerSettings {
  bool use_tabs = false;         // end the mnemonic column with one tab instead of padding it to 12
  bool show_words = false;       // print the instruction's words before the mnemonic
  bool show_address = false;     // print the instruction's address first
  bool tolerate_errors = false;  // the assembler goes on after an error
  bool symbolic_addresses = false;
  bool symbolic_registers = false;
  char extension_separator = '\'';
  bool lowercase_mnemonics = false;
  u16 start_address = 0;
};

}  // namespace DSP
