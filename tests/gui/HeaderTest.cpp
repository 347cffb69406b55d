#include "BinaryData.h"
#include "content/TuningLibrary.h"
#include "device/MivuProperties.h"
#include "foundation/UiProperties.h"
#include "gui/dialogs/ConnectionOptionsDialog.h"
#include "gui/dialogs/TextDialog.h"
#include "gui/dialogs/TwoButtonDialog.h"
#include "gui/firmware/FwUpdateQueryDialog.h"
#include "gui/header/HeaderComponent.h"
#include "gui/main/MainComponent.h"
#include "gui/songedit/SongEditDialogComponent.h"
#include "gui/widgets/MivuColors.h"
#include "foundation/CoverImageHelper.h"
#include "platform/NativeFileChooser.h"
#include "songs/SongEditBufferInterface.h"
#include "songs/SongEditBufferManager.h"
#include "songs/SongEntry.h"
#include "songs/SongLibrary.h"
#include "tests/gui/MouseWatcher.h"
#include "tests/gui/PixelChecks.h"
#include "tests/gui/ScreenTestWindow.h"
#include "tests/gui/XdoInput.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestTrees.h"
#include "tests/support/TreeChangeRecorder.h"
#include "tests/support/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
    using Transport = TransportComponent;

    // The trees a main component finds at start: the tuning list imported,
    // an empty song library and the edit buffer's song, with the device
    // already connected, which the header must not act on at its init.
    struct PreparedTrees
    {
        PreparedTrees()
        {
            TuningLibrary tuning;
            tuning.init (trees.runtimeRoot, true);
            const auto xml = juce::parseXML (juce::String::fromUTF8 (BinaryData::TuningLibrary_xml, BinaryData::TuningLibrary_xmlSize));
            tuning.import (juce::ValueTree::fromXml (*xml));

            SongLibrary library;
            library.init (trees.runtimeRoot, true);

            SongEntry buffer;
            buffer.init (trees.runtimeRoot, true);

            trees.device().setProperty (MivuProperties::ConnectionStatusPropertyId, (int) MivuProperties::connected, nullptr);
        }

        mivutest::TestTrees trees;
    };

    struct HeaderInMainWindow : public testing::Test, public PreparedTrees
    {
        static void SetUpTestSuite()
        {
            static const juce::File folder = mivutest::makeUniqueTempFolder ("mivu-header");
            setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
            setenv (MainComponent::noOpenGLVariable, "1", 1);
        }

        static void TearDownTestSuite() { unsetenv (MainComponent::noOpenGLVariable); }

        void SetUp() override
        {
            main.content.setVisible (false);
            main.splashScreen.setVisible (false);
            ASSERT_TRUE (window.waitUntilShown());

            device.wrap (trees.runtimeRoot);
            bufferSong.wrap (SongEditBufferManager::getEditBufferVT (trees.runtimeRoot));
            bufferFlags.wrap (trees.runtimeRoot);
            library.wrap (trees.runtimeRoot);
        }

        void TearDown() override
        {
            main.dialogs.clear();
            mivutest::pumpFor (50);
        }

        // A status change to 1, which is what enables the header.
        void connect()
        {
            setStatus (MivuProperties::disconnected);
            setStatus (MivuProperties::connected);
        }

        void setStatus (int status) { device.setValue<int> (status, MivuProperties::ConnectionStatusPropertyId, true); }

        juce::Rectangle<int> inMain (juce::Component& c) { return main.getLocalArea (&c, c.getLocalBounds()); }
        juce::Point<int> screenCentreOf (juce::Component& c) { return window.toScreen (inMain (c).getCentre()); }

        double bufferTempo() const { return (double) bufferSong.getValueTree()[SongEntry::TempoPropertyId]; }
        juce::ValueTree bufferTuning() const { return bufferSong.getValueTree().getChildWithName (TuningEntry::TuningId); }

        std::vector<std::string> transportCommands() const { return recorder.only ({ "Mivu.transportCommand" }); }

        void addLibrarySong (const juce::String& name, bool readOnly)
        {
            SongEntry song;
            song.init ({}, true);
            song.setName (name);
            song.setValue<bool> (readOnly, SongEntry::ReadOnlyPropertyId, true);
            library.getValueTree().appendChild (song.getValueTree(), nullptr);
        }

        template <typename D>
        D* lastDialogOf()
        {
            for (int i = main.dialogs.size(); --i >= 0;)
                if (auto* d = dynamic_cast<D*> (main.dialogs[i]); d != nullptr && d->isVisible())
                    return d;
            return nullptr;
        }

        SongEditDialogComponent* openSongDialog()
        {
            if (! mivutest::xdo::click (screenCentreOf (header.songArea)))
                return nullptr;
            mivutest::pumpUntilWithX ([this] { return lastDialogOf<SongEditDialogComponent>() != nullptr; });
            return lastDialogOf<SongEditDialogComponent>();
        }

        MainComponent main { trees.persistentRoot, trees.runtimeRoot };
        mivutest::ScreenTestWindow window { main, 975, 665 };
        HeaderComponent& header = main.header;
        mivutest::TreeChangeRecorder recorder { trees.device() };
        MivuProperties device;
        SongEntry bufferSong;
        SongEditBufferInterface bufferFlags;
        SongLibrary library;
    };
}

