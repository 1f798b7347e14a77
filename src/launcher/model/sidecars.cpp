// rom.cfg, disc.cfg and bios.cfg: one path a line, remembering the setup's choices between runs.
#include <algorithm>
#include <filesystem>
#include <string>

#include "launcher/model/model.hpp"
#include "launcher/model/model_internal.hpp"

namespace {

// Saves the chosen ROM, disc and BIOS paths in small text files and reads a saved path back.
// Saving after setup covers the working folder, the executable's folder and the build output's
// folder, then tells the host through a callback; the cartridge path saves the ROM alone. Reading
// tries the name as given before the executable's folder, and accepts a path only if its file is
// readable. Saving an empty value deletes the file, so a dropped choice does not return on the
// next run.
constexpr u64 kDiscListLimit = 4158;

// Fills out only on success, so a failed first attempt leaves the caller's buffer unchanged for
// the next one.
bool read_first_line(const char* path, char out[1024]) {
  std::FILE* file = lm_fopen_utf8(path, "r");
  if (file == nullptr) return false;
  char line[1024] = {};
  const bool got = std::fgets(line, sizeof line, file) != nullptr;
  std::fclose(file);
  if (!got) return false;
  // Both line-end characters are stripped, since one left over from a CRLF file would become part
  // of the path.
  u64 n = std::strlen(line);
  while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
  if (n == 0 || !lm_file_readable(line)) return false;
  lm_copy(out, 1024, line);
  return true;
}

void write_value(const std::string& path, const char* value) {
  if (lm_empty(value)) {
    lm_remove_utf8(path.c_str());
    return;
  }
  if (std::FILE* file = lm_fopen_utf8(path.c_str(), "w")) {
    std::fprintf(file, "%s\n", value);
    std::fclose(file);
  }
}

const char* disc_path_at(const LauncherModel* m, int i) {
  // A path chosen for this slot overrides the host's preset one.
  if (m->disc_paths[i][0] != '\0') return m->disc_paths[i];
  return m->disc_set != nullptr && m->disc_set[i].path != nullptr ? m->disc_set[i].path : "";
}

std::string disc_list(const LauncherModel* m) {
  const std::string single = m->rom_path;
  if (m->disc_count < 2) return single;
  std::string text;
  bool any_exists = false;
  for (int i = 0; i < m->disc_count; ++i) {
    const char* path = disc_path_at(m, i);
    // One readable disc is enough to keep the whole list.
    any_exists = any_exists || lm_file_readable(path);
    // A list that would exceed the limit is dropped for the single path, never cut short. The 1
    // counts the newline.
    if (text.size() + std::strlen(path) + 1 > kDiscListLimit) return single;
    text += path;
    text += '\n';
  }
  if (!any_exists) return single;
  if (!text.empty()) text.pop_back();  // the writer ends the last line
  return text;
}

}  // namespace

bool lm_same_cache_name(const char* a, const char* b) {
  if (lm_empty(a) || lm_empty(b)) return false;
  return lm_equal_nocase(lm_file_name_part(a), lm_file_name_part(b));
}

bool lm_cache_candidate_path(const char* folder, const char* name, char* out, u64 size) {
  if (out == nullptr || size == 0 || lm_empty(name)) return false;
  // A name with a separator or a drive prefix, such as D:rom.cfg, already has its place and is not
  // joined to the folder.
  const bool has_folder = std::strchr(name, '/') != nullptr || std::strchr(name, '\\') != nullptr ||
                          (std::strlen(name) > 2 && name[1] == ':');
  const int n = has_folder || lm_empty(folder) ? std::snprintf(out, size, "%s", name)
                                               : std::snprintf(out, size, "%s/%s", folder, name);
  // snprintf returns the length it needed, so a result equal to size means that the text was cut.
  return n > 0 && static_cast<u64>(n) < size;
}

bool lm_try_cached_rom_name(const char* name, char out[1024]) {
  if (lm_empty(name)) return false;
  if (read_first_line(name, out)) return true;
  char candidate[1100];
  return lm_cache_candidate_path(lm_executable_folder(), name, candidate, sizeof candidate) &&
         read_first_line(candidate, out);
}

