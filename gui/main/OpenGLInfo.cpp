#include "gui/main/OpenGLInfo.h"
#include "foundation/QuorLogger.h"

#include <mutex>

namespace
{
    juce::String glText (GLenum name)
    {
        const auto* text = juce::gl::glGetString (name);
        return text != nullptr ? juce::String::fromUTF8 ((const char*) text) : juce::String();
    }

    int glInteger (GLenum name)
    {
        // Left at 0 by contexts too old to know the query.
        GLint value = 0;
        juce::gl::glGetIntegerv (name, &value);
        return (int) value;
    }
}

void logOpenGLInfoCallback()
{
    using namespace juce::gl;
    const juce::String crlf ("\r\n");

    juce::String message;
    message << "---------------------------" << crlf
            << "=== OpenGL/GPU Information ===" << crlf
            << "Vendor: " << glText (GL_VENDOR) << crlf
            << "Renderer: " << glText (GL_RENDERER) << crlf
            << "OpenGL Version: " << glText (GL_VERSION) << crlf
            << "OpenGL Major: " << glInteger (GL_MAJOR_VERSION) << crlf
            << "OpenGL Minor: " << glInteger (GL_MINOR_VERSION) << crlf
            << "OpenGL Shading Language Version: " << glText (GL_SHADING_LANGUAGE_VERSION) << crlf
            << "---------------------------" << crlf;

    // A query the context did not know leaves an error that JUCE's own
    // checks would later report as theirs.
    while (glGetError() != GL_NO_ERROR) {}

    // Through the log writer's output lock, so the logger cannot be swapped
    // out under this render-thread write.
    juce::StringArray lines { message };
    QuorLogger::writeLines (lines);
}

void logGlInfoOnce (juce::OpenGLContext&)
{
    static std::once_flag once;
    std::call_once (once, [] { logOpenGLInfoCallback(); });
}
