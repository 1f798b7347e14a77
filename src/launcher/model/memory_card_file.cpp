// The blank PS1 memory card: 16 blocks of 8192 bytes, block 0 holding the header frame, 15 free directory
// frames, 20 unused link frames and a copy of the header at its end.
#include "launcher/model/memory_card_file.hpp"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "launcher/model/model.hpp"
#include "launcher/model/model_internal.hpp"
#include "platform/path_text.hpp"

namespace {

constexpr u64 kCardSize = 131072;
constexpr u64 kFrame = 128;
constexpr u64 kBlock = 8192;
constexpr u8 kFreeFrame = 0xA0;

u8 frame_xor(const u8* frame) {
  u8 x = 0;
  for (u64 i = 0; i < kFrame - 1; ++i) x ^= frame[i];
  return x;
}

std::vector<u8> blank_card() {
  std::vector<u8> card(kCardSize, 0);
  card[0] = 'M';
  card[1] = 'C';
  card[127] = frame_xor(card.data());
  for (int n = 1; n <= 15; ++n) {
    u8* frame = card.data() + n * kFrame;
    frame[0] = kFreeFrame;
    frame[8] = frame[9] = 0xFF;  // no next block
    frame[127] = frame_xor(frame);
  }
  for (int n = 16; n <= 35; ++n) {
    u8* frame = card.data() + n * kFrame;
    frame[0] = frame[1] = frame[2] = frame[3] = 0xFF;
    frame[8] = frame[9] = 0xFF;
    frame[127] = frame_xor(frame);
  }
  std::copy_n(card.data(), kFrame, card.data() + 63 * kFrame);
  std::fill(card.begin() + kBlock, card.end(), 0xFF);
  return card;
}

}  // namespace

int trelkui_memcard_format_file(const char* path) {
  if (lm_empty(path)) return -1;
  std::error_code error;
  auto file = lm_open_file_utf8(path, {.mode = sablon::platform::OpenMode::CreateExclusive, .owner_only = true}, error);
  if (!file) return -1;
  const std::vector<u8> card = blank_card();
  const bool synced = file->write_at(0, card, error) == card.size() && !error && file->sync(error);
  const bool closed = file->close(error);
  if (!synced || !closed) {
    // A half-written card would refuse every later try at this path: remove what this call created.
    std::filesystem::remove(sablon::platform::path_from_utf8(path), error);
    return -1;
  }
  return 0;
}
