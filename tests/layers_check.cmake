# Checks the rules the layers rest on: a leaf (a header whose second line
# begins "// Leaf:") includes nothing of the project, and its sources include
# only leaves, so that every layer may include any leaf without pulling in
# one above it; and every other file includes, beyond leaves and its own
# part of src/, only what its part's rule below allows, so that an include
# no rule names fails here until one does.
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

# The part of src/ a file or an include belongs to: its top folder, but in
# app/, whose files stand in several layers, the file's own name without
# its extension (app/entry for app/entry.h and app/entry.cpp), and in
# platform/ the folder of each platform's implementations apart from the
# services' headers (platform/linux); main for main.cpp.
function(part_of file out)
  if(file MATCHES "^app/([^/]+)\\.[a-z]+$")
    set(part app/${CMAKE_MATCH_1})
  elseif(file MATCHES "^(platform/[^/]+)/")
    set(part ${CMAKE_MATCH_1})
  elseif(file MATCHES "^([^/]+)/")
    set(part ${CMAKE_MATCH_1})
  else()
    string(REGEX REPLACE "\\.[a-z]+$" "" part ${file})
  endif()
  set(${out} ${part} PARENT_SCOPE)
endfunction()

# Each part and what its files may include beyond leaves and their own part:
# parts, or single files where a part may reach only one file of another.
# Includes point down, from the top through the handlers and the subsystems
# to the platform services.
set(allowed_main
  app/entry)                # the top hands the arguments to the dispatch
set(allowed_app/entry
  app/check                 # dispatches to the check job by its name
  jobs)                     # and to every other job by its name
set(allowed_app/check
  store                     # reports the state of the store it opens
  platform)                 # probes the sending permission
set(allowed_app/request_checks
  store/page_cursor.h)      # page() reads the request's "page" as the store's cursor
set(allowed_jobs
  app/request_checks        # checks its request's fields before the store opens
  contacts                  # threads and recent name the people
  platform                  # read finds attachments under the home
  sending                   # send hands the text to Messages
  store                     # every job reads the store
  text)                     # read takes each message's words from its store values
set(allowed_store
  platform)                 # finds the store under the home
set(allowed_contacts
  platform)                 # looks names up in the person's contacts
set(allowed_sending
  platform)                 # runs the handlers through the script runner
set(allowed_text "")        # leaves only: words reads the store's values, a leaf
set(allowed_platform "")    # the services' headers rest on leaves alone
set(allowed_platform/linux
  platform)                 # implements the services; the peer and contacts find the home
set(allowed_platform/apple
  platform)                 # implements the services on macOS

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.mm)
set(unruled "")
set(broken "")
foreach(file ${files})
  # Leaves and their sources: held to leaves above.
  string(REGEX REPLACE "\\.[a-z]+$" ".h" header ${file})
  if(header IN_LIST leaves)
    continue()
  endif()
  part_of(${file} part)
  if(NOT DEFINED allowed_${part})
    list(APPEND unruled "${file} (${part})")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^#include \"")
  foreach(line ${includes})
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
    part_of(${included} reached)
    if(included IN_LIST leaves OR reached STREQUAL part OR reached IN_LIST allowed_${part}
       OR included IN_LIST allowed_${part})
      continue()
    endif()
    list(APPEND broken "${file} includes ${included}, which no rule of ${part} allows")
  endforeach()
endforeach()
fail_on("${unruled}" "files of a part no rule covers")
fail_on("${broken}" "includes no rule allows")
message(STATUS "every include is a leaf, its own part's or one its rule allows")
