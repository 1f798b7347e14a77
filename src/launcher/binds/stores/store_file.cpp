#include "launcher/binds/stores/store_file.hpp"

#include "base/types.hpp"
#include "launcher/ini/ini_kv.hpp"

namespace tkui_store {

namespace {
constexpr u64 kStoreFileMax = u64{4} << 20;
}

ReadResult read_file(const std::string& path, std::string& text) {
  // Read as the launcher reads config.ini: through a link to the file it names, which a replace then
  // writes through the link too.
  bool missing = false;
  std::optional<std::string> content = sablon::launcher::ini_read_file(path.c_str(), missing, kStoreFileMax);
  if (!content) return missing ? ReadResult::Missing : ReadResult::Failed;
  text = std::move(*content);
  return ReadResult::Read;
}

bool replace_file(const std::string& path, std::string_view text) {
  return sablon::launcher::launcher_file_replace(path.c_str(), text);
}

bool set_ini_keys(const std::string& path, const std::vector<IniKey>& keys) {
  std::optional<sablon::launcher::IniLines> lines = sablon::launcher::ini_read_lines(path.c_str());
  if (!lines) return false;
  for (const IniKey& k : keys) sablon::launcher::ini_set_key(*lines, k.section, k.key, k.value.c_str());
  return replace_file(path, sablon::launcher::ini_join_lines(*lines));
}

}  // namespace tkui_store