TEST_F (HeaderInMainWindow, LaysOutItsControlsAcrossTheBar)
{
    EXPECT_EQ (header.getBounds(), juce::Rectangle<int> (0, 0, 975, 53));

    // g = 5 and b = 31 at a height of 53: every control but the transport
    // is 31 high at y 11.
    struct Case { const char* what; juce::Component& c; juce::Rectangle<int> bounds; };
    const Case cases[] {
        { "song area", header.songArea, { 349, 7, 277, 39 } },
        { "transport", header.transport, { 12, 0, 59, 53 } },
        { "settings", header.settingsButton, { 932, 11, 31, 31 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.c.getBounds(), c.bounds) << c.what;

    EXPECT_EQ (header.transport.playButton.getBounds(), juce::Rectangle<int> (-9, 3, 47, 47));
    EXPECT_EQ (header.transport.recordButton.getBounds(), juce::Rectangle<int> (21, 3, 47, 47));
    EXPECT_EQ (header.metronomeButton.getWidth(), 21);
    EXPECT_EQ (header.connectionButton.getWidth(), 34);
    // The connection button's slice ends a gap of 5 left of the settings button.
    EXPECT_EQ (header.connectionButton.getBounds(), juce::Rectangle<int> (932 - 5 - 34, 11, 34, 31));

    // Left of the song: a gap after the transport, key and scale side by
    // side, a gap, tempo and metronome side by side.
    EXPECT_EQ (header.keyBox.getX(), 12 + 59 + 5);
    EXPECT_EQ (header.majorMinorButton.getX(), header.keyBox.getRight());
    EXPECT_EQ (header.tempoField.getX(), header.majorMinorButton.getRight() + 5);
    EXPECT_EQ (header.metronomeButton.getX(), header.tempoField.getRight());
    for (juce::Component* c : { (juce::Component*) &header.keyBox, (juce::Component*) &header.majorMinorButton,
                                (juce::Component*) &header.tempoField, (juce::Component*) &header.metronomeButton })
    {
        EXPECT_EQ (c->getY(), 11) << c->getName();
        EXPECT_EQ (c->getHeight(), 31) << c->getName();
    }
    for (juce::Component* c : { (juce::Component*) &header.keyBox, (juce::Component*) &header.majorMinorButton, (juce::Component*) &header.tempoField })
        EXPECT_GE (c->getWidth(), 31) << c->getName();
    EXPECT_GE (header.keyBox.getWidth(), (int) header.keyBox.laf.font.getStringWidthFloat ("MM"));
    EXPECT_GE (header.tempoField.getWidth(), (int) header.tempoField.font.getStringWidthFloat ("11111"));
    EXPECT_LT (header.metronomeButton.getRight(), header.songArea.getX());

    connect();
    bufferSong.setName ("Beat");
    const auto shot = window.captureSettled();
    window.keepScreenshot ("header");

    // The bar's colour between the controls, the song box in the editor
    // colour, the metronome in blue (on), the tempo bright.
    EXPECT_TRUE (mivutest::pixelIs (shot, 300, 3, MivuColors::HeaderBackground));
    EXPECT_TRUE (mivutest::pixelIs (shot, 355, 26, MivuColors::EditorBg, 4));
    EXPECT_TRUE (mivutest::pixelIs (shot, inMain (header.metronomeButton).getRight() - 2, 26, MivuColors::AppBlue, 4));
    EXPECT_GT (mivutest::countPixels (shot, inMain (header.tempoField), juce::Colours::white, 40), 10);
    EXPECT_GT (mivutest::countPixels (shot, inMain (header.songArea), juce::Colours::white, 40), 20) << "the name";
    EXPECT_GT (mivutest::countPixels (shot, inMain (header.majorMinorButton), MivuColors::AppBlue, 4), 100);
}

TEST_F (HeaderInMainWindow, StartsDisabledWhateverTheStatusAndFollowsOnlyItsChanges)
{
    // The device was connected before init; the header waits for a change.
    EXPECT_EQ (header.keyBox.getText(), "C");
    EXPECT_TRUE (header.majorMinorButton.getToggleState());
    EXPECT_EQ (header.tempoField.getText(), "120");
    EXPECT_TRUE (header.metronomeButton.getToggleState());

    juce::Component* controls[] { &header.keyBox, &header.majorMinorButton, &header.tempoField, &header.metronomeButton,
                                  &header.songArea, &header.transport.playButton, &header.transport.recordButton };
    for (auto* c : controls)
        EXPECT_FALSE (c->isEnabled()) << c->getName();
    EXPECT_TRUE (header.settingsButton.isEnabled());
    EXPECT_TRUE (header.connectionButton.isEnabled());
    EXPECT_EQ (header.tempoField.findColour (juce::TextEditor::textColourId), TempoEditor::disabledTextColor);

    const auto dim = window.captureSettled();
    const int brightBefore = mivutest::countPixels (dim, inMain (header.tempoField), juce::Colours::white, 40);

    // Tempo, key and scale changes are followed while disabled too.
    bufferSong.setValue<float> (99.0f, SongEntry::TempoPropertyId, true);
    EXPECT_EQ (header.tempoField.getText(), "99");

    setStatus (MivuProperties::connected + 0); // unchanged: no notification
    EXPECT_FALSE (header.keyBox.isEnabled());

    connect();
    for (auto* c : controls)
        EXPECT_TRUE (c->isEnabled()) << c->getName();
    EXPECT_EQ (header.tempoField.findColour (juce::TextEditor::textColourId), TempoEditor::enabledTextColor);

    const auto bright = window.captureSettled();
    EXPECT_EQ (brightBefore, 0) << "dimmed text has no near-white pixel";
    EXPECT_GT (mivutest::countPixels (bright, inMain (header.tempoField), juce::Colours::white, 40), 10);

    // Firmware mode and an unsupported device disable them again.
    for (int status : { 2, 4, 0 })
    {
        connect();
        setStatus (status);
        EXPECT_FALSE (header.tempoField.isEnabled()) << status;
        EXPECT_FALSE (header.transport.playButton.isEnabled()) << status;
        EXPECT_EQ (header.tempoField.findColour (juce::TextEditor::textColourId), TempoEditor::disabledTextColor);
    }
}

TEST_F (HeaderInMainWindow, TypedTempoIsLimitedShownAndWritten)
{
    ASSERT_TRUE (mivutest::xdo::available());
    connect();

    struct Case { const char* typed; const char* shown; double written; };
    const Case cases[] {
        { "7", "40", 40.0 },
        { "999", "208", 208.0 },
        { "", "40", 40.0 },
        { "133", "133", 133.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        bufferSong.setValue<float> (120.0f, SongEntry::TempoPropertyId, true);
        ASSERT_TRUE (mivutest::xdo::click (screenCentreOf (header.tempoField)));
        ASSERT_TRUE (mivutest::pumpUntilWithX ([this] { return header.tempoField.hasKeyboardFocus (true); }));
        ASSERT_TRUE (mivutest::xdo::key ("ctrl+a"));
        ASSERT_TRUE (mivutest::xdo::key ("BackSpace"));
        for (auto ch : juce::String (c.typed))
            ASSERT_TRUE (mivutest::xdo::key (juce::String::charToString (ch)));
        ASSERT_TRUE (mivutest::xdo::key ("Return"));

        ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return header.tempoField.getText() == c.shown; }))
            << "shows " << header.tempoField.getText();
        EXPECT_EQ (bufferTempo(), c.written);
    }

    // Leaving the field commits it too.
    ASSERT_TRUE (mivutest::xdo::click (screenCentreOf (header.tempoField)));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([this] { return header.tempoField.hasKeyboardFocus (true); }));
    ASSERT_TRUE (mivutest::xdo::key ("ctrl+a"));
    ASSERT_TRUE (mivutest::xdo::key ("BackSpace"));
    ASSERT_TRUE (mivutest::xdo::key ("3"));
    header.settingsButton.grabKeyboardFocus();
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return header.tempoField.getText() == "40"; }));
    EXPECT_EQ (bufferTempo(), 40.0);
}

