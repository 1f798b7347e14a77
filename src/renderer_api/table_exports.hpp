// Which export hands out which table, at which interface version, written once for the library that
// defines the exports and for the host that looks them up by name.
#pragma once

#include <type_traits>

#include "renderer_api/abi.hpp"
#include "renderer_api/frame_api.hpp"
#include "renderer_api/gui_api.hpp"
#include "renderer_api/native_gx_api.hpp"
#include "renderer_api/presentation_api.hpp"
#include "renderer_api/render_api.hpp"
#include "renderer_api/session_api.hpp"
#include "renderer_api/window_api.hpp"

namespace sablon::renderer_api {

// TableExport<Table>: the export's name, the version this build speaks, and the export's type.
template <typename Table>
struct TableExport;

#define MORVIK_NATIVE_GX_TABLE_EXPORT(Table, export_name, table_version, Getter) \
  template <>                                                                    \
  struct TableExport<Table> {                                                    \
    static constexpr const char* name = export_name;                             \
    static constexpr u32 version = table_version;                                \
    using GetApi = Getter;                                                       \
  }

MORVIK_NATIVE_GX_TABLE_EXPORT(MorvikNativeGxApi, kMorvikNativeGxGetApiName, kMorvikNativeGxApiVersion,
                              MorvikNativeGxGetApiFn);
MORVIK_NATIVE_GX_TABLE_EXPORT(GcWiiNativeSessionApi, kGcWiiNativeSessionGetApiName, kGcWiiNativeSessionApiVersion,
                              GcWiiNativeSessionGetApiFn);
MORVIK_NATIVE_GX_TABLE_EXPORT(GcWiiNativeWindowApi, kGcWiiNativeWindowGetApiName, kGcWiiNativeWindowApiVersion,
                              GcWiiNativeWindowGetApiFn);
MORVIK_NATIVE_GX_TABLE_EXPORT(GcWiiNativeLegacyWindowApi, kGcWiiNativeWindowGetApiName,
                              kGcWiiNativeLegacyWindowApiVersion, GcWiiNativeWindowGetApiFn);
MORVIK_NATIVE_GX_TABLE_EXPORT(GcWiiNativeDisplayApi, kGcWiiNativeDisplayGetApiName, kGcWiiNativeDisplayApiVersion,
                              GcWiiNativeDisplayGetApiFn);
MORVIK_NATIVE_GX_TABLE_EXPORT(GcWiiNativeVideoApi, kGcWiiNativeVideoGetApiName, kGcWiiNativeVideoApiVersion,
                              GcWiiNativeVideoGetApiFn);
MORVIK_NATIVE_GX_TABLE_EXPORT(GcWiiNativeResolutionApi, kGcWiiNativeResolutionGetApiName,
                              kGcWiiNativeResolutionApiVersion, GcWiiNativeResolutionGetApiFn);
MORVIK_NATIVE_GX_TABLE_EXPORT(GcWiiNativePresentationApi, kGcWiiNativePresentationGetApiName,
                              kGcWiiNativePresentationApiVersion, GcWiiNativePresentationGetApiFn);
MORVIK_NATIVE_GX_TABLE_EXPORT(GcWiiNativeLegacyPresentationApi, kGcWiiNativePresentationGetApiName,
                              kGcWiiNativeLegacyPresentationApiVersion, GcWiiNativePresentationGetApiFn);
MORVIK_NATIVE_GX_TABLE_EXPORT(GcWiiNativeRenderApi, kGcWiiNativeRenderGetApiName, kGcWiiNativeRenderApiVersion,
                              GcWiiNativeRenderGetApiFn);
MORVIK_NATIVE_GX_TABLE_EXPORT(GcWiiNativeGuiApi, kGcWiiNativeGuiGetApiName, kGcWiiNativeGuiApiVersion,
                              GcWiiNativeGuiGetApiFn);
MORVIK_NATIVE_GX_TABLE_EXPORT(GcWiiNativeGuiLayersApi, kGcWiiNativeGuiLayersGetApiName, kGcWiiNativeGuiLayersApiVersion,
                              GcWiiNativeGuiLayersGetApiFn);
MORVIK_NATIVE_GX_TABLE_EXPORT(GcWiiNativeGuiMaskApi, kGcWiiNativeGuiMaskGetApiName, kGcWiiNativeGuiMaskApiVersion,
                              GcWiiNativeGuiMaskGetApiFn);
MORVIK_NATIVE_GX_TABLE_EXPORT(GcWiiNativeGuiEffectsApi, kGcWiiNativeGuiEffectsGetApiName,
                              kGcWiiNativeGuiEffectsApiVersion, GcWiiNativeGuiEffectsGetApiFn);
MORVIK_NATIVE_GX_TABLE_EXPORT(GcWiiNativeGuiProgramApi, kGcWiiNativeGuiProgramGetApiName,
                              kGcWiiNativeGuiProgramApiVersion, GcWiiNativeGuiProgramGetApiFn);
MORVIK_NATIVE_GX_TABLE_EXPORT(GcWiiNativeFrameApi, kGcWiiNativeFrameGetApiName, kGcWiiNativeFrameApiVersion,
                              GcWiiNativeFrameGetApiFn);
MORVIK_NATIVE_GX_TABLE_EXPORT(GcWiiNativeCaptureApi, kGcWiiNativeCaptureGetApiName, kGcWiiNativeCaptureApiVersion,
                              GcWiiNativeCaptureGetApiFn);
MORVIK_NATIVE_GX_TABLE_EXPORT(GcWiiNativeOutputApi, kGcWiiNativeOutputGetApiName, kGcWiiNativeOutputApiVersion,
                              GcWiiNativeOutputGetApiFn);

#undef MORVIK_NATIVE_GX_TABLE_EXPORT

// Asks a loaded renderer library for one table. `symbol` maps an export's name to its address (or null).
// The result is null when the export is missing, refuses this version, or hands out a table whose
// version word differs; the host must still test each slot it uses for null.
template <typename Table, typename Lookup>
const Table* request_table(Lookup&& symbol) {
  using Export = TableExport<Table>;
  void* const address = symbol(Export::name);
  if (address == nullptr) return nullptr;
  const auto get_api = reinterpret_cast<typename Export::GetApi>(address);
  // The version 1 presentation and window tables are shorter records behind the same exports.
  const Table* const table = reinterpret_cast<const Table*>(get_api(Export::version));
  if (table == nullptr || table->version != Export::version) return nullptr;
  return table;
}

}  // namespace sablon::renderer_api
