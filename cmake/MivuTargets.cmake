# Helpers shared by the layer folders and the tests.

# mivu_add_layer(<target> [RECURSE] LIBS ...)
# A layer library made of every .cpp in the calling folder (and its
# sub-folders with RECURSE), so adding a class needs no edit here.
function(mivu_add_layer target)
  cmake_parse_arguments(ARG "RECURSE" "" "LIBS;EXCLUDE" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  if(NOT sources)
    # Headers only so far: still a target the others can link.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${MIVU_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_LIBS})
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${MIVU_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()
