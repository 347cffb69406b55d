#include "content/PresetEntry.h"
#include "content/PresetLibraryInterface.h"
#include "device/MivuProperties.h"
#include "device/MivuRuntimeProperties.h"
#include "foundation/RuntimeProperties.h"
#include "foundation/UiProperties.h"
#include "gui/dialogs/DeleteDialog.h"
#include "gui/dialogs/DialogHost.h"
#include "gui/dialogs/SongSyncDialog.h"
#include "gui/dialogs/TextDialog.h"
#include "gui/dialogs/TwoButtonDialog.h"
#include "gui/firmware/FwUpdateQueryDialog.h"
#include "gui/main/MainComponent.h"
#include "gui/pairing/LinuxPairingWindowBackend.h"
#include "gui/widgets/MivuColors.h"
#include "link/UniqueBluetoothMidiDevicePairingDialogue.h"
#include "songs/SongEditBufferInterface.h"
#include "tests/gui/MouseWatcher.h"
#include "tests/gui/PairingWindows.h"
#include "tests/gui/PixelChecks.h"
#include "tests/gui/ScreenTestWindow.h"
#include "tests/gui/SyntheticMouse.h"
#include "tests/gui/XdoInput.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestTrees.h"
#include "tests/support/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace
{
    using Popup = MivuGUI::HorizontalPopupMenuComponent;

    // Keeps the analytics' file out of the user's folders; set before the
    // first main component starts the analytics.
    void useTemporaryDataFolder()
    {
        static const juce::File folder = mivutest::makeUniqueTempFolder ("mivu-main-component");
        setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    using mivutest::pairingWindows;

    int childIndex (const juce::Component& parent, const juce::Component& child)
    {
        return parent.getIndexOfChildComponent (&child);
    }

    juce::Colour gradientAt (int y, int height)
    {
        juce::ColourGradient gradient (MivuColors::BrowserBackgroundGradientTop, 0.0f, (float) MainComponent::headerHeight,
                                       MivuColors::BrowserBackgroundGradientBot, 0.0f, (float) height, false);
        const auto range = (float) (height - MainComponent::headerHeight);
        return gradient.getColourAtPosition (juce::jlimit (0.0, 1.0, (double) ((float) y + 0.5f - (float) MainComponent::headerHeight) / range));
    }

    // Sets the OpenGL switch for one main component's construction.
    struct ScopedNoOpenGL
    {
        explicit ScopedNoOpenGL (bool on)
        {
            if (on)
                setenv (MainComponent::noOpenGLVariable, "1", 1);
            else
                unsetenv (MainComponent::noOpenGLVariable);
        }

        ~ScopedNoOpenGL() { unsetenv (MainComponent::noOpenGLVariable); }
    };

    struct MainComponentBase : public testing::Test
    {
        static void SetUpTestSuite() { useTemporaryDataFolder(); }

        mivutest::TestTrees trees;
    };

    // A main component alone, laid out by hand, without a window.
    struct MainComponentAlone : public MainComponentBase
    {
        MainComponentAlone() : main (trees.persistentRoot, trees.runtimeRoot) {}

        MainComponent main;
    };

    // A main component in a 975 x 665 window, the splash over. The content
    // view is hidden: these tests read and click the layers over it, on the
    // main component's own background.
    struct MainWindowShown : public MainComponentBase
    {
        void SetUp() override
        {
            main.content.setVisible (false);
            ASSERT_TRUE (window.waitUntilShown());
            ASSERT_TRUE (mivutest::pumpUntilWithX ([this] { return ! main.splashScreen.isVisible(); }, 15000));
        }

        juce::Point<int> screenCentreOf (juce::Component& c)
        {
            return window.toScreen (main.getLocalArea (&c, c.getLocalBounds()).getCentre());
        }

        MainComponent main { trees.persistentRoot, trees.runtimeRoot };
        mivutest::ScreenTestWindow window { main, 975, 665 };
        UiProperties ui;
        MivuProperties device;

        void bindWriters()
        {
            ui.wrap (trees.runtimeRoot);
            device.wrap (trees.runtimeRoot);
        }
    };
}

TEST_F (MainComponentAlone, BuildsItsLayersInOrderWithTheirFlags)
{
    EXPECT_EQ (main.getWidth(), 975);
    EXPECT_EQ (main.getHeight(), 665);
    EXPECT_TRUE (main.isOpaque());

    // Added as disconnected screen, content, header, overlay, settings and
    // splash; the layout has then brought the disconnected screen above the
    // other plain layers.
    struct Layer { juce::Component& component; bool visible; bool alwaysOnTop; };
    const Layer layers[] {
        { main.content, true, false },
        { main.header, true, false },
        { main.overlay, false, false },
        { main.disconnectedComponent, false, false }, // hidden by the first status update
        { main.settingsPanel, false, true },
        { main.splashScreen, true, true },
    };

    ASSERT_EQ (main.getNumChildComponents(), (int) std::size (layers));

    for (int i = 0; i < (int) std::size (layers); ++i)
    {
        SCOPED_TRACE (layers[i].component.getName());
        EXPECT_EQ (main.getChildComponent (i), &layers[i].component);
        EXPECT_EQ (layers[i].component.isVisible(), layers[i].visible);
        EXPECT_EQ (layers[i].component.isAlwaysOnTop(), layers[i].alwaysOnTop);
    }

    EXPECT_FALSE (main.overlay.isOpaque());
    EXPECT_EQ (main.welcomeOverlay.getParentComponent(), nullptr);
    EXPECT_FALSE (main.welcomeOverlay.isVisible());
    EXPECT_TRUE (main.isRenderingThroughOpenGL());
    EXPECT_EQ (main.persistentRoot, trees.persistentRoot);
    EXPECT_EQ (main.runtimeRoot, trees.runtimeRoot);
    EXPECT_TRUE (trees.ui().isValid());
}

TEST_F (MainComponentAlone, LaysOutEveryLayerForItsSize)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> header, content, panel;
    };

    const Case cases[] {
        { 975, 665, { 0, 0, 975, 53 }, { 0, 53, 975, 612 }, { 72, 117, 830, 430 } },
        { 859, 665, { 0, 0, 859, 53 }, { 0, 53, 859, 612 }, { 429 - 414, 117, 829, 430 } },
        { 860, 665, { 0, 0, 860, 53 }, { 0, 53, 860, 612 }, { 15, 117, 830, 430 } },
        { 901, 665, { 0, 0, 901, 53 }, { 0, 53, 901, 612 }, { 35, 117, 830, 430 } },
        { 975, 459, { 0, 0, 975, 53 }, { 0, 53, 975, 406 }, { 72, 229 - 214, 830, 429 } },
        { 975, 460, { 0, 0, 975, 53 }, { 0, 53, 975, 407 }, { 72, 15, 830, 430 } },
        { 975, 40, { 0, 0, 975, 40 }, { 0, 40, 975, 0 }, { 72, 20 - 5, 830, 10 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        main.setSize (c.w, c.h);
        const juce::Rectangle<int> whole (0, 0, c.w, c.h);

        EXPECT_EQ (main.header.getBounds(), c.header);
        EXPECT_EQ (main.content.getBounds(), c.content);
        EXPECT_EQ (main.settingsPanel.getBounds(), c.panel);
        EXPECT_EQ (main.disconnectedComponent.getBounds(), whole);
        EXPECT_EQ (main.overlay.getBounds(), whole);
        EXPECT_EQ (main.splashScreen.getBounds(), whole);
    }
}

TEST_F (MainComponentAlone, TheSettingsPanelShowsOverItsOverlayWhichClosesIt)
{
    UiProperties ui;
    ui.wrap (trees.runtimeRoot);
    ui.setValue (true, UiProperties::SettingsViewStatePropertyId, true);

    EXPECT_TRUE (main.settingsPanel.isVisible());
    EXPECT_TRUE (main.overlay.isVisible());
    EXPECT_GT (childIndex (main, main.overlay), childIndex (main, main.header));
    EXPECT_GT (childIndex (main, main.overlay), childIndex (main, main.content));
    EXPECT_GT (childIndex (main, main.disconnectedComponent), childIndex (main, main.overlay));
    EXPECT_GT (childIndex (main, main.settingsPanel), childIndex (main, main.disconnectedComponent));

    // A click on the overlay writes the state, which hides both.
    mivutest::SyntheticMouse (main.overlay).down ({ 10.0f, 10.0f });
    EXPECT_FALSE (ValueTreeWrapper::readValue<bool> (trees.ui(), UiProperties::SettingsViewStatePropertyId));
    EXPECT_FALSE (main.settingsPanel.isVisible());
    EXPECT_FALSE (main.overlay.isVisible());

    // With the panel closed a click writes nothing.
    int writes = 0;
    struct Counter : juce::ValueTree::Listener
    {
        int& count;
        explicit Counter (int& c) : count (c) {}
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++count; }
    } counter (writes);

    auto uiTree = trees.ui();
    uiTree.addListener (&counter);
    mivutest::SyntheticMouse (main.overlay).down ({ 10.0f, 10.0f });
    uiTree.removeListener (&counter);
    EXPECT_EQ (writes, 0);
}

