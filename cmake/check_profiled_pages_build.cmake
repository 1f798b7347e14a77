# cmake -DSOURCE=<checkout> -DWORK=<folder> -DTRANSLATE=<sablon-translate> -DPROGRAM=<dol>
#       -DSETTINGS=<initial cache of the tree's compilers and flags> -DCXX=<compiler>
#       -P check_profiled_pages_build.cmake
# Pages built with a profile that does not fit them still build, with a warning for each count file: one
# damaged, one cut short, one of other code, and pages without any. The program is translated, a tree of the
# runtime alone is configured to count its pages (which names their count files), then to use the counts
# written here.

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what}:\n${out}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
set(counts ${WORK}/counts)
run("the program could not be translated" ${TRANSLATE} ${PROGRAM} ${WORK}/pages)
function(configure what mode)
  run("${what}" ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/build -G Ninja -C ${SETTINGS}
      "-DSABLON_AREAS=base\;platform\;runtime" -DSABLON_WITH_RENDERER=OFF -DSABLON_GENERATED_PAGES=${WORK}/pages
      -DSABLON_PAGE_PROFILE=${mode} -DSABLON_PAGE_PROFILE_DIR=${counts})
endfunction()
configure("the counting pages could not be configured" instrument)
run("the counting pages did not compile" ${CMAKE_COMMAND} --build ${WORK}/build --target sablon_translated_pages)

# Counts of other code, from a program of this compiler.
file(WRITE ${WORK}/other/other.cpp "int main(int argc, char**) { return argc > 5 ? 1 : 0; }\n")
run("the other program did not build" ${CXX} -O2 -fprofile-generate=${WORK}/other -o ${WORK}/other/other
    ${WORK}/other/other.cpp)
run("the other program did not run" ${WORK}/other/other)
file(GLOB_RECURSE other_counts ${WORK}/other/*.gcda)

# A page object's counts are named by its path below the build folder.
file(GLOB_RECURSE objects RELATIVE ${WORK}/build ${WORK}/build/src/runtime/CMakeFiles/sablon_translated_pages.dir/*.o)
list(LENGTH objects pages)
if(pages LESS 4)
  message(FATAL_ERROR "the counting build left ${pages} page objects: ${objects}")
endif()
list(SORT objects)
foreach(k RANGE 2)
  list(GET objects ${k} object)
  string(REPLACE "/" "#" name "${object}")
  string(REGEX REPLACE "\\.o$" ".gcda" name "${name}")
  if(k EQUAL 0)
    file(WRITE ${counts}/${name} "not counts\n")
  elseif(k EQUAL 1)
    execute_process(COMMAND head -c 40 ${other_counts} OUTPUT_FILE ${counts}/${name})
  else()
    file(COPY_FILE ${other_counts} ${counts}/${name})
  endif()
endforeach()

configure("the pages could not be configured to use the counts" use)
run("pages with counts that do not fit them did not build" ${CMAKE_COMMAND} --build ${WORK}/build
    --target sablon_translated_pages)
foreach(expected "not a gcov data file" "profile count data file not found")
  string(FIND "${out}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the build said nothing of \"${expected}\":\n${out}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
