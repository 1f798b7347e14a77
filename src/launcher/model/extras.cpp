// Small host-gated features: mod presets, the solar sensor's settings, integer scaling, HD packs and
// the game's level password.
#include <algorithm>
#include <cstdio>
#include <string>

#include "launcher/formats/password_record.hpp"
#include "launcher/model/model.hpp"
#include "launcher/model/model_internal.hpp"

namespace {

// Guards every setter behind a null check, and most behind the host's capability flag, so a call
// for a feature the host did not offer leaves the settings alone. Presets are read and applied
// through the host's mod provider, which writes straight into the model's settings. The password
// lives in one of two places, a binary record or a text file, and the record wins when its path is
// set. A commit that reaches the file ends with a reload, so the shown text comes from disk.
bool presets(const LauncherModel* m) {
  const TrelkLauncherCModProvider* p = m != nullptr ? m->mod_provider : nullptr;
  return p != nullptr && p->preset_count != nullptr && p->preset_get != nullptr && p->preset_current != nullptr &&
         p->preset_apply != nullptr;
}

// Blanks and tabs trimmed at both ends, then cut to the field.
void store_trimmed(char* out, u64 size, const char* text) {
  std::string s = text != nullptr ? text : "";
  const u64 first = s.find_first_not_of(" \t");
  const u64 last = s.find_last_not_of(" \t");
  // Text of only blanks has no first character to keep, and substr would throw on npos. For "
  // 90210 " first is 2 and last is 6, so 5 characters stay.
  s = first == std::string::npos ? "" : s.substr(first, last - first + 1);
  lm_copy(out, size, s.c_str());
}

// A negative offset from the host counts as the start of the file.
s64 record_offset(const LauncherModel* m) { return std::max(m->password_offset, 0); }

}  // namespace

int launcher_model_preset_count(const LauncherModel* m) {
  if (!presets(m)) return 0;
  const int n = m->mod_provider->preset_count(m->mod_provider->context);
  // A count outside 1 to 64 is dropped, not clamped: 65 gives 0 presets.
  return n >= 1 && n <= 64 ? n : 0;
}

bool launcher_model_preset_get(const LauncherModel* m, int index, TrelkLauncherCModPreset* out) {
  if (out == nullptr || m == nullptr || m->mod_provider == nullptr || m->mod_provider->preset_get == nullptr) {
    return false;
  }
  *out = TrelkLauncherCModPreset{};
  const bool ok = m->mod_provider->preset_get(m->mod_provider->context, index, out) != 0;
  // The provider fills fixed arrays, so the last byte of each is forced to zero, even after a
  // failure, before anything such as strcmp reads them.
  out->id[sizeof out->id - 1] = '\0';
  out->label[sizeof out->label - 1] = '\0';
  out->description[sizeof out->description - 1] = '\0';
  return ok;
}

bool launcher_model_apply_preset(LauncherModel* m, const char* id) {
  if (id == nullptr || !presets(m)) return false;
  const TrelkLauncherCModProvider* p = m->mod_provider;
  const int n = p->preset_count(p->context);
  if (n < 1 || n > 64) return false;
  for (int i = 0; i < n; ++i) {
    TrelkLauncherCModPreset preset;
    // An entry that can't be read is skipped. The first matching id decides the result, and an
    // unknown id returns false with the note untouched.
    if (!launcher_model_preset_get(m, i, &preset) || std::strcmp(preset.id, id) != 0) continue;
    if (p->preset_apply(p->context, id, &m->settings) != 0) {
      m->mod_note[0] = '\0';
      return true;
    }
    const char* error = p->last_error != nullptr ? p->last_error(p->context) : nullptr;
    lm_copy(m->mod_note, lm_empty(error) ? "Unable to apply preset" : error);
    return false;
  }
  return false;
}

void launcher_model_set_solar_zip(LauncherModel* m, const char* zip) {
  if (m != nullptr && m->cap_solar) store_trimmed(m->settings.solar_zip, sizeof m->settings.solar_zip, zip);
}

void launcher_model_set_solar_country(LauncherModel* m, const char* country) {
  if (m != nullptr && m->cap_solar) store_trimmed(m->settings.solar_country, sizeof m->settings.solar_country, country);
}

