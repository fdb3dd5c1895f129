# The architectures (slices) of a macOS build and of the libraries it links.
include(${CMAKE_CURRENT_LIST_DIR}/build_choices.cmake)

# msgbridge_held_slices(<var> <file>): the architectures `lipo -archs` finds
# in the file; empty when it cannot tell (no lipo, not a Mach-O file).
function(msgbridge_held_slices var file)
  set(held "")
  find_program(MSGBRIDGE_LIPO lipo)
  if(MSGBRIDGE_LIPO AND EXISTS "${file}")
    execute_process(COMMAND ${MSGBRIDGE_LIPO} -archs "${file}"
      OUTPUT_VARIABLE held OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      set(held "")
    endif()
  endif()
  string(REPLACE " " ";" held "${held}")
  set(${var} "${held}" PARENT_SCOPE)
endfunction()

# msgbridge_require_slices(<what> <file>...): stops the configure step when a
# library the tool links lacks an architecture the build is for.
function(msgbridge_require_slices what)
  list(LENGTH CMAKE_OSX_ARCHITECTURES wanted)
  if(NOT APPLE OR wanted LESS 2)
    return()
  endif()
  foreach(file IN LISTS ARGN)
    msgbridge_held_slices(held "${file}")
    msgbridge_missing_slices(missing "${CMAKE_OSX_ARCHITECTURES}" "${held}")
    if(held AND missing)
      list(JOIN held " " held)
      list(JOIN missing " " missing)
      message(FATAL_ERROR "${what} ${file} holds ${held} but not ${missing}, which this build "
        "(CMAKE_OSX_ARCHITECTURES ${CMAKE_OSX_ARCHITECTURES}) is for. Link an ${what} built for "
        "every one of them, or build for one: -DMSGBRIDGE_UNIVERSAL=OFF (the default ICU, "
        "-DMSGBRIDGE_ICU=system, has both).")
    endif()
  endforeach()
endfunction()

# msgbridge_build_for_slices_of(<imported target>...): in a build for several
# architectures, narrows CMAKE_OSX_ARCHITECTURES in the caller's folder to
# those every target's library holds. Homebrew builds GoogleTest and Google
# Benchmark for one architecture: the tests and benchmarks are built for it,
# while the tool and its core library, added before, keep both.
function(msgbridge_build_for_slices_of)
  list(LENGTH CMAKE_OSX_ARCHITECTURES wanted)
  if(NOT APPLE OR wanted LESS 2)
    return()
  endif()
  set(kept ${CMAKE_OSX_ARCHITECTURES})
  foreach(target IN LISTS ARGN)
    if(NOT TARGET ${target})
      continue()
    endif()
    get_target_property(file ${target} LOCATION)
    msgbridge_held_slices(held "${file}")
    if(held)
      msgbridge_missing_slices(missing "${kept}" "${held}")
      list(REMOVE_ITEM kept ${missing})
    endif()
  endforeach()
  if(NOT kept)
    message(FATAL_ERROR "${ARGN} share no architecture with ${CMAKE_OSX_ARCHITECTURES}.")
  endif()
  if(NOT kept STREQUAL CMAKE_OSX_ARCHITECTURES)
    message(STATUS "What links ${ARGN} is built for ${kept}: the architectures it holds")
  endif()
  set(CMAKE_OSX_ARCHITECTURES "${kept}" PARENT_SCOPE)
endfunction()