TEST_F (HeaderInMainWindow, TempoThatIsNoFiniteNumberBecomesTheLowest)
{
    connect();

    // From the field: text no key can type, as read by the commit.
    for (const char* text : { "nan", "inf" })
    {
        SCOPED_TRACE (text);
        bufferSong.setValue<float> (120.0f, SongEntry::TempoPropertyId, true);
        header.tempoField.setText (text, false);
        header.tempoField.onReturnKey();
        EXPECT_EQ (header.tempoField.getText(), "40");
        EXPECT_EQ (bufferTempo(), 40.0);
    }
}

TEST_F (HeaderInMainWindow, DeviceTempoIsShownLimitedAndWrittenBackOnlyWhenOutOfRange)
{
    connect();

    struct Case { double stored; const char* shown; double after; };
    const Case cases[] {
        { 120.6, "120", 120.6 },
        { 300.0, "208", 208.0 },
        { 208.0, "208", 208.0 },
        { 12.0, "40", 40.0 },
        { std::numeric_limits<double>::quiet_NaN(), "40", 40.0 },
        { std::numeric_limits<double>::infinity(), "40", 40.0 },
        { -std::numeric_limits<double>::infinity(), "40", 40.0 },
    };

    auto tempoWrites = [] (const mivutest::TreeChangeRecorder& r) { return r.only ({ "SongEntry.tempo" }).size(); };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        bufferSong.getValueTree().setProperty (SongEntry::TempoPropertyId, 100.0, nullptr);
        mivutest::TreeChangeRecorder bufferRecorder { bufferSong.getValueTree() };

        bufferSong.getValueTree().setProperty (SongEntry::TempoPropertyId, c.stored, nullptr);
        EXPECT_EQ (header.tempoField.getText(), c.shown);
        EXPECT_EQ (bufferTempo(), c.after) << "stored exactly";
        const bool inRange = std::isfinite (c.stored) && c.stored >= 40.0 && c.stored <= 208.0;
        EXPECT_EQ (tempoWrites (bufferRecorder), inRange ? 1u : 2u) << "the device's write, and the limited one when needed";
    }
}