void lm_write_sidecar_in_dir(const char* folder, const char* name, const char* value) {
  if (lm_empty(name)) return;
  std::string path;
  if (!lm_empty(folder)) {
    path = folder;
    if (path.back() != '/' && path.back() != '\\') path += '/';
  }
  path += name;
  // Matches the 1100-byte buffer used for reading: a longer path could not be found again.
  if (path.size() > 1099) return;
  write_value(path, value);
}

void lm_persist_setup_sidecars(LauncherModel* m) {
  // A null model means forget everything: all three files go from both folders.
  if (m == nullptr) {
    for (const char* name : {"rom.cfg", "disc.cfg", "bios.cfg"}) {
      lm_remove_utf8(name);
      lm_write_sidecar_in_dir(lm_executable_folder(), name, nullptr);
    }
    return;
  }
  const char* rom = m->rom_path[0] != '\0' ? m->rom_path : nullptr;
  // Null when no BIOS applies, which makes the writes below delete an old bios.cfg.
  const char* bios = m->bios_applies && m->settings.bios_path[0] != '\0' ? m->settings.bios_path : nullptr;
  const std::string disc = disc_list(m);
  // A host that keeps the selection itself gets no files, but the callbacks below still run.
  if (!m->host_persists_selection) {
    const char* names[3] = {"rom.cfg", "disc.cfg", "bios.cfg"};
    const char* values[3] = {rom, disc.c_str(), bios};
    for (int i = 0; i < 3; ++i) write_value(names[i], values[i]);
    for (int i = 0; i < 3; ++i) lm_write_sidecar_in_dir(lm_executable_folder(), names[i], values[i]);
    const char* build = m->build_output_path;
    const char* file = lm_file_name_part(build);
    // If the two pointers are equal, the path has no folder part. Otherwise their distance
    // includes the separator: out/game gives out/.
    if (build[0] != '\0' && file != build && std::strlen(build) < 1024) {
      const std::string folder(build, static_cast<u64>(file - build));
      for (int i = 0; i < 3; ++i) lm_write_sidecar_in_dir(folder.c_str(), names[i], values[i]);
    }
  }
  // Without a multi-disc callback, a disc set is still reported through the single-selection one.
  if (m->disc_count >= 2 && m->persist_discs != nullptr) {
    const char* paths[kLauncherMaxDiscs];
    const int n = std::min(m->disc_count, kLauncherMaxDiscs);
    for (int i = 0; i < n; ++i) paths[i] = disc_path_at(m, i);
    m->persist_discs(m->persist_context, paths, n, bios != nullptr ? bios : "");
  } else if (m->persist_selection != nullptr) {
    m->persist_selection(m->persist_context, rom != nullptr ? rom : "", bios != nullptr ? bios : "");
  }
}

void lm_persist_cart_rom(LauncherModel* m) {
  if (m == nullptr || m->host_persists_selection || m->cap_setup || m->disc_count >= 2 || lm_disc_based(m) ||
      m->rom_path[0] == '\0') {
    return;
  }
  if (!lm_file_readable(m->rom_path)) return;
  // A ROM with a known fingerprint is remembered only once verified; one without a fingerprint
  // passes.
  if (launcher_model_rom_has_fingerprint(m) && !launcher_model_rom_verified(m)) return;
  std::error_code error;
  // Made absolute so the saved path still works when the next run starts in another folder. The
  // error code overload reports failure without throwing.
  const std::string full = std::filesystem::absolute(m->rom_path, error).string();
  if (error || full.size() > 1023) return;
  const char* name = lm_empty(m->rom_cfg_path) ? "rom.cfg" : m->rom_cfg_path;
  write_value(name, full.c_str());
  char candidate[1100];
  if (lm_cache_candidate_path(lm_executable_folder(), name, candidate, sizeof candidate)) {
    write_value(candidate, full.c_str());
  }
}