TEST_F (MainComponentAlone, TutorialsCoverTheContentAndCloseTheSettings)
{
    UiProperties ui;
    ui.wrap (trees.runtimeRoot);
    ui.setValue (true, UiProperties::SettingsViewStatePropertyId, true);
    ui.setValue (true, UiProperties::TutorialsViewStatePropertyId, true);

    ASSERT_NE (main.tutorials, nullptr);
    EXPECT_TRUE (main.tutorials->isVisible());
    EXPECT_EQ (main.tutorials->getBounds(), main.content.getBounds());
    EXPECT_GT (childIndex (main, *main.tutorials), childIndex (main, main.header));
    EXPECT_FALSE (ValueTreeWrapper::readValue<bool> (trees.ui(), UiProperties::SettingsViewStatePropertyId));
    EXPECT_FALSE (main.settingsPanel.isVisible());

    ui.setValue (false, UiProperties::TutorialsViewStatePropertyId, true);
    EXPECT_EQ (main.tutorials, nullptr);
    EXPECT_FALSE (main.settingsPanel.isVisible());
}

TEST_F (MainComponentAlone, TheNearestMainComponentIsFoundFromAnyLayer)
{
    juce::Component outside;
    auto* dialog = new TextDialog ("Hello");
    main.addDialog (dialog);

    EXPECT_EQ (MainComponent::find (&main), &main);
    EXPECT_EQ (MainComponent::find (&main.header), &main);
    EXPECT_EQ (MainComponent::find (&dialog->okButton), &main);
    EXPECT_EQ (MainComponent::find (&outside), nullptr);
    EXPECT_EQ (MainComponent::find (nullptr), nullptr);
}

TEST_F (MainComponentAlone, HiddenDialogsLeaveAtTheNextAddAndAreDeletedAfterIt)
{
    juce::Component::SafePointer<DialogBase> hiddenA (new TextDialog ("A"));
    juce::Component::SafePointer<DialogBase> kept (new TextDialog ("B"));
    juce::Component::SafePointer<DialogBase> hiddenC (new TextDialog ("C"));

    for (auto* d : { hiddenA.getComponent(), kept.getComponent(), hiddenC.getComponent() })
        main.addDialog (d);

    for (auto* d : { hiddenA.getComponent(), kept.getComponent(), hiddenC.getComponent() })
    {
        EXPECT_TRUE (d->isAlwaysOnTop());
        EXPECT_EQ (d->getBounds(), main.getLocalBounds());
    }

    hiddenA->setVisible (false);
    hiddenC->setVisible (false);

    auto* added = new TextDialog ("D");
    main.addDialog (added);

    ASSERT_EQ (main.dialogs.size(), 2);
    EXPECT_EQ (main.dialogs[0], kept.getComponent());
    EXPECT_EQ (main.dialogs[1], added);
    EXPECT_GT (childIndex (main, *added), childIndex (main, *kept));

    // Out of the list and the children at once, deleted by the posted call.
    EXPECT_NE (hiddenA, nullptr);
    EXPECT_NE (hiddenC, nullptr);
    EXPECT_EQ (hiddenA->getParentComponent(), nullptr);
    EXPECT_EQ (hiddenC->getParentComponent(), nullptr);

    // Layout touches only the listed dialogs.
    main.setSize (800, 600);
    EXPECT_EQ (added->getBounds(), juce::Rectangle<int> (0, 0, 800, 600));
    EXPECT_NE (hiddenA->getBounds(), added->getBounds());

    EXPECT_TRUE (mivutest::pumpUntil ([&] { return hiddenA == nullptr && hiddenC == nullptr; }, 5000));
    EXPECT_NE (kept, nullptr);
}

TEST_F (MainComponentAlone, ADialogRetiredJustBeforeTheComponentGoesIsStillDeletedOnce)
{
    juce::Component::SafePointer<DialogBase> retired;
    {
        MainComponent other (trees.persistentRoot, trees.runtimeRoot);
        auto* first = new TextDialog ("first");
        retired = first;
        other.addDialog (first);
        first->setVisible (false);
        other.addDialog (new TextDialog ("second"));
        EXPECT_NE (retired, nullptr);
    }

    EXPECT_TRUE (mivutest::pumpUntil ([&] { return retired == nullptr; }, 5000));
}

