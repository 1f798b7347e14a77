# One CMake target per source folder. A folder's sources are found by pattern, so adding a file to an
# area touches no build file; subfolders that carry their own CMakeLists.txt are targets of their own.

set(SABLON_WARNINGS -Wall -Wextra -Wpedantic -Werror -Wnon-virtual-dtor -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # g++ 12 reports false positives for these on ordinary std::array and span code.
  list(APPEND SABLON_WARNINGS -Wshadow=local -Wno-stringop-overflow -Wno-array-bounds -Wno-maybe-uninitialized)
else()
  # Named constants that document a register's bits are kept even when no code reads them yet.
  list(APPEND SABLON_WARNINGS -Wno-unused-const-variable)
endif()

# True in the sanitizer presets, whose instrumentation makes very large generated functions slow to compile.
string(TOUPPER "${CMAKE_BUILD_TYPE}" _sablon_build_type)
if("${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${_sablon_build_type}}" MATCHES "sanitize")
  set(SABLON_SANITIZED ON)
else()
  set(SABLON_SANITIZED OFF)
endif()

# The options of an optimised page function, per compiler.
#
# GCC: optimiser passes that cost a page function compile time and gain its code nothing. Points-to analysis
# has nothing to find in a page: guest memory is told apart from the state by its type, and the state
# pointer is restrict. Vectorising finds little beyond pairs of neighbouring stores, and the pages ran no
# slower without it. RTL global common subexpressions and backward jump threading past four blocks find
# little that the tree passes left (a percent or two of speed at most), and each costs a page dense in
# memory accesses about a tenth of its compile time. Loop-invariant motion stays on: it keeps the guest
# registers that a loop writes in host registers and stores them at the loop's exits, since every slow way
# of an access leaves the page (page_support.hpp) and nothing else in a loop's body can reach them behind
# the compiler's back. Measured on the guest-code benchmark: xxHash about a tenth faster with it, the
# sort and PNG a few percent, and the bit-wise CRC loop of the benchmark's own hashing a fifth slower.
# Live-range shrinkage reorders each block's instructions before register allocation, to shorten the time
# each value is live. Measured on the guest-code benchmark, wall time: the gradient noise 6 to 7 % faster
# (its long blocks of floating-point arithmetic, the same instructions in another order), the sort about 2 %
# and the calls across pages 2 to 9 % (the same instructions; the figure moves from run to run); the
# benchmark's own LZ77 4 to 6 % slower, one of its loops' registers coming out on the stack (6 % more
# instructions). It adds up to a seventh to a page's compile time.
# Each function of a page starts on a 64-byte line, so that where its hot loops fall within the lines does
# not depend on how long the code linked before it is. Measured on the guest-code benchmark, whole runs:
# with the page functions where the link put them (16-byte starts), a change of 30 bytes in a function
# linked early moved the sort's partition page by 32 bytes and the sort from 1.49-1.52 to 1.45-1.49 times
# qemu-ppc; on 64-byte starts it ran 1.49-1.52 again, the rest within the noise of the runs but the
# benchmark's own LZ77 (1.80-1.87 against 1.84-1.92 times qemu-ppc). It costs some 30 bytes a function.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(SABLON_PAGE_OPTIONS -fno-tree-pta -fno-tree-vectorize -fno-gcse --param=max-fsm-thread-length=4
                          -flive-range-shrinkage -falign-functions=64)
else()
  # Clang takes none of GCC's pass options; its vectorisers are left off for the same reason as GCC's.
  set(SABLON_PAGE_OPTIONS -fno-vectorize -fno-slp-vectorize)
endif()

