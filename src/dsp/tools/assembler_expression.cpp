// Operands and the expressions inside them.
#include <string>

#include "dsp/tools/assembler.hpp"

namespace DSP {
namespace {

// The negative mark: a "-" that starts a number rather than subtracting.
constexpr char kNegativeMark = '#';

// The negative mark counts as an operator too, so split_point does not take a "-" that follows one
// for a subtraction.
bool is_operator(char c) {
  return c == '+' || c == '-' || c == '*' || c == '/' || c == '|' || c == '&' || c == '%' || c == kNegativeMark;
}

// Where `text` splits for `op`: the first occurrence, or for "-" and "/" the last binary one, so that
// their chains group from the left. npos when the operator does not occur as a binary one.
std::size_t split_point(const std::string& text, char op) {
  // The first occurrence will do for these: grouping from the right does not change a sum, a
  // product, an OR or an AND, even when 32-bit arithmetic wraps.
  if (op != '-' && op != '/') return text.find(op);
  for (std::size_t i = text.size(); i-- > 0;) {
    if (text[i] != op) continue;
    // A "-" at the start or right after another operator is a sign. In "5--3" the last "-" fails
    // this test, so the split falls at index 1 and leaves "5" and "-3".
    if (op == '/' || (i > 0 && !is_operator(text[i - 1]))) return i;
  }
  return std::string::npos;
}

// 99 is above each base ParseValue uses, so its single comparison with the base rejects both
// non-digits and digits too large for the base.
int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 99;
}

}  // namespace

// Cuts the text at commas and lets the prefix of each piece choose its kind, while ParseExpression
// works out the value. Returns how many entries were filled; entries from that index on are not
// written.
u32 DSPAssembler::GetParams(std::string_view text, Params& params) {
  u32 count = 0;
  while (count < params.size()) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    // Nothing is left after a trailing comma either, so "1," counts as one operand.
    if (text.empty()) break;
    param_t& p = params[count];
    if (text.front() == ',') break;  // an empty piece ends the list
    if (text.front() == '"') {
      text.remove_prefix(1);
      const std::size_t close = text.find('"');
      const std::size_t comma = text.find(',');
      p.kind = OperandKind::String;
      if (comma < close) {
        p.text = std::string(text.substr(0, comma));
        ++count;
        break;
      }
      p.text = std::string(text.substr(0, close));
      ++count;
      if (close == std::string_view::npos) break;
      text.remove_prefix(close + 1);
      const std::size_t next = text.find(',');
      if (next == std::string_view::npos) break;
      text.remove_prefix(next + 1);
      continue;
    }
    const std::size_t comma = text.find(',');
    std::string_view piece = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    if (piece.starts_with('#')) {
      p.kind = OperandKind::Immediate;
      // The prefix has to come off first, because inside an expression the same character is the
      // negative mark.
      p.value = ParseExpression(piece.substr(1));
    } else if (piece.starts_with('$')) {
      p.kind = OperandKind::Register;
      p.value = ParseExpression(piece.substr(1));
    } else if (piece.starts_with("@$")) {
      // This has to be tested before the plain "@", which would match as well and leave the "$" in
      // the expression.
      p.kind = OperandKind::AddressIndirect;
      p.value = ParseExpression(piece.substr(2));
    } else if (piece.starts_with('@')) {
      p.kind = OperandKind::Memory;
      p.value = ParseExpression(piece.substr(1));
    } else {
      p.kind = OperandKind::Value;
      p.value = ParseExpression(piece);
    }
    ++count;
    if (comma == std::string_view::npos) break;
  }
  return count;
}

bool DSPAssembler::FindBrackets(const std::string& text, std::string& before, std::string& inside, std::string& after) {
  // A ")" before any "(" has nothing to close: it leaves the depth below zero, which is reported at the end.
  int depth = 0;
  bool opened = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '(') {
      if (!opened) {
        before = text.substr(0, i);
        inside.clear();
        opened = true;
        depth = 1;
      } else {
        // Inner brackets are copied along with their content and resolved when the caller parses
        // `inside`: "2*(3+(1))" gives "2*", "3+(1)" and an empty rest.
        inside += c;
        ++depth;
      }
    } else if (c == ')') {
      if (opened && depth == 1) {
        after = text.substr(i + 1);
        return true;
      }
      if (opened) inside += c;
      --depth;
    } else if (opened) {
      inside += c;
    }
  }
  if (depth != 0) ShowError(AssemblerError::NoMatchingBrackets);
  return false;
}

