// Text from outside through the emoji display form: converting into buffers of every size from 1 to
// 1024, restoring, and an edit field that keeps its text in display form while bytes are typed into it,
// with the sprite table empty or already full. Outputs stay terminated within their size, nothing is
// written past it, and text without private characters comes back as it went in.
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/screens/widgets/emoji_text.hpp"
#include "support/imgui_context.hpp"

namespace {

// Four-byte UTF-8 of a code point.
std::string utf8(std::uint32_t c) {
  return {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
          static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
}

void check_display(const std::string& text, std::size_t size) {
  std::vector<char> out(size + 8, '\x7f');
  emoji_display(text.c_str(), out.data(), size);
  if (std::memchr(out.data(), '\0', size) == nullptr) std::abort();
  for (std::size_t i = size; i < out.size(); ++i)
    if (out[i] != '\x7f') std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_imgui_context();
  ImGui::GetIO().ConfigInputTrickleEventQueue = false;
  if (size < 2) return 0;
  // The first byte: bit 0 fills the sprite table first; the second gives an out size with the length.
  const bool full = (data[0] & 1) != 0;
  const std::size_t out_size = 1 + ((static_cast<std::size_t>(data[1]) << 2 | size) % 1024);
  std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  text = text.substr(0, text.find('\0'));

  emoji_sprites_reset();
  g_emoji_px = 16;
  if (full) {
    for (std::uint32_t i = 0; i < kEmojiMaxSprites + 2; ++i) {
      char out[8];
      emoji_display(utf8(0x1F300 + i).c_str(), out, sizeof out);
    }
    if (g_emoji_sprites.size() > kEmojiMaxSprites) std::abort();
  }

  check_display(text, out_size);
  for (const std::size_t each : {std::size_t{1}, std::size_t{4}, std::size_t{5}, std::size_t{1024}})
    check_display(text, each);

  char shown[1024], plain[1024 + 8];
  emoji_display(text.c_str(), shown, sizeof shown);
  std::memset(plain + 1024, 0x7f, 8);
  emoji_restore(shown, plain);
  if (std::memchr(plain, '\0', 1024) == nullptr || plain[1024] != '\x7f') std::abort();
  // Private characters may stand for sprites already; other text that fit comes back whole.
  const bool private_chars = text.find('\xF3') != std::string::npos || text.find('\xF4') != std::string::npos;
  if (!private_chars && text.size() < 200 && plain != text) std::abort();

  // Typed into a field: the callback keeps it in display form within the field's buffer.
  static char field[256];
  std::memset(field, 0, sizeof field);
  // A field of its own for each input: nothing the last one typed, nor its placeholders, is kept.
  static int runs = 0;
  ++runs;
  const auto frame = [&](bool focus) {
    ImGui::NewFrame();
    ImGui::Begin("##fuzz");
    ImGui::PushID(runs);
    if (focus) ImGui::SetKeyboardFocusHere();
    ImGui::InputText("##name", field, sizeof field, ImGuiInputTextFlags_CallbackEdit, emoji_input_callback);
    ImGui::PopID();
    ImGui::End();
    ImGui::EndFrame();
  };
  frame(true);
  frame(false);
  // Dear ImGui reads up to a whole character past a cut one at the end; the platform layer gives it
  // whole characters, and here the text is padded with terminators.
  std::string typed = text.substr(0, 120);
  typed.append(4, '\0');
  ImGui::GetIO().AddInputCharactersUTF8(typed.c_str());
  // Every queued character reaches the field before it is read, none is left for the next input.
  for (int i = 0; i < 4 || (!GImGui->InputEventsQueue.empty() && i < 64); ++i) frame(false);
  if (!GImGui->InputEventsQueue.empty()) std::abort();
  if (std::memchr(field, '\0', sizeof field) == nullptr) std::abort();
  char field_plain[1024], field_shown[1024];
  emoji_restore(field, field_plain);
  emoji_display(field_plain, field_shown, sizeof field_shown);
  if (std::strlen(field_shown) < sizeof field && std::strcmp(field_shown, field) != 0) std::abort();
  ImGui::ClearActiveID();
  emoji_sprites_reset();
  g_emoji_px = 0;
  return 0;
}
