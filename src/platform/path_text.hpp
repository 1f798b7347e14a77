// Paths as UTF-8 text and back. Paths cross every interface as UTF-8; a host whose file names are UTF-16
// (Windows) sees them so only inside this layer, and a char-based outside library gets them through here.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace sablon::platform {

// The path that UTF-8 `text` names. Where names are UTF-16 (Windows), text that is not valid UTF-8 (a
// stray or missing continuation byte, an overlong form, an encoded surrogate, a value past U+10FFFF) names
// no file: the answer is an empty path and `error` is path_text_not_utf8(). Elsewhere names are bytes, and
// any text is the name of the file it spells.
std::filesystem::path path_from_utf8(std::string_view text, std::error_code& error);
// The same for text known to be UTF-8 (a literal, a name read from the host, text already checked); given
// text that names no file it throws std::system_error with path_text_not_utf8().
std::filesystem::path path_from_utf8(std::string_view text);
std::string path_to_utf8(const std::filesystem::path& path);

// The refusal of a path text that is not valid UTF-8: it compares equal to std::errc::illegal_byte_sequence,
// and its message is the same sentence on every host.
std::error_code path_text_not_utf8();

// Why `text`, valid UTF-8, cannot name a file of this host, in one sentence, or nothing when it can:
// on Windows what windows_path_text_problem refuses, elsewhere nothing.
std::optional<std::string> path_text_problem(std::string_view text);

// What Windows would read otherwise than as a plain file name, on any host: a reserved device name
// (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9 and the two with a superscript 1, 2 or 3 for the
// number, with or without an extension) as any component; a component that ends in a dot or a blank
// (which Windows drops); a character that Windows refuses in a name (< > " | ? * and the control
// characters) or a colon other than the drive's (which names a hidden stream of a file); a
// drive-relative form ("C:name"); a UNC or device form ("\\server\share", "\\?\..."); and more than
// 260 characters in all (UTF-16 units, as Windows counts them).
std::optional<std::string> windows_path_text_problem(std::string_view text);

}  // namespace sablon::platform
