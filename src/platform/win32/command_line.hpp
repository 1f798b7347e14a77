// Command lines for CreateProcessW, which takes one text that the child's C runtime splits again.
#pragma once

#include <cstddef>
#include <string>

namespace sablon::platform::win32 {

// One argument as the C runtime's command-line parser reads it back: quoted when it holds a blank, a
// tab or a quote (or is empty), with each quote escaped and the backslashes before a quote doubled.
inline void append_quoted(std::wstring& line, const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

}  // namespace sablon::platform::win32
