// Dear ImGui's file functions, which this renderer routes through SDL streams.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

// All bits set: the size reported for a null handle, and below also an item size that no buffer
// could have.
constexpr unsigned long long kNoSize = static_cast<unsigned long long>(-1);

// Forms a path without creating the file, using the clock to keep runs apart.
std::string temp_file() {
  return (std::filesystem::temp_directory_path() /
          ("imgui-files-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())))
      .string();
}

TEST(ImGuiFiles, ReadAndWriteMoveWholeItemsAndStopAtTheEnd) {
  const std::string path = temp_file();
  ImFileHandle out = ImFileOpen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  // The arguments are item size and item count, as with fwrite, and the result counts items, not
  // bytes.
  EXPECT_EQ(ImFileWrite("0123456789", 5, 2, out), 2u);
  EXPECT_TRUE(ImFileClose(out));

  ImFileHandle in = ImFileOpen(path.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(ImFileGetSize(in), 10u);
  char buffer[12] = {};
  // The two bytes left over after the second item are not counted but do reach the buffer, as the
  // next check shows.
  EXPECT_EQ(ImFileRead(buffer, 4, 3, in), 2u) << "10 bytes hold two whole items of 4";
  EXPECT_EQ(std::string(buffer, 10), "0123456789");
  EXPECT_TRUE(ImFileClose(in));
  // ImGui's own loader reads through the same functions.
  std::size_t size = 0;
  // The last argument asks for one padding byte, which size does not count. The block comes from
  // ImGui's allocator, so IM_FREE must release it.
  void* loaded = ImFileLoadToMemory(path.c_str(), "rb", &size, 1);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(loaded), size), "0123456789");
  IM_FREE(loaded);
  std::filesystem::remove(path);
}

TEST(ImGuiFiles, MissingStreamsAndEmptyTransfersDoNothing) {
  char byte = 0;
  EXPECT_EQ(ImFileOpen(nullptr, "rb"), nullptr);
  EXPECT_EQ(ImFileOpen("x", nullptr), nullptr);
  EXPECT_EQ(ImFileOpen("/nonexistent-folder/imgui.ini", "rb"), nullptr);
  EXPECT_TRUE(ImFileClose(nullptr));
  EXPECT_EQ(ImFileGetSize(nullptr), kNoSize);
  EXPECT_EQ(ImFileRead(&byte, 1, 1, nullptr), 0u);
  EXPECT_EQ(ImFileWrite(&byte, 1, 1, nullptr), 0u);
  // A live stream makes sure that the refusals below come from the other arguments and not from a
  // null handle.
  SDL_IOStream* memory = SDL_IOFromMem(&byte, 1);
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(ImFileRead(nullptr, 1, 1, memory), 0u);
  EXPECT_EQ(ImFileRead(&byte, 0, 1, memory), 0u);
  EXPECT_EQ(ImFileRead(&byte, 1, 0, memory), 0u);
  EXPECT_EQ(ImFileRead(&byte, kNoSize, 2, memory), 0u) << "a size past any buffer is refused";
  EXPECT_TRUE(ImFileClose(memory));
}

}  // namespace
