# Configures the project with each ICU this system can offer and checks the
# outcome: the libraries found, or the message that refuses the choice.
# Usage: cmake -DSOURCE_DIR=<project> -DWORK_DIR=<scratch> -DCXX=<compiler>
#              -P icu_configure_check.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK_DIR}")
set(failures "")

# configure(<case> <expected exit: 0 or 1> <text the output must hold> <-D...>...)
function(configure case status expected)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${WORK_DIR}" -DCMAKE_CXX_COMPILER=${CXX}
            -DMSGBRIDGE_TESTS=OFF -DMSGBRIDGE_BENCH=OFF ${ARGN}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(REGEX REPLACE "[ \t\r\n]+" " " flat "${output}")
  if(result EQUAL 0)
    set(ended 0)
  else()
    set(ended 1)
  endif()
  string(FIND "${flat}" "${expected}" at)
  if(NOT ended EQUAL status OR at EQUAL -1)
    set(failures "${failures}\n  ${case}: exit ${result}, output:\n${output}" PARENT_SCOPE)
  endif()
endfunction()

set(legacy_options "")
set(libraries_here TRUE)
if(CMAKE_HOST_APPLE)
  configure("system" 0 "ICU: the system's libicucore" -DMSGBRIDGE_ICU=system)
  file(REMOVE_RECURSE "${WORK_DIR}")
  # ICU's own libraries are Homebrew's: a universal build with them stops
  # unless they hold both slices.
  execute_process(COMMAND brew --prefix icu4c OUTPUT_VARIABLE homebrew_icu
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND lipo -archs "${homebrew_icu}/lib/libicuuc.a" OUTPUT_VARIABLE held
    ERROR_QUIET)
  if(NOT EXISTS "${homebrew_icu}/lib/libicuuc.a")
    message(STATUS "No Homebrew icu4c: MSGBRIDGE_ICU=static and shared are not tried")
    set(libraries_here FALSE)
  elseif(held MATCHES "arm64" AND held MATCHES "x86_64")
    configure("static, universal" 0 "Found the following ICU libraries"
      -DMSGBRIDGE_ICU=static -DMSGBRIDGE_UNIVERSAL=ON)
  else()
    configure("static, universal" 1 "which this build (CMAKE_OSX_ARCHITECTURES arm64;x86_64) is for"
      -DMSGBRIDGE_ICU=static -DMSGBRIDGE_UNIVERSAL=ON)
  endif()
  set(legacy_options -DMSGBRIDGE_UNIVERSAL=OFF)
else()
  configure("system off macOS" 1 "MSGBRIDGE_ICU=system is macOS's own ICU" -DMSGBRIDGE_ICU=system)
endif()
configure("unknown ICU" 1 "MSGBRIDGE_ICU is system, static or shared, not \"icu4c\""
  -DMSGBRIDGE_ICU=icu4c)

# uc_library_kind(<case> <"static" or "shared">): the kind of ICU library
# the last configure found, and that the former switch left the cache.
function(uc_library_kind case wanted)
  file(STRINGS "${WORK_DIR}/CMakeCache.txt" cached
    REGEX "^(MSGBRIDGE_STATIC_ICU|ICU_UC_LIBRARY_RELEASE)[:=]")
  set(kind "none")
  foreach(line IN LISTS cached)
    if(line MATCHES "^MSGBRIDGE_STATIC_ICU")
      string(APPEND failures "\n  ${case}: the former switch stays in the cache")
    elseif(line MATCHES "\\.a$")
      set(kind static)
    elseif(line MATCHES "\\.(so|dylib)[.0-9]*$")
      set(kind shared)
    endif()
  endforeach()
  if(NOT kind STREQUAL wanted)
    string(APPEND failures "\n  ${case}: ICU's uc library is ${kind}: ${cached}")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# The former switch, then a change of mind in the same folder: the
# libraries found before are looked for again.
if(libraries_here)
  configure("MSGBRIDGE_STATIC_ICU=OFF" 0 "is taken as MSGBRIDGE_ICU=shared"
    -DMSGBRIDGE_STATIC_ICU=OFF ${legacy_options})
  uc_library_kind("MSGBRIDGE_STATIC_ICU=OFF" shared)
  configure("shared, then static" 0 "Found the following ICU libraries" -DMSGBRIDGE_ICU=static)
  uc_library_kind("shared, then static" static)
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
if(failures)
  message(FATAL_ERROR "ICU choices:${failures}")
endif()
