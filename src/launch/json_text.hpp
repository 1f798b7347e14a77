// Texts inside the one-line JSON reports: quotes, backslashes and control bytes escaped, the rest of
// UTF-8 kept as it is.
#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace sablon::launch {

inline std::string json_quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

}  // namespace sablon::launch