TEST_F (HeaderInMainWindow, MetronomeShowsOnForOneAndTwoAndWritesOneOrZero)
{
    ASSERT_TRUE (mivutest::xdo::available());
    connect();

    struct Case { int mode; bool on; };
    for (auto c : { Case { 0, false }, Case { 1, true }, Case { 2, true }, Case { 3, false }, Case { -1, false } })
    {
        device.setValue<int> (c.mode, MivuProperties::MetronomeModePropertyId, true);
        EXPECT_EQ (header.metronomeButton.getToggleState(), c.on) << c.mode;
    }

    device.setValue<int> (2, MivuProperties::MetronomeModePropertyId, true);
    const auto onShot = window.captureSettled();
    const auto button = inMain (header.metronomeButton);
    EXPECT_TRUE (mivutest::pixelIs (onShot, button.getRight() - 2, button.getCentreY(), MivuColors::AppBlue, 4));

    recorder.clear();
    ASSERT_TRUE (mivutest::xdo::click (screenCentreOf (header.metronomeButton)));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([this] { return recorder.only ({ "Mivu.metronomeMode" }).size() == 1; }));
    ASSERT_TRUE (mivutest::xdo::click (screenCentreOf (header.metronomeButton)));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([this] { return recorder.only ({ "Mivu.metronomeMode" }).size() == 2; }));
    EXPECT_EQ (recorder.only ({ "Mivu.metronomeMode" }),
               (std::vector<std::string> { "Mivu.metronomeMode=0", "Mivu.metronomeMode=1" }));

    ASSERT_TRUE (mivutest::xdo::click (screenCentreOf (header.metronomeButton)));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([this] { return ! header.metronomeButton.getToggleState(); }));
    const auto offShot = window.captureSettled();
    EXPECT_TRUE (mivutest::pixelIs (offShot, button.getRight() - 2, button.getCentreY(), MivuColors::EditorBg, 4));

    // Disabled: the colour at alpha 0x66 over the bar.
    setStatus (MivuProperties::disconnected);
    const auto dimShot = window.captureSettled();
    EXPECT_TRUE (mivutest::pixelIs (dimShot, button.getRight() - 2, button.getCentreY(),
                                    mivutest::composite (MivuColors::HeaderBackground, MivuColors::EditorBg.withAlpha ((juce::uint8) 0x66)), 4));
}

TEST_F (HeaderInMainWindow, KeyAndScaleRewriteTheSongTuningAndFollowIt)
{
    ASSERT_TRUE (mivutest::xdo::available());
    connect();

    header.keyBox.setSelectedId (4); // "Eb", with its (posted) notification
    ASSERT_TRUE (mivutest::pumpUntil ([this] { return bufferTuning()[TuningEntry::KeyPropertyId].toString() == "Eb"; }, 5000));
    EXPECT_EQ (bufferTuning()[TuningEntry::KeyPropertyId].toString(), "Eb");
    EXPECT_EQ (bufferTuning()[TuningEntry::NamePropertyId].toString(), "Major");

    ASSERT_TRUE (mivutest::xdo::click (screenCentreOf (header.majorMinorButton)));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([this] { return bufferTuning()[TuningEntry::NamePropertyId].toString() == "Natural Minor"; }));
    EXPECT_FALSE (header.majorMinorButton.getToggleState());
    EXPECT_EQ (bufferTuning()[TuningEntry::KeyPropertyId].toString(), "Eb");
    TuningEntry tuning;
    tuning.wrap (bufferTuning());
    EXPECT_EQ (tuning.getScaleIndex(), 1);

    // The song tuning changed elsewhere (from the device): shown without
    // writing anything back.
    tuning.setKey ("C#");
    EXPECT_EQ (header.keyBox.getText(), "Db");
    tuning.setName ("Major");
    EXPECT_TRUE (header.majorMinorButton.getToggleState());
    EXPECT_EQ (bufferTuning()[TuningEntry::NamePropertyId].toString(), "Major") << "nothing written back";
}

TEST_F (HeaderInMainWindow, SettingsButtonTogglesThePanel)
{
    ASSERT_TRUE (mivutest::xdo::available());
    auto ui = trees.ui();

    ASSERT_TRUE (mivutest::xdo::click (screenCentreOf (header.settingsButton)));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return (bool) ui[UiProperties::SettingsViewStatePropertyId]; }));
    EXPECT_TRUE (main.settingsPanel.isVisible());

    // Settings stay reachable without a device, and the connection dialog too.
    ui.setProperty (UiProperties::SettingsViewStatePropertyId, false, nullptr);
    ASSERT_TRUE (mivutest::xdo::click (screenCentreOf (header.connectionButton)));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return lastDialogOf<ConnectionOptionsDialog>() != nullptr; }));
}

//==============================================================================
TEST_F (HeaderInMainWindow, TransportCommandFollowsStateButtonAndPressKind)
{
    connect();
    auto& transport = header.transport;

    // -1 for nothing written.
    struct Case { int state; int playShort; int playLong; int record; };
    const Case cases[] {
        { 0, 5, 7, 1 }, { 1, 5, 7, 1 }, { 2, 5, 7, 1 }, { 3, 6, 7, 1 }, { 4, 5, 7, 5 },
        { 5, -1, -1, -1 }, { 255, -1, -1, -1 }, { 256 + 3, 6, 7, 1 }, // read as an unsigned byte
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.state);
        device.setValue<int> (c.state, MivuProperties::TransportStatePropertyId, true);

        struct Press { juce::Component* button; bool longPress; int expected; };
        for (auto p : { Press { &transport.playButton, false, c.playShort }, Press { &transport.playButton, true, c.playLong },
                        Press { &transport.recordButton, false, c.record } })
        {
            recorder.clear();
            transport.playButton.longPressFlag = p.longPress;
            transport.handleTransportButton (p.button);
            transport.playButton.longPressFlag = false;

            const auto expected = p.expected < 0 ? std::vector<std::string> {}
                                                 : std::vector<std::string> { "Mivu.transportCommand=" + std::to_string (p.expected) };
            EXPECT_EQ (transportCommands(), expected) << (p.button == &transport.playButton ? "play" : "record") << " long " << p.longPress;
        }
    }

    recorder.clear();
    transport.handleTransportButton (&header.keyBox);
    EXPECT_TRUE (transportCommands().empty()) << "not a transport button";
}

