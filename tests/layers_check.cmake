# Checks the one rule the layers rest on: a leaf (a header whose second line
# begins "// Leaf:") includes nothing of the project, and its sources include
# only leaves, so that every layer may include any leaf without pulling in
# one above it.
#   cmake -DSOURCE_DIR=<src> -P layers_check.cmake
cmake_minimum_required(VERSION 3.25)

file(GLOB_RECURSE headers RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h)
set(leaves "")
foreach(header ${headers})
  file(STRINGS ${SOURCE_DIR}/${header} lines LIMIT_COUNT 2)
  list(GET lines -1 second)
  if(second MATCHES "^// Leaf:")
    list(APPEND leaves ${header})
  endif()
endforeach()
list(LENGTH leaves count)
if(count EQUAL 0)
  message(FATAL_ERROR "no leaf headers found under ${SOURCE_DIR}")
endif()

set(broken "")
foreach(leaf ${leaves})
  string(REGEX REPLACE "\\.h$" "" stem ${leaf})
  foreach(file ${leaf} ${stem}.cpp ${stem}.mm)
    if(NOT EXISTS ${SOURCE_DIR}/${file})
      continue()
    endif()
    file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^#include \"")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
      if(included STREQUAL leaf)
        continue()  # a leaf's source includes its own header
      endif()
      if(file STREQUAL leaf OR NOT included IN_LIST leaves)
        list(APPEND broken "${file} includes ${included}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(broken)
  list(JOIN broken "\n  " text)
  message(FATAL_ERROR "leaves that reach up:\n  ${text}")
endif()
message(STATUS "${count} leaves include nothing above them")
