// The framework's own idle cost, for the idle benchmark to set beside the
// application's: one window of the main window's kind and size, its content
// drawn once and an OpenGL context attached as the main component attaches
// one, and nothing else: no timers, threads or devices of ours.

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

namespace
{
    struct Content : juce::Component
    {
        Content()
        {
            openGLContext.attachTo (*this);
            setSize (975, 665);
        }

        ~Content() override { openGLContext.detach(); }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }

        juce::OpenGLContext openGLContext;
    };

    struct FloorApplication : juce::JUCEApplication
    {
        const juce::String getApplicationName() override { return "JuceWindowFloor"; }
        const juce::String getApplicationVersion() override { return "1"; }

        void initialise (const juce::String&) override
        {
            window = std::make_unique<juce::DocumentWindow> ("Floor", juce::Colours::black,
                                                             juce::DocumentWindow::allButtons);
            window->setUsingNativeTitleBar (false);
            window->setContentOwned (new Content(), true);
            window->centreWithSize (window->getWidth(), window->getHeight());
            window->setVisible (true);
        }

        void shutdown() override { window = nullptr; }

        std::unique_ptr<juce::DocumentWindow> window;
    };
}

START_JUCE_APPLICATION (FloorApplication)
