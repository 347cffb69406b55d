#pragma once

#include "gui/browsers/BrowserEntryComponent.h"
#include "gui/main/MainComponent.h"
#include "gui/widgets/MivuColors.h"
#include "tests/gui/MouseWatcher.h"
#include "tests/gui/ScreenTestWindow.h"
#include "tests/gui/XdoInput.h"
#include "tests/support/TestTrees.h"
#include "tests/support/UniqueTempFolder.h"

#include <cstdlib>
#include <memory>

namespace mivutest
{
    // A browser grid inside a main component in a real 975 x 665 window, on
    // a pane of the tiles' frame colour below the header, so its tiles find
    // the window's dialog and popup hosting. Real clicks go through xdotool.
    struct BrowserWindow
    {
        struct Pane : public juce::Component
        {
            void paint (juce::Graphics& g) override { g.fillAll (MivuColors::BrowserBackground); }
        };

        // Keeps the analytics' file out of the user's folders; call before
        // the first main component of the test process is built.
        static void useTemporaryConfigFolder()
        {
            static const juce::File folder = makeUniqueTempFolder ("mivu-browser-window");
            setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
        }

        BrowserWindow (TestTrees& trees, juce::Component& browser)
            : main (std::make_unique<MainComponent> (trees.persistentRoot, trees.runtimeRoot))
        {
            main->content.setVisible (false);
            main->addAndMakeVisible (pane);
            pane.setBounds (0, MainComponent::headerHeight, 975, 665 - MainComponent::headerHeight);
            pane.addAndMakeVisible (browser);
            browser.setBounds (pane.getLocalBounds());
        }

        ~BrowserWindow()
        {
            watcher.reset();
            window.reset();
            pane.removeAllChildren();
            main.reset();
        }

        // Mapped, painted and past the splash screen.
        bool show()
        {
            window = std::make_unique<ScreenTestWindow> (*main, 975, 665);
            if (! window->waitUntilShown() || ! pumpUntilWithX ([this] { return ! main->splashScreen.isVisible(); }, 15000))
                return false;
            watcher = std::make_unique<MouseWatcher> (*main);
            return true;
        }

        juce::Point<int> inMain (juce::Component& c, juce::Point<int> p) { return main->getLocalPoint (&c, p); }
        juce::Point<int> onScreen (juce::Component& c, juce::Point<int> p) { return window->toScreen (inMain (c, p)); }
        juce::Point<int> centreOnScreen (juce::Component& c) { return onScreen (c, c.getLocalBounds().getCentre()); }

        template <typename Dialog>
        Dialog* shownDialog()
        {
            for (auto* d : main->dialogs)
                if (d->isVisible())
                    return dynamic_cast<Dialog*> (d);
            return nullptr;
        }

        // A click, once JUCE has handled its mouse-up.
        bool click (juce::Point<int> screenPoint)
        {
            const int ups = watcher->ups;
            return xdo::click (screenPoint) && watcher->waitForUps (ups + 1, 10000);
        }

        bool popupShown() const { return main->activePopup != nullptr && main->activePopup->isVisible(); }

        // Opens the tile's menu at its dots and clicks the item. The popup
        // leaves the window's children as its button goes up, so the watcher
        // may not hear that mouse-up: callers wait for the item's result.
        bool choose (BrowserEntryComponent& tile, int item)
        {
            if (! click (onScreen (tile, tile.menuButtonArea.toNearestInt().getCentre())))
                return false;
            if (! pumpUntilWithX ([this] { return popupShown(); }, 10000))
                return false;
            return xdo::click (centreOnScreen (*main->activePopup->buttons[(size_t) item]));
        }

        std::unique_ptr<MainComponent> main;
        Pane pane;
        std::unique_ptr<ScreenTestWindow> window;
        std::unique_ptr<MouseWatcher> watcher;
    };
}
