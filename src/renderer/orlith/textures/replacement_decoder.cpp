/*
 * Runs a single worker thread that takes jobs in order, converts their files and keeps each result
 * by key until a lookup takes it. A key stays pending from queue_decode until take_decoded hands
 * out its result, so pending also covers finished data. One mutex guards the queue, both tables
 * and the stop flag, and is released while a file is decoded.
 */
#include "renderer/orlith/textures/replacement_decoder.hpp"

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "renderer/orlith/textures/pack_loader.hpp"

namespace orlith::texture {
namespace {

std::mutex s_decodeMutex;
std::condition_variable s_decodeCv;
std::deque<DecodeJob> s_decodeQueue;
absl::flat_hash_set<ReplacementKey, ReplacementKeyHash> s_decodePending;
absl::flat_hash_map<ReplacementKey, DecodeResult, ReplacementKeyHash> s_decoded;
bool s_decoderStop = false;
std::thread s_decoder;

void decoder_main() {
  for (;;) {
    std::unique_lock lock{s_decodeMutex};
    s_decodeCv.wait(lock, [] { return s_decoderStop || !s_decodeQueue.empty(); });
    if (s_decoderStop) return;
    DecodeJob job = std::move(s_decodeQueue.front());
    s_decodeQueue.pop_front();
    lock.unlock();
    // The file is read and converted without the lock: a slow file never holds up a lookup.
    DecodeResult result{job.entryId, load_file_replacement(job.path)};
    lock.lock();
    // A stop while decoding has forgotten the key: the result has nobody to go to.
    if (s_decodePending.contains(job.key)) s_decoded.insert_or_assign(std::move(job.key), std::move(result));
  }
}

}  // namespace

std::optional<DecodeResult> take_decoded(const ReplacementKey& key) {
  std::lock_guard lock{s_decodeMutex};
  const auto it = s_decoded.find(key);
  if (it == s_decoded.end()) return std::nullopt;
  DecodeResult result = std::move(it->second);
  s_decoded.erase(it);
  s_decodePending.erase(key);
  return result;
}

bool decode_pending(const ReplacementKey& key) {
  std::lock_guard lock{s_decodeMutex};
  return s_decodePending.contains(key);
}

// Does not look for an earlier job of the same key, so the caller must ask decode_pending first;
// otherwise the file would be decoded twice.
void queue_decode(DecodeJob job) {
  std::lock_guard lock{s_decodeMutex};
  s_decodePending.insert(job.key);
  s_decodeQueue.push_back(std::move(job));
  if (!s_decoder.joinable()) {
    s_decoderStop = false;
    s_decoder = std::thread{decoder_main};
  }
  s_decodeCv.notify_one();
}

void stop_decoder() {
  {
    std::lock_guard lock{s_decodeMutex};
    s_decodeQueue.clear();
    s_decodePending.clear();
    s_decoderStop = true;
  }
  s_decodeCv.notify_all();
  // Joined without the lock, which the worker needs to wake up or to finish its job. The pending
  // keys are already cleared, so a result still being decoded is dropped.
  if (s_decoder.joinable()) s_decoder.join();
  std::lock_guard lock{s_decodeMutex};
  s_decoded.clear();
  s_decodePending.clear();
  s_decodeQueue.clear();
  s_decoderStop = false;
}

}  // namespace orlith::texture
