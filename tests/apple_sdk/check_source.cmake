# Runs clang's syntax and type check, with ARC, over one .mm file of the
# macOS platform layer or of its tests, with SDK_DIR standing in for the
# frameworks; SOURCE_DIR and TEST_DIR are the folders its includes are found
# in, and INCLUDES (a list, separated by "|") further folders the tests'
# headers come from.
# Usage: cmake -DCLANGXX=... -DSDK_DIR=... -DSOURCE_DIR=... -DTEST_DIR=...
#              [-DINCLUDES=a|b] -DSOURCE=file.mm -P check_source.cmake

foreach(required CLANGXX SDK_DIR SOURCE_DIR TEST_DIR SOURCE)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "check_source.cmake needs -D${required}=...")
  endif()
endforeach()

set(include_options "")
string(REPLACE "|" ";" includes "${INCLUDES}")
foreach(folder IN LISTS includes)
  list(APPEND include_options -isystem "${folder}")
endforeach()

execute_process(
  COMMAND "${CLANGXX}" -fsyntax-only -x objective-c++ -std=c++20
          -fobjc-arc -fblocks -fobjc-runtime=macosx
          -Wall -Wextra -Werror -Wnullable-to-nonnull-conversion
          -I "${SDK_DIR}" -I "${SOURCE_DIR}" -I "${TEST_DIR}" ${include_options} "${SOURCE}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${SOURCE} does not type-check")
endif()
