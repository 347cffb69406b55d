#pragma once

#include <juce_opengl/juce_opengl.h>

// Writes what the OpenGL driver reports to the log, once per process
// however often and from whichever threads it is called. Meant for the GL
// render thread with a current context; the argument is not used.
void logGlInfoOnce (juce::OpenGLContext& context);

// Reads the current context's vendor, renderer and versions and writes them
// as one nine-line message through the current logger.
void logOpenGLInfoCallback();
