#pragma once

#include "foundation/RuntimeProperties.h"
#include "gui/dialogs/SongSyncDialog.h"
#include "gui/main/MainComponent.h"
#include "platform/SerialPortLister.h"
#include "tests/gui/ScreenTestWindow.h"
#include "tests/support/DevicePeer.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestTrees.h"
#include "tests/support/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace mivutest
{
    // The main component in a window over the application's trees, with a
    // device peer that the engine of a fixture built on this finds itself.
    // The fixture makes its engine and edit buffer, then calls showMain.
    struct MainWindowOverDevice : public testing::Test
    {
        // For SetUpTestSuite: a data folder of the suite's own, no OpenGL.
        static void useOwnDataFolder (const char* name)
        {
            const auto folder = makeUniqueTempFolder (name);
            setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
            setenv (MainComponent::noOpenGLVariable, "1", 1);
        }

        static void TearDownTestSuite() { unsetenv (MainComponent::noOpenGLVariable); }

        void showMain()
        {
            main = std::make_unique<MainComponent> (trees.persistentRoot, trees.runtimeRoot);
            main->content.setVisible (false);
            main->splashScreen.setVisible (false);
            window = std::make_unique<ScreenTestWindow> (*main, 975, 665);
            ASSERT_TRUE (window->waitUntilShown());
            app.wrap (trees.runtimeRoot);
        }

        void TearDown() override
        {
            if (main != nullptr)
                main->dialogs.clear();
            window.reset();
            main.reset();
            pumpFor (50);
        }

        int status() const { return (int) trees.device()[MivuProperties::ConnectionStatusPropertyId]; }

        // Connected, the read-back done (the lock goes last) and the song's
        // name shown in the header.
        bool connected (size_t receivedBefore, const juce::String& name)
        {
            return pumpUntil ([&]
            {
                const auto received = peer.getReceived();
                bool lockSent = false;
                for (size_t i = receivedBefore; i < received.size(); ++i)
                    lockSent = lockSent || received[i].payload == std::vector<juce::uint8> { 3, 1, 0, 14, 0 };
                return status() == MivuProperties::connected && lockSent
                       && main->header.songArea.getSongNameWithOptionalModifiedIndicator().startsWith (name);
            }, 20000);
        }

        void reconnect (const juce::String& name)
        {
            peer.unplug();
            ASSERT_TRUE (pumpUntil ([this] { return status() == MivuProperties::disconnected; }, 10000));
            const auto before = peer.getReceivedCount();
            peer.replug();
            ASSERT_TRUE (connected (before, name)) << "no new connection";
        }

        ModalSongSaveDialog* prompt() const
        {
            for (auto* dialog : main->dialogs)
                if (auto* p = dynamic_cast<ModalSongSaveDialog*> (dialog); p != nullptr && p->isVisible())
                    return p;
            return nullptr;
        }

        // The application's quit request; a prompt that shows is counted and
        // answered from inside its loop, with SAVE or with discard. Returns
        // the preferred quit state as the request leaves it.
        int requestQuit (bool save = false)
        {
            juce::MessageManager::callAsync ([this, save]
            {
                if (pumpUntilOrForWithX ([this] { return prompt() != nullptr; }, 3000))
                {
                    ++prompts;
                    auto& button = save ? prompt()->saveButton : prompt()->discardButton;
                    if (button.onClick)
                        button.onClick();
                }
            });
            app.setValue<int> (RuntimeProperties::QuitStateQuit, RuntimeProperties::PreferredQuitStatePropertyId, true);
            app.triggerSystemRequestedQuit();
            return (int) trees.runtimeRoot[RuntimeProperties::PreferredQuitStatePropertyId];
        }

        TestTrees trees;
        DevicePeer peer;
        SerialPortLister::ScopedOverride ports { [this] { return juce::StringArray (peer.getPath()); } };
        std::unique_ptr<MainComponent> main;
        std::unique_ptr<ScreenTestWindow> window;
        RuntimeProperties app;
        int prompts = 0;
    };
}
