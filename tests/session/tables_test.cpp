// The table exports answer one interface version each with one constant table, and null otherwise.
#include <gtest/gtest.h>

#include <cstring>

#include "support/native_gx_host.hpp"

namespace {

using sablon::test::NativeGxHost;

// Asks one export for its table at its own version and at versions it must refuse.
template <typename Table>
void check_export(const NativeGxHost& host, const char* name, u32 version) {
  using GetApi = const Table* (*)(u32);
  // The cast is unchecked: Table must be the type that the named export really returns, or the
  // reads below go through the wrong layout. The asserts return from this helper alone, so one bad
  // export doesn't keep the caller from checking the rest.
  const auto get = reinterpret_cast<GetApi>(host.symbol(name));
  ASSERT_NE(get, nullptr) << name;
  const Table* table = get(version);
  ASSERT_NE(table, nullptr) << name;
  EXPECT_EQ(get(version), table) << name << " hands out one table";
  u32 words[2];
  // Copying the first eight bytes lets one template check the version and the zero word after it
  // without naming members, which holds for any Table that begins with two 32-bit words.
  std::memcpy(words, table, sizeof words);
  EXPECT_EQ(words[0], version) << name;
  EXPECT_EQ(words[1], 0u) << name;
  // The last entry picks a nearby version that must be refused. For 13 the list is 0, 14,
  // 0xFFFFFFFF and 12; for 1 it is 0, 2, 0xFFFFFFFF and 3. For 2 it gives 3 twice and leaves out
  // 1, since the window and presentation exports answer 1 with a shorter table.
  for (const u32 other : {0u, version + 1, 0xFFFFFFFFu, version == 13 ? 12u : 3u}) {
    EXPECT_EQ(get(other), nullptr) << name << " at version " << other;
  }
}

TEST(NativeGxTables, EachExportAnswersItsVersionWithOneTableAndNullOtherwise) {
  const NativeGxHost host{RENDERER_LIBRARY};
  ASSERT_TRUE(host) << host.error();
  check_export<MorvikNativeGxApi>(host, "morvik_native_gx_get_api", 13);
  check_export<GcWiiNativeSessionApi>(host, "gc_wii_native_session_get_api", 1);
  check_export<GcWiiNativeWindowApi>(host, "gc_wii_native_window_get_api", 2);
  check_export<GcWiiNativeDisplayApi>(host, "gc_wii_native_display_get_api", 1);
  check_export<GcWiiNativeVideoApi>(host, "gc_wii_native_video_get_api", 1);
  check_export<GcWiiNativeResolutionApi>(host, "gc_wii_native_resolution_get_api", 1);
  check_export<GcWiiNativePresentationApi>(host, "gc_wii_native_presentation_get_api", 2);
  check_export<GcWiiNativeRenderApi>(host, "gc_wii_native_render_get_api", 1);
  check_export<GcWiiNativeGuiApi>(host, "gc_wii_native_gui_get_api", 1);
  check_export<GcWiiNativeGuiLayersApi>(host, "gc_wii_native_gui_layers_get_api", 1);
  check_export<GcWiiNativeGuiMaskApi>(host, "gc_wii_native_gui_mask_get_api", 1);
  check_export<GcWiiNativeGuiEffectsApi>(host, "gc_wii_native_gui_effects_get_api", 1);
  check_export<GcWiiNativeGuiProgramApi>(host, "gc_wii_native_gui_program_get_api", 1);
  check_export<GcWiiNativeFrameApi>(host, "gc_wii_native_frame_get_api", 1);
  check_export<GcWiiNativeCaptureApi>(host, "gc_wii_native_capture_get_api", 1);
  check_export<GcWiiNativeOutputApi>(host, "gc_wii_native_output_get_api", 1);
}

TEST(NativeGxTables, MainTableCarriesTheCapabilityWordInPlaceOfSlotEight) {
  const NativeGxHost host{RENDERER_LIBRARY};
  ASSERT_TRUE(host) << host.error();
  const MorvikNativeGxApi* api = host.api();
  ASSERT_NE(api, nullptr);
  u64 word = 0;
  // The offset is 8 bytes for the two leading words plus eight slots of 8 bytes, 72 in all, so
  // slots count from zero and are taken to be 64 bits wide. Inserting or removing a slot before
  // this one moves the word and breaks the check.
  std::memcpy(&word, reinterpret_cast<const u8*>(api) + 8 + 8 * 8, sizeof word);
  EXPECT_EQ(word, 0x302u);
}

TEST(NativeGxTables, PresentationAndWindowVersionOneAreTheShorterTablesOfTheSameFunctions) {
  const NativeGxHost host{RENDERER_LIBRARY};
  ASSERT_TRUE(host) << host.error();
  const auto get = reinterpret_cast<GcWiiNativePresentationGetApiFn>(host.symbol(kGcWiiNativePresentationGetApiName));
  ASSERT_NE(get, nullptr);
  const auto* current = get(2);
  // The getter's return type names the current table whatever version is asked for, so a version 1
  // result has to be cast to the legacy layout before any member is read.
  const auto* legacy = reinterpret_cast<const GcWiiNativeLegacyPresentationApi*>(get(1));
  ASSERT_NE(current, nullptr);
  ASSERT_NE(legacy, nullptr);
  EXPECT_NE(static_cast<const void*>(current), static_cast<const void*>(legacy));
  EXPECT_EQ(legacy->version, 1u);
  // Equal pointers mean that callers of either version reach the same functions, so a change to
  // one of them affects both.
  EXPECT_EQ(legacy->presentation_frame, current->presentation_frame);
  EXPECT_EQ(legacy->presentation_source, current->presentation_source);
  EXPECT_EQ(legacy->presentation_window, current->presentation_window);
  EXPECT_EQ(legacy->presentation_resize, current->presentation_resize);
  EXPECT_EQ(legacy->presentation_read, current->presentation_read);

  // The window export follows the same pattern: version 1 is read through its own legacy type, and
  // its two functions must be those of version 2.
  const auto get_window = reinterpret_cast<GcWiiNativeWindowGetApiFn>(host.symbol(kGcWiiNativeWindowGetApiName));
  ASSERT_NE(get_window, nullptr);
  const auto* window = get_window(2);
  const auto* legacy_window = reinterpret_cast<const GcWiiNativeLegacyWindowApi*>(get_window(1));
  ASSERT_NE(window, nullptr);
  ASSERT_NE(legacy_window, nullptr);
  EXPECT_EQ(legacy_window->version, 1u);
  EXPECT_EQ(legacy_window->window_place, window->window_place);
  EXPECT_EQ(legacy_window->window_frame, window->window_frame);
}

TEST(NativeGxTables, GuiEffectsAndProgramTablesShareTheirMeshCreation) {
  const NativeGxHost host{RENDERER_LIBRARY};
  ASSERT_TRUE(host) << host.error();
  const auto* effects = host.table<GcWiiNativeGuiEffectsApi>();
  const auto* program = host.table<GcWiiNativeGuiProgramApi>();
  ASSERT_NE(effects, nullptr);
  ASSERT_NE(program, nullptr);
  // Both tables must hold the same function, so a mesh is created the same way whichever table the
  // caller took it from.
  EXPECT_EQ(effects->create_gui_mesh, program->create_gui_mesh);
}

}  // namespace
