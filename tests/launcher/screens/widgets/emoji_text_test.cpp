// Emoji display text and its way back, with the shell's sequence finder and a renderer of squares.
#include "launcher/screens/widgets/emoji_text.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <string>

namespace {

// Writes the four-byte form only, so `cp` must lie from U+10000 to U+10FFFF. For example, 0x1F600
// gives F0 9F 98 80.
std::string utf8(u32 cp) {
  std::string s(4, '\0');
  s[0] = static_cast<char>(0xF0 | (cp >> 18));
  s[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  s[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  s[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return s;
}

// The sprite table is global and placeholders are numbered from U+F0000 in order of first use.
// Resetting it around each test is what lets the tests expect exact placeholders.
class EmojiText : public ::testing::Test {
 protected:
  void SetUp() override {
    emoji_sprites_reset();
    g_emoji_px = 18;
  }
  void TearDown() override {
    emoji_sprites_reset();
    g_emoji_px = 0;
  }
  std::string shown(const std::string& text, u64 size = 1024) {
    // One byte more than the size passed on, filled with a marker, reveals a write beyond the
    // limit.
    std::vector<char> out(size + 1, '\x7f');
    const char* end = emoji_display(text.c_str(), out.data(), size);
    EXPECT_EQ(out[size], '\x7f') << "written past the end";
    EXPECT_EQ(end, out.data() + std::strlen(out.data())) << "the answer points at the terminator";
    return out.data();
  }
  std::string restored(const std::string& text) {
    char out[1024];
    emoji_restore(text.c_str(), out);
    return out;
  }
};

TEST_F(EmojiText, TheLightningSignBecomesOnePlaceholderAndComesBack) {
  const std::string label = "\xE2\x9A\xA1 Automatch";
  const std::string display = shown(label);
  EXPECT_EQ(display, utf8(0xF0000) + " Automatch");
  EXPECT_TRUE(g_emoji_atlas_dirty);
  EXPECT_EQ(restored(display), label);
  // The second call must find the existing sprite: a new one would give U+F0001 and a table of
  // two.
  EXPECT_EQ(shown(label), display) << "a sequence is rendered once";
  EXPECT_EQ(g_emoji_sprites.size(), 1u);
}

TEST_F(EmojiText, BeforeTheFirstFontBuildEmojiStayPlain) {
  g_emoji_px = 0;
  EXPECT_EQ(shown("a" + utf8(0x1F600)), "a" + utf8(0x1F600));
  EXPECT_TRUE(g_emoji_sprites.empty());
}

TEST_F(EmojiText, APlaceholderNeedsFourBytesAndTheTerminator) {
  EXPECT_EQ(shown(utf8(0x1F600), 4), "");
  EXPECT_EQ(shown(utf8(0x1F600), 5), utf8(0xF0000));
  // Two letters, a four-byte placeholder and the terminator need 7 bytes. With 5, the text ends
  // after "ab" and not within a sequence.
  EXPECT_EQ(shown("ab" + utf8(0x1F600), 5), "ab");
}

TEST_F(EmojiText, TheTableHoldsAtMost1024Sprites) {
  for (u32 i = 0; i < 1024; ++i) shown(utf8(0x1F300 + i));
  ASSERT_EQ(g_emoji_sprites.size(), 1024u);
  // With the table full, a new emoji stays as plain text, while the last one stored, index 1023,
  // still gets its placeholder.
  EXPECT_EQ(shown(utf8(0x1F300 + 1024)), utf8(0x1F300 + 1024));
  EXPECT_EQ(shown(utf8(0x1F300 + 1023)), utf8(0xF0000 + 1023));
}

TEST_F(EmojiText, RestoreCopiesStrangersAndBrokenBytes) {
  shown(utf8(0x1F600));
  // Only U+F0000 has a sprite here, so U+F0005 stands for nothing; the two bytes after it begin a
  // four-byte sequence that "x" breaks off.
  const std::string stranger = utf8(0xF0005) + "\xF0\x9F" + "x";
  EXPECT_EQ(restored(stranger), stranger);
  const std::string many(2000, 'a');
  // The output holds 1024 bytes, so 1023 characters and the terminator fit.
  EXPECT_EQ(restored(many).size(), 1023u);
}

TEST_F(EmojiText, TypingAnEmojiInTheMiddleKeepsTheCursorAfterItsPlaceholder) {
  ImGuiContext* context = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(400, 300);
  io.DeltaTime = 1.0f / 60;
  // This flag lets Dear ImGui run frames without a real renderer having built the font texture
  // first.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
  char buffer[64] = "";
  ImGuiID id = 0;
  const auto frame = [&](bool focus) {
    ImGui::NewFrame();
    ImGui::Begin("##edit");
    if (focus) ImGui::SetKeyboardFocusHere();
    ImGui::InputText("##name", buffer, sizeof buffer, ImGuiInputTextFlags_CallbackEdit, emoji_input_callback);
    id = ImGui::GetItemID();
    ImGui::End();
    ImGui::Render();
  };
  const auto press = [&](ImGuiKey key) {
    // Key down and key up each get their own frame, so every call counts as one separate press.
    io.AddKeyEvent(key, true);
    frame(false);
    io.AddKeyEvent(key, false);
    frame(false);
  };
  frame(true);
  frame(false);
  io.AddInputCharactersUTF8("abcd");
  frame(false);
  // Two steps left move the cursor from 4 to 2, between "ab" and "cd".
  press(ImGuiKey_LeftArrow);
  press(ImGuiKey_LeftArrow);
  io.AddInputCharactersUTF8(utf8(0x1F600).c_str());
  frame(false);
  frame(false);
  EXPECT_EQ(std::string(buffer), "ab" + utf8(0xF0000) + "cd");
  ImGuiInputTextState* state = ImGui::GetInputTextState(id);
  ASSERT_NE(state, nullptr);
  // The position is counted in bytes: 2 for "ab" and 4 for the placeholder.
  EXPECT_EQ(state->GetCursorPos(), 6);
  char back[1024];
  emoji_restore(buffer, back);
  EXPECT_EQ(std::string(back), "ab" + utf8(0x1F600) + "cd");
  ImGui::DestroyContext(context);
}

}  // namespace
