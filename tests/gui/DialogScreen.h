#pragma once

#include "tests/gui/LayerTestHost.h"
#include "tests/gui/ScreenTestWindow.h"
#include "tests/gui/XdoInput.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace mivutest
{
    // The host colour under every dialog screen test.
    inline const juce::Colour dialogHostColour { 0xff3050a0 };

    // A dialog host filling a real window, over a known colour, with the
    // steps every dialog screen test takes: show a dialog, click a point or
    // a component's centre with real input.
    struct DialogScreen
    {
        struct Host : public LayerTestHost
        {
            void paint (juce::Graphics& g) override { g.fillAll (dialogHostColour); }
        };

        DialogScreen (int width, int height) : window (host, width, height) {}

        template <typename D>
        D& show (std::unique_ptr<D> dialog)
        {
            auto& d = *dialog;
            host.addDialog (dialog.release());
            return d;
        }

        juce::Point<int> screenCentreOf (juce::Component& c) { return window.toScreen (host.getLocalArea (&c, c.getLocalBounds()).getCentre()); }
        bool click (juce::Point<int> p) { return xdo::click (window.toScreen (p)); }
        bool click (juce::Component& c) { return xdo::click (screenCentreOf (c)); }

        Host host;
        ScreenTestWindow window;
    };
}
