// A small host of the renderer library for tests: loads the built library by path, reaches it through its
// exported tables alone, and keeps what a host keeps for a session: a MEM1 copy, and a log of every
// callback the library made, in order.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/library.hpp"
#include "renderer_api/table_exports.hpp"

namespace sablon::test {

// One host callback as the library made it.
struct HostCall {
  enum class Kind { BpWrite, WriteCopy };
  Kind kind;
  u32 reg_or_address = 0;
  u32 value_or_size = 0;
  u32 flags = 0;
  std::vector<u8> bytes;  // of a copy write
};

class NativeGxHost {
 public:
  // Loads the library; `error` explains a failure (the host is then empty).
  explicit NativeGxHost(const std::filesystem::path& library);
  ~NativeGxHost();
  NativeGxHost(const NativeGxHost&) = delete;
  NativeGxHost& operator=(const NativeGxHost&) = delete;

  explicit operator bool() const { return static_cast<bool>(library_); }
  const std::string& error() const { return error_; }

  void* symbol(const char* name) const { return library_.symbol(name); }
  template <typename Table>
  const Table* table() const {
    return renderer_api::request_table<Table>([this](const char* name) { return symbol(name); });
  }
  // The main table; null when the library has none.
  const MorvikNativeGxApi* api() const { return table<MorvikNativeGxApi>(); }

  // A start record for a hidden session on this host's MEM1, with both callbacks recording here. With
  // `own_output` the host also takes ownership of the renderer's output (the three output callbacks):
  // every copy the library keeps is listed in `owned`, and no range is ever pending.
  MorvikNativeGxConfig config(bool own_output = false);
  bool start(bool own_output = false) { return start(config(own_output)); }
  bool start(const MorvikNativeGxConfig& record);
  void stop();
  MorvikNativeGxStatus status() const;

  std::vector<u8> mem1;
  std::vector<HostCall> calls;
  std::vector<MorvikNativeGxCopy> owned;
  // While set before `config`, the host answers memory epoch queries (epoch 7) and lists them here.
  bool track_epochs = false;
  std::vector<std::pair<u32, u32>> epoch_queries;
  // While set before `config`, the host answers texture epoch queries (epoch 9) and lists them here.
  bool track_texture_epochs = false;
  std::vector<std::pair<u32, u32>> texture_epoch_queries;
  // While set, `write_copy` refuses every write.
  bool refuse_copies = false;

 private:
  static void on_bp_write(void* host, u32 reg, u32 value);
  static bool on_memory_epoch(void* host, u32 address, u32 size, u64* epoch);
  static bool on_texture_epoch(void* host, u32 address, u32 size, u64* epoch);
  static bool on_output_own(void* host, const MorvikNativeGxCopy* copy);
  static bool on_output_pending(void* host, u32 address, u32 size);
  static bool on_output_prepare(void* host, u32 address, u32 size);
  static bool on_write_copy(void* host, u32 address, const u8* bytes, u32 size, u32 flags, u32 width, u32 rows,
                            u32 bytes_per_row);

  platform::SharedLibrary library_;
  std::string error_;
  std::filesystem::path folder_;
  std::string data_dir_;
  std::string cache_dir_;
  bool started_ = false;
};

}  // namespace sablon::test
