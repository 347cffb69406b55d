# JUCE's modules from Debian's juce-modules-source-data, compiled once into one
# static library that every target links.
set(MIVU_JUCE_MODULES_DIR "/usr/share/juce/modules" CACHE PATH "Folder holding JUCE's modules")
if(NOT EXISTS ${MIVU_JUCE_MODULES_DIR}/juce_core/juce_core.h)
  message(FATAL_ERROR "JUCE modules not found in ${MIVU_JUCE_MODULES_DIR} (install juce-modules-source-data)")
endif()

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(CURL REQUIRED)
find_package(ALSA REQUIRED)
find_package(Freetype REQUIRED)

set(MIVU_JUCE_COMMON_DEFINITIONS
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  JUCE_STANDALONE_APPLICATION=1
  JUCE_MODAL_LOOPS_PERMITTED=1
  JUCE_USE_CURL=1
  JUCE_WEB_BROWSER=0
  JUCE_ALSA=1
  JUCE_JACK=0
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_USE_DARK_SPLASH_SCREEN=1
  JUCE_INCLUDE_ZLIB_CODE=0
  JUCE_INCLUDE_PNGLIB_CODE=0
  JUCE_INCLUDE_JPEGLIB_CODE=0
  JUCE_STRICT_REFCOUNTEDPOINTER=1
  JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
  $<$<CONFIG:Debug>:DEBUG=1>
  $<$<CONFIG:Debug>:_DEBUG=1>
  $<$<NOT:$<CONFIG:Debug>>:NDEBUG=1>)

# Headless modules: everything the model, link and engine layers need,
# with juce_graphics for image decoding.
set(MIVU_JUCE_HEADLESS_MODULES
  juce_core juce_events juce_data_structures juce_cryptography
  juce_audio_basics juce_audio_devices juce_graphics)

add_library(mivu_juce_headless STATIC)
foreach(module IN LISTS MIVU_JUCE_HEADLESS_MODULES)
  target_sources(mivu_juce_headless PRIVATE ${MIVU_JUCE_MODULES_DIR}/${module}/${module}.cpp)
  target_compile_definitions(mivu_juce_headless PUBLIC JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()
target_include_directories(mivu_juce_headless SYSTEM PUBLIC ${MIVU_JUCE_MODULES_DIR} ${FREETYPE_INCLUDE_DIRS})
target_compile_definitions(mivu_juce_headless PUBLIC ${MIVU_JUCE_COMMON_DEFINITIONS})
target_compile_options(mivu_juce_headless PRIVATE -w)
target_link_libraries(mivu_juce_headless PUBLIC
  Threads::Threads ZLIB::ZLIB PNG::PNG JPEG::JPEG CURL::libcurl ALSA::ALSA
  ${FREETYPE_LIBRARIES} ${CMAKE_DL_LIBS} rt)

# GUI modules on top, for the screens and windows.
find_package(X11 REQUIRED)
find_package(OpenGL REQUIRED)
# juce_audio_utils (with the formats and processors it stands on) gives the
# audio component that plays the tutorial videos' sound; juce_analytics the
# usage events' logger.
set(MIVU_JUCE_GUI_MODULES juce_gui_basics juce_gui_extra juce_opengl
  juce_audio_formats juce_audio_processors juce_audio_utils juce_analytics)

add_library(mivu_juce_gui STATIC)
foreach(module IN LISTS MIVU_JUCE_GUI_MODULES)
  target_sources(mivu_juce_gui PRIVATE ${MIVU_JUCE_MODULES_DIR}/${module}/${module}.cpp)
  target_compile_definitions(mivu_juce_gui PUBLIC JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()
target_include_directories(mivu_juce_gui SYSTEM PUBLIC ${X11_INCLUDE_DIR})
# No audio files are read: leave out the codecs Debian's JUCE takes from
# system libraries that are not installed.
target_compile_definitions(mivu_juce_gui PUBLIC JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0)
target_compile_options(mivu_juce_gui PRIVATE -w)
target_link_libraries(mivu_juce_gui PUBLIC mivu_juce_headless OpenGL::GL ${X11_LIBRARIES})
