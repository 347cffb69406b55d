include_guard(GLOBAL)

# mivu_add_binary_data(<target> FILES ... [NAMESPACE ns] [HEADER_NAME name.h])
# A static library that embeds the files in JUCE's BinaryData form: one
# `const char*` and `...Size` per file, `namedResourceList`,
# `originalFilenames`, `getNamedResource` and
# `getNamedResourceOriginalFilename`, in namespace BinaryData unless told
# otherwise. Variables are named after the file names by JUCE's rule (see
# generate_binary_data.py). Each file is regenerated when it changes, so only
# its own source recompiles.

function(mivu_add_binary_data target)
  # Found in each caller's scope: the interpreter's variables are not global.
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(generator ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/generate_binary_data.py)
  cmake_parse_arguments(ARG "" "NAMESPACE;HEADER_NAME" "FILES" ${ARGN})
  if(NOT ARG_NAMESPACE)
    set(ARG_NAMESPACE BinaryData)
  endif()
  if(NOT ARG_HEADER_NAME)
    set(ARG_HEADER_NAME BinaryData.h)
  endif()

  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${target})
  file(MAKE_DIRECTORY ${out_dir})
  get_filename_component(header_base ${ARG_HEADER_NAME} NAME_WE)

  # Sorted, so that the names and their suffixes do not depend on the caller.
  set(files ${ARG_FILES})
  list(SORT files)

  set(index_args)
  set(sources)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${generator})
  execute_process(
    COMMAND ${Python3_EXECUTABLE} ${generator} names ${files}
    OUTPUT_VARIABLE names_text
    RESULT_VARIABLE names_result
    ERROR_VARIABLE names_error)
  if(NOT names_result EQUAL 0)
    message(FATAL_ERROR "${target}: could not name the resources: ${names_error}")
  endif()
  string(REGEX REPLACE "\n$" "" names_text "${names_text}")
  string(REPLACE "\n" ";" names "${names_text}")

  foreach(file name IN ZIP_LISTS files names)
    get_filename_component(file_name ${file} NAME)
    list(APPEND index_args "${name}=${file}")

    set(cpp ${out_dir}/${header_base}_${name}.cpp)
    add_custom_command(OUTPUT ${cpp}
      COMMAND ${Python3_EXECUTABLE} ${generator} data ${ARG_NAMESPACE} ${name} ${file} ${cpp}
      DEPENDS ${file} ${generator}
      COMMENT "Embedding ${file_name}"
      VERBATIM)
    list(APPEND sources ${cpp})
  endforeach()

  set(header ${out_dir}/${ARG_HEADER_NAME})
  set(index_cpp ${out_dir}/${header_base}.cpp)
  add_custom_command(OUTPUT ${header} ${index_cpp}
    COMMAND ${Python3_EXECUTABLE} ${generator} index ${ARG_NAMESPACE} ${ARG_HEADER_NAME} ${out_dir} ${index_args}
    DEPENDS ${files} ${generator}
    COMMENT "Writing ${ARG_HEADER_NAME}"
    VERBATIM)

  add_library(${target} STATIC ${index_cpp} ${sources} ${header})
  target_include_directories(${target} PUBLIC ${out_dir})
endfunction()