TEST_F (HeaderInMainWindow, RealPressesOnTheTransport)
{
    ASSERT_TRUE (mivutest::xdo::available());
    connect();
    auto& transport = header.transport;
    mivutest::MouseWatcher watcher { transport };

    // Stopped: two clicks on play both reach the device.
    device.setValue<int> (Transport::LPR_STOPPED, MivuProperties::TransportStatePropertyId, true);
    recorder.clear();
    ASSERT_TRUE (mivutest::xdo::click (screenCentreOf (transport.playButton)));
    ASSERT_TRUE (mivutest::xdo::click (screenCentreOf (transport.playButton)));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([this] { return transportCommands().size() == 2; }));
    EXPECT_EQ (transportCommands(), (std::vector<std::string> { "Mivu.transportCommand=5", "Mivu.transportCommand=5" }));

    ASSERT_TRUE (mivutest::xdo::click (screenCentreOf (transport.recordButton)));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([this] { return transportCommands().size() == 3; }));
    EXPECT_EQ (transportCommands().back(), "Mivu.transportCommand=1");

    // Holding play while the play icon shows arms no long press; the
    // release is a click.
    recorder.clear();
    const int upsBefore = watcher.ups;
    const int downsBefore = watcher.downs;
    ASSERT_TRUE (mivutest::xdo::moveTo (screenCentreOf (transport.playButton)));
    ASSERT_TRUE (mivutest::xdo::run ({ "mousedown", "1" }));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return watcher.downs > downsBefore; }));
    EXPECT_FALSE (transport.playButton.isLongPressPending());
    ASSERT_TRUE (mivutest::xdo::run ({ "mouseup", "1" }));
    ASSERT_TRUE (watcher.waitForUps (upsBefore + 1));
    EXPECT_EQ (transportCommands(), (std::vector<std::string> { "Mivu.transportCommand=5" }));

    // Playing: a press held 500 ms sends 7 at the mark, its release nothing.
    device.setValue<int> (Transport::LPR_PLAYING, MivuProperties::TransportStatePropertyId, true);
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return transport.playButton.iconIndex == 0; }));
    recorder.clear();
    const auto pressed = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (mivutest::xdo::run ({ "mousedown", "1" }));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([this] { return ! transportCommands().empty(); }, 10000));
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - pressed, 480.0);
    EXPECT_EQ (transportCommands(), (std::vector<std::string> { "Mivu.transportCommand=7" }));
    ASSERT_TRUE (mivutest::xdo::run ({ "mouseup", "1" }));
    ASSERT_TRUE (watcher.waitForUps (upsBefore + 2));
    EXPECT_EQ (transportCommands().size(), 1u) << "the release after a long press sends nothing";

    // A short press on the pause icon is a click.
    ASSERT_TRUE (mivutest::xdo::click (screenCentreOf (transport.playButton)));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([this] { return transportCommands().size() == 2; }));
    EXPECT_EQ (transportCommands().back(), "Mivu.transportCommand=6");

}

TEST_F (HeaderInMainWindow, IconsAndBlinkingFollowTheLooperState)
{
    connect();
    auto& transport = header.transport;

    struct Case { int state; int icon; bool blinks; };
    const Case cases[] {
        { 2, 0, true }, { 3, 0, false }, { 4, 0, true }, { 0, 1, false }, { 1, 1, false }, { 9, 1, false }, { 2, 0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.state);
        device.setValue<int> (c.state, MivuProperties::TransportStatePropertyId, true);
        // Posted: nothing changes inside the notification.
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return transport.playButton.iconIndex == c.icon
                                                       && transport.recordButton.isBlinking() == c.blinks; }, 5000));
        if (c.blinks)
            EXPECT_TRUE (mivutest::pumpUntil ([&] { return transport.recordButton.alpha < 0.9f; }, 5000)) << "fades";
        else
            EXPECT_EQ (transport.recordButton.alpha, 1.0f);
    }

    // The fade turns at both ends, in steps of 1/24.
    device.setValue<int> (Transport::LPR_STOPPED, MivuProperties::TransportStatePropertyId, true);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return ! transport.recordButton.isBlinking(); }, 5000));
    auto& record = transport.recordButton;
    int ticks = 0;
    while (! record.risingFlag && ticks < 100)
    {
        record.blinkStepTick();
        ++ticks;
    }
    EXPECT_EQ (ticks, 24);
    EXPECT_EQ (record.alpha, 0.0f);
    while (record.risingFlag && ticks < 200)
    {
        record.blinkStepTick();
        ++ticks;
    }
    EXPECT_EQ (ticks, 48);
    EXPECT_EQ (record.alpha, 1.0f);

    // The connection changes neither icon nor blink.
    device.setValue<int> (Transport::LPR_OVERDUB, MivuProperties::TransportStatePropertyId, true);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return record.isBlinking(); }, 5000));
    setStatus (MivuProperties::disconnected);
    EXPECT_TRUE (record.isBlinking());
    EXPECT_EQ (transport.playButton.iconIndex, 0);
}

