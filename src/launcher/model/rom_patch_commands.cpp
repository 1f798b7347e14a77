// The ROM-patch choice and the checksum-verified patched-image cache a launch uses, and the MSU-1
// music pack, folder and the one-time offer to write an MSU-1 copy of the image.
#include <cstdio>
#include <string>
#include <vector>

#include "launcher/formats/checksums.hpp"
#include "launcher/formats/rom_patch.hpp"
#include "launcher/model/model.hpp"
#include "launcher/model/model_internal.hpp"
#include "platform/file.hpp"
#include "platform/path_text.hpp"

namespace {

// A patch is applied to the verified image and the result kept as a cache file for the launch,
// while the MSU-1 commands set the music choices and can write a patched copy beside the image.
// Choosing, clearing or switching a patch empties the patched path, so
// launcher_model_prepare_rom_patch has to run again before a launch can use a patched image. It
// stops at the first failed step through refuse, whose false becomes the 0 that tells its caller
// of failure.
bool refuse(LauncherModel* m, const char* text) {
  lm_copy(m->rom_patch_status, text);
  return false;
}

std::string sha1_text(const std::vector<u8>& bytes) {
  u8 digest[20];
  char hex[41];
  trelkui_sha1_compute(bytes.data(), bytes.size(), digest);
  trelkui_sha1_hex(digest, hex);
  return hex;
}

// The image's extension, dot included, when it has one of fewer than 13 characters; else ".rom".
std::string cache_extension(const char* image) {
  const char* name = lm_file_name_part(image);
  // The dot is looked for in the file name alone, so that one in a folder's name is not taken:
  // "my.roms/game" gives ".rom", "my.roms/game.sfc" gives ".sfc".
  const char* dot = std::strrchr(name, '.');
  if (dot == nullptr || std::strlen(dot) >= 13) return ".rom";
  return dot;
}

}  // namespace

