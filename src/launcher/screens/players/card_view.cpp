/*
 * Copies the card service's record into a View that owns its strings and lists, and converts paths
 * to and from UTF-8. rebuild overwrites the old contents and then checks the kept selection
 * against the new saves.
 */
#include "launcher/screens/players/card_view.hpp"

#include <algorithm>

namespace cardview {

namespace {
std::string text_of(const char* text) { return text != nullptr ? std::string(text) : std::string(); }
}  // namespace

std::string utf8_bytes(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Going through u8string makes the path read the bytes as UTF-8 on every platform, not in the
// system's narrow encoding.
std::filesystem::path from_utf8(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

void rebuild(View& view, const TrelkLauncherCCardInfo& info) {
  view.path = from_utf8(text_of(info.path));
  view.read_only = info.writable == 0;
  view.unavailable = text_of(info.unavailable);
  view.loaded = info.loaded != 0;
  view.dirty = info.dirty != 0;
  view.writable = info.writable != 0;
  view.revision = info.revision;
  // Drops the old saves, messages and notes first, since the code below only appends.
  view.content = Card{};
  // Bit i stands for entry i: a mask of 0x5 marks entries 0 and 2.
  for (int i = 0; i < kBlocks; ++i) view.used[i] = (info.used_blocks >> i & 1u) != 0;
  view.free_blocks = info.free_blocks;
  view.valid_card = info.valid_card != 0;
  view.valid_structure = info.valid_structure != 0;
  if (info.message != nullptr && info.message[0] != '\0') view.content.messages.emplace_back(info.message);
  const u64 count = info.saves != nullptr ? info.save_count : 0;
  // The cap bounds only the memory set aside up front; the loop still copies `count` saves.
  view.content.saves.reserve(static_cast<std::size_t>(std::min<u64>(count, 4096)));
  for (u64 i = 0; i < count; ++i) {
    const TrelkLauncherCCardSave& from = info.saves[i];
    Save save;
    save.file = text_of(from.file);
    save.title = text_of(from.title);
    save.region = text_of(from.region);
    save.game_id = text_of(from.game_id);
    save.raw_title = text_of(from.raw_title);
    save.size = from.size;
    // A card holds 15 blocks; a larger count is the service's mistake and is not allocated.
    save.blocks.assign(std::min<u32>(from.blocks, kBlocks), 0);
    const u32 frames = std::min(from.icon_frames, kMaxIconFrames);
    for (u32 f = 0; f < frames; ++f) {
      std::array<u8, kIconBytes> frame{};
      std::copy(std::begin(from.icons[f]), std::end(from.icons[f]), frame.begin());
      save.icons.push_back(frame);
    }
    view.content.saves.push_back(std::move(save));
  }
  // The selection is an index, not a file name: 2 stays with three saves and becomes -1, none,
  // with two.
  if (view.selected < -1 || view.selected >= static_cast<s64>(view.content.saves.size())) view.selected = -1;
}

}  // namespace cardview