TEST_F (MainComponentAlone, TheLoadingOverlayFollowsTheIndicatorTheForceAndTheStatus)
{
    UiProperties ui;
    ui.wrap (trees.runtimeRoot);
    MivuProperties device;
    device.wrap (trees.runtimeRoot);

    struct Case { int status; bool visible; bool force; bool shown; };
    const Case cases[] {
        { 0, true, false, false }, { 0, true, true, true },  { 0, false, true, false },
        { 1, true, false, true },  { 1, true, true, true },  { 1, false, false, false },
        { 4, true, false, false }, { 4, true, true, true },  { 4, false, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("status ") + juce::String (c.status) + (c.visible ? " visible" : " hidden")
                      + (c.force ? " forced" : ""));

        // Start each case from a shown overlay, which must go or be rebuilt.
        ui.setLoadingIndicatorVisible (true, true, true);
        ASSERT_NE (main.loadingOverlay, nullptr);
        juce::Component::SafePointer<juce::Component> before (main.loadingOverlay.get());

        device.setValue (c.status, MivuProperties::ConnectionStatusPropertyId, true);
        ui.setLoadingIndicatorVisible (c.visible, c.force, true);

        EXPECT_EQ (main.loadingOverlay != nullptr, c.shown);
        EXPECT_EQ (before, nullptr) << "each write builds a fresh overlay or none";

        if (main.loadingOverlay != nullptr)
        {
            EXPECT_TRUE (main.loadingOverlay->isVisible());
            EXPECT_TRUE (main.loadingOverlay->isAlwaysOnTop());
            EXPECT_EQ (main.getChildComponent (main.getNumChildComponents() - 1), main.loadingOverlay.get());
            EXPECT_EQ (main.loadingOverlay->getBounds(), main.getLocalBounds());
        }
    }

    // A status other than 1 drops a shown overlay; 1 leaves it.
    device.setValue (1, MivuProperties::ConnectionStatusPropertyId, true);
    ui.setLoadingIndicatorVisible (true, false, true);
    device.setValue (4, MivuProperties::ConnectionStatusPropertyId, true);
    device.setValue (1, MivuProperties::ConnectionStatusPropertyId, true);
    EXPECT_EQ (main.loadingOverlay, nullptr);

    ui.setLoadingIndicatorVisible (true, false, true);
    device.setValue (0, MivuProperties::ConnectionStatusPropertyId, true);
    EXPECT_EQ (main.loadingOverlay, nullptr);

    // A dialog added later shows above it, with the overlay right behind,
    // and stays so when the overlay is built again.
    ui.setLoadingIndicatorVisible (true, true, true);
    auto* later = new TextDialog ("later");
    main.addDialog (later);
    const auto top = main.getNumChildComponents() - 1;
    EXPECT_EQ (main.getChildComponent (top), later);
    EXPECT_EQ (main.getChildComponent (top - 1), main.loadingOverlay.get());
    ui.setLoadingIndicatorVisible (true, true, true);
    EXPECT_EQ (main.getChildComponent (top), later);
    EXPECT_EQ (main.getChildComponent (top - 1), main.loadingOverlay.get());

    // Once it closes, the overlay is in front again.
    later->setVisible (false);
    ui.setLoadingIndicatorVisible (true, true, true);
    EXPECT_EQ (main.getChildComponent (main.getNumChildComponents() - 1), main.loadingOverlay.get());
}

TEST_F (MainComponentAlone, AQuitRequestClosesAnOpenSettingsPanelEvenWhenVetoed)
{
    UiProperties ui;
    ui.wrap (trees.runtimeRoot);
    ui.setValue (true, UiProperties::SettingsViewStatePropertyId, true);

    RuntimeProperties runtime;
    runtime.wrap (trees.runtimeRoot);
    runtime.setValue (0, RuntimeProperties::PreferredQuitStatePropertyId, true);
    runtime.triggerSystemRequestedQuit();

    EXPECT_FALSE (main.settingsPanel.isVisible());
    EXPECT_FALSE (main.overlay.isVisible());
    EXPECT_TRUE (ValueTreeWrapper::readValue<bool> (trees.ui(), UiProperties::SettingsViewStatePropertyId));
    EXPECT_EQ (ValueTreeWrapper::readValue<int> (trees.runtimeRoot, RuntimeProperties::PreferredQuitStatePropertyId), 0);

    // It shows again only after a write of false and then true.
    ui.setValue (true, UiProperties::SettingsViewStatePropertyId, true);
    EXPECT_FALSE (main.settingsPanel.isVisible());
    ui.setValue (false, UiProperties::SettingsViewStatePropertyId, true);
    ui.setValue (true, UiProperties::SettingsViewStatePropertyId, true);
    EXPECT_TRUE (main.settingsPanel.isVisible());
}

TEST_F (MainComponentAlone, TwoBluetoothRequestsOpenOnePairingWindow)
{
    UniqueBluetoothMidiDevicePairingDialogue::setWindowBackend (std::make_unique<LinuxPairingWindowBackend>());

    UiProperties ui;
    ui.wrap (trees.runtimeRoot);
    ui.toggleValue (UiProperties::BluetoothButtonClickedPropertyId, false);
    ASSERT_TRUE (mivutest::pumpUntil ([] { return pairingWindows().size() == 1; }, 5000));
    ui.toggleValue (UiProperties::BluetoothButtonClickedPropertyId, false);
    mivutest::pumpFor (100);
    EXPECT_EQ (pairingWindows().size(), 1u);

    for (auto* w : pairingWindows())
        w->closeButtonPressed();

    EXPECT_TRUE (mivutest::pumpUntil ([] { return pairingWindows().empty(); }, 5000));
    EXPECT_FALSE (UniqueBluetoothMidiDevicePairingDialogue::bleDialogOpened);
}

TEST_F (MainWindowShown, ADialogThatHidesItselfAndOpensAnotherOutlivesItsHandler)
{
    ASSERT_TRUE (mivutest::xdo::available());
    juce::Component::SafePointer<DialogBase> first;
    juce::Component::SafePointer<DialogBase> second;
    bool firstAliveAfterAdd = false;
    bool firstWasChild = true;

    auto* sync = new SongSyncDialog (trees.ui(), [&] (bool)
    {
        auto* next = new TextDialog ("Saved.");
        second = next;
        main.addDialog (next);
        firstAliveAfterAdd = first != nullptr;
        firstWasChild = first != nullptr && first->getParentComponent() != nullptr;
    });
    first = sync;
    main.addDialog (sync);
    window.captureSettled();

    ASSERT_TRUE (mivutest::xdo::click (screenCentreOf (sync->saveButton)));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return first == nullptr; }));
    EXPECT_TRUE (firstAliveAfterAdd);
    EXPECT_FALSE (firstWasChild);
    ASSERT_NE (second, nullptr);
    EXPECT_TRUE (second->isVisible());
    EXPECT_EQ (main.dialogs.size(), 1);
}