//==============================================================================
TEST_F (HeaderInMainWindow, SongAreaShowsTheNameAndTheModifiedMark)
{
    auto& song = header.songArea;
    bufferSong.setName ("Beat");
    EXPECT_EQ (song.getSongNameWithOptionalModifiedIndicator(), "No device connected");

    // Centred over the whole box at 40 %: no near-white pixel, and the
    // box's colour around it.
    auto shot = window.captureSettled();
    const auto box = inMain (song);
    const auto dimWhite = mivutest::composite (MivuColors::EditorBg, juce::Colours::white, 0.4f);
    EXPECT_EQ (mivutest::countPixels (shot, box, juce::Colours::white, 40), 0);
    const auto dimText = mivutest::boundsOfColour (shot.getClippedImage (box), dimWhite, 12);
    EXPECT_GT (dimText.getWidth(), 100);
    EXPECT_NEAR (dimText.getCentreX(), box.getWidth() / 2, 6);

    connect();
    EXPECT_EQ (song.getSongNameWithOptionalModifiedIndicator(), "Beat");
    const float plainWidth = song.textArea.getWidth();
    EXPECT_GT (song.coverArea.getWidth(), 0.0f);
    EXPECT_GT (song.pencilArea.getWidth(), 0.0f);
    // Cover, name and pencil: one group centred in the box, 3 apart.
    EXPECT_FLOAT_EQ (song.coverArea.getRight() + 3.0f, song.textArea.getX());
    EXPECT_FLOAT_EQ (song.textArea.getRight() + 3.0f, song.pencilArea.getX());
    const float h = (float) song.getHeight();
    EXPECT_NEAR (song.textArea.getCentreX(), (3.0f + 0.8f * h + 3.0f + (float) song.getWidth() - h - 3.0f) / 2.0f, 0.01f);

    bufferFlags.setValue<bool> (true, SongEditBufferInterface::EditBufferModifiedPropertyId, true);
    EXPECT_EQ (song.getSongNameWithOptionalModifiedIndicator(), "Beat*");
    EXPECT_GT (song.textArea.getWidth(), plainWidth) << "laid out again";

    shot = window.captureSettled();
    EXPECT_GT (mivutest::countPixels (shot, box, juce::Colours::white, 40), 20);
    window.keepScreenshot ("songArea");

    // A name wider than the box: the group fills it, cover and pencil at its
    // edges; the name gives way to the mark.
    const juce::String longName ("A song name that is far too long for the box in the middle of the header");
    bufferSong.setName (longName);
    EXPECT_FLOAT_EQ (song.coverArea.getX(), 3.0f);
    EXPECT_FLOAT_EQ (song.pencilArea.getRight(), (float) song.getWidth());
    const auto drawn = song.getSongNameAsDrawn();
    EXPECT_TRUE (drawn.endsWith ("...*")) << drawn;
    EXPECT_TRUE (longName.startsWith (drawn.dropLastCharacters (4))) << drawn;
    EXPECT_LE (song.nameFont().getStringWidthFloat (drawn), song.textArea.getWidth());
    bufferFlags.setValue<bool> (false, SongEditBufferInterface::EditBufferModifiedPropertyId, true);
    EXPECT_TRUE (song.getSongNameAsDrawn().endsWith ("...")) << song.getSongNameAsDrawn();

    setStatus (MivuProperties::disconnected);
    EXPECT_EQ (song.getSongNameWithOptionalModifiedIndicator(), "No device connected");
    EXPECT_EQ (song.coverArea.getWidth(), 0.0f);
}

TEST_F (HeaderInMainWindow, SongEditDialogSuggestsAFreeNameForAFactorySong)
{
    ASSERT_TRUE (mivutest::xdo::available());
    addLibrarySong ("Groove", true);
    addLibrarySong ("Groove (1)", false);
    addLibrarySong ("Mine", false);

    // A click while not connected opens nothing.
    bufferSong.setName ("Groove");
    mivutest::MouseWatcher watcher { header.songArea };
    ASSERT_TRUE (mivutest::xdo::click (screenCentreOf (header.songArea)));
    ASSERT_TRUE (watcher.waitForUps (1));
    EXPECT_EQ (main.dialogs.size(), 0);

    connect();
    struct Case { const char* name; const char* field; };
    for (auto c : { Case { "Groove", "Groove (2)" }, Case { "Mine", "Mine" }, Case { "Elsewhere", "Elsewhere" } })
    {
        SCOPED_TRACE (c.name);
        bufferSong.setName (c.name);
        auto* dialog = openSongDialog();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->nameField.getText(), c.field);
        EXPECT_EQ (header.songArea.openDialog.getComponent(), dialog);
        dialog->setVisible (false);
    }
}

TEST_F (HeaderInMainWindow, SavingOverALibrarySongAsksFirstAndGoBackKeepsTheDialog)
{
    ASSERT_TRUE (mivutest::xdo::available());
    addLibrarySong ("Existing", false);
    bufferSong.setName ("Existing");
    connect(); // the device's song has been there since it connected

    auto* dialog = openSongDialog();
    ASSERT_NE (dialog, nullptr);
    juce::Component::SafePointer<SongEditDialogComponent> edit (dialog);

    ASSERT_TRUE (mivutest::xdo::click (screenCentreOf (dialog->saveButton)));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([this] { return lastDialogOf<TwoButtonDialog>() != nullptr; }));
    auto* question = lastDialogOf<TwoButtonDialog>();
    EXPECT_EQ (question->messageView.editor.getText(), "\"Existing\" already exists in the Browser.");
    EXPECT_EQ (question->firstButton.getButtonText(), "GO BACK");
    EXPECT_EQ (question->secondButton.getButtonText(), "OVERWRITE");
    EXPECT_FALSE (question->closeButton.isVisible());
    window.captureSettled();
    window.keepScreenshot ("overwriteQuestion");

    ASSERT_TRUE (mivutest::xdo::click (screenCentreOf (question->firstButton)));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return ! question->isVisible(); }));
    ASSERT_NE (edit.getComponent(), nullptr);
    EXPECT_TRUE (edit->isVisible()) << "going back returns to the edit dialog";

    // Overwriting a modified buffer pulls the device's song first, under the
    // loading overlay; the save trigger fires once the pull is done.
    bufferFlags.setValue<bool> (true, SongEditBufferInterface::EditBufferModifiedPropertyId, true);
    mivutest::TreeChangeRecorder flags { trees.songEditBufferInterface() };
    mivutest::TreeChangeRecorder ui { trees.ui() };
    ASSERT_TRUE (mivutest::xdo::click (screenCentreOf (edit->saveButton)));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return lastDialogOf<TwoButtonDialog>() != nullptr; }));
    ASSERT_TRUE (mivutest::xdo::click (screenCentreOf (lastDialogOf<TwoButtonDialog>()->secondButton)));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return ! ui.only ({ "UI.loadingIndicatorVisible=1" }).empty(); }));
    EXPECT_TRUE (flags.only ({ "SongEditBufferInterface.saveEditBufferToLibrary" }).empty());

    device.toggleValue (MivuProperties::TriggerSongPullCompletePropertyId, true);
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return ! flags.only ({ "SongEditBufferInterface.saveEditBufferToLibrary" }).empty(); }));
    EXPECT_FALSE (ui.only ({ "UI.loadingIndicatorVisible=0" }).empty());
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return edit == nullptr || ! edit->isVisible(); }));
    EXPECT_EQ (header.songArea.openDialog.getComponent(), nullptr);
}

