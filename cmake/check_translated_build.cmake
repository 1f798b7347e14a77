# cmake -DSOURCE=<checkout> -DWORK=<folder> -DTRANSLATE=<sablon-translate> -DPROGRAM=<dol>
#       -DSETTINGS=<initial cache of the tree's compilers and flags> -P check_translated_build.cmake
# A translated program's pages built as scripts/translate builds them, with the compiler and flags of the
# build tree that runs this: the program is translated, a tree of the runtime alone is configured with its
# pages in place, and its page objects are compiled. A page option that this compiler does not take fails
# the compile.

file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${TRANSLATE} ${PROGRAM} ${WORK}/pages RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the program could not be translated:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/build -G Ninja -C ${SETTINGS}
                        "-DSABLON_AREAS=base\;platform\;runtime" -DSABLON_WITH_RENDERER=OFF
                        -DSABLON_GENERATED_PAGES=${WORK}/pages
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the runtime with the translated pages could not be configured:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build --target sablon_translated_pages
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the translated pages did not compile:\n${out}")
endif()
file(REMOVE_RECURSE ${WORK})