TEST_F (MainWindowShown, APortTheUserMayNotOpenIsToldInOneCardAgainOnlyOnceTheReasonChanged)
{
    MivuRuntimeProperties engine;
    engine.wrap (trees.runtimeRoot);
    auto cardText = [this]
    {
        auto* card = dynamic_cast<TextDialog*> (main.portProblemCard.getComponent());
        return card != nullptr && card->isVisible() ? card->textView.editor.getText() : juce::String();
    };
    auto visibleCards = [this]
    {
        int n = 0;
        for (auto* dialog : main.dialogs)
            n += dialog->isVisible() ? 1 : 0;
        return n;
    };

    struct Step { const char* what; juce::String port; int error; const char* says; const char* alsoSays; bool newCard; };
    const Step steps[] = {
        { "no permission", "/dev/ttyACM0", EACCES, "may not open the port /dev/ttyACM0 (Permission denied)", "\"dialout\"", true },
        { "the same again, at the next try", "/dev/ttyACM0", EACCES, nullptr, nullptr, false },
        { "busy now", "/dev/ttyACM0", EBUSY, "/dev/ttyACM0 is busy (Device or resource busy)", "ModemManager", true },
        { "opened at last", {}, 0, nullptr, nullptr, false },
        { "refused once more", "/dev/ttyACM1", EPERM, "/dev/ttyACM1 (Operation not permitted)", "udev rule", true },
    };

    DialogBase* shownBefore = nullptr;
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        engine.setSerialPortOpenProblem ({ step.port, step.error });
        mivutest::pumpFor (20);

        if (step.says == nullptr)
        {
            if (step.error == 0)
                EXPECT_TRUE (cardText().isEmpty()) << "the card goes once the port opened";
            else
                EXPECT_EQ (main.portProblemCard.getComponent(), shownBefore) << "no new card for the same reason";
            continue;
        }

        EXPECT_TRUE (cardText().contains (step.says)) << cardText();
        EXPECT_TRUE (cardText().contains (step.alsoSays)) << cardText();
        EXPECT_NE (main.portProblemCard.getComponent(), shownBefore);
        EXPECT_EQ (visibleCards(), 1);
        shownBefore = main.portProblemCard.getComponent();
    }

    // The card in the window: its text in white on the card's colour.
    const auto image = window.captureSettled();
    ASSERT_TRUE (image.isValid());
    const auto card = main.getLocalArea (main.portProblemCard.getComponent(),
                                         main.portProblemCard->dialogArea.getSmallestIntegerContainer());
    EXPECT_GT (mivutest::countPixels (image, card, MivuColors::InfoDialogBackground, 6), card.getWidth() * card.getHeight() / 3);
    EXPECT_GT (mivutest::countPixels (image, card, juce::Colours::white, 40), 200);
}

TEST_F (MainWindowShown, ASecondPopupReplacesTheFirstAndHearsClicksOnlyAfterItsRegistration)
{
    ASSERT_TRUE (mivutest::xdo::available());

    auto makePopup = [] { return std::make_unique<Popup> (std::vector<std::pair<int, juce::String>> { { 1, "Info" }, { 2, "Delete" } },
                                                          [] (int) {}); };

    auto firstPopup = makePopup();
    juce::Component::SafePointer<Popup> first (firstPopup.get());
    main.setActivePopup (firstPopup, { 300, 200 });
    EXPECT_EQ (firstPopup, nullptr);
    mivutest::pumpFor (100); // the first one's registration runs

    auto secondPopup = makePopup();
    juce::Component::SafePointer<Popup> second (secondPopup.get());
    main.setActivePopup (secondPopup, { 500, 300 });
    EXPECT_EQ (first, nullptr) << "deleted at once";
    ASSERT_EQ (main.activePopup.get(), second.getComponent());
    EXPECT_EQ (second->getX(), 500 - second->getWidth() / 2);
    EXPECT_EQ (second->getY(), 300);
    EXPECT_GT (childIndex (main, *second), childIndex (main, main.disconnectedComponent)) << "in front of the plain layers";

    // Before the posted registration a click in the window is not heard:
    // a press and release through the window's peer, without a message between.
    auto* peer = main.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto at = main.localPointToGlobal (juce::Point<float> (20.0f, 400.0f)) - peer->getBounds().getPosition().toFloat();
    mivutest::MouseWatcher early (main);
    for (int modifiers : { (int) juce::ModifierKeys::leftButtonModifier, 0 })
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys (modifiers),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    EXPECT_EQ (early.downs, 1);
    EXPECT_TRUE (second->isVisible());

    window.captureSettled();
    mivutest::MouseWatcher watcher (main);
    ASSERT_TRUE (mivutest::xdo::click (window.toScreen ({ 20, 400 })));
    ASSERT_TRUE (watcher.waitForUps (1));
    EXPECT_TRUE (mivutest::pumpUntilWithX ([&] { return ! second->isVisible(); }));
    EXPECT_EQ (second->getParentComponent(), nullptr);
    EXPECT_EQ (main.activePopup.get(), second.getComponent()) << "kept until the next popup";
}

