// Helpers shared by the model's own files: bounded text copies, comparisons, the identification of an
// image in memory and the selection sidecars. Not for the shell or the screens, which use model.hpp.
#pragma once

#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>
#include <vector>

#include "base/types.hpp"
#include "launcher/model/model_record.hpp"
#include "platform/file.hpp"

// Copies `text` (null = empty) into `out`, cut to size - 1 and always terminated.
void lm_copy(char* out, u64 size, const char* text);
template <u64 N>
void lm_copy(char (&out)[N], const char* text) {
  lm_copy(out, N, text);
}
// Appends formatted text at the end of `out` while there is room for at least one more character.
void lm_appendf(char* out, u64 size, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Whole texts equal, ASCII letters without case; null equals nothing.
bool lm_equal_nocase(const char* a, const char* b);
bool lm_ends_with_nocase(const char* text, const char* suffix);
inline bool lm_empty(const char* text) { return text == nullptr || text[0] == '\0'; }
// The text after the last '/' or '\'.
const char* lm_file_name_part(const char* path);
// Paths are UTF-8 bytes used as given; one that is not valid UTF-8 fails with EINVAL, as does a mode of
// more than three characters.
std::FILE* lm_fopen_utf8(const char* path, const char* mode);
// A file opened through the platform layer; text that is not valid UTF-8 fails with "invalid argument".
std::optional<sablon::platform::File> lm_open_file_utf8(const char* path, sablon::platform::OpenOptions options,
                                                        std::error_code& error);
// Removes the file that the UTF-8 text names; false when there was none or it stays.
bool lm_remove_utf8(const char* path);
// True when the file opens for reading.
bool lm_file_readable(const char* path);

// The profile a console name selects (null when none matches), and the fallback profiles.
const LauncherSystemProfile* lm_profile_for_name(const char* console_name);
const LauncherSystemProfile* lm_profile_psx();
const LauncherSystemProfile* lm_profile_snes();
const LauncherSystemProfile* lm_profile_by_id(const char* id);
bool lm_profile_is(const LauncherModel* m, const char* id);
bool lm_disc_based(const LauncherModel* m);

// Identification of a whole image held in memory.
void lm_identify_rom(LauncherModel* m, const u8* data, u64 size);
// What the identification needs of an image read in a stream: the digests of its hashed region, its
// first bytes (which tell an archive) and its whole size.
struct LmImageDigests {
  u32 crc32 = 0;
  u8 sha256[32] = {};
  u8 sha1[20] = {};
  u8 head[8] = {};
  u64 head_size = 0;
  u64 size = 0;
};
// Where the hashed region of an image of `size` bytes that begins with `head` starts: past a header, unless
// the profile hashes images `whole`.
u64 lm_hashed_offset(bool whole, const u8* head, u64 head_size, u64 size);
// Stops the reading of the model's image that runs off the UI thread, if any; its result is dropped.
void lm_cancel_identification(const LauncherModel* m);

// Copies the host's values, texts, tables and callbacks into a cleared record.
void lm_copy_host(LauncherModel* m, const TrelkLauncherCConfig& h);
// The identification from the digests; `region` is the hashed region when it is held in memory (the host's
// description of an unknown image needs it), else null.
void lm_identify_digests(LauncherModel* m, const LmImageDigests& digests, const u8* region, u64 region_size);
// The text naming what the host accepts (at most 639 characters).
void lm_rom_requirement(const LauncherModel* m, char* out, u64 size);
// Reads a selection sidecar's first line when it names a readable file.
bool lm_try_cached_rom_name(const char* name, char out[1024]);
bool lm_same_cache_name(const char* a, const char* b);
bool lm_cache_candidate_path(const char* folder, const char* name, char* out, u64 size);
void lm_write_sidecar_in_dir(const char* folder, const char* name, const char* value);
void lm_persist_setup_sidecars(LauncherModel* m);
void lm_persist_cart_rom(LauncherModel* m);
// Whole-file reads and writes; a write counts only when every byte reached the file and it closed.
bool lm_read_whole_file(const char* path, std::vector<u8>& out);
bool lm_write_whole_file(const char* path, const std::vector<u8>& bytes);
// Copies an open file into another and closes both; true only when every byte arrived and both closed.
bool lm_copy_open_files(std::FILE* source, std::FILE* target);
// Replaces `target` with a copy of `source`, keeping the previous target as "<target>.bak".
bool lm_import_file_atomic(const char* source, const char* target);
// The executable's folder as text, empty when unknown.
const char* lm_executable_folder();

// The disc check of the chosen image, through the host's verification when it gives one.
void lm_run_disc_check(LauncherModel* m);

// The disc set follows a new game image: the disc it names becomes the selected one.
void lm_follow_game_image(LauncherModel* m);
// The lower-cased path with '/' separators and no extension, and the lower-cased file-name stem;
// both answer their length, 0 for no key.
u64 lm_path_key(const char* path, char* out, u64 size);
u64 lm_path_stem(const char* path, char* out, u64 size);

// Card and pak inspection through the host's hooks.
void lm_memcard_hook_step(LauncherModel* m, int slot, const char* given_path);
void lm_inspect_tpak(LauncherModel* m, int port);

// The first settings normalisation's rewind rules, shared with restoring the defaults.
void lm_normalize_rewind(LauncherSettings* s);
