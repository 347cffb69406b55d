#include "gui/pairing/BluetoothPairingWindow.h"
#include "gui/pairing/LinuxPairingWindowBackend.h"
#include "link/UniqueBluetoothMidiDevicePairingDialogue.h"
#include "tests/gui/PairingWindows.h"
#include "tests/support/X11Probe.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

namespace
{
    using mivutest::pairingWindows;

    unsigned long nativeWindowOf (juce::Component& c)
    {
        auto* peer = c.getPeer();
        return peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
    }

    // Showing to JUCE and mapped on the X server.
    bool isUp (juce::Component& c)
    {
        return c.isShowing() && nativeWindowOf (c) != 0 && x11probe::isViewable (nativeWindowOf (c));
    }

    bool hasFocus (juce::Component& c)
    {
        const auto native = nativeWindowOf (c);
        return native != 0 && x11probe::isWithin (x11probe::focusWindow(), native);
    }

    bool isFrontmost (juce::Component& c)
    {
        auto& desktop = juce::Desktop::getInstance();
        return desktop.getNumComponents() > 0 && desktop.getComponent (desktop.getNumComponents() - 1) == &c;
    }

    template <typename Type>
    Type* findChild (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* found = dynamic_cast<Type*> (child))
                return found;
            if (auto* deeper = findChild<Type> (*child))
                return deeper;
        }
        return nullptr;
    }

    // Pumps until the condition holds, keeping JUCE's X connection awake.
    bool pumpUntilWithX (const std::function<bool()>& condition, int timeoutMs = 5000)
    {
        return mivutest::pumpUntil ([&]
        {
            for (auto* w : pairingWindows())
                if (auto native = nativeWindowOf (*w))
                    x11probe::nudge (native);
            return condition();
        }, timeoutMs);
    }

    void closeByUser (BluetoothPairingWindow& window)
    {
        x11probe::sendDeleteWindow (nativeWindowOf (window));
    }

    BluetoothPairingWindow* openAndWait (juce::Rectangle<int>* bounds = nullptr)
    {
        UniqueBluetoothMidiDevicePairingDialogue::open (bounds);
        const bool up = mivutest::pumpUntil ([] { return pairingWindows().size() == 1 && isUp (*pairingWindows()[0]); }, 5000);
        EXPECT_TRUE (up);
        return up ? pairingWindows()[0] : nullptr;
    }

    class PairingWindow : public testing::Test
    {
    protected:
        static void SetUpTestSuite()
        {
            UniqueBluetoothMidiDevicePairingDialogue::setWindowBackend (std::make_unique<LinuxPairingWindowBackend>());
        }

        void TearDown() override
        {
            // The user closes whatever is left, so each test starts with none.
            for (auto* w : pairingWindows())
                closeByUser (*w);

            EXPECT_TRUE (pumpUntilWithX ([] { return pairingWindows().empty(); }));
            EXPECT_FALSE (UniqueBluetoothMidiDevicePairingDialogue::bleDialogOpened);
        }
    };
}

TEST_F (PairingWindow, TellsTheUserToPairInTheSystemSettingsThenUseMidi)
{
    auto* window = openAndWait();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Bluetooth MIDI Pairing");

    auto* text = findChild<juce::Label> (*window);
    ASSERT_NE (text, nullptr);
    EXPECT_TRUE (text->isShowing());
    EXPECT_TRUE (text->getText().contains ("Bluetooth settings"));
    EXPECT_TRUE (text->getText().contains ("MIDI connection"));
    EXPECT_TRUE (hasFocus (*window));

    // Painted on the server: title bar, text and button give many shades of
    // anti-aliased pixels, a blank window one.
    EXPECT_TRUE (pumpUntilWithX ([&] { return x11probe::distinctColours (nativeWindowOf (*window)) > 8; }));
}

TEST_F (PairingWindow, AskingAgainKeepsOneWindowAndBringsItToTheFront)
{
    auto* pairing = openAndWait();
    ASSERT_NE (pairing, nullptr);
    juce::Component::SafePointer<juce::Component> first (pairing);

    juce::DocumentWindow other ("Other", juce::Colours::black, juce::DocumentWindow::closeButton);
    other.setUsingNativeTitleBar (false);
    other.setBounds (100, 100, 300, 200);
    other.setVisible (true);
    other.toFront (true);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return isUp (other) && hasFocus (other) && isFrontmost (other); }, 5000));

    UniqueBluetoothMidiDevicePairingDialogue::open (nullptr);
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return first != nullptr && hasFocus (*first) && isFrontmost (*first); }, 5000));

    mivutest::pumpFor (100);
    ASSERT_EQ (pairingWindows().size(), 1u);
    EXPECT_EQ (pairingWindows()[0], first.getComponent());
    EXPECT_TRUE (UniqueBluetoothMidiDevicePairingDialogue::bleDialogOpened);
}

TEST_F (PairingWindow, OnceTheUserClosesItTheNextAskOpensANewOne)
{
    struct Case
    {
        const char* how;
        std::function<void (BluetoothPairingWindow&)> close;
    };

    const Case cases[] = {
        { "close box", [] (BluetoothPairingWindow& w) { closeByUser (w); } },
        { "OK button", [] (BluetoothPairingWindow& w) { findChild<juce::TextButton> (w)->triggerClick(); } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        auto* window = openAndWait();
        ASSERT_NE (window, nullptr);
        juce::Component::SafePointer<juce::Component> old (window);

        c.close (*window);
        ASSERT_TRUE (pumpUntilWithX ([&] { return old == nullptr; }));
        EXPECT_FALSE (UniqueBluetoothMidiDevicePairingDialogue::bleDialogOpened);
        EXPECT_TRUE (pairingWindows().empty());

        auto* next = openAndWait();
        ASSERT_NE (next, nullptr);
        EXPECT_TRUE (UniqueBluetoothMidiDevicePairingDialogue::bleDialogOpened);

        closeByUser (*next);
        ASSERT_TRUE (pumpUntilWithX ([] { return pairingWindows().empty(); }));
    }
}

TEST_F (PairingWindow, BoundsPlaceTheWindowOtherwiseItIsCentred)
{
    juce::Rectangle<int> bounds (40, 60, 500, 220);
    auto* placed = openAndWait (&bounds);
    ASSERT_NE (placed, nullptr);
    EXPECT_EQ (placed->getBounds(), bounds);

    closeByUser (*placed);
    ASSERT_TRUE (pumpUntilWithX ([] { return pairingWindows().empty(); }));

    auto* centred = openAndWait();
    ASSERT_NE (centred, nullptr);
    const auto display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_LE (std::abs (centred->getBounds().getCentreX() - display.getCentreX()), 1);
    EXPECT_LE (std::abs (centred->getBounds().getCentreY() - display.getCentreY()), 1);
}

TEST_F (PairingWindow, WithoutAWindowOfThePlatformAskingShowsNothing)
{
    UniqueBluetoothMidiDevicePairingDialogue::setWindowBackend (nullptr);
    UniqueBluetoothMidiDevicePairingDialogue::open (nullptr);
    mivutest::pumpFor (100);
    EXPECT_TRUE (pairingWindows().empty());
    EXPECT_FALSE (UniqueBluetoothMidiDevicePairingDialogue::bleDialogOpened);

    UniqueBluetoothMidiDevicePairingDialogue::setWindowBackend (std::make_unique<LinuxPairingWindowBackend>());
    EXPECT_NE (openAndWait(), nullptr);
}