bool lm_write_whole_file(const char* path, const std::vector<u8>& bytes) {
  std::FILE* file = lm_fopen_utf8(path, "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // A failed flush or close loses the tail just as a short write does.
  const bool flushed = std::fflush(file) == 0;
  const bool closed = std::fclose(file) == 0;
  // The results are joined only here, so that the file is closed even after a short write.
  return written && flushed && closed;
}

void launcher_model_set_rom_patch(LauncherModel* m, const char* path) {
  if (m == nullptr || !m->cap_rom_patch) return;
  lm_copy(m->settings.rom_patch_path, path);
  // Choosing a patch also switches it on, and an empty path switches it off.
  m->settings.rom_patch_enabled = m->settings.rom_patch_path[0] != '\0' ? 1 : 0;
  m->patched_rom_path[0] = '\0';
  m->rom_patch_status[0] = '\0';
}

void launcher_model_clear_rom_patch(LauncherModel* m) {
  if (m == nullptr) return;
  LauncherSettings& s = m->settings;
  s.rom_patch_enabled = 0;
  s.rom_patch_path[0] = s.rom_patch_source[0] = s.rom_patch_sha1[0] = s.rom_patch_crc32[0] = '\0';
  m->patched_rom_path[0] = '\0';
  m->rom_patch_status[0] = '\0';
}

void launcher_model_toggle_rom_patch(LauncherModel* m) {
  if (m == nullptr || !m->cap_rom_patch) return;
  if (m->settings.rom_patch_path[0] == '\0') {
    m->settings.rom_patch_enabled = 0;
    lm_copy(m->rom_patch_status, "Select a patch file first.");
    return;
  }
  m->settings.rom_patch_enabled = m->settings.rom_patch_enabled != 0 ? 0 : 1;
  m->patched_rom_path[0] = '\0';
}

// Returns 1 when the launch may go on, which includes having no patch to apply: the source is then
// the image itself and the patch digests are emptied.
int launcher_model_prepare_rom_patch(LauncherModel* m) {
  if (m == nullptr) return 1;
  LauncherSettings& s = m->settings;
  if (!m->cap_rom_patch || s.rom_patch_enabled == 0) {
    m->patched_rom_path[0] = '\0';
    lm_copy(s.rom_patch_source, m->rom_path);
    s.rom_patch_sha1[0] = s.rom_patch_crc32[0] = '\0';
    return 1;
  }
  // The image's SHA-1 is needed as well as the verdict, because it becomes part of the cache
  // file's name.
  if (!launcher_model_rom_verified(m) || m->rom_sha1_hex[0] == '\0') {
    return refuse(m, "The source ROM must verify before applying a patch.");
  }
  if (s.rom_patch_path[0] == '\0' || lm_empty(m->patch_cache_dir)) {
    return refuse(m, "Patch file or cache directory is unavailable.");
  }
  std::vector<u8> source;
  std::vector<u8> patch;
  if (!lm_read_whole_file(m->rom_path, source) || !lm_read_whole_file(s.rom_patch_path, patch)) {
    return refuse(m, "Could not read the source ROM or patch file.");
  }
  std::vector<u8> patched;
  if (!rom_patch_apply(source, patch, patched)) {
    return refuse(m, "Patch rejected: wrong source, invalid data, or checksum failure.");
  }
  const std::string patch_sha1 = sha1_text(patch);
  const std::string patched_sha1 = sha1_text(patched);
  // A host may tie the program to one patched result. This is tested before anything is written,
  // so a refused result leaves no file in the cache.
  if (!lm_empty(m->expected_patched_sha1) && patched_sha1 != m->expected_patched_sha1) {
    return refuse(m, "This executable was built for a different patch release.");
  }
  std::snprintf(s.rom_patch_crc32, sizeof s.rom_patch_crc32, "%08x",
                trelkui_crc32_compute(patched.data(), patched.size()));
  const std::string folder = m->patch_cache_dir;
  const bool ends = folder.back() == '/' || folder.back() == '\\';
  // The name joins the image's SHA-1, the patch's SHA-1 and the image's extension, so another
  // image or another patch gets a file of its own. Folder "cache" and "game.sfc" give
  // "cache/<image>-<patch>.sfc".
  const std::string cache =
      folder + (ends ? "" : "/") + m->rom_sha1_hex + "-" + patch_sha1 + cache_extension(m->rom_path);
  if (cache.size() > 511) return refuse(m, "The patched-ROM cache path is too long.");
  // The bytes go to a temporary name first and take the final name only when complete, so a failed
  // write does not leave a partial file under the cache name.
  const std::string temporary = cache + ".tmp";
  if (!lm_write_whole_file(temporary.c_str(), patched)) {
    lm_remove_utf8(temporary.c_str());
    return refuse(m, "Could not write the patched-ROM cache.");
  }
  std::error_code error;
  if (!sablon::platform::rename_replace(sablon::platform::path_from_utf8(temporary),
                                        sablon::platform::path_from_utf8(cache), error)) {
    lm_remove_utf8(temporary.c_str());
    return refuse(m, "Could not publish the patched-ROM cache.");
  }
  // Set only after the rename succeeded, since launcher_model_effective_rom_path prefers this path
  // as soon as it is not empty.
  lm_copy(m->patched_rom_path, cache.c_str());
  lm_copy(s.rom_patch_source, m->rom_path);
  lm_copy(s.rom_patch_sha1, patched_sha1.c_str());
  lm_copy(m->rom_patch_status, "Patch prepared and checksum-verified.");
  return 1;
}

// An empty id clears the choice. An id that is too long or not among the host's packs returns
// false and leaves the earlier choice as it was.
bool launcher_model_set_msu1_pack(LauncherModel* m, const char* id) {
  if (m == nullptr || !m->cap_msu1 || id == nullptr || m->msu1_packs == nullptr || m->msu1_pack_count <= 0) {
    return false;
  }
  if (id[0] == '\0') {
    m->settings.msu1_pack[0] = '\0';
    return true;
  }
  // A length equal to the field's size is refused too, as the terminator needs a place.
  if (std::strlen(id) >= sizeof m->settings.msu1_pack) return false;
  for (int i = 0; i < m->msu1_pack_count; ++i) {
    if (m->msu1_packs[i].id != nullptr && std::strcmp(m->msu1_packs[i].id, id) == 0) {
      lm_copy(m->settings.msu1_pack, id);
      return true;
    }
  }
  return false;
}

void launcher_model_toggle_msu1(LauncherModel* m) {
  if (m != nullptr && m->cap_msu1) m->settings.msu1_enabled = m->settings.msu1_enabled != 0 ? 0 : 1;
}

void launcher_model_set_msu1_dir(LauncherModel* m, const char* path) {
  if (m != nullptr) lm_copy(m->settings.msu1_dir, path);
}

void launcher_model_apply_msu1_patch(LauncherModel* m) {
  if (m == nullptr || !m->msu1_patch_offer || !m->rom_loaded || lm_empty(m->msu1_patch_path)) return;
  std::vector<u8> source;
  std::vector<u8> patch;
  if (!lm_read_whole_file(m->rom_path, source) || !lm_read_whole_file(m->msu1_patch_path, patch)) return;
  std::vector<u8> patched;
  if (!ips_apply(source, patch, patched)) {
    std::fprintf(stderr, "launcher: IPS patch failed (%s)\n", m->msu1_patch_path);
    return;
  }
  const char* name = lm_file_name_part(m->rom_path);
  const char* dot = std::strrchr(name, '.');
  const std::string folder(m->rom_path, static_cast<u64>(name - m->rom_path));
  const std::string stem = dot != nullptr ? std::string(name, static_cast<u64>(dot - name)) : std::string(name);
  // "roms/game.sfc" becomes "roms/game.msu1.sfc", and "roms/game" becomes "roms/game.msu1". The
  // added part keeps the output from overwriting the source image.
  const std::string out = folder + stem + ".msu1" + (dot != nullptr ? dot : "");
  if (out.size() > 599) return;
  // Opened once by itself so that a path that cannot be created is reported apart from a short
  // write.
  std::FILE* file = lm_fopen_utf8(out.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "launcher: cannot write %s\n", out.c_str());
    return;
  }
  std::fclose(file);
  if (!lm_write_whole_file(out.c_str(), patched)) {
    lm_remove_utf8(out.c_str());
    std::fprintf(stderr, "launcher: short write to %s\n", out.c_str());
    return;
  }
  std::fprintf(stderr, "launcher: wrote MSU-1 patched ROM: %s\n", out.c_str());
  // Must be set before the new image is selected, because identification works out the offer again
  // and would otherwise be free to repeat it for the copy.
  m->msu1_patch_done = true;
  launcher_model_set_rom(m, out.c_str());
}

void launcher_model_skip_msu1_patch(LauncherModel* m) {
  if (m == nullptr || !m->msu1_patch_offer) return;
  m->msu1_patch_offer = false;
  // Dropping the offer alone would not last: the next identification could raise it again without
  // this mark.
  m->msu1_patch_done = true;
}