TEST_F (HeaderInMainWindow, AnyStatusChangeHidesTheOpenDialog)
{
    ASSERT_TRUE (mivutest::xdo::available());
    bufferSong.setName ("Beat");
    connect();

    auto* dialog = openSongDialog();
    ASSERT_NE (dialog, nullptr);
    juce::Component::SafePointer<SongEditDialogComponent> edit (dialog);

    setStatus (MivuProperties::disconnected);
    EXPECT_TRUE (edit == nullptr || ! edit->isVisible());
    EXPECT_EQ (header.songArea.openDialog.getComponent(), nullptr);

    setStatus (MivuProperties::connected);
    EXPECT_EQ (lastDialogOf<SongEditDialogComponent>(), nullptr) << "reconnecting does not bring it back";

    // A firmware-mode status hides a dialog opened after the reconnect too.
    ASSERT_NE (openSongDialog(), nullptr);
    setStatus (MivuProperties::inDfuMode);
    EXPECT_EQ (lastDialogOf<SongEditDialogComponent>(), nullptr);
}

namespace
{
    // A picture file for the chooser's answer.
    juce::File writePicture (const juce::File& folder)
    {
        juce::Image picture (juce::Image::ARGB, 40, 20, true);
        picture.clear (picture.getBounds(), juce::Colours::orange);
        auto file = folder.getChildFile ("cover.png");
        juce::FileOutputStream out (file);
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (picture, out);
        return file;
    }
}

TEST_F (HeaderInMainWindow, AStatusChangeWhileTheCoverChooserIsOpenClosesTheFlowAndItsAnswerReachesNothing)
{
    ASSERT_TRUE (mivutest::xdo::available());
    const auto folder = mivutest::makeUniqueTempFolder ("mivu-header-cover");
    const auto picture = writePicture (folder);
    bufferSong.setName ("Beat");
    connect();

    // The chooser stays open until the test answers for it.
    NativeFileChooser::ResultFunction answer;
    int opened = 0;
    NativeFileChooser::ScopedAsyncOverride chooser ([&] (const NativeFileChooser::Request&, NativeFileChooser::ResultFunction result)
    {
        ++opened;
        answer = std::move (result);
    });

    struct Case { const char* what; int status; };
    for (auto c : { Case { "firmware-update mode", MivuProperties::inDfuMode }, Case { "unplugged", MivuProperties::disconnected } })
    {
        SCOPED_TRACE (c.what);
        connect();
        answer = nullptr;
        auto* dialog = openSongDialog();
        ASSERT_NE (dialog, nullptr);
        juce::Component::SafePointer<SongEditDialogComponent> edit (dialog);

        ASSERT_TRUE (mivutest::xdo::click (screenCentreOf (dialog->coverTile)));
        ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return dialog->coverTile.defaultImageDialog != nullptr; }));
        juce::Component::SafePointer<DefaultImageDialog> grid (dialog->coverTile.defaultImageDialog.get());
        ASSERT_TRUE (mivutest::xdo::click (screenCentreOf (grid->cameraRollTile)));
        ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return answer != nullptr; })) << "the chooser opened";

        // The message loop runs on while the chooser is open: the device
        // goes, and the next dialog retires the edit dialog for good.
        setStatus (c.status);
        EXPECT_TRUE (edit == nullptr || ! edit->isVisible());
        main.addDialog (new TextDialog ("next"));
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return edit == nullptr && grid == nullptr; }, 5000)) << "deleted";

        // The user picks a file only now.
        const auto coverBefore = bufferSong.getValueTree()[CoverImageHelper::CoverImagePropertyId].toString();
        answer (picture);
        mivutest::pumpFor (100);
        EXPECT_EQ (bufferSong.getValueTree()[CoverImageHelper::CoverImagePropertyId].toString(), coverBefore);
        EXPECT_EQ (lastDialogOf<SongEditDialogComponent>(), nullptr);
        EXPECT_EQ (header.songArea.openDialog.getComponent(), nullptr);
        for (auto* d : main.dialogs)
            d->setVisible (false);
    }
    EXPECT_EQ (opened, 2);
}

