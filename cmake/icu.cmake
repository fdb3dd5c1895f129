# The interface target msgbridge_icu: the ICU that MSGBRIDGE_ICU names
# (cmake/build_choices.cmake), with what compiling and linking against it
# needs. Included after project().
include(${CMAKE_CURRENT_LIST_DIR}/slices.cmake)

add_library(msgbridge_icu INTERFACE)

# Homebrew's icu4c is keg-only: without ICU_ROOT, look where Homebrew keeps
# it (for its headers, or for its libraries when those are chosen).
if(APPLE AND NOT DEFINED ICU_ROOT AND "$ENV{ICU_ROOT}" STREQUAL "")
  find_program(MSGBRIDGE_BREW brew)
  if(MSGBRIDGE_BREW)
    execute_process(COMMAND ${MSGBRIDGE_BREW} --prefix icu4c OUTPUT_VARIABLE homebrew_icu
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE result)
    if(result EQUAL 0 AND IS_DIRECTORY "${homebrew_icu}")
      set(ICU_ROOT "${homebrew_icu}")
    endif()
  endif()
endif()

if(MSGBRIDGE_ICU STREQUAL "system")
  # The system's libicucore exports ICU's C API without version suffixes, so
  # the headers are read with renaming disabled, and without ICU's C++ API,
  # which the system library does not promise. Any ICU headers declare those
  # functions the same way: the SDK's own where it carries all we include,
  # else Homebrew's.
  set(MSGBRIDGE_ICU_INCLUDE_DIR "" CACHE PATH
    "macOS, MSGBRIDGE_ICU=system: a folder holding ICU's unicode/*.h, read for declarations only; empty: the SDK's, else Homebrew's icu4c")
  set(sdk_headers "${MSGBRIDGE_SDK_PATH}/usr/include")
  if(MSGBRIDGE_ICU_INCLUDE_DIR)
    set(candidates "${MSGBRIDGE_ICU_INCLUDE_DIR}")
  else()
    set(candidates "${sdk_headers}" "${ICU_ROOT}/include")
  endif()
  set(headers_found "")
  foreach(folder IN LISTS candidates)
    set(complete TRUE)
    foreach(header unicode/ubrk.h unicode/uchar.h unicode/utext.h unicode/utf8.h)
      if(NOT EXISTS "${folder}/${header}")
        set(complete FALSE)
      endif()
    endforeach()
    if(complete)
      set(headers_found "${folder}")
      break()
    endif()
  endforeach()
  if(NOT headers_found)
    list(JOIN candidates ", " candidates)
    message(FATAL_ERROR "MSGBRIDGE_ICU=system needs ICU's headers for their declarations, and "
      "none of ${candidates} holds them all: `brew install icu4c` (only its headers are read), "
      "or set MSGBRIDGE_ICU_INCLUDE_DIR.")
  endif()
  message(STATUS "ICU: the system's libicucore, declared by the headers in ${headers_found}")
  # The SDK's folder is searched anyway; naming it again would reorder it.
  if(NOT headers_found STREQUAL sdk_headers)
    target_include_directories(msgbridge_icu SYSTEM INTERFACE "${headers_found}")
  endif()
  target_compile_definitions(msgbridge_icu INTERFACE U_DISABLE_RENAMING=1 U_SHOW_CPLUSPLUS_API=0)
  target_link_libraries(msgbridge_icu INTERFACE icucore)
  return()
endif()

# A build folder keeps the libraries found before: look again for those of
# the other kind.
foreach(library ICU_UC_LIBRARY_RELEASE ICU_UC_LIBRARY_DEBUG ICU_DATA_LIBRARY_RELEASE ICU_DATA_LIBRARY_DEBUG)
  if(${library} AND NOT ${library} MATCHES "-NOTFOUND$")
    get_filename_component(extension "${${library}}" LAST_EXT)
    if(MSGBRIDGE_ICU STREQUAL "static" AND NOT extension STREQUAL ".a"
       OR MSGBRIDGE_ICU STREQUAL "shared" AND extension STREQUAL ".a")
      unset(${library} CACHE)
    endif()
  endif()
endforeach()
# Static is the default off macOS: it spares every run the dynamic linking of
# ICU's thousands of symbols, a good part of a short job's time.
if(MSGBRIDGE_ICU STREQUAL "static")
  set(library_suffixes ${CMAKE_FIND_LIBRARY_SUFFIXES})
  set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
  find_package(ICU REQUIRED COMPONENTS uc data)
  set(CMAKE_FIND_LIBRARY_SUFFIXES ${library_suffixes})
  # A static ICU brings none of its own dependencies along.
  find_package(Threads REQUIRED)
  target_link_libraries(msgbridge_icu INTERFACE ICU::uc ICU::data Threads::Threads ${CMAKE_DL_LIBS})
else()
  find_package(ICU REQUIRED COMPONENTS uc data)
  target_link_libraries(msgbridge_icu INTERFACE ICU::uc)
endif()
msgbridge_require_slices(ICU ${ICU_UC_LIBRARY} ${ICU_DATA_LIBRARY})
