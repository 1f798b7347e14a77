// The replay writer moves all file output of a recording off the calling thread. Every request (begin a
// recording, append a line, store a snapshot, log a frame's part hashes, delete a file, run a closure,
// end the recording) becomes one record in a bounded byte ring and the call returns at once; one worker
// thread per writer performs the records in order. The producer never waits and never locks: a full ring
// refuses the request and the caller decides. The worker's first failure is latched and stops all output.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.hpp"

namespace trelk::diagnostics {

class ReplayWriter {
 public:
  // The file conventions of a recording: side-file suffix, hash kinds and whether earlier recordings at
  // the same path are rotated (see replay_files.hpp).
  enum class Format : s32 {
    Input = 0,    // ".state" side file, ReplayHash everywhere; the input recordings
    Rotated = 1,  // ".sav" side file, FNV-1a snapshots, ReplayHash frame parts, two earlier recordings kept
    Compact = 2,  // ".sav" side file, FNV-1a everywhere
  };

  // One piece of a frame. An unchanged piece supplies no bytes: the hash logged for its position in the
  // previous frame is repeated.
  struct Part {
    const void* data = nullptr;
    u64 length = 0;
    bool unchanged = false;
  };

  // In the copy list of begin: first = source path, second = destination path. In the write list:
  // first = the file's content, second = its path.
  struct Sidecar {
    std::string first;
    std::string second;
  };

  static constexpr u64 kHeaderSize = 136;
  static constexpr u64 kMaxParts = 12;
  static constexpr u64 kMinCapacity = kHeaderSize + 1;
  static constexpr u64 kMaxCapacity = 32ull << 20;

  // Capacity 0 selects the format's default (32 MiB for Input, 16 MiB otherwise); any other capacity must
  // lie within kMinCapacity..kMaxCapacity. Empty when the capacity is refused or no thread can be started.
  static std::unique_ptr<ReplayWriter> create(Format format);
  static std::unique_ptr<ReplayWriter> create_with_capacity(Format format, u64 capacity);

  ~ReplayWriter();
  ReplayWriter(const ReplayWriter&) = delete;
  ReplayWriter& operator=(const ReplayWriter&) = delete;

  // Producer operations: true when the record was queued.
  bool begin(const std::string& main_path, const std::string& header, const std::vector<Sidecar>& copies,
             const std::vector<Sidecar>& writes);
  bool line(std::string_view text);
  bool snapshot(const void* data, u64 size, u8 tag);
  bool snapshot_raw(const void* data, u64 size);
  bool frame(u64 number, const Part* parts, unsigned count);
  bool remove(std::string_view utf8_path);
  // Runs `work` on the worker after everything queued before it, both files flushed. `cost` is the number
  // of ring bytes the work should count for, so that heap-held work obeys the ring's bound too.
  bool post(std::function<void()> work, u64 cost);
  bool end();

  // 0 fine; 1 fallen behind the last refused request; 2 invalid or oversized write; 3 file write failed.
  int status() const;
  // The text of status(), or null for 0.
  const char* error() const;
  u64 free_bytes() const;
  // Returns once the worker has consumed every published record (or has failed).
  void drain();
  // Stops accepting, lets the worker write out everything queued and waits for it; returns the latched
  // failure's text or null. Later calls only return that text.
  const char* shutdown();

  struct Impl;

 private:
  ReplayWriter(Format format, u64 capacity);
  std::unique_ptr<Impl> impl_;
};

// Opens a file by UTF-8 path with a standard I/O mode text.
std::FILE* replay_file_open(const char* utf8_path, const char* mode);
// Deletes a file by UTF-8 path; 0 on success.
int replay_file_remove(const char* utf8_path);

}  // namespace trelk::diagnostics
