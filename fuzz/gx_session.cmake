# Drives the renderer library itself, so its corpus replays on the display like the GPU tests.
if(TARGET morvik-native-gx)
  sablon_fuzz_target(gx_session LIBS sablon_test_support sablon_renderer_api SDL3::SDL3)
  target_compile_definitions(fuzz_gx_session PRIVATE RENDERER_LIBRARY="$<TARGET_FILE:morvik-native-gx>")
  add_dependencies(fuzz_gx_session morvik-native-gx)
  set_tests_properties(fuzz_gx_session.corpus PROPERTIES LABELS "fuzz;gpu")
  # One input alone, so that its session is the one still live when the process exits, with shaders
  # still to compile in the driver.
  if(SABLON_FUZZ)
    set(gx_session_args -runs=0)
  endif()
  add_test(NAME fuzz_gx_session.live_at_exit COMMAND fuzz_gx_session ${gx_session_args}
           ${CMAKE_CURRENT_SOURCE_DIR}/corpus/gx_session/session_live_at_exit)
  set_tests_properties(fuzz_gx_session.live_at_exit PROPERTIES LABELS "fuzz;gpu")
endif()