TEST (FullScreenLoadingOverlay, APlacedIndicatorFillsThePictureAndTheMessageKeepsOffTheTile)
{
    FullScreenLoadingOverlay overlay;
    overlay.setSize (975, 665);
    const auto middle = overlay.waitingAnimation.getBounds();

    struct Case { const char* what; juce::Rectangle<int> picture, tile, indicator, band; };
    const Case cases[] = {
        { "room below", { 30, 20, 87, 87 }, { 0, 0, 145, 145 }, { 30, 20, 87, 87 }, { 72 - 487, 150, 975, 16 } },
        { "at the bottom", { 30, 530, 87, 87 }, { 0, 510, 145, 145 }, { 30, 530, 87, 87 }, { 72 - 487, 489, 975, 16 } },
        { "a big picture", { 100, 100, 300, 200 }, { 90, 90, 320, 320 }, { 185, 135, 130, 130 }, { 250 - 487, 415, 975, 16 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        overlay.setIndicatorPlace (c.picture, c.tile);
        EXPECT_EQ (overlay.waitingAnimation.getBounds(), c.indicator);
        EXPECT_EQ (overlay.getTextBand(), c.band);
    }

    overlay.setIndicatorPlace ({}, {});
    EXPECT_EQ (overlay.waitingAnimation.getBounds(), middle);
}

TEST_F (MainWindowShown, TheLoadingOverlayShowsTheIndicatorAndOnlyLaterMessages)
{
    bindWriters();
    device.setProgressMessage ("Said before");
    ui.setLoadingIndicatorVisible (true, true, true);
    ASSERT_NE (main.loadingOverlay, nullptr);
    auto& overlay = *main.loadingOverlay;

    EXPECT_EQ (overlay.waitingAnimation.getBounds(), juce::Rectangle<int> (422, 267, 130, 130));
    EXPECT_EQ (overlay.getTextBand(), juce::Rectangle<int> (0, 402, 975, 16));
    EXPECT_TRUE (overlay.getMessage().isEmpty());

    const juce::Rectangle<int> band (0, 402, 975, 16);
    const juce::Rectangle<int> belowIndicator (0, 398, 975, 30);
    auto image = window.captureSettled();
    EXPECT_EQ (mivutest::countPixels (image, belowIndicator, juce::Colours::white, 12), 0);

    // The veil: white at 0x80 over the gradient.
    EXPECT_TRUE (mivutest::pixelIs (image, 40, 600, mivutest::composite (gradientAt (600, 665), juce::Colours::white, 128.0f / 255.0f), 4));

    device.setProgressMessage ("Uploading Bass");
    EXPECT_EQ (overlay.getMessage(), "Uploading Bass");
    EXPECT_TRUE (window.waitForPixels ([&] (const juce::Image& shot)
    {
        return mivutest::countPixels (shot, band, juce::Colours::white, 12) > 30;
    }));

    image = window.lastCapture();
    const auto white = mivutest::boundsOfColour (image.getClippedImage (belowIndicator), juce::Colours::white, 12)
                           .translated (0, belowIndicator.getY());
    EXPECT_TRUE (band.contains (white)) << white.toString();
    EXPECT_LT (std::abs (white.getCentreX() - 487), 3) << "centred";

    // Its shadow: dark pixels one down and right, where the veil alone is light.
    int dark = 0;
    for (int y = band.getY(); y <= band.getBottom(); ++y)
        for (int x = white.getX(); x <= white.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() < 0.35f)
                ++dark;
    EXPECT_GT (dark, 20);

    window.keepScreenshot ("loading");
}

TEST_F (MainWindowShown, AnEmptyMessageLeavesOnlyTheIndicator)
{
    bindWriters();
    ui.setLoadingIndicatorVisible (true, true, true);
    ASSERT_NE (main.loadingOverlay, nullptr);

    device.setProgressMessage ("Saving");
    EXPECT_EQ (main.loadingOverlay->getMessage(), "Saving");
    device.setProgressMessage ("");
    EXPECT_TRUE (main.loadingOverlay->getMessage().isEmpty());
    const auto image = window.captureSettled();
    EXPECT_EQ (mivutest::countPixels (image, main.loadingOverlay->getTextBand(), juce::Colours::white, 12), 0);
}

namespace
{
    struct Screenshot : public MainComponentBase, public testing::WithParamInterface<bool> {};
}

TEST_P (Screenshot, GradientUnderTheHeaderThenTheVeilAroundTheSettings)
{
    const bool switchedOff = GetParam();
    ScopedNoOpenGL noOpenGL (switchedOff);
    MainComponent main (trees.persistentRoot, trees.runtimeRoot);
    EXPECT_EQ (main.isRenderingThroughOpenGL(), ! switchedOff);

    mivutest::ScreenTestWindow window (main, 975, 665);
    ASSERT_TRUE (window.waitUntilShown());
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return ! main.splashScreen.isVisible(); }, 15000));
    window.captureSettled();
    window.keepScreenshot (switchedOff ? "home-without-opengl" : "home-opengl");

    // The content view hidden, the main component's own background shows.
    main.content.setVisible (false);
    ASSERT_TRUE (window.waitForPixels ([&] (const juce::Image& shot)
    {
        return mivutest::pixelIs (shot, 500, 60, gradientAt (60, 665), 3);
    }, 10000));

    auto image = window.captureSettled();
    // The header's own colour above its controls and between its groups.
    for (auto band : { juce::Rectangle<int> (0, 0, 975, 3), juce::Rectangle<int> (220, 0, 120, 53), juce::Rectangle<int> (640, 0, 240, 53) })
        EXPECT_TRUE (mivutest::areaIs (image, band, MivuColors::HeaderBackground, 1)) << band.toString();

    for (int y : { 53, 200, 400, 664 })
        for (int x : { 0, 487, 974 })
            EXPECT_TRUE (mivutest::pixelIs (image, x, y, gradientAt (y, 665), 3)) << x << ", " << y;

    EXPECT_TRUE (mivutest::pixelIs (image, 10, 53, MivuColors::BrowserBackgroundGradientTop, 3));
    EXPECT_TRUE (mivutest::pixelIs (image, 10, 664, MivuColors::BrowserBackgroundGradientBot, 3));
    window.keepScreenshot (switchedOff ? "background-without-opengl" : "background-opengl");

    UiProperties ui;
    ui.wrap (trees.runtimeRoot);
    ui.setValue (true, UiProperties::SettingsViewStatePropertyId, true);

    const auto veil = [] (juce::Colour below) { return mivutest::composite (below, juce::Colours::white, 0x99 / 255.0f); };
    ASSERT_TRUE (window.waitForPixels ([&] (const juce::Image& shot)
    {
        return mivutest::pixelIs (shot, 30, 300, veil (gradientAt (300, 665)), 4);
    }, 10000));

    image = window.captureSettled();
    EXPECT_TRUE (mivutest::pixelIs (image, 30, 20, veil (MivuColors::HeaderBackground), 4));
    EXPECT_TRUE (mivutest::pixelIs (image, 487, 640, veil (gradientAt (640, 665)), 4));
    EXPECT_TRUE (mivutest::pixelIs (image, 950, 100, veil (gradientAt (100, 665)), 4));
    // The panel's card, where its title band is plain (left of "SETTINGS").
    EXPECT_TRUE (mivutest::areaIs (image, { 120, 122, 250, 50 }, MivuColors::InfoDialogBackground, 2));
    window.keepScreenshot (switchedOff ? "settings-without-opengl" : "settings-opengl");
}

INSTANTIATE_TEST_SUITE_P (MainComponent, Screenshot, testing::Values (false, true),
                          [] (const testing::TestParamInfo<bool>& info) { return info.param ? "WithoutOpenGL" : "WithOpenGL"; });

namespace
{
    // The splash over a layer that would count any click reaching it.
    struct SplashOverALayer : public juce::Component
    {
        SplashOverALayer()
        {
            addAndMakeVisible (beneath);
        }

        void resized() override
        {
            beneath.setBounds (getLocalBounds());
            if (splash != nullptr)
                splash->setBounds (getLocalBounds());
        }

        void showSplash()
        {
            splash = std::make_unique<MivuSplashScreen>();
            splash->onFinished = [this] { ++finished; };
            addAndMakeVisible (*splash);
            resized();
        }

        juce::Component beneath;
        std::unique_ptr<MivuSplashScreen> splash;
        int finished = 0;
    };
}

