/*
 * Decides which file a program name would start. find_program passes a name that holds a folder
 * straight to runnable_file; a bare name is joined to each PATH folder in turn and the first
 * candidate runnable_file accepts wins. Nothing is cached, so each call reads the environment and
 * the disk afresh.
 */
#include "platform/program_search.hpp"

#include <string>
#include <system_error>

#include "platform/environment.hpp"
#include "platform/path_text.hpp"

namespace sablon::platform {

namespace fs = std::filesystem;

bool runnable_file(const fs::path& path) {
  std::error_code error;
  // Follows symbolic links, so a link to a program counts; a missing file or an unreadable folder
  // ends as false rather than as an exception.
  const fs::file_status status = fs::status(path, error);
  if (error || !fs::is_regular_file(status)) return false;
#ifdef _WIN32
  return true;
#else
  constexpr fs::perms kRun = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  // One execute bit of the three is enough: mode 0755 passes, 0644 does not.
  return (status.permissions() & kRun) != fs::perms::none;
#endif
}

std::optional<fs::path> find_program(std::string_view program) {
  if (program.empty()) return std::nullopt;
  std::error_code error;
  const fs::path named = path_from_utf8(program, error);
  if (error) return std::nullopt;
#ifdef _WIN32
  constexpr char kSeparator = ';';
  const bool bare = program.find_first_of("/\\:") == std::string_view::npos;
#else
  constexpr char kSeparator = ':';
  const bool bare = program.find('/') == std::string_view::npos;
#endif
  if (!bare) return runnable_file(named) ? std::optional<fs::path>(named) : std::nullopt;
  const std::string list = environment_variable("PATH").value_or("");
  std::string_view rest = list;
  // Driven by `more` and not by what is left, so that a trailing separator still yields its empty
  // last entry: "/bin:" tries /bin, then the current folder. An empty or unset PATH tries nothing.
  for (bool more = !rest.empty(); more;) {
    const std::size_t end = rest.find(kSeparator);
    const std::string_view entry = rest.substr(0, end);
    more = end != std::string_view::npos;
    if (more) rest.remove_prefix(end + 1);
    const fs::path folder = entry.empty() ? fs::path(".") : path_from_utf8(entry, error);
    if (error) {
      // An empty entry makes no conversion that could reset `error`, so a stale one would skip the
      // current folder too.
      error.clear();
      continue;
    }
    const fs::path candidate = folder / named;
    if (runnable_file(candidate)) return candidate;
#ifdef _WIN32
    // A name without an extension runs the first file of that name with one of PATHEXT's, as the command
    // line finds "g++" as g++.exe.
    if (!named.has_extension()) {
      const std::string extensions = environment_variable("PATHEXT").value_or(".COM;.EXE;.BAT;.CMD");
      for (std::string_view left = extensions; !left.empty();) {
        const std::size_t cut = left.find(';');
        const std::string_view extension = left.substr(0, cut);
        left = cut == std::string_view::npos ? std::string_view() : left.substr(cut + 1);
        if (extension.empty()) continue;
        fs::path with = candidate;
        with += path_from_utf8(extension, error);
        if (error) {
          error.clear();
          continue;
        }
        if (runnable_file(with)) return with;
      }
    }
#endif
  }
  return std::nullopt;
}

}  // namespace sablon::platform
