# The build's choices that must be settled before project(): which ICU the
# text code is built against (it decides which architectures a macOS build
# can hold), the oldest macOS, the slices a library holds. Pure functions of
# their arguments, so that `cmake -P` can try every case on any system
# (tests/cmake/build_choices_test.cmake).
#
# The ICUs:
#   system  macOS's own libicucore: the C API it exports without version
#           suffixes, compiled against ICU headers with renaming disabled.
#           Both architectures, nothing outside the system; the default there.
#   static  ICU's static libraries (under ICU_ROOT): a build that pins its
#           ICU. The default off macOS, where it spares each run the binding
#           of ICU's symbols.
#   shared  ICU's shared libraries (under ICU_ROOT).

set(MSGBRIDGE_ICU_CHOICES system static shared)

# msgbridge_icu_choice(<choice var> <error var> <system name> <asked> <legacy>)
# Sets <choice var> to the ICU to use, or <error var> to why there is none.
# <asked> is MSGBRIDGE_ICU as given (may be empty); <legacy> the value of the
# former switch MSGBRIDGE_STATIC_ICU when it is given (ON: static, OFF:
# shared), which then decides.
function(msgbridge_icu_choice choice_var error_var system_name asked legacy)
  set(error "")
  if(NOT legacy STREQUAL "")
    if(legacy)
      set(asked static)
    else()
      set(asked shared)
    endif()
  endif()
  if(asked STREQUAL "")
    if(system_name STREQUAL "Darwin")
      set(asked system)
    else()
      set(asked static)
    endif()
  endif()
  if(NOT asked IN_LIST MSGBRIDGE_ICU_CHOICES)
    set(error "MSGBRIDGE_ICU is system, static or shared, not \"${asked}\".")
  elseif(asked STREQUAL "system" AND NOT system_name STREQUAL "Darwin")
    set(error "MSGBRIDGE_ICU=system is macOS's own ICU (libicucore); "
              "on ${system_name} choose static or shared.")
  endif()
  string(JOIN "" error ${error})
  set(${choice_var} "${asked}" PARENT_SCOPE)
  set(${error_var} "${error}" PARENT_SCOPE)
endfunction()

# msgbridge_deployment_error(<error var> <target> <sdk version>)
# The oldest macOS the tool runs on is 11.0: Messages is
# com.apple.MobileSMS from there on, with the scripting terms the send path
# needs, and Apple silicon starts there. Either version may be empty: the
# compiler's default, the SDK's own version, or an SDK that did not say.
function(msgbridge_deployment_error error_var target sdk)
  set(error "")
  if(NOT target STREQUAL "" AND target VERSION_LESS 11.0)
    set(error "CMAKE_OSX_DEPLOYMENT_TARGET is ${target}: msgbridge needs macOS 11.0 or later "
              "(before 11, Messages is another application to automate).")
  elseif(NOT sdk STREQUAL "" AND sdk VERSION_LESS 11.0)
    set(error "The macOS SDK is ${sdk}: msgbridge needs the macOS 11.0 SDK or later (Xcode 12.2).")
  endif()
  string(JOIN "" error ${error})
  set(${error_var} "${error}" PARENT_SCOPE)
endfunction()

# msgbridge_missing_slices(<missing var> <wanted> <held>)
# The architectures of <wanted> (a list) that <held> (a list, or the words
# `lipo -archs` prints) lacks.
function(msgbridge_missing_slices missing_var wanted held)
  string(REPLACE " " ";" held "${held}")
  set(missing "")
  foreach(arch IN LISTS wanted)
    if(NOT arch IN_LIST held)
      list(APPEND missing ${arch})
    endif()
  endforeach()
  set(${missing_var} "${missing}" PARENT_SCOPE)
endfunction()
