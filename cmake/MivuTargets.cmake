# Helpers shared by the layer folders and the tests.

# mivu_add_layer(<target> SOURCES ... LIBS ...)
function(mivu_add_layer target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${MIVU_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()
