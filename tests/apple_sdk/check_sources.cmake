# Runs clang's syntax and type check, with ARC, over every .mm file under
# SOURCE_DIR/platform/apple and TEST_DIR/platform/apple, with SDK_DIR standing
# in for the frameworks; INCLUDES (a list, separated by "|") are further
# folders the tests' headers come from. Files are found at run time, so a new
# one is checked without reconfiguring.
# Usage: cmake -DCLANGXX=... -DSDK_DIR=... -DSOURCE_DIR=... -DTEST_DIR=...
#              [-DINCLUDES=a|b] -P check_sources.cmake

foreach(required CLANGXX SDK_DIR SOURCE_DIR TEST_DIR)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "check_sources.cmake needs -D${required}=...")
  endif()
endforeach()

file(GLOB_RECURSE sources "${SOURCE_DIR}/platform/apple/*.mm")
file(GLOB_RECURSE tests "${TEST_DIR}/platform/apple/*.mm")
if(NOT sources OR NOT tests)
  message(FATAL_ERROR "no .mm files under platform/apple in ${SOURCE_DIR} or ${TEST_DIR}")
endif()

set(include_options "")
string(REPLACE "|" ";" includes "${INCLUDES}")
foreach(folder IN LISTS includes)
  list(APPEND include_options -isystem "${folder}")
endforeach()

set(failed "")
foreach(source IN LISTS sources tests)
  execute_process(
    COMMAND "${CLANGXX}" -fsyntax-only -x objective-c++ -std=c++20
            -fobjc-arc -fblocks -fobjc-runtime=macosx
            -Wall -Wextra -Werror -Wnullable-to-nonnull-conversion
            -I "${SDK_DIR}" -I "${SOURCE_DIR}" -I "${TEST_DIR}" ${include_options} "${source}"
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    list(APPEND failed "${source}")
  endif()
endforeach()

list(LENGTH sources checked_sources)
list(LENGTH tests checked_tests)
if(failed)
  list(JOIN failed "\n  " names)
  message(FATAL_ERROR "these sources do not type-check:\n  ${names}")
endif()
message(STATUS "${checked_sources} Objective-C++ sources and ${checked_tests} tests type-check")
