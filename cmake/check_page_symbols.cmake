# cmake -DNM=<nm> -DOBJECTS=<object|...> -P check_page_symbols.cmake
# Every part of an instruction's meaning that takes a page's environment is inlined into the page: a
# function left out of line that took it would take the addresses of the page's locals, which would then
# live in memory throughout the page. Such a function would be defined in the page objects under a name
# that holds the environment's type. The page functions themselves must be found, so that a reading that
# sees no symbols does not pass.

string(REPLACE "|" ";" objects "${OBJECTS}")
set(pages 0)
set(offenders "")
foreach(object IN LISTS objects)
  execute_process(COMMAND ${NM} -C --defined-only ${object} RESULT_VARIABLE status OUTPUT_VARIABLE listing
                  ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${object}: ${errors}")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    if(line MATCHES " func_[0-9A-F]+_h[0-9A-F]+\\(CPUState\\*\\)$")
      math(EXPR pages "${pages} + 1")
    elseif(line MATCHES "sablon::runtime::Page(Access)?Env<")
      list(APPEND offenders "${line}")
    endif()
  endforeach()
endforeach()

if(pages EQUAL 0)
  message(FATAL_ERROR "the reading found no page function in ${OBJECTS}")
endif()
if(offenders)
  list(JOIN offenders "\n  " text)
  message(FATAL_ERROR "functions out of line that take a page's environment:\n  ${text}")
endif()
message(STATUS "${pages} page functions, none with a function of its environment out of line")