// Works by rewriting and recursion: brackets are replaced by their value, then the text is split
// at the loosest operator present and both halves are parsed the same way. Text without an
// operator goes to ParseValue.
u32 DSPAssembler::ParseExpression(std::string_view source) {
  std::string text(source);
  std::string before, inside, after;
  while (FindBrackets(text, before, inside, after)) {
    // The value goes back in as signed decimal text, so "4*(-3)" becomes "4*-3" and the sign is
    // marked below.
    text = before + std::to_string(static_cast<s32>(ParseExpression(inside))) + after;
  }
  // Spaces must go before the marking, which looks only at the character directly before a "-", as
  // in "2 * -3".
  std::erase(text, ' ');
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A sign after "+", "|" or "&" needs no mark yet: once the text is split there, it stands
    // first in the right half and is marked in that call.
    if (text[i] == '-' && (i == 0 || text[i - 1] == '%' || text[i - 1] == '*' || text[i - 1] == '/')) {
      text[i] = kNegativeMark;
    }
  }

  // "+" binds loosest and "&" tightest; arithmetic is 32-bit and wraps.
  for (const char op : {'+', '-', '*', '/', '|', '&'}) {
    // The operator split first is applied last. "6|1*2" splits at "*" and gives (6|1)*2 = 14,
    // where C would give 6.
    const std::size_t at = split_point(text, op);
    if (at == std::string::npos) continue;
    const u32 left = ParseExpression(std::string_view(text).substr(0, at));
    const u32 right = ParseExpression(std::string_view(text).substr(at + 1));
    switch (op) {
      case '+': return left + right;
      case '-': {
        const s32 result = static_cast<s32>(left - right);
        if (result >= 0) return static_cast<u32>(result);
        ShowWarning("Number Underflow: {}", result);
        // "3-5" gives 0x1FFFE: the low 16 bits are those of -2, while bit 16 keeps the number
        // positive and above what CheckRange accepts.
        return (static_cast<u32>(result) & 0xFFFF) | 0x10000;
      }
      case '*': return left * right;
      case '/': {
        const s32 dividend = static_cast<s32>(left);
        const s32 divisor = static_cast<s32>(right);
        if (divisor == 0 || (dividend == INT32_MIN && divisor == -1)) {
          // Labels defined further on read as 0 in the first pass, so only the second pass can tell.
          if (pass_ == 2) ShowError(AssemblerError::NumberOutOfRange, "{} / {} has no value", dividend, divisor);
          return 0;
        }
        // The division is signed and truncates toward zero, so "-7/2" is -3.
        return static_cast<u32>(dividend / divisor);
      }
      case '|': return left | right;
      default: return left & right;
    }
  }
  return static_cast<u32>(ParseValue(text));
}

s32 DSPAssembler::ParseValue(std::string_view source) {
  std::string_view text = source;
  bool negative = false;
  if (text.starts_with(kNegativeMark)) {
    negative = true;
    text.remove_prefix(1);
  }
  if (text.starts_with('-')) {
    negative = true;
    text.remove_prefix(1);
  }

  u32 base = 10;
  AssemblerError digit_error = AssemblerError::IncorrectDecimal;
  if (text.starts_with('0')) {
    // A leading zero does not mean octal: "012" is decimal 12.
    if (text.size() >= 2 && text[1] >= '0' && text[1] <= '9') {
      text.remove_prefix(1);
    } else if (text.starts_with("0'")) {
      base = 2;
      digit_error = AssemblerError::IncorrectBinary;
      text.remove_prefix(2);
    } else if (text.starts_with("0X")) {
      base = 16;
      digit_error = AssemblerError::IncorrectHex;
      text.remove_prefix(2);
    } else {
      return 0;
    }
  } else if (text.empty() || text[0] < '1' || text[0] > '9') {
    // Whatever does not start with a digit is looked up as a label, so hexadecimal needs its
    // prefix: "FF" is a name, "0X1F" is 31.
    const auto label = labels_.GetLabelValue(text);
    if (!label) {
      if (pass_ == 2) ShowError(AssemblerError::UndefinedLabel, "{}", source);
      return 0;
    }
    const s32 value = *label;
    return negative ? -value : value;
  }

  u32 value = 0;
  for (const char c : text) {
    value *= base;
    const int digit = digit_value(c);
    // A bad digit is reported but still takes up its place: "12A" in decimal reads as 120.
    if (digit >= static_cast<int>(base)) {
      ShowError(digit_error, "{}", source);
      continue;
    }
    value += static_cast<u32>(digit);
  }
  // Negating as unsigned keeps "-2147483648" well defined. Larger numbers wrap to 32 bits, so
  // "0XFFFFFFFF" comes back as -1.
  return static_cast<s32>(negative ? 0u - value : value);
}

}  // namespace DSP