# The processor the optimised pages are compiled for. Pages are compiled on the machine that runs them (by
# scripts/translate), so that they may use its instructions: "host" takes x86-64-v3 where this machine's
# processor has it and the compiler builds for this machine, else the baseline; "x86-64-v3" and
# "baseline" choose. A program refuses at start to run pages on a processor without what they were
# compiled for (overlay_module.hpp). The rest of the program stays at the baseline.
# Measured on the guest-code benchmark against baseline pages, wall time: the gradient noise 9 % faster,
# the benchmark's own LZ77 2 to 3 %, the rest within the noise of the runs.
set(SABLON_PAGE_PROCESSOR host CACHE STRING "Processor of the translated pages: host, x86-64-v3 or baseline")
set_property(CACHE SABLON_PAGE_PROCESSOR PROPERTY STRINGS host x86-64-v3 baseline)
set(_sablon_page_processor ${SABLON_PAGE_PROCESSOR})
if(_sablon_page_processor STREQUAL "host")
  set(_sablon_page_processor baseline)
  if(NOT CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
    if(NOT DEFINED SABLON_HOST_HAS_X86_64_V3)
      file(WRITE ${CMAKE_BINARY_DIR}/CMakeFiles/processor_level.c
           "int main(void) { __builtin_cpu_init(); return __builtin_cpu_supports(\"x86-64-v3\") ? 0 : 1; }\n")
      try_run(_sablon_v3_run _sablon_v3_built ${CMAKE_BINARY_DIR}/CMakeFiles/processor_level
              ${CMAKE_BINARY_DIR}/CMakeFiles/processor_level.c)
      if(_sablon_v3_built AND "${_sablon_v3_run}" STREQUAL "0")
        set(SABLON_HOST_HAS_X86_64_V3 ON CACHE INTERNAL "")
      else()
        set(SABLON_HOST_HAS_X86_64_V3 OFF CACHE INTERNAL "")
      endif()
    endif()
    if(SABLON_HOST_HAS_X86_64_V3)
      set(_sablon_page_processor x86-64-v3)
    endif()
  endif()
elseif(NOT _sablon_page_processor MATCHES "^(x86-64-v3|baseline)$")
  message(FATAL_ERROR "SABLON_PAGE_PROCESSOR is host, x86-64-v3 or baseline, not ${SABLON_PAGE_PROCESSOR}")
endif()
# The processor that the pages of this tree are compiled for (the sanitizer builds' unoptimised pages take
# no page options).
if(SABLON_SANITIZED)
  set(_sablon_page_processor baseline)
endif()
set(SABLON_PAGE_PROCESSOR_USED ${_sablon_page_processor})
if(_sablon_page_processor STREQUAL "x86-64-v3")
  list(APPEND SABLON_PAGE_OPTIONS -march=x86-64-v3)
endif()
message(STATUS "Translated pages are compiled for the ${_sablon_page_processor} processor")

# Profile-guided pages: "instrument" compiles the pages to count the paths they take, and a program built
# with them writes its counts into SABLON_PAGE_PROFILE_DIR (an absolute folder, never the working one)
# when it ends; "use" compiles them with the counts found there, hot paths first and the rest kept as they
# are (a function the training never ran is not squeezed for size). Counts that do not fit a page (other
# pages, another compiler) are dropped by the compiler with a warning, and so is a damaged file: a profile
# never fails a build. scripts/translate keeps one profile per title and page set. GCC only.
set(SABLON_PAGE_PROFILE off CACHE STRING "Profile of the translated pages: off, instrument or use")
set_property(CACHE SABLON_PAGE_PROFILE PROPERTY STRINGS off instrument use)
set(SABLON_PAGE_PROFILE_DIR "" CACHE PATH "Folder of the translated pages' profile counts")
set(SABLON_PAGE_PROFILE_OPTIONS)
set(SABLON_PAGE_PROFILE_LINK)
if(NOT SABLON_PAGE_PROFILE MATCHES "^(off|instrument|use)$")
  message(FATAL_ERROR "SABLON_PAGE_PROFILE is off, instrument or use, not ${SABLON_PAGE_PROFILE}")
elseif(NOT SABLON_PAGE_PROFILE STREQUAL "off")
  if(SABLON_SANITIZED OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(WARNING "Profile-guided pages are built with GCC in an optimised build only; "
                    "these pages are built without a profile.")
  elseif(NOT IS_ABSOLUTE "${SABLON_PAGE_PROFILE_DIR}")
    message(FATAL_ERROR "SABLON_PAGE_PROFILE_DIR must be an absolute folder, not \"${SABLON_PAGE_PROFILE_DIR}\"")
  elseif(SABLON_PAGE_PROFILE STREQUAL "instrument")
    # Counted from one thread, the guest processor's; the object's path below the build folder names its
    # counts, so that another build folder of the same pages finds them.
    set(SABLON_PAGE_PROFILE_OPTIONS -fprofile-generate=${SABLON_PAGE_PROFILE_DIR}
                                    -fprofile-prefix-path=${CMAKE_BINARY_DIR} -fprofile-update=single)
    set(SABLON_PAGE_PROFILE_LINK -fprofile-generate)
  else()
    # Without the tracer's tail duplication, which the profile switches on: with it the benchmark's
    # gradient noise ran 13 % slower than without a profile; without it every workload gains (the
    # benchmark trained on itself: its LZ77 26 %, its calls across pages 12 %, the rest 1 to 6 %).
    set(SABLON_PAGE_PROFILE_OPTIONS -fprofile-use=${SABLON_PAGE_PROFILE_DIR} -fprofile-prefix-path=${CMAKE_BINARY_DIR}
                                    -fprofile-partial-training -fno-tracer -Wno-error)
  endif()
endif()
if(SABLON_PAGE_PROFILE_OPTIONS)
  message(STATUS "Translated pages: profile ${SABLON_PAGE_PROFILE} in ${SABLON_PAGE_PROFILE_DIR}")
endif()

# sablon_page_profile_link(TARGET SCOPE): the program or library that takes instrumented pages in links
# the counting runtime, which writes the counts when the program ends.
function(sablon_page_profile_link target scope)
  if(SABLON_PAGE_PROFILE_LINK)
    target_link_options(${target} ${scope} ${SABLON_PAGE_PROFILE_LINK})
  endif()
endfunction()

# A translated page is the largest function the compiler meets. Under the sanitizers, unoptimised, one of
# the random programs' pages alone takes up to 6 GiB to compile (with either sanitizer alone, a little
# over 1 GiB), and each further page in the same file adds some 0.2 to 0.4 GiB: the random float
# program's 25 pages in one file took 14.4 GiB and ten minutes. Optimised, a page takes under half a GiB.
# A program's pages are therefore compiled in parts (see SABLON_PAGE_PARTS), at most 6.7 GiB each under
# the sanitizers, in a pool of their own: each compile is given about 9 GiB, room for itself and for
# ordinary compiles of about a GiB beside it, so that two run at once on a 24 GB machine of 8 processors;
# optimised, about 2 GiB.
cmake_host_system_information(RESULT _sablon_memory_mib QUERY TOTAL_PHYSICAL_MEMORY)
if(SABLON_SANITIZED)
  math(EXPR _sablon_page_jobs "${_sablon_memory_mib} / 9000")
else()
  math(EXPR _sablon_page_jobs "${_sablon_memory_mib} / 2000")
endif()
if(_sablon_page_jobs LESS 1)
  set(_sablon_page_jobs 1)
endif()
set_property(GLOBAL APPEND PROPERTY JOB_POOLS sablon_pages=${_sablon_page_jobs})

# A program's translated pages are compiled in this many files, each including a share of its page files
# balanced by size (sablon-translate --parts). The random float program's 25 large pages go one or two
# to a part; each part costs under a second more for its headers, and one with no page nothing.
set(SABLON_PAGE_PARTS 16)

# sablon_page_parts(VAR FOLDER): the part files that sablon-translate --parts ${SABLON_PAGE_PARTS} writes
# into FOLDER, for the translating command's outputs.
function(sablon_page_parts out folder)
  math(EXPR last "${SABLON_PAGE_PARTS} - 1")
  set(files)
  foreach(k RANGE ${last})
    list(APPEND files ${folder}/overlay_part_${k}.cpp)
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# sablon_page_options(TARGET): a target of translated pages compiled as pages are, with this compiler's
# page options in optimised builds, and unoptimised under the sanitizers, where instrumenting their large
# functions would take many minutes; in the pool of page compiles (below).
function(sablon_page_options target)
  set_target_properties(${target} PROPERTIES JOB_POOL_COMPILE sablon_pages)
  if(SABLON_SANITIZED)
    target_compile_options(${target} PRIVATE -O0)
  else()
    target_compile_options(${target} PRIVATE ${SABLON_PAGE_OPTIONS} ${SABLON_PAGE_PROFILE_OPTIONS})
  endif()
endfunction()

# Translated pages written at build time into `folder`, built into `target`: optimised in plain builds,
# compiled unoptimised under the sanitizers, where instrumenting their large functions would take many
# minutes.
function(sablon_generated_pages target folder)
  set(pages ${target}_pages)
  sablon_page_parts(parts ${folder})
  add_library(${pages} OBJECT ${parts})
  target_include_directories(${pages} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${pages} PRIVATE sablon_platform sablon_base)
  sablon_apply_flags(${pages})
  sablon_page_options(${pages})
  if(NOT SABLON_SANITIZED)
    # The optimised pages keep their locals in host registers only while no function that takes their
    # environment stays out of line (see the script).
    add_test(NAME ${target}.PagesKeepNoFunctionOfTheirEnvironmentOutOfLine
             COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} "-DOBJECTS=$<JOIN:$<TARGET_OBJECTS:${pages}>,|>"
                     -P ${PROJECT_SOURCE_DIR}/cmake/check_page_symbols.cmake)
  endif()
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:${pages}>)
  sablon_page_profile_link(${target} PRIVATE)
