#include "launcher/binds/stores/store_file.hpp"

#include <span>

#include "platform/file.hpp"

namespace tkui_store {

namespace {
constexpr u64 kStoreFileMax = u64{4} << 20;
}

ReadResult read_file(const std::string& path, std::string& text) {
  std::error_code error;
  const auto bytes = sablon::platform::read_file(path, error, kStoreFileMax);
  if (!bytes) return error == std::errc::no_such_file_or_directory ? ReadResult::Missing : ReadResult::Failed;
  text.assign(bytes->begin(), bytes->end());
  return ReadResult::Read;
}

bool replace_file(const std::string& path, std::string_view text) {
  std::error_code error;
  return sablon::platform::durable_replace(path, std::span(reinterpret_cast<const u8*>(text.data()), text.size()),
                                           error);
}

}  // namespace tkui_store