TEST_F (MainComponentBase, TheSplashCoversTheWindowCatchesClicksAndHidesAfterItsFade)
{
    ASSERT_TRUE (mivutest::xdo::available());
    SplashOverALayer layers;
    mivutest::ScreenTestWindow window (layers, 975, 665, juce::Colours::red);
    ASSERT_TRUE (window.waitUntilShown());

    // Shown only now, so its first half second lies ahead.
    layers.showSplash();
    auto& splash = *layers.splash;
    EXPECT_EQ (splash.getMainArea(), juce::Rectangle<float> (327.0f, 172.0f, 320.0f, 320.0f));
    EXPECT_EQ (splash.getLightsArea(), splash.getMainArea().reduced (0.282f * 320.0f));

    ASSERT_TRUE (window.waitForPixels ([&] (const juce::Image& shot)
    {
        return mivutest::countPixels (shot, shot.getBounds(), MivuColors::DarkModeBackground, 1) > 975 * 665 * 3 / 4;
    }));

    window.keepScreenshot ("splash");

    mivutest::MouseWatcher onSplash (splash);
    mivutest::MouseWatcher beneath (layers.beneath);
    ASSERT_TRUE (mivutest::xdo::click (window.toScreen ({ 100, 100 })));
    ASSERT_TRUE (onSplash.waitForUps (1));
    EXPECT_EQ (beneath.downs, 0);

    EXPECT_TRUE (mivutest::pumpUntil ([&] { return ! splash.isVisible(); }, 15000));
    EXPECT_FLOAT_EQ (splash.getLightsOpacity(), 1.0f);
    EXPECT_EQ (layers.finished, 1);

    // Once hidden it stays so, and clicks reach the layer beneath.
    mivutest::pumpFor (200);
    EXPECT_FALSE (splash.isVisible());
    EXPECT_EQ (layers.finished, 1);
    ASSERT_TRUE (mivutest::xdo::click (window.toScreen ({ 100, 100 })));
    EXPECT_TRUE (beneath.waitForUps (1));
}

TEST_F (MainComponentBase, TheSplashHidesWithoutAFinishedFunction)
{
    MivuSplashScreen splash;
    splash.setSize (200, 100);
    splash.setVisible (true);
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return ! splash.isVisible(); }, 15000));
    EXPECT_FLOAT_EQ (splash.getLightsOpacity(), 1.0f);
}

TEST_F (MainComponentAlone, ADialogOpenedInsideReachesItThroughTheParentChain)
{
    // From a screen inside the window, as an edit dialog opens its message.
    int confirmations = 0;
    ASSERT_TRUE (DialogHost::showFrom (main.content, std::make_unique<DeleteDialog> ("Song", [&] { ++confirmations; })));
    ASSERT_EQ (main.dialogs.size(), 1);
    EXPECT_EQ (main.dialogs[0]->getParentComponent(), &main);
    EXPECT_TRUE (main.dialogs[0]->isVisible());

    // Outside any window's main component nothing is shown.
    juce::Component orphan;
    EXPECT_FALSE (DialogHost::showFrom (orphan, std::make_unique<DeleteDialog> ("Song", [&] { ++confirmations; })));
    EXPECT_EQ (main.dialogs.size(), 1);
    EXPECT_EQ (confirmations, 0);
}

namespace
{
    // Quit requests the way the application makes them, against a main
    // component in a window with its real song facade, the device connected
    // or not and the edit buffer modified or not.
    struct QuitFlow : public MainWindowShown
    {
        void SetUp() override
        {
            MainWindowShown::SetUp();
            bindWriters();
            app.wrap (trees.runtimeRoot);
            deviceTree.addListener (&deviceWrites);
            bufferTree.addListener (&bufferWrites);
        }

        void TearDown() override
        {
            deviceTree.removeListener (&deviceWrites);
            bufferTree.removeListener (&bufferWrites);
        }

        void setUp (int status, bool modified)
        {
            device.setValue (status, MivuProperties::ConnectionStatusPropertyId, true);
            trees.songEditBufferInterface().setProperty (SongEditBufferInterface::EditBufferModifiedPropertyId, modified, nullptr);
        }

        // A bass preset load as a browser starts it, the window's overlay
        // up until the device answers.
        void startPresetLoad()
        {
            if (presetLoad == nullptr)
            {
                preset.init ({}, true);
                preset.setValue<juce::String> ("Warm", PresetEntry::NamePropertyId, true);
                presetLoad = std::make_unique<PresetLibraryInterface>();
                presetLoad->init (trees.persistentRoot, trees.runtimeRoot);
            }

            presetLoad->loadPreset (MivuMode::bass, preset.getValueTree(), [this] { ui.setLoadingIndicatorVisible (true, false, false); },
                                    [this] { ui.setLoadingIndicatorVisible (false, false, false); });
        }

        PresetEntry preset;
        std::unique_ptr<PresetLibraryInterface> presetLoad;

        // The application's side: the preferred state 1, the trigger, and
        // then the value the application would copy.
        int requestQuit()
        {
            app.setValue<int> (RuntimeProperties::QuitStateQuit, RuntimeProperties::PreferredQuitStatePropertyId, true);
            app.triggerSystemRequestedQuit();
            return ValueTreeWrapper::readValue<int> (trees.runtimeRoot, RuntimeProperties::PreferredQuitStatePropertyId);
        }

        int quitState() const
        {
            return ValueTreeWrapper::readValue<int> (trees.runtimeRoot, RuntimeProperties::QuitStatePropertyId);
        }

        ModalSongSaveDialog* prompt() const
        {
            return main.dialogs.isEmpty() ? nullptr : dynamic_cast<ModalSongSaveDialog*> (main.dialogs.getLast());
        }

        // Runs `act` inside the prompt's nested loop, once the prompt shows
        // within `lookMs` (a hang guard by default; a test that expects no
        // prompt gives a short look).
        void whilePromptShows (std::function<void (ModalSongSaveDialog&)> act, int lookMs = mivutest::minimumHangGuardMs)
        {
            juce::MessageManager::callAsync ([this, act, lookMs]
            {
                ranInsideLoop = mivutest::pumpUntilOrForWithX ([this] { return prompt() != nullptr && prompt()->isShowing(); }, lookMs);
                if (ranInsideLoop)
                    act (*prompt());
            });
        }

        bool clickOn (juce::Component& c)
        {
            mivutest::MouseWatcher watcher (main);
            return mivutest::xdo::click (screenCentreOf (c)) && watcher.waitForUps (1);
        }

        struct WriteCounter : juce::ValueTree::Listener
        {
            juce::Identifier watched;
            int count = 0;
            explicit WriteCounter (const juce::Identifier& id) : watched (id) {}
            void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override { count += id == watched ? 1 : 0; }
        };

        RuntimeProperties app;
        juce::ValueTree deviceTree { trees.device() };
        juce::ValueTree bufferTree { trees.songEditBufferInterface() };
        WriteCounter deviceWrites { MivuProperties::RequestSongDataPropertyId };
        WriteCounter bufferWrites { SongEditBufferInterface::SaveEditBufferToLibraryPropertyId };
        bool ranInsideLoop = false;
    };
}

