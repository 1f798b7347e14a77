// A host finds each table by export name and version; a fake library stands in for the loaded one.
#include "renderer_api/table_exports.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {

using sablon::renderer_api::request_table;

// The counter makes the call visible: the first call through the table returns 1. The test's
// expected value holds only while nothing else calls draw before it.
u32 draws = 0;
u32 draw(const GcWiiNativeDraw*) { return ++draws; }

// The tables have static storage, so the tests can compare addresses and show that the very table
// exported comes back, not a copy.
constexpr GcWiiNativeRenderApi kRender = {.version = 1, .draw_native_mesh = draw};
constexpr GcWiiNativePresentationApi kPresentation = {.version = 2};
constexpr GcWiiNativeLegacyPresentationApi kLegacyPresentation = {.version = 1};
constexpr GcWiiNativeFrameApi kWrongVersionWord = {.version = 7};

const GcWiiNativeRenderApi* render_get_api(u32 version) { return version == 1 ? &kRender : nullptr; }
// One export serves two table types, but its signature can name only one. The version 1 table is
// therefore cast on return, and the caller has to treat the pointer as the type that belongs to
// the version it asked for.
const GcWiiNativePresentationApi* presentation_get_api(u32 version) {
  if (version == 2) return &kPresentation;
  if (version == 1) return reinterpret_cast<const GcWiiNativePresentationApi*>(&kLegacyPresentation);
  return nullptr;
}
// It accepts any version yet returns a table whose version word is 7, so only a look at the word
// itself can reject it.
const GcWiiNativeFrameApi* frame_get_api(u32) { return &kWrongVersionWord; }
const MorvikNativeGxApi* main_get_api(u32) { return nullptr; }

// This is a callable from name to address, the form in which request_table takes its symbol
// lookup. An unknown name gives null.
struct FakeLibrary {
  std::map<std::string, void*> exports = {
      {"gc_wii_native_render_get_api", reinterpret_cast<void*>(&render_get_api)},
      {"gc_wii_native_presentation_get_api", reinterpret_cast<void*>(&presentation_get_api)},
      {"gc_wii_native_frame_get_api", reinterpret_cast<void*>(&frame_get_api)},
      {"morvik_native_gx_get_api", reinterpret_cast<void*>(&main_get_api)},
  };
  void* operator()(const char* name) const {
    const auto found = exports.find(name);
    return found == exports.end() ? nullptr : found->second;
  }
};

TEST(RendererTableExports, AHostGetsEachTableByNameAndVersion) {
  const FakeLibrary library;
  const GcWiiNativeRenderApi* render = request_table<GcWiiNativeRenderApi>(library);
  // ASSERT stops the test here, since the next line calls through the pointer.
  ASSERT_EQ(render, &kRender);
  EXPECT_EQ(render->draw_native_mesh(nullptr), 1u);

  EXPECT_EQ(request_table<GcWiiNativePresentationApi>(library), &kPresentation);
  EXPECT_EQ(request_table<GcWiiNativeLegacyPresentationApi>(library), &kLegacyPresentation);
}

TEST(RendererTableExports, MissingRefusedOrMislabelledTablesGiveNull) {
  const FakeLibrary library;
  EXPECT_EQ(request_table<GcWiiNativeGuiApi>(library), nullptr);    // no such export
  EXPECT_EQ(request_table<MorvikNativeGxApi>(library), nullptr);    // the export refuses the version
  EXPECT_EQ(request_table<GcWiiNativeFrameApi>(library), nullptr);  // the table claims another version
}

}  // namespace
