# Cross-building for Windows x86-64 on Debian with mingw-w64 (its POSIX-threads flavour, for std::thread).
# The libraries that Debian does not package for mingw are found under SABLON_MINGW_PREFIX, which setup
# fills; the programs are linked statically and run under Wine through wine-run beside this file.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(SABLON_MINGW_PREFIX "$ENV{SABLON_MINGW_PREFIX}")
if(NOT SABLON_MINGW_PREFIX)
  # Where setup puts them when the environment does not say.
  if(DEFINED ENV{SABLON_CACHE})
    set(SABLON_MINGW_PREFIX "$ENV{SABLON_CACHE}/mingw")
  elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(SABLON_MINGW_PREFIX "$ENV{XDG_CACHE_HOME}/sablon/mingw")
  else()
    set(SABLON_MINGW_PREFIX "$ENV{HOME}/.cache/sablon/mingw")
  endif()
endif()
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${SABLON_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} "${SABLON_MINGW_PREFIX}/lib/pkgconfig:/usr/x86_64-w64-mingw32/lib/pkgconfig")

# The C and C++ runtimes and winpthreads go into each program, so that nothing needs a DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)
set(ZLIB_USE_STATIC_LIBS ON)