void launcher_model_set_solar_source(LauncherModel* m, int source) {
  if (m != nullptr && m->cap_solar) m->settings.solar_source = source != 0 ? 1 : 0;
}

void launcher_model_set_solar_manual_step(LauncherModel* m, int level) {
  if (m != nullptr && m->cap_solar) m->settings.solar_manual_step = std::clamp(level, 0, 8);
}

void launcher_model_set_solar_full_sun(LauncherModel* m, int irradiance) {
  // Out of range values move to the nearest bound: 100 becomes 300 and 5000 becomes 1200.
  if (m != nullptr && m->cap_solar) m->settings.solar_full_sun = std::clamp(irradiance, 300, 1200);
}

void launcher_model_toggle_integer_scale(LauncherModel* m) {
  if (m != nullptr && m->cap_integer_scale) m->settings.integer_scale = m->settings.integer_scale != 0 ? 0 : 1;
}

void launcher_model_toggle_hdpack(LauncherModel* m) {
  if (m != nullptr && m->cap_hdpack) m->settings.hdpack_enabled = m->settings.hdpack_enabled != 0 ? 0 : 1;
}

void launcher_model_set_hdpack_dir(LauncherModel* m, const char* path) {
  if (m != nullptr) lm_copy(m->settings.hdpack_dir, path);
}

void launcher_model_password_reload(LauncherModel* m) {
  if (m == nullptr) return;
  // Cleared first, so every early return below leaves an empty password, not the previous one.
  m->password_text[0] = '\0';
  if (!lm_empty(m->password_record_path)) {
    std::FILE* file = lm_fopen_utf8(m->password_record_path, "rb");
    if (file == nullptr) return;
    u8 record[kPasswordRecordSize];
    // A short read counts as failure, since a partly filled record must not be parsed.
    const bool read = (record_offset(m) == 0 || std::fseek(file, record_offset(m), SEEK_SET) == 0) &&
                      std::fread(record, 1, sizeof record, file) == sizeof record;
    std::fclose(file);
    if (!read) return;
    if (const auto digits = parse_password_record(record)) lm_copy(m->password_text, password_text(*digits).c_str());
    return;
  }
  if (lm_empty(m->password_file)) return;
  std::FILE* file = lm_fopen_utf8(m->password_file, "r");
  if (file == nullptr) return;
  char line[128] = {};
  if (std::fgets(line, sizeof line, file) != nullptr) {
    // Both line end characters are stripped, so "ABCD\r\n" goes from 6 characters to 4.
    u64 n = std::strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
    lm_copy(m->password_text, line);
  }
  std::fclose(file);
}

void launcher_model_password_commit(LauncherModel* m, const char* text) {
  if (m == nullptr) return;
  if (lm_empty(m->password_record_path)) {
    if (lm_empty(m->password_file)) return;
    std::FILE* file = lm_fopen_utf8(m->password_file, "w");
    if (file == nullptr) return;
    std::fprintf(file, "%s\n", text != nullptr ? text : "");
    std::fclose(file);
    launcher_model_password_reload(m);
    return;
  }
  // In record mode an empty or unparsable entry returns before the file is opened, so the stored
  // record survives.
  if (lm_empty(text)) return;
  const auto digits = parse_password_entry(text);
  if (!digits) return;
  // "r+b" keeps the bytes around the record; "w+b" is the fallback that creates a file.
  std::FILE* file = lm_fopen_utf8(m->password_record_path, "r+b");
  if (file == nullptr) file = lm_fopen_utf8(m->password_record_path, "w+b");
  if (file == nullptr) return;
  const s64 minimum = m->password_file_size < 1 ? 2048 : m->password_file_size;
  // The file must hold both its full size and the record. With no size given and offset 0, a 512
  // byte file needs 2048 and gets 1536 zeros appended.
  const s64 needed = std::max<s64>(minimum, record_offset(m) + static_cast<s64>(kPasswordRecordSize));
  s64 size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) size = ftello(file);
  const s64 zeros = size < 0 ? needed : std::max<s64>(needed - size, 0);
  for (s64 i = 0; i < zeros; ++i) std::fputc(0, file);
  const auto record = encode_password_record(*digits);
  if (std::fseek(file, record_offset(m), SEEK_SET) == 0) std::fwrite(record.data(), 1, record.size(), file);
  std::fclose(file);
  launcher_model_password_reload(m);
}
