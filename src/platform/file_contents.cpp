// Whole files over File, the same on every host: reading one, and replacing one durably.
#include <string>
#include <utility>

#include "platform/file.hpp"
#include "platform/folder.hpp"
#include "platform/path_text.hpp"
#include "platform/random.hpp"
#include "platform/win32/rename_pause.hpp"

namespace sablon::platform {

namespace {

// Refusals of what an open found at a path, in sentences that say what was there.
enum class OpenRefusal { NotRegular = 1, LinkNotFollowed };

// The codes start at 1 because an error_code with value 0 reads as success.
class OpenRefusalCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "file open"; }
  std::string message(int code) const override {
    return code == static_cast<int>(OpenRefusal::NotRegular) ? "Is a pipe, a device or a socket, not a regular file"
                                                             : "Is a link, and links are not followed here";
  }
  // Lets callers compare a refused link with std::errc without knowing this category. The other
  // refusal maps to a condition of this category and so equals no std::errc value.
  std::error_condition default_error_condition(int code) const noexcept override {
    return code == static_cast<int>(OpenRefusal::LinkNotFollowed)
               ? std::make_error_condition(std::errc::too_many_symbolic_link_levels)
               : std::error_condition(code, *this);
  }
};

// Categories are compared by address, so every error must refer to this one object.
const OpenRefusalCategory& open_refusals() {
  static const OpenRefusalCategory category;
  return category;
}

// Per thread, so a fault set in one thread leaves replaces in others alone. While it is empty it
// equals no step, and `injected` answers false.
thread_local std::optional<ReplaceStep> t_replace_fault;

// The injected failure of `step`, if one is set for this thread.
bool injected(ReplaceStep step, std::error_code& error) {
  if (t_replace_fault != step) return false;
  error = std::make_error_code(std::errc::io_error);
  return true;
}

}  // namespace

std::error_code not_a_regular_file() { return {static_cast<int>(OpenRefusal::NotRegular), open_refusals()}; }

std::error_code link_not_followed() { return {static_cast<int>(OpenRefusal::LinkNotFollowed), open_refusals()}; }

// Keeping the former fault lets scopes nest: a Rename fault inside a Write fault applies until it
// ends, then Write fails again. Scopes must end in reverse order, on the thread that began them.
ScopedReplaceFault::ScopedReplaceFault(ReplaceStep step) : previous_(t_replace_fault) { t_replace_fault = step; }

ScopedReplaceFault::~ScopedReplaceFault() { t_replace_fault = previous_; }

bool replace_step_fails(ReplaceStep step, std::error_code& error) { return injected(step, error); }

namespace {
thread_local std::function<void(int)> t_rename_pause;
}  // namespace

ScopedRenamePause::ScopedRenamePause(std::function<void(int)> pause) : previous_(std::move(t_rename_pause)) {
  t_rename_pause = std::move(pause);
}

ScopedRenamePause::~ScopedRenamePause() { t_rename_pause = std::move(previous_); }

// Refers to the thread's own variable, so the result changes with later scopes; an empty function
// means that no replacement pause is set.
const std::function<void(int)>& rename_pause() { return t_rename_pause; }

std::optional<std::vector<u8>> read_file(const std::filesystem::path& path, std::error_code& error, u64 max_size,
                                         Links links) {
  auto file = File::open(path, {.mode = OpenMode::Read, .follow_links = links == Links::Follow}, error);
  if (!file) return std::nullopt;
  const auto size = file->size(error);
  if (!size) return std::nullopt;
  // Checked before the buffer is made, so an oversized file costs no memory.
  if (*size > max_size) {
    error = std::make_error_code(std::errc::file_too_large);
    return std::nullopt;
  }
  std::vector<u8> bytes(static_cast<std::size_t>(*size));
  const std::size_t got = file->read_at(0, bytes, error);
  if (error) return std::nullopt;
  // The file may shrink after it was measured: 100 bytes measured and 80 read leave 80. Growth is
  // not picked up, as only the measured size is asked for.
  bytes.resize(got);
  return bytes;
}

bool durable_replace(const std::filesystem::path& target, std::span<const u8> data, std::error_code& error,
                     bool owner_only) {
  return durable_replace_prepared(target, data, error, owner_only, {});
}

// The order carries the guarantee: the data is committed before the rename, so that after a crash
// the target's name cannot lead to content that never reached the disk. The temporary lies in the
// target's own folder because a rename works only within one file system.
bool durable_replace_prepared(const std::filesystem::path& target, std::span<const u8> data, std::error_code& error,
                              bool owner_only, const std::function<bool(File&, std::error_code&)>& prepare) {
  // A bare file name has no parent path, but the folder must still be named to be committed at the
  // end.
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  u8 noise[8];
  fill_random(noise);
  std::string suffix = ".tmp-";
  // Takes the low four bits of a byte as one digit: 0xA7 adds '7'. Should the name be taken
  // already, the exclusive open fails and does not overwrite it.
  for (const u8 byte : noise) suffix += "0123456789abcdef"[byte & 15];
  std::filesystem::path name = target.filename();
  name += path_from_utf8(suffix);
  const std::filesystem::path temporary = folder / name;

  auto file = File::open(temporary, {.mode = OpenMode::CreateExclusive, .owner_only = owner_only}, error);
  if (!file) return false;
  // Closes the file before deleting it, and gives the removal its own error code so that the
  // caller sees the first failure.
  const auto fail = [&](std::error_code why) {
    file.reset();
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    error = why;
    return false;
  };
  std::error_code step;
  // Runs while the file is still empty, so permissions set here are in place before any content
  // is.
  if (prepare && !prepare(*file, step)) return fail(step);
  if (injected(ReplaceStep::Write, step)) {
    // A failing disk may take part of the data before it refuses the rest.
    file->write_at(0, data.first(data.size() / 2), step);
    return fail(std::make_error_code(std::errc::io_error));
  }
  if (file->write_at(0, data, step) != data.size() || step)
    return fail(step ? step : std::make_error_code(std::errc::io_error));
  if (injected(ReplaceStep::Commit, step) || !file->sync(step)) return fail(step);
  if (!file->close(step) || injected(ReplaceStep::Close, step)) return fail(step);
  if (injected(ReplaceStep::Rename, step) || !rename_replace(temporary, target, step)) return fail(step);
  // Commit the rename itself; a host that cannot commit a folder has committed it with the rename. The
  // new content is in place by now, but a replace that might not outlive a crash has not succeeded.
  if (!sync_folder(folder, step)) {
    // `fail` is not used here: the temporary has become the target, so there is nothing left to
    // delete.
    error = step;
    return false;
  }
  error.clear();
  return true;
}

std::optional<std::filesystem::path> follow_link_chain(const std::filesystem::path& path, std::error_code& error) {
  std::filesystem::path resolved = path;
  // Only the last component is examined. A missing path is not a link, so a dangling chain ends at
  // the name it points to.
  for (int depth = 0; depth < 40 && is_link(resolved); ++depth) {
    const auto next = read_link(resolved, error);
    if (!next) return std::nullopt;
    // A relative target counts from the link's folder: /a/l holding ../b gives /a/../b, which is
    // left for the system to resolve.
    resolved = next->is_absolute() ? *next : resolved.parent_path() / *next;
  }
  // Still a link after 40 steps, as with two links that name each other.
  if (is_link(resolved)) {
    error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
    return std::nullopt;
  }
  error.clear();
  return resolved;
}

}  // namespace sablon::platform