TEST_F (QuitFlow, QuitsAtOnceWithoutADeviceOrWithoutChangedLoops)
{
    struct Case { int status; bool modified; };
    for (const auto& c : { Case { 0, true }, Case { 4, true }, Case { 2, true }, Case { 1, false } })
    {
        SCOPED_TRACE (juce::String ("status ") + juce::String (c.status) + (c.modified ? " modified" : ""));
        setUp (c.status, c.modified);
        EXPECT_EQ (requestQuit(), RuntimeProperties::QuitStateQuit);
        // No prompt of the quit flow; a device in DFU mode has its own question.
        for (auto* dialog : main.dialogs)
            EXPECT_NE (dynamic_cast<FwUpdateQueryDialog*> (dialog), nullptr);
        EXPECT_EQ (deviceWrites.count, 0);
    }
}

TEST_F (QuitFlow, DiscardQuitsRightAfterThePromptWithoutPullingAnything)
{
    ASSERT_TRUE (mivutest::xdo::available());
    setUp (1, true);

    bool outsideClickKeptIt = false;
    whilePromptShows ([&] (ModalSongSaveDialog& shown)
    {
        EXPECT_TRUE (shown.outsideClickLocked);
        EXPECT_FALSE (shown.closeButton.isVisible());
        EXPECT_TRUE (shown.isAlwaysOnTop());
        EXPECT_EQ (shown.getBounds(), main.getLocalBounds());

        // Plain in its colour, the whole window, then the buttons.
        window.captureSettled();
        EXPECT_TRUE (mivutest::pixelIs (window.lastCapture(), 20, 20, MivuColors::InfoDialogBackground, 1));
        EXPECT_TRUE (mivutest::pixelIs (window.lastCapture(), 960, 650, MivuColors::InfoDialogBackground, 1));
        window.keepScreenshot ("prompt");

        mivutest::MouseWatcher watcher (main);
        EXPECT_TRUE (mivutest::xdo::click (window.toScreen ({ 20, 20 })) && watcher.waitForUps (1));
        outsideClickKeptIt = shown.isVisible();

        EXPECT_TRUE (clickOn (shown.discardButton));
    });

    EXPECT_EQ (requestQuit(), RuntimeProperties::QuitStateQuit);
    EXPECT_TRUE (ranInsideLoop);
    EXPECT_TRUE (outsideClickKeptIt);
    ASSERT_NE (prompt(), nullptr);
    EXPECT_FALSE (prompt()->isVisible());
    EXPECT_EQ (deviceWrites.count, 0);
    EXPECT_EQ (bufferWrites.count, 0);
    EXPECT_EQ (main.loadingOverlay, nullptr);
    EXPECT_NE (quitState(), RuntimeProperties::QuitStateQuit);
}

TEST_F (QuitFlow, SaveStaysOpenBehindTheOverlayUntilThePulledSongIsSavedThenQuits)
{
    ASSERT_TRUE (mivutest::xdo::available());
    setUp (1, true);
    whilePromptShows ([&] (ModalSongSaveDialog& shown) { EXPECT_TRUE (clickOn (shown.saveButton)); });

    EXPECT_EQ (requestQuit(), RuntimeProperties::QuitStateStay);
    EXPECT_TRUE (ranInsideLoop);
    ASSERT_NE (main.loadingOverlay, nullptr) << "forced";
    EXPECT_EQ (deviceWrites.count, 1) << "the song is asked of the device";
    EXPECT_NE (quitState(), RuntimeProperties::QuitStateQuit);

    // Another request while the song is saved opens nothing and is put off.
    EXPECT_EQ (requestQuit(), RuntimeProperties::QuitStateStay);
    EXPECT_EQ (main.dialogs.size(), 1);
    EXPECT_EQ (deviceWrites.count, 1);

    // The engine's answer to the pull's marker, on the message thread.
    device.toggleValue (MivuProperties::TriggerSongPullCompletePropertyId, false);
    EXPECT_EQ (bufferWrites.count, 1) << "the edit buffer is saved into the library";
    EXPECT_EQ (quitState(), RuntimeProperties::QuitStateQuit);
    EXPECT_EQ (main.loadingOverlay, nullptr);
}

TEST_F (QuitFlow, ASecondRequestDuringThePromptIsPutOffAndTheFirstStillDecides)
{
    ASSERT_TRUE (mivutest::xdo::available());
    setUp (1, true);

    int secondAnswer = -1;
    int dialogsDuringSecond = -1;
    whilePromptShows ([&] (ModalSongSaveDialog& shown)
    {
        secondAnswer = requestQuit();
        dialogsDuringSecond = main.dialogs.size();
        EXPECT_TRUE (shown.isVisible());
        EXPECT_TRUE (clickOn (shown.discardButton));
    });

    EXPECT_EQ (requestQuit(), RuntimeProperties::QuitStateQuit) << "the first request quits as answered";
    EXPECT_TRUE (ranInsideLoop);
    EXPECT_EQ (secondAnswer, RuntimeProperties::QuitStateStay);
    EXPECT_EQ (dialogsDuringSecond, 1);
    EXPECT_EQ (deviceWrites.count, 0);
}

TEST_F (QuitFlow, AQuitAlreadyVetoedWhenHeardShowsNoPrompt)
{
    setUp (1, true);

    // Should a prompt open after all, it is answered, so the test ends.
    bool prompted = false;
    whilePromptShows ([&] (ModalSongSaveDialog& shown)
    {
        prompted = true;
        shown.discardButton.triggerClick();
        mivutest::pumpUntil ([&] { return ! shown.isVisible(); }, 5000);
    }, 500);

    // Another listener has put the quit off before this one runs.
    app.setValue<int> (RuntimeProperties::QuitStateStay, RuntimeProperties::PreferredQuitStatePropertyId, true);
    app.triggerSystemRequestedQuit();

    EXPECT_TRUE (main.dialogs.isEmpty());
    EXPECT_FALSE (prompted);
    EXPECT_EQ (ValueTreeWrapper::readValue<int> (trees.runtimeRoot, RuntimeProperties::PreferredQuitStatePropertyId), 0);
    mivutest::pumpFor (700);
    EXPECT_FALSE (prompted);
}

TEST_F (QuitFlow, ThePromptShowsAboveAnActiveLoadingOverlayAndTakesAClick)
{
    ASSERT_TRUE (mivutest::xdo::available());
    setUp (1, true);
    ui.setLoadingIndicatorVisible (true, true, true);
    ASSERT_NE (main.loadingOverlay, nullptr);

    bool promptOnTop = false;
    whilePromptShows ([&] (ModalSongSaveDialog& shown)
    {
        promptOnTop = childIndex (main, shown) > childIndex (main, *main.loadingOverlay);
        window.captureSettled();
        window.keepScreenshot ("promptOverTheOverlay");
        // A real click, which the overlay would swallow were it in front.
        EXPECT_TRUE (clickOn (shown.discardButton));
    });

    EXPECT_EQ (requestQuit(), RuntimeProperties::QuitStateQuit);
    EXPECT_TRUE (ranInsideLoop);
    EXPECT_TRUE (promptOnTop);
    ASSERT_NE (prompt(), nullptr);
    EXPECT_FALSE (prompt()->isVisible());
}

