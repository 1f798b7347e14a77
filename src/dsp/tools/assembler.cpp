/*
 * Assembles DSP source text into 16-bit words in two passes over the same lines. The first pass
 * gives each label its address and adds up the size; the second, with the labels known, writes the
 * words. Every line is cleaned, split into label, opcode, extension and operands, and then run as
 * a directive or built as an instruction. Both passes share the address counter and segments, and
 * a reported error sets a failure flag that stops the pass after the current line, unless errors
 * are tolerated.
 */
#include "dsp/tools/assembler.hpp"

#include <fmt/format.h>

#include <cstdio>

#include "dsp/settings.hpp"
#include "platform/path_text.hpp"

namespace DSP {

// Indexed by the numeric value of AssemblerError, so the order must follow that enum; a text left
// out at the end would be a null pointer.
const std::array<const char*, 24> err_string{"",
                                             "Unknown Error",
                                             "Unknown opcode",
                                             "Not enough parameters",
                                             "Too many parameters",
                                             "Wrong parameter",
                                             "Expected parameter of type 'string'",
                                             "Expected parameter of type 'value'",
                                             "Expected parameter of type 'register'",
                                             "Expected parameter of type 'memory pointer'",
                                             "Expected parameter of type 'immediate'",
                                             "Incorrect binary value",
                                             "Incorrect hexadecimal value",
                                             "Incorrect decimal value",
                                             "Label already exists",
                                             "Label not defined",
                                             "No matching brackets",
                                             "This opcode cannot be extended",
                                             "Given extending params for non extensible opcode",
                                             "Wrong parameter: must be accumulator register",
                                             "Wrong parameter: must be mid accumulator register",
                                             "Invalid register",
                                             "Number out of range",
                                             "Program counter out of range"};

namespace {

constexpr std::size_t kMaxLineLength = 1023;
constexpr int kMaxIncludeDepth = 16;
constexpr u32 kMaxAddress = 0xFFFF;
// An extension of a 0x3xxx instruction has only the low seven bits; bit 7 belongs to the main opcode.
constexpr u16 kExtensionHighBit = 0x80;

// Lower case is missing on purpose: clean_line has already raised the letters outside quotes.
bool is_label_start(char c) { return (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_label_char(char c) { return is_label_start(c) || (c >= '0' && c <= '9'); }

// Blanks comments, ends the line at its terminator, turns tabs into spaces and upper-cases everything
// outside double quotes. The block-comment state carries from line to line.
void clean_line(std::string& line, bool& block_comment) {
  // Starts afresh on each line, so an unclosed quote does not affect the next one.
  bool upper = true;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    const char next = i + 1 < line.size() ? line[i + 1] : '\0';
    if (c == '/' && next == '/') {
      line.resize(i);
      return;
    }
    if (c == '/' && next == '*') {
      block_comment = !block_comment;
      if (block_comment) line[i] = ' ';
      continue;
    }
    if (c == '*' && next == '/' && block_comment) {
      line[i] = ' ';
      line[i + 1] = ' ';
      block_comment = false;
      continue;
    }
    if (block_comment && static_cast<unsigned char>(c) > 0x20) {
      line[i] = ' ';
      continue;
    }
    if (c == '\n' || c == '\r' || c == ';' || c == '\0') {
      line.resize(i);
      return;
    }
    if (c == '\t') {
      line[i] = ' ';
      continue;
    }
    if (c == '"') {
      // Quoted text keeps its case, which matters for the file names of INCLUDE on case-sensitive
      // file systems.
      upper = !upper;
      continue;
    }
    if (upper && c >= 'a' && c <= 'z') line[i] = static_cast<char>(c - 'a' + 'A');
  }
}

std::string_view skip_spaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

}  // namespace

// The caller's code vector is replaced only on success. A program that produces no words, such as
// one with nothing but comments, also returns false.
bool DSPAssembler::Assemble(std::string_view text, std::vector<u16>& code, std::vector<int>* line_numbers) {
  if (line_numbers != nullptr) line_numbers->clear();
  InitPass(1);
  if (!AssemblePass(text, 1)) return false;
  if (total_size_ <= 0) return false;
  // Zero-filled, so gaps that ORG leaves between pieces of code read as 0.
  output_.assign(static_cast<std::size_t>(total_size_), 0);

  // Resets the counters by hand because InitPass would also clear the labels that the first pass
  // collected.
  failed_ = false;
  address_ = 0;
  total_size_ = 0;
  segment_ = 0;
  segment_addresses_.fill(0);
  if (!AssemblePass(text, 2)) return false;

  code = std::move(output_);
  output_.clear();
  last_error_text_ = "(no errors)";
  last_error_ = AssemblerError::OK;
  return true;
}

void DSPAssembler::InitPass(int pass) {
  (void)pass;
  failed_ = false;
  labels_.Clear();
  labels_.RegisterDefaults();
  aliases_.clear();
  aliases_["S15"] = "SET15";
  aliases_["S16"] = "SET16";
  aliases_["S40"] = "SET40";
  address_ = 0;
  total_size_ = 0;
  segment_ = 0;
  segment_addresses_.fill(0);
}

// Runs for the main text and, through Include, again for each included file. Address, labels and
// segment carry on across these calls, so included lines assemble as if they stood at the place of
// the INCLUDE.
bool DSPAssembler::AssemblePass(std::string_view text, int pass) {
  location_.line_number = 0;
  pass_ = pass;
  if (failed_) return false;
  // Local to one text, so a comment left open in an included file does not swallow the lines of
  // the file that includes it.
  bool block_comment = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string line(text.substr(0, end == std::string_view::npos ? text.size() : end + 1));
    text.remove_prefix(line.size());

    location_.line_text = line;
    ++location_.line_number;
    // The newline does not count: 1023 characters pass, 1024 do not.
    if (line.size() - (line.back() == '\n' ? 1 : 0) > kMaxLineLength) {
      // A longer line would be cut short; the program after it is not assembled.
      ShowError(AssemblerError::UnknownError, "line longer than {} characters", kMaxLineLength);
      break;
    }
    AssembleLine(std::move(line), block_comment);
    if (failed_) break;
  }
  return !failed_;
}

void DSPAssembler::AssembleLine(std::string line, bool& block_comment) {
  clean_line(line, block_comment);

  std::string label;
  std::string_view rest = line;
  if (const std::size_t colon = line.find(':'); colon != std::string::npos) {
    // The first colon may end a label or introduce the extension's operands. It ends a label only
    // if label characters alone stand before it from the first column on, so "LOOP: NOP" has one,
    // while "ADD'L $ACC0 : $AC1.M" fails at the quote and keeps its colon for the split further
    // down.
    bool is_label = colon > 0 && is_label_start(line[0]);
    for (std::size_t i = 0; i < colon && is_label; ++i) is_label = is_label_char(line[i]);
    if (is_label) label = line.substr(0, colon);
    if (is_label || colon == 0) rest.remove_prefix(colon + 1);
  }

  rest = skip_spaces(rest);
  const std::size_t token_end = rest.find(' ');
  std::string_view token = rest.substr(0, token_end);
  std::string_view operands = token_end == std::string_view::npos ? std::string_view{} : rest.substr(token_end);
  std::string_view opcode = token;
  std::string_view extension;
  // An extension is joined to its opcode by an apostrophe: "ADD'L" splits into ADD and L.
  if (const std::size_t quote = token.find('\''); quote != std::string_view::npos) {
    opcode = token.substr(0, quote);
    extension = token.substr(quote + 1);
  }

  std::string_view ext_operands;
  bool has_ext_operands = false;
  if (const std::size_t colon = operands.find(':'); colon != std::string_view::npos) {
    ext_operands = operands.substr(colon + 1);
    operands = operands.substr(0, colon);
    has_ext_operands = true;
  }
  Params params{};
  Params ext_params{};
  // The operands are read before the label is handled, since EQU takes the label's value from the
  // first one.
  const u32 count = GetParams(operands, params);
  const u32 ext_count = has_ext_operands ? GetParams(ext_operands, ext_params) : 0;

  if (!label.empty()) {
    u32 value = address_;
    const bool equ = opcode == "EQU";
    if (equ) {
      // "SIZE: EQU 16" gives SIZE the value 16 in place of the current address and emits nothing.
      value = params[0].value;
      opcode = {};
    }
    const u16 label_value = static_cast<u16>(value & 0xFFFF);
    if (pass_ == 1) {
      if (!labels_.RegisterLabel(label, label_value)) ShowError(AssemblerError::LabelAlreadyExists);
    } else if (const auto first = labels_.GetLabelValue(label); first && *first != label_value) {
      // A value that used a label defined further on was 0 in the first pass, and so was every word built from it.
      ShowError(AssemblerError::LabelAlreadyExists, "{} is {:04x} in the first pass and {:04x} in the second", label,
                *first, label_value);
    }
    if (equ) return;
  }
  // A label alone on its line has been recorded by now and names the address of whatever comes
  // next.
  if (opcode.empty()) return;

  if (opcode == "INCLUDE" || opcode == "INCDIR" || opcode == "ORG" || opcode == "WARNPC" || opcode == "SEGMENT") {
    RunDirective(opcode, params);
    return;
  }
  AssembleInstruction(opcode, extension, params, count, ext_params, ext_count);
}

void DSPAssembler::RunDirective(std::string_view directive, const Params& params) {
  const param_t& operand = params[0];
  if (directive == "INCLUDE") {
    Include(operand);
  } else if (directive == "INCDIR") {
    if (operand.kind != OperandKind::String) return ShowError(AssemblerError::ExpectedParamStr);
    include_dir_ = operand.text;
  } else if (directive == "ORG") {
    if (operand.kind != OperandKind::Value) return ShowError(AssemblerError::ExpectedParamVal);
    // 0xFFFF is still accepted, 0x10000 is the first address refused.
    if (operand.value > kMaxAddress) {
      return ShowError(AssemblerError::PCOutOfRange, "ORG 0x{:x} is beyond the instruction memory", operand.value);
    }
    total_size_ = static_cast<s32>(std::max<u32>(address_, operand.value));
    address_ = operand.value;
  } else if (directive == "WARNPC") {
    if (operand.kind != OperandKind::Value) return ShowError(AssemblerError::ExpectedParamVal);
    // Only a check: the address does not move, and standing exactly at the limit is allowed.
    if (address_ > operand.value) {
      ShowError(AssemblerError::PCOutOfRange, "WARNPC at 0x{:04x}, expected 0x{:04x} or less", address_, operand.value);
    }
  } else if (directive == "SEGMENT") {
    if (operand.kind != OperandKind::String) return ShowError(AssemblerError::ExpectedParamStr);
    // Each segment has its own address counter, saved on leaving and picked up on return. If code
    // stands at 5, switching to "DATA" for the first time continues at 0, and "CODE" later resumes
    // at 5. Another name changes nothing.
    segment_addresses_[static_cast<std::size_t>(segment_)] = address_;
    if (operand.text == "DATA") segment_ = 1;
    if (operand.text == "CODE") segment_ = 0;
    address_ = segment_addresses_[static_cast<std::size_t>(segment_)];
  }
}

void DSPAssembler::Include(const param_t& operand) {
  if (operand.kind != OperandKind::String) return ShowError(AssemblerError::ExpectedParamStr);
  const std::string path = include_dir_.empty() ? operand.text : include_dir_ + "/" + operand.text;
  // Ends the recursion of a file that includes itself, directly or through others.
  if (include_depth_ >= kMaxIncludeDepth) {
    return ShowError(AssemblerError::UnknownError, "{} is included more than {} levels deep", path, kMaxIncludeDepth);
  }
  std::string content;
  if (!File::ReadFileToString(sablon::platform::path_from_utf8(path), content))
    return ShowError(AssemblerError::UnknownError, "{}", path);

  // AssemblePass restarts the line count and overwrites the line text, so the outer position is
  // put back afterwards for later error messages.
  const LocationContext saved = location_;
  location_.include_path = path;
  ++include_depth_;
  // The result can be dropped: a failure stays in failed_, which the including pass tests after
  // this line.
  AssemblePass(content, pass_);
  --include_depth_;
  location_ = saved;
}

void DSPAssembler::AssembleInstruction(std::string_view opcode, std::string_view extension, const Params& params,
                                       u32 count, const Params& ext_params, u32 ext_count) {
  location_.opcode_type = OpcodeType::Main;
  const DSPOPCTemplate* found = FindOpcode(std::string(opcode), count, OpcodeType::Main);
  // An unknown opcode is treated as the cw template. When errors are tolerated it thus still takes
  // up room, the same in both passes, and later labels do not shift between them.
  const DSPOPCTemplate& opc = found != nullptr ? *found : cw;
  const u32 size = opc.size;
  VerifyParams(opc, params, count, OpcodeType::Main);

  location_.opcode_type = OpcodeType::Extension;
  const DSPOPCTemplate* ext = nullptr;
  if (opc.extended) {
    if (!extension.empty()) {
      ext = FindOpcode(std::string(extension), ext_count, OpcodeType::Extension);
      if (ext != nullptr) {
        VerifyParams(*ext, ext_params, ext_count, OpcodeType::Extension);
        if ((opc.opcode >> 12) == 3 && (ext->opcode & kExtensionHighBit) != 0) {
          ShowError(AssemblerError::CantExtendOpcode, "{} takes no {} extension", opc.mnemonic, ext->mnemonic);
          // Dropped, so that with tolerated errors the main instruction is built alone and its bit
          // 7 is left intact.
          ext = nullptr;
        }
      }
    } else if (ext_count > 0) {
      ShowError(AssemblerError::ExtensionParamsOnNonExtendableOpcode);
    }
  } else {
    if (!extension.empty()) ShowError(AssemblerError::CantExtendOpcode);
    if (ext_count > 0) ShowError(AssemblerError::ExtensionParamsOnNonExtendableOpcode);
  }
  // Errors reported from here on, or on later lines, must not be attributed to an opcode.
  location_.opcode_type.reset();

  if (pass_ == 2) {
    // The buffer has to reach past this instruction before its first word is cleared and built.
    EnsureOutput(address_ + size);
    output_[address_] = 0;
    BuildCode(opc, params, count, output_);
    // The address has not advanced yet, so the extension is built at the address of its main
    // instruction.
    if (ext != nullptr) BuildCode(*ext, ext_params, ext_count, output_);
  }
  // Done in both passes: the size depends on the main opcode alone, which is how the first pass
  // can place labels without building any words.
  address_ += size;
  total_size_ += static_cast<s32>(size);
}

void DSPAssembler::EnsureOutput(u32 words) {
  // The size from the first pass is only a start; jumps by ORG or SEGMENT can put code beyond it.
  // The buffer grows with zeros and never shrinks.
  if (output_.size() < words) output_.resize(words, 0);
}

const DSPOPCTemplate* DSPAssembler::FindOpcode(std::string name, u32 count, OpcodeType type) {
  // Any name beginning with CW matches, in either table, before aliases are tried and without a
  // check of the operand count.
  if (name.starts_with("CW")) return &cw;
  if (const auto alias = aliases_.find(name); alias != aliases_.end()) name = alias->second;
  const DSPOPCTemplate* found = type == OpcodeType::Main ? FindOpInfoByName(name) : FindExtOpInfoByName(name);
  if (found == nullptr) {
    ShowError(AssemblerError::UnknownOpcode);
    return nullptr;
  }
  // A wrong count is reported but the template is still returned; null means that the name is
  // unknown.
  if (count < found->operand_count) ShowError(AssemblerError::NotEnoughParameters);
  if (count > found->operand_count) ShowError(AssemblerError::TooManyParameters);
  return found;
}

std::string DSPAssembler::LocationText() const {
  std::string text = fmt::format("At line {}", location_.line_number);
  if (location_.include_path) text += fmt::format(" of included file {}", *location_.include_path);
  if (location_.opcode_type) {
    text += *location_.opcode_type == OpcodeType::Main ? ", main opcode" : ", extension opcode";
    if (location_.operand_index) text += fmt::format(" parameter {}", *location_.operand_index);
  }
  std::string line = location_.line_text;
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  return text + ":\n" + line;
}

void DSPAssembler::ShowError(AssemblerError code) {
  const std::string text = fmt::format("{}\nERROR: {}\n\n", LocationText(), err_string[static_cast<std::size_t>(code)]);
  // The flag is tested between lines, so one line can report several errors; the last one reported
  // is the one remembered.
  if (!settings_.tolerate_errors) failed_ = true;
  last_error_text_ = text;
  std::fputs(text.c_str(), stderr);
  last_error_ = code;
}

void DSPAssembler::ReportError(AssemblerError code, const std::string& detail) {
  const std::string text =
      fmt::format("{}\nERROR: {}: {}\n\n", LocationText(), err_string[static_cast<std::size_t>(code)], detail);
  if (!settings_.tolerate_errors) failed_ = true;
  last_error_text_ = text;
  std::fputs(text.c_str(), stderr);
  last_error_ = code;
}

// Leaves the failure flag and the remembered error alone, so assembly goes on.
void DSPAssembler::ReportWarning(const std::string& detail) {
  const std::string text = fmt::format("{}\nWARNING: {}\n\n", LocationText(), detail);
  std::fputs(text.c_str(), stderr);
}

}  // namespace DSP
