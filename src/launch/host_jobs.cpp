#include "launch/host_jobs.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "import/common_key.hpp"
#include "import/title_install.hpp"
#include "launch/host_state.hpp"
#include "launch/play.hpp"
#include "launch/text_fields.hpp"
#include "platform/file.hpp"
#include "platform/folder.hpp"
#include "platform/path_text.hpp"

namespace sablon::launch {

namespace {

void put(char* buffer, int size, const std::string& text) {
  if (size > 0) put_text(buffer, static_cast<std::size_t>(size), text);
}

}  // namespace

int import_game_wad_job(const char* source, char* result, int result_size, char* error, int error_size,
                        TrelkLauncherCProgressFn progress, void* job) {
  std::optional<import::GameImport> request;
  with_host_state([&](HostState& state) {
    request = import::GameImport{.wad = platform::path_from_utf8(source ? source : ""),
                                 .user_folder = state.user_folder,
                                 .title_id = state.package.boot_title,
                                 .uid = state.package.uid,
                                 .gid = state.package.gid};
  });
  if (!request || !source || !*source) {
    put(error, error_size, "No game package is open to import the game WAD into.");
    return 0;
  }
  std::string sentence;
  const auto key = import::load_common_key(request->user_folder, sentence);
  if (!key) {
    put(error, error_size, sentence);
    return 0;
  }
  // The bar shows the import from its first moment.
  const auto report = [&](float fraction, const std::string& status) {
    if (progress) progress(job, fraction, status.c_str());
  };
  report(0.0f, "Reading the game WAD");
  const auto stat = wad_stat(request->wad);
  auto refusal = import::ImportRefusal::kOther;
  const auto record = import::import_game_wad(*request, *key, sentence, report, &refusal);
  if (!record) {
    put(error, error_size, sentence);
    return refusal == import::ImportRefusal::kWrongKey ? kTrelkPrepareKeyRefused : 0;
  }
  if (stat) keep_wad_identity(request->user_folder, request->wad, *record, *stat);
  put(result, result_size, record->wad_path);
  return 1;
}

void wad_imported(const char* path) {
  with_host_state([&](HostState& state) { put_text(state.installed_wad, state.installed_wad_size, path ? path : ""); });
}

int set_common_key(const char* path, char* error, int error_size, void*) {
  std::filesystem::path user_folder;
  if (!with_host_state([&](HostState& state) { user_folder = state.user_folder; }) || !path) {
    put(error, error_size, "No game package is open to keep the common key for.");
    return 0;
  }
  const std::filesystem::path kept = user_folder / import::kCommonKeyFile;
  if (!*path) {
    // No file: the key is forgotten, and with it the copy kept in the user folder, so that the next start
    // does not find it again.
    std::error_code failure;
    std::filesystem::remove(kept, failure);
    if (!failure) std::filesystem::remove(user_folder / kKeySourceFile, failure);
    if (failure) {
      put(error, error_size, fmt::format("The common key {} cannot be removed: {}.", kept.string(), failure.message()));
      return 0;
    }
    with_host_state([&](HostState& state) { put_text(state.key_path, state.key_path_size, ""); });
    return 1;
  }
  std::string sentence;
  const auto key = import::read_common_key(platform::path_from_utf8(path), sentence);
  if (!key) {
    put(error, error_size, sentence);
    return 0;
  }
  // The launcher names the key by the file the person chose; the copy holds it whatever becomes of that file.
  // The earlier key's name is put aside while the copy is replaced, so that a stop between the writes, or a
  // name that cannot be written, leaves the copy's own name and never that of a key no longer kept. A key
  // the store refuses leaves the earlier key kept, and its name is put back.
  const std::filesystem::path name_file = user_folder / kKeySourceFile;
  std::error_code unremembered;
  const std::string earlier = key_row_path(user_folder);
  std::filesystem::remove(name_file, unremembered);
  const bool stored = import::store_common_key(user_folder, *key, sentence);
  const std::string named = (stored ? std::string(path) : earlier) + "\n";
  if (stored || earlier != kept.string())
    platform::durable_replace(name_file, std::span(reinterpret_cast<const u8*>(named.data()), named.size()),
                              unremembered, true);
  if (unremembered) std::filesystem::remove(name_file, unremembered);
  if (!stored) {
    put(error, error_size, sentence);
    return 0;
  }
  with_host_state([&](HostState& state) { put_text(state.key_path, state.key_path_size, path); });
  return 1;
}

std::string key_row_path(const std::filesystem::path& user_folder) {
  std::error_code error;
  if (const auto bytes = platform::read_file(user_folder / kKeySourceFile, error, 64 * 1024)) {
    std::string text(bytes->begin(), bytes->end());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (!text.empty() && text.find('\n') == text.npos) return text;
  }
  return (user_folder / import::kCommonKeyFile).string();
}

bool common_key_present() {
  std::filesystem::path user_folder;
  if (!with_host_state([&](HostState& state) { user_folder = state.user_folder; })) return false;
  std::string sentence;
  if (import::load_common_key(user_folder, sentence)) return true;
  // A kept key that is there but cannot be used is named, so that a person knows why the key is asked for.
  if (platform::entry_kind(user_folder / import::kCommonKeyFile, false) != platform::EntryKind::Missing)
    std::fprintf(stderr, "sablon-native: %s\n", sentence.c_str());
  return false;
}

}  // namespace sablon::launch
