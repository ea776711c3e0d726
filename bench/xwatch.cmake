# The watcher (xwatch.c), for the benchmarks and for the end-to-end test that times a roll's first face.
# Always in <build>/bench/, whichever of the two makes it.
if(NOT TARGET xwatch)
  find_package(X11 REQUIRED)
  if(NOT TARGET X11::Xtst OR NOT TARGET X11::Xdamage)
    message(FATAL_ERROR "xwatch needs the XTest and DAMAGE headers (libxtst-dev, libxdamage-dev)")
  endif()
  add_executable(xwatch ${CMAKE_CURRENT_LIST_DIR}/xwatch.c)
  target_link_libraries(xwatch PRIVATE X11::X11 X11::Xtst X11::Xdamage)
  set_target_properties(xwatch PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endif()
