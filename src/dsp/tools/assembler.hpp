// Turns DSP assembler text into instruction words, in two passes over the same text: the first defines the
// labels and counts the sizes, the second builds the words. The text form is the disassembler's (without
// words and addresses): a mnemonic, comma-separated operands, an optional extension after an apostrophe
// with its operands after a colon, labels in the first column, constants and a few directives. Every error
// and warning is printed to standard error with the line it concerns.
#pragma once

#include <fmt/format.h>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.hpp"
#include "dsp/lle/instruction_table.hpp"
#include "dsp/tools/assembler_settings.hpp"
#include "dsp/tools/label_map.hpp"

namespace DSP {

enum class AssemblerError : int {
  OK = 0,
  UnknownError = 1,
  UnknownOpcode = 2,
  NotEnoughParameters = 3,
  TooManyParameters = 4,
  WrongParameter = 5,
  ExpectedParamStr = 6,
  ExpectedParamVal = 7,
  ExpectedParamReg = 8,
  ExpectedParamMem = 9,
  ExpectedParamImm = 10,
  IncorrectBinary = 11,
  IncorrectHex = 12,
  IncorrectDecimal = 13,
  LabelAlreadyExists = 14,
  UndefinedLabel = 15,
  NoMatchingBrackets = 16,
  CantExtendOpcode = 17,
  ExtensionParamsOnNonExtendableOpcode = 18,
  WrongParameterExpectedAccumulator = 19,
  WrongParameterExpectedMidAccumulator = 20,
  InvalidRegister = 21,
  NumberOutOfRange = 22,
  PCOutOfRange = 23,
};

extern const std::array<const char*, 24> err_string;

class DSPAssembler {
 public:
  explicit DSPAssembler(const AssemblerSettings& settings) : settings_(settings) {}

  // On success replaces `code` with the words; on failure leaves it untouched. `line_numbers` is only emptied.
  bool Assemble(std::string_view text, std::vector<u16>& code, std::vector<int>* line_numbers = nullptr);

  AssemblerError GetError() const { return last_error_; }
  const std::string& GetErrorString() const { return last_error_text_; }

 private:
  enum class OpcodeType { Main, Extension };

  struct param_t {
    u32 value = 0;
    OperandKind kind = OperandKind::None;
    std::string text;
  };
  using Params = std::array<param_t, 10>;

  struct LocationContext {
    u32 line_number = 0;
    std::string line_text;
    std::optional<OpcodeType> opcode_type;
    std::optional<std::size_t> operand_index;
    std::optional<std::string> include_path;
  };

  void InitPass(int pass);
  bool AssemblePass(std::string_view text, int pass);
  void AssembleLine(std::string line, bool& block_comment);
  void RunDirective(std::string_view directive, const Params& params);
  void Include(const param_t& operand);
  void AssembleInstruction(std::string_view opcode, std::string_view extension, const Params& params, u32 count,
                           const Params& ext_params, u32 ext_count);

  u32 GetParams(std::string_view text, Params& params);
  u32 ParseExpression(std::string_view text);
  s32 ParseValue(std::string_view text);
  // Splits `text` at its first bracketed part: the text before it, inside it and after it.
  bool FindBrackets(const std::string& text, std::string& before, std::string& inside, std::string& after);

  const DSPOPCTemplate* FindOpcode(std::string name, u32 count, OpcodeType type);
  bool VerifyParams(const DSPOPCTemplate& opc, const Params& params, u32 count, OpcodeType type);
  void CheckRegister(OperandKind expected, u16 mask, u32 value);
  void CheckRange(OperandKind kind, u16 template_mask, u32 value);
  void BuildCode(const DSPOPCTemplate& opc, const Params& params, u32 count, std::vector<u16>& out);
  void EnsureOutput(u32 words);

  std::string LocationText() const;
  void ShowError(AssemblerError code);
  template <typename... Args>
  void ShowError(AssemblerError code, fmt::format_string<Args...> format, Args&&... args) {
    ReportError(code, fmt::format(format, std::forward<Args>(args)...));
  }
  template <typename... Args>
  void ShowWarning(fmt::format_string<Args...> format, Args&&... args) {
    ReportWarning(fmt::format(format, std::forward<Args>(args)...));
  }
  void ReportError(AssemblerError code, const std::string& detail);
  void ReportWarning(const std::string& detail);

  std::vector<u16> output_;
  std::string include_dir_;
  u32 address_ = 0;
  s32 total_size_ = 0;
  int pass_ = 0;
  LabelMap labels_;
  bool failed_ = false;
  std::string last_error_text_;
  AssemblerError last_error_ = AssemblerError::OK;
  std::map<std::string, std::string> aliases_;
  int segment_ = 0;
  std::array<u32, 3> segment_addresses_{};
  AssemblerSettings settings_;
  LocationContext location_;
  int include_depth_ = 0;
};

}  // namespace DSP
