# tumblora_layer_headers(<target> <folder>)
# Gives <target> an include directory in the build tree that holds one link, named <folder>, to that
# source folder. "<folder>/name.h" then resolves for the target and, through the link graph, for
# whatever links it, while the headers of a folder it does not link stay out of reach: an include
# against the direction of the layers fails to compile.
function(tumblora_layer_headers target folder)
  set(root ${PROJECT_BINARY_DIR}/layers/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
