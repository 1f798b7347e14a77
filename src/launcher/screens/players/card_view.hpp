// The memory card manager's own copies of the two cards the host's card service reports: saves with
// their texts and icons, messages, the block map and the draft's state. Rebuilt after every request.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "base/types.hpp"
#include "launcher/api/card_service.hpp"

namespace cardview {

inline constexpr int kBlocks = 15;
inline constexpr int kIconBytes = 1024;  // 16 x 16 pixels, red, green, blue, alpha
inline constexpr u32 kMaxIconFrames = 3;

struct Save {
  std::string file;
  std::string title;
  std::string region;
  std::string game_id;
  std::string raw_title;
  u64 size = 0;
  std::vector<s32> blocks;  // one entry per occupied block
  std::vector<std::array<u8, kIconBytes>> icons;
};

struct Card {
  std::vector<Save> saves;
  std::vector<std::string> messages;
  std::vector<std::string> notes;
};

struct View {
  std::filesystem::path path;
  bool read_only = false;
  Card content;
  bool used[kBlocks] = {};
  s32 free_blocks = 0;
  bool valid_card = false;
  bool valid_structure = false;
  std::string unavailable;
  s32 selected = -1;
  u64 revision = 0;
  bool loaded = false;
  bool dirty = false;
  bool writable = false;
};

// Replaces the view's contents with the host's record; the selection stays while it still names a save.
// Null save texts read as empty and more than three icon frames as three.
void rebuild(View& view, const TrelkLauncherCCardInfo& info);
// A path as the UTF-8 bytes the window prints.
std::string utf8_bytes(const std::filesystem::path& path);
// A path from UTF-8 bytes.
std::filesystem::path from_utf8(const std::string& text);

}  // namespace cardview
