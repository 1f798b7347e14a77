# Every dependency is found the ordinary way, so a machine that already has them needs none of our scripts.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(ZLIB REQUIRED)
find_package(GTest REQUIRED)

# Debian's mbedTLS ships no CMake package.
find_path(MBEDTLS_INCLUDE_DIR mbedtls/sha1.h REQUIRED)
find_library(MBEDCRYPTO_LIBRARY mbedcrypto REQUIRED)
add_library(sablon_mbedcrypto INTERFACE)
target_include_directories(sablon_mbedcrypto SYSTEM INTERFACE ${MBEDTLS_INCLUDE_DIR})
target_link_libraries(sablon_mbedcrypto INTERFACE ${MBEDCRYPTO_LIBRARY})
add_library(MbedTLS::mbedcrypto ALIAS sablon_mbedcrypto)

# The launcher and the renderer draw with SDL3, FreeType and Dear ImGui; a build with the launcher but
# without the renderer needs only these.
sablon_area_wanted(with_launcher launcher)
if(SABLON_WITH_RENDERER OR with_launcher)
  find_package(PNG REQUIRED)
  find_package(Freetype REQUIRED)
  find_package(SDL3 REQUIRED CONFIG)
  # Dear ImGui is compiled into each deliverable that uses it, from the folder that setup fills.
  set(SABLON_IMGUI_DIR "$ENV{SABLON_IMGUI_DIR}" CACHE PATH "Dear ImGui 1.92 source folder")
  # A value cached when the environment named no folder, or one since gone, is looked up there again.
  if(NOT EXISTS "${SABLON_IMGUI_DIR}/imgui.h" AND EXISTS "$ENV{SABLON_IMGUI_DIR}/imgui.h")
    set_property(CACHE SABLON_IMGUI_DIR PROPERTY VALUE "$ENV{SABLON_IMGUI_DIR}")
  endif()
  if(NOT EXISTS "${SABLON_IMGUI_DIR}/imgui.h")
    message(FATAL_ERROR "Dear ImGui 1.92 sources not found; set SABLON_IMGUI_DIR or run scripts/setup.")
  endif()
  # The back ends rely on the font atlas that grows on demand, which came with 1.92.
  file(STRINGS "${SABLON_IMGUI_DIR}/imgui.h" imgui_version_line REGEX "^#define IMGUI_VERSION +\"")
  string(REGEX REPLACE ".*\"([^\"]*)\".*" "\\1" imgui_version "${imgui_version_line}")
  if(NOT imgui_version MATCHES "^1\\.92(\\.|$)")
    message(FATAL_ERROR "${SABLON_IMGUI_DIR} holds Dear ImGui '${imgui_version}'; Sablon needs a 1.92 release.")
  endif()
endif()

if(SABLON_WITH_RENDERER)
  # Only the renderer uses these.
  find_package(SQLite3 REQUIRED)
  find_package(absl REQUIRED)
  pkg_check_modules(xxhash REQUIRED IMPORTED_TARGET libxxhash)
  pkg_check_modules(zstd REQUIRED IMPORTED_TARGET libzstd)
  find_package(Dawn REQUIRED CONFIG)
  if(WIN32)
    # Windows finds a program's DLLs in its own folder first: SDL3's and Dawn's are copied beside the
    # programs and the renderer library.
    set(sdl3_target SDL3::SDL3)
    if(TARGET SDL3::SDL3-shared)
      set(sdl3_target SDL3::SDL3-shared)
    endif()
    add_custom_target(sablon_runtime_dlls ALL
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${sdl3_target}> $<TARGET_FILE:dawn::webgpu_dawn>
              ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
      VERBATIM)
  endif()
  # SDL loads Xlib itself; test programs on X11 hosts link it too (see sablon_keep_xlib_resident).
  if(NOT WIN32)
    find_package(X11 REQUIRED)
  endif()
  add_library(sablon_imgui STATIC
    ${SABLON_IMGUI_DIR}/imgui.cpp ${SABLON_IMGUI_DIR}/imgui_draw.cpp ${SABLON_IMGUI_DIR}/imgui_tables.cpp
    ${SABLON_IMGUI_DIR}/imgui_widgets.cpp ${SABLON_IMGUI_DIR}/imgui_demo.cpp
    ${SABLON_IMGUI_DIR}/backends/imgui_impl_sdl3.cpp ${SABLON_IMGUI_DIR}/backends/imgui_impl_wgpu.cpp
    ${SABLON_IMGUI_DIR}/backends/imgui_impl_sdlrenderer3.cpp
    ${SABLON_IMGUI_DIR}/misc/freetype/imgui_freetype.cpp
    # ImGui's own settings and log code calls the renderer's file functions over SDL streams.
    ${PROJECT_SOURCE_DIR}/src/renderer/orlith/overlay/imgui_files.cpp)
  target_include_directories(sablon_imgui SYSTEM PUBLIC ${SABLON_IMGUI_DIR} ${SABLON_IMGUI_DIR}/backends)
  target_include_directories(sablon_imgui PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(sablon_imgui PUBLIC IMGUI_IMPL_WEBGPU_BACKEND_DAWN IMGUI_ENABLE_FREETYPE
    IMGUI_DISABLE_DEFAULT_FILE_FUNCTIONS
    "IMGUI_USER_CONFIG=\"${PROJECT_SOURCE_DIR}/src/renderer/orlith/overlay/imgui_user_config.hpp\"")
  target_link_libraries(sablon_imgui PUBLIC SDL3::SDL3 dawn::webgpu_dawn Freetype::Freetype)
  set_target_properties(sablon_imgui PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endif()