TEST_F (HeaderInMainWindow, AStatusChangeClosesEveryCardOfTheEditFlowAndNothingOfItRunsAfterwards)
{
    ASSERT_TRUE (mivutest::xdo::available());
    addLibrarySong ("Existing", false);
    bufferSong.setName ("Existing");
    bufferFlags.setValue<bool> (true, SongEditBufferInterface::EditBufferModifiedPropertyId, true);

    struct Case { const char* what; const char* typedName; int status; };
    const Case cases[] {
        { "the overwrite question", nullptr, MivuProperties::disconnected },
        { "the overwrite question, firmware mode", nullptr, MivuProperties::inDfuMode },
        { "a name-error card", "", MivuProperties::disconnected },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        connect();
        auto* dialog = openSongDialog();
        ASSERT_NE (dialog, nullptr);
        juce::Component::SafePointer<SongEditDialogComponent> edit (dialog);
        if (c.typedName != nullptr)
            dialog->nameField.setText (c.typedName, false);

        ASSERT_TRUE (mivutest::xdo::click (screenCentreOf (dialog->saveButton)));
        DialogBase* card = nullptr;
        ASSERT_TRUE (mivutest::pumpUntilWithX ([&]
        {
            card = c.typedName != nullptr ? static_cast<DialogBase*> (lastDialogOf<TextDialog>())
                                          : static_cast<DialogBase*> (lastDialogOf<TwoButtonDialog>());
            return card != nullptr;
        }));
        juce::Component::SafePointer<DialogBase> shown (card);

        mivutest::TreeChangeRecorder flags { trees.songEditBufferInterface() };
        mivutest::TreeChangeRecorder ui { trees.ui() };
        const auto requestsBefore = trees.device()[MivuProperties::RequestSongDataPropertyId];

        setStatus (c.status);
        EXPECT_TRUE (edit == nullptr || ! edit->isVisible());
        EXPECT_TRUE (shown == nullptr || ! shown->isVisible());
        for (auto* d : main.dialogs)
            EXPECT_TRUE (dynamic_cast<FwUpdateQueryDialog*> (d) != nullptr || ! d->isVisible()) << "every card of the flow is gone";

        // A stale OVERWRITE (a click that was already on its way) starts nothing.
        if (auto* question = dynamic_cast<TwoButtonDialog*> (shown.getComponent()))
            question->secondButton.triggerClick();
        mivutest::pumpFor (200);
        EXPECT_TRUE (flags.only ({ "SongEditBufferInterface.saveEditBufferToLibrary" }).empty());
        EXPECT_TRUE (ui.only ({ "UI.loadingIndicatorVisible=1" }).empty());
        EXPECT_EQ (trees.device()[MivuProperties::RequestSongDataPropertyId], requestsBefore) << "no pull";

        for (auto* d : main.dialogs)
            d->setVisible (false);
    }
}

TEST_F (HeaderInMainWindow, ATempoHalfTypedWhenTheDeviceGoesIsDropped)
{
    ASSERT_TRUE (mivutest::xdo::available());
    bufferSong.setName ("Beat");

    auto typeSeven = [&] (TempoEditor& field)
    {
        ASSERT_TRUE (mivutest::xdo::click (screenCentreOf (field)));
        ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return field.hasKeyboardFocus (true); }));
        ASSERT_TRUE (mivutest::xdo::key ("ctrl+a"));
        ASSERT_TRUE (mivutest::xdo::key ("BackSpace"));
        ASSERT_TRUE (mivutest::xdo::key ("7"));
        ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return field.getText() == "7"; }));
    };

    // In the header's own field.
    connect();
    bufferSong.setValue<float> (120.6f, SongEntry::TempoPropertyId, true);
    typeSeven (header.tempoField);
    setStatus (MivuProperties::disconnected);
    mivutest::pumpFor (200);
    EXPECT_FLOAT_EQ ((float) bufferTempo(), 120.6f) << "not committed";
    EXPECT_EQ (header.tempoField.getText(), "120");

    // And in the song edit dialog's, which writes into the same buffer.
    connect();
    auto* dialog = openSongDialog();
    ASSERT_NE (dialog, nullptr);
    juce::Component::SafePointer<SongEditDialogComponent> edit (dialog);
    typeSeven (dialog->tempoField);
    setStatus (MivuProperties::disconnected);
    mivutest::pumpFor (200);
    EXPECT_FLOAT_EQ ((float) bufferTempo(), 120.6f) << "not committed";
    if (edit != nullptr)
        EXPECT_EQ (edit->tempoField.getText(), "120");
}

TEST_F (HeaderInMainWindow, AnEditCutOffByTheDeviceGoingTellsTheUserWhenTheLibraryCannotTakeIt)
{
    ASSERT_TRUE (mivutest::xdo::available());
    // A factory song: the edited details have no song of the library to go to.
    addLibrarySong ("Factory", true);
    bufferSong.setName ("Factory");
    bufferFlags.setValue<bool> (true, SongEditBufferInterface::EditBufferModifiedPropertyId, true);
    connect();

    auto* dialog = openSongDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->nameField.getText(), "Factory (1)");
    mivutest::TreeChangeRecorder ui { trees.ui() };
    ASSERT_TRUE (mivutest::xdo::click (screenCentreOf (dialog->saveButton)));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return ! ui.only ({ "UI.loadingIndicatorVisible=1" }).empty(); })) << "pulling";

    setStatus (MivuProperties::disconnected);
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return lastDialogOf<TextDialog>() != nullptr; }));
    EXPECT_EQ (lastDialogOf<TextDialog>()->textView.editor.getText(), SongLibraryInterface::editNotSavedMessage);
    EXPECT_EQ (main.loadingOverlay, nullptr);
    EXPECT_EQ (library.getValueTree().getNumChildren(), 1) << "nothing saved";
    window.captureSettled();
    window.keepScreenshot ("editNotSaved");
}