endfunction()

function(sablon_collect_sources out dir)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c ${dir}/*.hpp)
  file(GLOB_RECURSE nested CONFIGURE_DEPENDS ${dir}/*/CMakeLists.txt)
  foreach(list_file IN LISTS nested)
    get_filename_component(sub ${list_file} DIRECTORY)
    list(FILTER all EXCLUDE REGEX "^${sub}/")
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# Where file names are UTF-16, the product's sources are compiled with a header that refuses narrow text
# made into a path other than through the platform layer (see cmake/no_narrow_paths.hpp): the compiler
# names every such crossing. It costs nothing at run time and changes no generated code.
if(WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  option(SABLON_NO_NARROW_PATHS "Refuse narrow text made into a path in the product's sources" ON)
endif()

function(sablon_apply_flags target)
  target_compile_options(${target} PRIVATE ${SABLON_WARNINGS} -ffp-contract=off)
  get_target_property(folder ${target} SOURCE_DIR)
  if(SABLON_NO_NARROW_PATHS AND folder MATCHES "^${PROJECT_SOURCE_DIR}/src(/|$)")
    target_compile_options(${target} PRIVATE
      $<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${PROJECT_SOURCE_DIR}/cmake/no_narrow_paths.hpp>)
  endif()
endfunction()

# sablon_library(NAME DEPS ... [EXCLUDE file ...]): a static library made of this folder's sources.
function(sablon_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
  sablon_collect_sources(sources ${CMAKE_CURRENT_SOURCE_DIR})
  list(FILTER sources INCLUDE REGEX "\\.(c|cpp)$")
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    sablon_apply_flags(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# Embeds every .wgsl file of the folder as a string constant in a generated header named after the file.
function(sablon_embed_shaders target)
  file(GLOB_RECURSE shaders CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.wgsl)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/embedded)
  foreach(shader IN LISTS shaders)
    get_filename_component(stem ${shader} NAME_WE)
    set(header ${out_dir}/${stem}_wgsl.hpp)
    add_custom_command(OUTPUT ${header}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${shader} -DOUTPUT=${header} -DNAME=${stem} -P ${PROJECT_SOURCE_DIR}/cmake/EmbedText.cmake
      DEPENDS ${shader} ${PROJECT_SOURCE_DIR}/cmake/EmbedText.cmake)
    list(APPEND headers ${header})
  endforeach()
  if(headers)
    target_sources(${target} PRIVATE ${headers})
    target_include_directories(${target} PUBLIC ${out_dir})
  endif()
endfunction()

# SDL loads Xlib with its video subsystem and unloads it on quit; caches that only Xlib's own static data
# still points to would then look like leaks. Test and benchmark programs link it to keep it resident.
function(sablon_keep_xlib_resident target)
  if(TARGET X11::X11)
    target_link_libraries(${target} PRIVATE -Wl,--no-as-needed X11::X11 -Wl,--as-needed)
  endif()
endfunction()

# sablon_test(NAME LIBS ... [LABELS ...]): one GoogleTest binary of this folder's *_test.cpp files.
function(sablon_test name)
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS" ${ARGN})
  sablon_collect_sources(sources ${CMAKE_CURRENT_SOURCE_DIR})
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} sablon_test_support GTest::gtest GTest::gmock sablon_test_main)
  sablon_apply_flags(${name})
  sablon_keep_xlib_resident(${name})
  # Linux test programs start through cmake/test-program, which can start them from a copy of the
  # programs' folder (the Windows build's emulator does the same): concurrent groups of display tests
  # each keep their own files beside the program.
  if(NOT CMAKE_CROSSCOMPILING)
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/cmake/test-program)
  endif()
  # A folder may name a lock (SABLON_TEST_LOCK) that its tests hold while they run, for files they all share.
  if(SABLON_TEST_LOCK)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES RESOURCE_LOCK
                         ${SABLON_TEST_LOCK})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
  endif()
  # Labels go on the folder, which holds this one test program: a list survives there intact.
  if(ARG_LABELS)
    set_property(DIRECTORY APPEND PROPERTY LABELS ${ARG_LABELS})
  endif()
