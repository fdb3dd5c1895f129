# The build's choices (cmake/build_choices.cmake) on every system, macOS's
# included: which ICU, the oldest macOS, the missing slices.
# Usage: cmake -DSOURCE_DIR=<project> -P build_choices_test.cmake
cmake_minimum_required(VERSION 3.25)
include(${SOURCE_DIR}/cmake/build_choices.cmake)

set(failures "")
macro(expect what got wanted)
  if(NOT "${got}" STREQUAL "${wanted}")
    list(APPEND failures "${what}: got \"${got}\", wanted \"${wanted}\"")
  endif()
endmacro()

# system | asked | MSGBRIDGE_STATIC_ICU | choice | error (a part of it)
set(icu_cases
  "Darwin|||system|"
  "Linux|||static|"
  "Darwin|static||static|"
  "Darwin|shared||shared|"
  "Linux|shared||shared|"
  "Darwin||ON|static|"
  "Darwin|system|OFF|shared|"
  "Linux||OFF|shared|"
  "Linux|system|||is macOS's own ICU"
  "Darwin|icu4c|||system, static or shared, not \"icu4c\""
  "Darwin|static|1|static|"
)
foreach(case IN LISTS icu_cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 system_name)
  list(GET fields 1 asked)
  list(GET fields 2 legacy)
  list(GET fields 3 wanted_choice)
  list(GET fields 4 wanted_error)
  msgbridge_icu_choice(choice error "${system_name}" "${asked}" "${legacy}")
  if(wanted_error STREQUAL "")
    expect("ICU ${case}" "${error}" "")
    expect("ICU ${case}" "${choice}" "${wanted_choice}")
  else()
    string(FIND "${error}" "${wanted_error}" at)
    if(at EQUAL -1)
      list(APPEND failures "ICU ${case}: got error \"${error}\"")
    endif()
  endif()
endforeach()

# deployment target | SDK version | refused
set(deployment_cases "11.0||NO" "11||NO" "26.1|26.2|NO" "||NO" "10.15||YES" "10.14|15.0|YES"
  "11.0|10.15|YES")
foreach(case IN LISTS deployment_cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 target)
  list(GET fields 1 sdk)
  list(GET fields 2 refused)
  msgbridge_deployment_error(error "${target}" "${sdk}")
  if(error)
    expect("deployment ${case}" YES ${refused})
  else()
    expect("deployment ${case}" NO ${refused})
  endif()
endforeach()

# wanted | held (as lipo prints it) | missing
set(slice_cases "arm64,x86_64|arm64|x86_64" "arm64,x86_64|x86_64 arm64|" "arm64|arm64e arm64|"
  "arm64,x86_64||arm64,x86_64")
foreach(case IN LISTS slice_cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 wanted)
  list(GET fields 1 held)
  list(GET fields 2 missing_wanted)
  string(REPLACE "," ";" wanted "${wanted}")
  string(REPLACE "," ";" missing_wanted "${missing_wanted}")
  msgbridge_missing_slices(missing "${wanted}" "${held}")
  expect("slices ${case}" "${missing}" "${missing_wanted}")
endforeach()

if(failures)
  list(JOIN failures "\n  " failures)
  message(FATAL_ERROR "build choices:\n  ${failures}")
endif()
