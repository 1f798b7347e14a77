# cmake -DNM=<nm> -DFIXTURE=<library> -DLIBRARIES=<library;...> -P check_thread_end.cmake
# The compiler has a thread_local object's destructor run at its thread's end by registering it through
# __cxa_thread_atexit: each member of a library that needs that name holds such an object.

function(members_registering library out)
  execute_process(COMMAND ${NM} -A -u ${library} RESULT_VARIABLE status OUTPUT_VARIABLE listing
                  ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${library}: ${errors}")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  set(found "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^(.*):[ \t]+U[ \t]+__cxa_thread_atexit$")
      string(REGEX REPLACE "^.*[/\\\\]" "" member "${CMAKE_MATCH_1}")
      list(APPEND found "${member}")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

members_registering("${FIXTURE}" fixture_members)
if(NOT fixture_members)
  message(FATAL_ERROR "the reading found no thread-end destructor in ${FIXTURE}, which holds one")
endif()

set(offenders "")
foreach(library IN LISTS LIBRARIES)
  members_registering("${library}" members)
  list(APPEND offenders ${members})
endforeach()
if(offenders)
  list(JOIN offenders "\n  " text)
  message(FATAL_ERROR "these renderer files keep a thread_local object with a destructor, which on Windows "
                      "runs after its thread's storage is freed:\n  ${text}")
endif()
message(STATUS "no renderer file keeps a thread_local object with a destructor")