endfunction()

# A build for a host that the code does not yet fully reach (Windows) names the folders of src/ and tests/
# that it builds; empty builds them all.
set(SABLON_AREAS "" CACHE STRING "Folders of src/ and tests/ to build (empty: all)")
# Of those, the folders of tests/ whose tests run there (empty: the same list).
set(SABLON_TEST_AREAS "" CACHE STRING "Folders of tests/ to build (empty: SABLON_AREAS)")
# And the folders of benchmarks/, when that is built.
set(SABLON_BENCHMARK_AREAS "" CACHE STRING "Folders of benchmarks/ to build (empty: all)")

# True when the top-level folder `name` (benchmarks, fuzz) is built.
function(sablon_area_wanted out name)
  if(NOT SABLON_AREAS OR name IN_LIST SABLON_AREAS)
    set(${out} ON PARENT_SCOPE)
  else()
    set(${out} OFF PARENT_SCOPE)
  endif()
endfunction()

# Adds every immediate subfolder of the current folder that holds a CMakeLists.txt.
function(sablon_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  set(wanted ${SABLON_AREAS})
  if(SABLON_TEST_AREAS AND CMAKE_CURRENT_SOURCE_DIR STREQUAL "${PROJECT_SOURCE_DIR}/tests")
    set(wanted ${SABLON_TEST_AREAS})
  endif()
  set(filtered OFF)
  if(wanted AND CMAKE_CURRENT_SOURCE_DIR MATCHES "^${PROJECT_SOURCE_DIR}/(src|tests)$")
    set(filtered ON)
  endif()
  if(SABLON_BENCHMARK_AREAS AND CMAKE_CURRENT_SOURCE_DIR STREQUAL "${PROJECT_SOURCE_DIR}/benchmarks")
    set(wanted ${SABLON_BENCHMARK_AREAS})
    set(filtered ON)
  endif()
  # A test area may be named down to one of its subfolders ("launcher/ini"): then tests/launcher is added
  # with only the subfolders named.
  file(RELATIVE_PATH here ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  if(SABLON_TEST_AREAS AND CMAKE_CURRENT_SOURCE_DIR MATCHES "^${PROJECT_SOURCE_DIR}/tests/[^/]+$")
    set(named ${SABLON_TEST_AREAS})
    list(FILTER named INCLUDE REGEX "^${here}/")
    if(named)
      list(TRANSFORM named REPLACE "^${here}/" "")
      set(wanted ${named})
      set(filtered ON)
    endif()
  endif()
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      get_filename_component(area ${child} NAME)
      if(filtered AND NOT area IN_LIST wanted)
        set(partly ${wanted})
        list(FILTER partly INCLUDE REGEX "^${area}/")
        if(NOT partly)
          continue()
        endif()
      endif()
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