TEST_F (QuitFlow, SaveWithTheDeviceGoneSaysTheSongWasNotSavedAndLetsTheUserChoose)
{
    ASSERT_TRUE (mivutest::xdo::available());

    struct Case { const char* what; const char* answer; bool quits; };
    for (auto c : { Case { "quit anyway", "QUIT ANYWAY", true }, Case { "stay", "STAY", false } })
    {
        SCOPED_TRACE (c.what);
        setUp (0, false);
        app.setValue<int> (RuntimeProperties::QuitStateStay, RuntimeProperties::QuitStatePropertyId, true);
        setUp (1, true);

        // The device goes while the prompt is up; SAVE is clicked after.
        whilePromptShows ([&] (ModalSongSaveDialog& shown)
        {
            device.setValue (0, MivuProperties::ConnectionStatusPropertyId, true);
            // The card that follows takes the prompt out of the window
            // within the click, so the click is seen by its outcome.
            // The card retires the prompt, which may be deleted by then.
            juce::Component::SafePointer<ModalSongSaveDialog> asked (&shown);
            EXPECT_TRUE (mivutest::xdo::click (screenCentreOf (shown.saveButton)));
            EXPECT_TRUE (mivutest::pumpUntilWithX ([&] { return asked == nullptr || ! asked->isVisible(); }));
        });

        EXPECT_EQ (requestQuit(), RuntimeProperties::QuitStateStay) << "not quitting unannounced";
        EXPECT_TRUE (ranInsideLoop);
        EXPECT_EQ (bufferWrites.count, 0) << "nothing saved";
        EXPECT_EQ (main.loadingOverlay, nullptr);

        auto* card = dynamic_cast<TwoButtonDialog*> (main.quitNotSavedCard.getComponent());
        ASSERT_NE (card, nullptr);
        EXPECT_TRUE (card->isVisible());
        EXPECT_EQ (card->messageView.editor.getText(), MainComponent::quitNotSavedMessage);
        EXPECT_EQ (card->firstButton.getButtonText(), "STAY");
        EXPECT_EQ (card->secondButton.getButtonText(), "QUIT ANYWAY");
        window.captureSettled();
        window.keepScreenshot ("quitNotSaved");

        EXPECT_TRUE (clickOn (c.quits ? card->secondButton : card->firstButton));
        EXPECT_FALSE (card->isVisible());
        EXPECT_EQ (quitState() == RuntimeProperties::QuitStateQuit, c.quits);
    }
}

TEST_F (QuitFlow, AQuitRefusedDuringATransferSaysSoAndQuitsOnceTheTransferEnds)
{
    ASSERT_TRUE (mivutest::xdo::available());
    int retries = 0, lastAnswer = -1;
    main.requestQuit = [&] { ++retries; lastAnswer = requestQuit(); };

    struct Case { const char* what; std::function<void()> end; bool cancelled; };
    const Case cases[] {
        { "the device answers", [&] { device.toggleValue (MivuProperties::TriggerLoadPresetCompletePropertyId, true); }, false },
        { "the device goes", [&] { device.setValue (0, MivuProperties::ConnectionStatusPropertyId, true); }, false },
        { "the user stays", [&] { device.toggleValue (MivuProperties::TriggerLoadPresetCompletePropertyId, true); }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setUp (1, false);
        retries = 0;
        lastAnswer = -1;

        startPresetLoad();
        ASSERT_NE (main.loadingOverlay, nullptr);

        // The window's close button, refused while the preset is on its way.
        EXPECT_EQ (requestQuit(), RuntimeProperties::QuitStateStay);
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return main.quitWaitCard != nullptr && main.quitWaitCard->isVisible(); }, 5000));
        auto* card = dynamic_cast<TwoButtonDialog*> (main.quitWaitCard.getComponent());
        ASSERT_NE (card, nullptr);
        EXPECT_EQ (card->messageView.editor.getText(), MainComponent::quitWaitMessage);
        EXPECT_GT (childIndex (main, *card), childIndex (main, *main.loadingOverlay)) << "it can be answered";
        EXPECT_TRUE (main.isWaitingToQuit());

        // A second close meanwhile adds no second card.
        EXPECT_EQ (requestQuit(), RuntimeProperties::QuitStateStay);
        mivutest::pumpFor (50);
        EXPECT_EQ (main.dialogs.size(), 1);

        if (c.cancelled)
        {
            window.captureSettled();
            window.keepScreenshot ("quitWaitsForTheTransfer");
            EXPECT_TRUE (clickOn (card->secondButton));
            EXPECT_FALSE (main.isWaitingToQuit());
        }

        c.end();
        EXPECT_EQ (main.loadingOverlay, nullptr);

        if (c.cancelled)
        {
            mivutest::pumpFor (200);
            EXPECT_EQ (retries, 0) << "the user chose to stay";
        }
        else
        {
            ASSERT_TRUE (mivutest::pumpUntil ([&] { return retries == 1; }, 5000));
            EXPECT_EQ (lastAnswer, RuntimeProperties::QuitStateQuit) << "the application quits now";
            EXPECT_FALSE (main.quitWaitCard != nullptr && main.quitWaitCard->isVisible());
        }

        for (auto* d : main.dialogs)
            d->setVisible (false);
    }
}

TEST_F (QuitFlow, AQuitTheDesktopAsksForShowsNeitherThePromptNorTheWaitingCard)
{
    // As the application asks when the session ends (SIGTERM, SIGHUP).
    app.setValue<bool> (true, RuntimeProperties::QuitWithoutPromptsPropertyId, true);

    // Changed loops on a connected device: no prompt, nothing pulled.
    setUp (1, true);
    EXPECT_EQ (requestQuit(), RuntimeProperties::QuitStateQuit);
    mivutest::pumpFor (100);
    EXPECT_TRUE (main.dialogs.isEmpty());
    EXPECT_EQ (deviceWrites.count, 0);
    EXPECT_EQ (bufferWrites.count, 0);

    // A transfer still refuses it, and the quit is asked again once the
    // transfer ends, but nobody is asked to wait.
    int retries = 0, lastAnswer = -1;
    main.requestQuit = [&] { ++retries; lastAnswer = requestQuit(); };
    startPresetLoad();
    ASSERT_NE (main.loadingOverlay, nullptr);

    EXPECT_EQ (requestQuit(), RuntimeProperties::QuitStateStay);
    mivutest::pumpFor (200);
    EXPECT_TRUE (main.quitWaitCard == nullptr || ! main.quitWaitCard->isVisible());
    EXPECT_TRUE (main.dialogs.isEmpty());
    EXPECT_TRUE (main.isWaitingToQuit());

    device.toggleValue (MivuProperties::TriggerLoadPresetCompletePropertyId, true);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return retries == 1; }, 5000));
    EXPECT_EQ (lastAnswer, RuntimeProperties::QuitStateQuit);
}
