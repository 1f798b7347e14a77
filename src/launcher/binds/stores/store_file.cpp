#include "launcher/binds/stores/store_file.hpp"

#include "launcher/ini/ini_kv.hpp"
#include "platform/file.hpp"

namespace tkui_store {

namespace {
constexpr u64 kStoreFileMax = u64{4} << 20;
}

ReadResult read_file(const std::string& path, std::string& text) {
  std::error_code error;
  const auto bytes = sablon::platform::read_file(path, error, kStoreFileMax);
  if (!bytes) return error == std::errc::no_such_file_or_directory ? ReadResult::Missing : ReadResult::Failed;
  text.assign(reinterpret_cast<const char*>(bytes->data()), bytes->size());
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
