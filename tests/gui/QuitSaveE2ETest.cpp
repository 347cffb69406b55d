#include "foundation/MivuAppProperties.h"
#include "foundation/RuntimeProperties.h"
#include "foundation/UiProperties.h"
#include "gui/dialogs/SongSyncDialog.h"
#include "gui/dialogs/TwoButtonDialog.h"
#include "gui/main/MainComponent.h"
#include "songs/SongEditBufferInterface.h"
#include "tests/gui/ScreenTestWindow.h"
#include "tests/gui/XdoInput.h"
#include "tests/support/ContentUploadPeerFixture.h"
#include "tests/support/UniqueTempFolder.h"

#include <cstdlib>

using namespace contenttest;

// The quit prompt's SAVE with the application's engine, which found the
// device peer itself, and the main window over the engine's trees: the
// device is unplugged while its song is being pulled.
class QuitSaveE2E : public ContentPeerFixture
{
protected:
    QuitSaveE2E() { viaDetection = true; }

    static void SetUpTestSuite()
    {
        static const juce::File folder = mivutest::makeUniqueTempFolder ("mivu-quit-save");
        setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
        setenv (MainComponent::noOpenGLVariable, "1", 1);
    }

    static void TearDownTestSuite() { unsetenv (MainComponent::noOpenGLVariable); }

    void SetUp() override
    {
        ASSERT_TRUE (mivutest::xdo::available());
        ContentPeerFixture::SetUp();
        ASSERT_FALSE (HasFatalFailure());

        ui.init (runtimeRoot, true);
        bufferState.init (runtimeRoot, true);
        appSettings.init (settingsRoot, true);
        app.wrap (runtimeRoot);

        main = std::make_unique<MainComponent> (settingsRoot, runtimeRoot);
        main->content.setVisible (false);
        window = std::make_unique<mivutest::ScreenTestWindow> (*main, 975, 665);
        ASSERT_TRUE (window->waitUntilShown());
        ASSERT_TRUE (mivutest::pumpUntilWithX ([this] { return ! main->splashScreen.isVisible(); }, 15000));

        // The song on the device has loops the library lacks.
        bufferState.setValue<bool> (true, SongEditBufferInterface::EditBufferModifiedPropertyId, true);
    }

    void TearDown() override
    {
        window.reset();
        main.reset();
        ContentPeerFixture::TearDown();
    }

    // The application's side of a quit request.
    int requestQuit()
    {
        app.setValue<int> (RuntimeProperties::QuitStateQuit, RuntimeProperties::PreferredQuitStatePropertyId, true);
        app.triggerSystemRequestedQuit();
        return ValueTreeWrapper::readValue<int> (runtimeRoot, RuntimeProperties::PreferredQuitStatePropertyId);
    }

    juce::Point<int> screenCentreOf (juce::Component& c)
    {
        return window->toScreen (main->getLocalArea (&c, c.getLocalBounds()).getCentre());
    }

    UiProperties ui;
    SongEditBufferInterface bufferState;
    MivuAppProperties appSettings;
    RuntimeProperties app;
    std::unique_ptr<MainComponent> main;
    std::unique_ptr<mivutest::ScreenTestWindow> window;
};

TEST_F (QuitSaveE2E, SaveWithTheDeviceUnpluggedDuringThePullShowsTheCardAndQuitsOnlyWhenAsked)
{
    // The device takes the pull's lock and then answers no more: the pull is
    // still on its way when the plug is pulled.
    goSilentAtTheLock();

    // SAVE, clicked inside the prompt's own loop.
    bool saved = false;
    juce::MessageManager::callAsync ([this, &saved]
    {
        ModalSongSaveDialog* prompt = nullptr;
        if (! mivutest::pumpUntilWithX ([&]
            {
                prompt = main->dialogs.isEmpty() ? nullptr : dynamic_cast<ModalSongSaveDialog*> (main->dialogs.getLast());
                return prompt != nullptr && prompt->isShowing();
            }, 10000))
            return;

        // The card that follows retires the prompt, which may be deleted by then.
        juce::Component::SafePointer<ModalSongSaveDialog> asked (prompt);
        saved = mivutest::xdo::click (screenCentreOf (prompt->saveButton))
                && mivutest::pumpUntilWithX ([asked] { return asked == nullptr || ! asked->isVisible(); }, 10000);
    });

    EXPECT_EQ (requestQuit(), RuntimeProperties::QuitStateStay) << "put off while the song is pulled";
    ASSERT_TRUE (saved);
    ASSERT_NE (main->loadingOverlay, nullptr);

    // The pull's lock is its first command; the plug is pulled after it.
    ASSERT_TRUE (waitForLogLine ("set 1/14 [1]", 10000));
    peer.unplug();

    ASSERT_TRUE (mivutest::pumpUntilWithX ([this] { return main->quitNotSavedCard != nullptr && main->quitNotSavedCard->isVisible(); }, 30000))
        << "the user is told";
    auto* card = dynamic_cast<TwoButtonDialog*> (main->quitNotSavedCard.getComponent());
    ASSERT_NE (card, nullptr);
    EXPECT_EQ (card->messageView.editor.getText(), MainComponent::quitNotSavedMessage);
    EXPECT_EQ (main->loadingOverlay, nullptr);
    EXPECT_NE ((int) runtimeRoot[RuntimeProperties::QuitStatePropertyId], (int) RuntimeProperties::QuitStateQuit) << "not quit silently";
    window->captureSettled();
    window->keepScreenshot ("quitNotSavedAfterUnplug");

    ASSERT_TRUE (mivutest::xdo::click (screenCentreOf (card->secondButton)));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([this] { return (int) runtimeRoot[RuntimeProperties::QuitStatePropertyId] == 1; }, 10000))
        << "QUIT ANYWAY quits";
}
