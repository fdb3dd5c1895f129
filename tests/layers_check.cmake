# Checks the rules the layers rest on: a leaf (a header whose second line
# begins "// Leaf:") includes nothing of the project, and its sources include
# only leaves, so that every layer may include any leaf without pulling in
# one above it; and no folder reaches a folder it must not: the store no job,
# name or send, the platform services no store, job or name, sending no
# store.
#   cmake -DSOURCE_DIR=<src> -P layers_check.cmake
cmake_minimum_required(VERSION 3.25)

# Stops with the broken includes found, under the heading, if there are any.
function(fail_on broken heading)
  if(broken)
    list(JOIN broken "\n  " text)
    message(FATAL_ERROR "${heading}:\n  ${text}")
  endif()
endfunction()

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

fail_on("${broken}" "leaves that reach up")
message(STATUS "${count} leaves include nothing above them")

# A folder and the folders its files may not include from.
set(forbidden_store jobs contacts sending)
set(forbidden_platform store jobs contacts)
set(forbidden_sending store)
foreach(folder store platform sending)
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
    ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.mm)
  foreach(file ${files})
    file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^#include \"")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([^/\"]+)/.*" "\\1" reached "${line}")
      if(reached IN_LIST forbidden_${folder})
        list(APPEND broken "${file} includes from ${reached}/")
      endif()
    endforeach()
  endforeach()
endforeach()
fail_on("${broken}" "folders that reach where they must not")
message(STATUS "no folder reaches where it must not")
