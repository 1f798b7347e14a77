# The launcher's own static copy of Dear ImGui: the SDL3 and OpenGL3 back ends, FreeType, 32-bit glyph
# characters and hidden symbols, never linked into one binary with the renderer's copy. The item hooks
# are compiled in; they record only while a test installs a recorder.
if(NOT TARGET sablon_launcher_imgui AND TARGET SDL3::SDL3)
  add_library(sablon_launcher_imgui STATIC
    ${SABLON_IMGUI_DIR}/imgui.cpp ${SABLON_IMGUI_DIR}/imgui_draw.cpp ${SABLON_IMGUI_DIR}/imgui_tables.cpp
    ${SABLON_IMGUI_DIR}/imgui_widgets.cpp
    ${SABLON_IMGUI_DIR}/backends/imgui_impl_sdl3.cpp ${SABLON_IMGUI_DIR}/backends/imgui_impl_opengl3.cpp
    ${SABLON_IMGUI_DIR}/misc/freetype/imgui_freetype.cpp
    ${PROJECT_SOURCE_DIR}/src/launcher/screens/widgets/item_hooks.cpp)
  target_include_directories(sablon_launcher_imgui SYSTEM PUBLIC ${SABLON_IMGUI_DIR} ${SABLON_IMGUI_DIR}/backends)
  target_include_directories(sablon_launcher_imgui PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(sablon_launcher_imgui PUBLIC IMGUI_USE_WCHAR32 IMGUI_ENABLE_FREETYPE
    IMGUI_ENABLE_TEST_ENGINE)
  target_link_libraries(sablon_launcher_imgui PUBLIC SDL3::SDL3 Freetype::Freetype ${CMAKE_DL_LIBS})
  set_target_properties(sablon_launcher_imgui PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endif()
