# Debian's hardening for optimised builds: what `dpkg-buildflags` gives with hardening=+all on amd64
# (fortified libc calls, stack protector, stack-clash and CET protection, format-security, full RELRO
# with immediate binding, position-independent executables), so the program built here, installed
# with `cmake --install`, packaged or benchmarked, is the one Debian would ship.
#
# Left out when the user brings flags of their own (CFLAGS, CXXFLAGS, LDFLAGS or the CMAKE_*_FLAGS
# cache entries, as a Debian package build does), in unoptimised builds (fortification needs the
# optimiser), and in the sanitizer and fuzzing builds, whose instrumentation does that checking itself.
option(TUMBLORA_HARDENING "Build optimised builds with Debian's hardening flags" ON)

include(CheckCCompilerFlag)
include(CheckCXXCompilerFlag)

function(tumblora_user_flags out)
  set(found "")
  foreach(variable CMAKE_C_FLAGS CMAKE_CXX_FLAGS CMAKE_EXE_LINKER_FLAGS)
    string(STRIP "${${variable}}" value)
    if(value)
      list(APPEND found ${variable})
    endif()
  endforeach()
  foreach(variable CFLAGS CXXFLAGS CPPFLAGS LDFLAGS)
    string(STRIP "$ENV{${variable}}" value)
    if(value)
      list(APPEND found ${variable})
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

function(tumblora_harden)
  if(NOT TUMBLORA_HARDENING OR TUMBLORA_SANITIZE OR TUMBLORA_FUZZ)
    return()
  endif()
  if(NOT CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    return()
  endif()
  tumblora_user_flags(user)
  if(user)
    message(STATUS "Hardening flags left to the user, who set ${user}")
    return()
  endif()

  set(CMAKE_POSITION_INDEPENDENT_CODE ON PARENT_SCOPE)
  add_compile_definitions(_FORTIFY_SOURCE=2)
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  # Stack-clash and CET protection exist only on some targets: each only where both compilers take it.
  foreach(flag -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "tumblora_has${flag}" known)
    check_c_compiler_flag(${flag} ${known}_c)
    check_cxx_compiler_flag(${flag} ${known}_cxx)
    if(${known}_c AND ${known}_cxx)
      add_compile_options(${flag})
    endif()
  endforeach()
  add_link_options(LINKER:-z,relro LINKER:-z,now)
  message(STATUS "Hardening flags on (Debian's set)")
endfunction()
