# Checks the ICU symbols that the text code compiled as for macOS's own ICU
# (renaming disabled, C API only) needs: each must be one of the functions
# macOS's libicucore exports unversioned on every supported system (docs/developing.md,
# "ICU from the system"), and none may carry a version suffix.
# Usage: cmake -DNM=nm -DOBJECTS=a.o|b.o -P icu_symbols_check.cmake
cmake_minimum_required(VERSION 3.25)

set(exported
  u_charType u_getIntPropertyValue
  ubrk_close ubrk_next ubrk_open ubrk_setUText
  utext_close utext_openUTF8)

string(REPLACE "|" ";" objects "${OBJECTS}")
set(needed "")
foreach(object IN LISTS objects)
  execute_process(COMMAND ${NM} -u "${object}" OUTPUT_VARIABLE undefined RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} -u ${object} failed")
  endif()
  string(REGEX MATCHALL "[A-Za-z0-9_]+" words "${undefined}")
  foreach(symbol IN LISTS words)
    # Mach-O names carry a leading underscore; ICU's C names start u_, ubrk_,
    # utext_, utf8_ and the like, its C++ names hold "icu".
    string(REGEX REPLACE "^_(u)" "\\1" symbol "${symbol}")
    if(symbol MATCHES "^(u[a-z0-9]*_)|icu")
      list(APPEND needed ${symbol})
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES needed)
list(SORT needed)
list(JOIN needed " " shown)
message(STATUS "ICU functions the text code needs: ${shown}")

set(strays "")
foreach(symbol IN LISTS needed)
  if(NOT symbol IN_LIST exported)
    list(APPEND strays ${symbol})
  endif()
endforeach()
if(strays)
  list(JOIN strays " " strays)
  message(FATAL_ERROR "not among libicucore's unversioned C functions: ${strays}")
endif()
if(NOT needed)
  message(FATAL_ERROR "no ICU symbol found in ${OBJECTS}: the check sees nothing")
endif()
