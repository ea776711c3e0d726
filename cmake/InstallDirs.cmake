# Where `cmake --install` puts things (the Debian package too): GNUInstallDirs' folders, laid out as
# Debian lays out a game.

# Debian installs games into games/ (/usr/games), not bin/; -DCMAKE_INSTALL_BINDIR=bin overrides.
# A build folder configured before this rule holds GNUInstallDirs' own default: moved once.
get_property(bindir_help CACHE CMAKE_INSTALL_BINDIR PROPERTY HELPSTRING)
if(NOT DEFINED CACHE{TUMBLORA_GAMES_BINDIR} AND "$CACHE{CMAKE_INSTALL_BINDIR}" STREQUAL "bin"
   AND bindir_help STREQUAL "User executables (bin)")
  unset(CMAKE_INSTALL_BINDIR CACHE)
endif()
set(TUMBLORA_GAMES_BINDIR ON CACHE INTERNAL "")
if(NOT DEFINED CMAKE_INSTALL_BINDIR)  # one set on the command line is GNUInstallDirs' to type
  set(CMAKE_INSTALL_BINDIR games CACHE PATH "User executables (games/, as Debian installs games)")
endif()
include(GNUInstallDirs)
# GNUInstallDirs names the documentation folder after the project; Debian's is the package's name.
if(CMAKE_INSTALL_DOCDIR STREQUAL "${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME}")
  set(CMAKE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/tumblora)
endif()
