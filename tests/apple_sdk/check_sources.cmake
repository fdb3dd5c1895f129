# Runs clang's syntax and type check, with ARC, over every .mm file under
# SOURCE_DIR/platform/apple, with SDK_DIR standing in for the frameworks.
# Files are found at run time, so a new one is checked without reconfiguring.
# Usage: cmake -DCLANGXX=... -DSDK_DIR=... -DSOURCE_DIR=... -P check_sources.cmake

foreach(required CLANGXX SDK_DIR SOURCE_DIR)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "check_sources.cmake needs -D${required}=...")
  endif()
endforeach()

file(GLOB_RECURSE sources "${SOURCE_DIR}/platform/apple/*.mm")
if(NOT sources)
  message(FATAL_ERROR "no .mm files under ${SOURCE_DIR}/platform/apple")
endif()

set(failed "")
foreach(source IN LISTS sources)
  execute_process(
    COMMAND "${CLANGXX}" -fsyntax-only -x objective-c++ -std=c++20
            -fobjc-arc -fblocks -fobjc-runtime=macosx
            -Wall -Wextra -Werror -Wnullable-to-nonnull-conversion
            -I "${SDK_DIR}" -I "${SOURCE_DIR}" "${source}"
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    list(APPEND failed "${source}")
  endif()
endforeach()

list(LENGTH sources checked)
if(failed)
  list(JOIN failed "\n  " names)
  message(FATAL_ERROR "these sources do not type-check:\n  ${names}")
endif()
message(STATUS "${checked} Objective-C++ sources type-check")
