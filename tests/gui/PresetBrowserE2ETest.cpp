#include "content/ContentUuids.h"
#include "content/ModifierEntry.h"
#include "content/ModifierList.h"
#include "content/PresetEntry.h"
#include "content/PresetLibrary.h"
#include "content/PresetLibraryInterface.h"
#include "content/PresetList.h"
#include "device/MivuSynthPatch.h"
#include "foundation/MivuAppProperties.h"
#include "foundation/RuntimeProperties.h"
#include "foundation/UiProperties.h"
#include "gui/browsers/PresetBrowserComponent.h"
#include "gui/browsers/PresetBrowserEntryComponent.h"
#include "gui/browsers/PresetInfoDialog.h"
#include "gui/dialogs/TextDialog.h"
#include "tests/gui/LayerTestHost.h"
#include "tests/support/ContentUploadPeerFixture.h"

using namespace contenttest;

namespace
{
    // The bass browser over the application's engine, which found the device
    // peer itself; the peer keeps the content it is sent.
    class PresetBrowserE2E : public ContentPeerFixture
    {
    protected:
        PresetBrowserE2E() { viaDetection = true; }

        void SetUp() override
        {
            ContentPeerFixture::SetUp();
            ASSERT_FALSE (HasFatalFailure());
            ui.init (runtimeRoot, true);
            runtime.init (runtimeRoot, true);
            library.init (runtimeRoot, true);

            bassList().appendChild (preset ("Deep Bass"), nullptr);
            bassList().appendChild (preset ("Other"), nullptr);
            browser.setSize (900, 600);
            browser.init (settingsRoot, runtimeRoot);
        }

        juce::ValueTree bassList() { return library.getValueTree().getChildWithProperty (PresetList::ModePropertyId, "Bass"); }

        juce::ValueTree preset (const juce::String& name)
        {
            juce::ValueTree p (PresetEntry::PresetEntryId);
            p.setProperty (PresetEntry::NamePropertyId, name, nullptr);
            MivuSynthPatch synth;
            synth.init ({}, true);
            synth.getValueTree().setProperty (MivuSynthPatch::ModePropertyId, "Bass", nullptr);
            juce::ValueTree sound (PresetEntry::SoundPresetChildId);
            sound.appendChild (synth.getValueTree(), nullptr);
            p.appendChild (sound, nullptr);

            auto modifiers = ModifierList::create();
            auto modifier = ModifierEntry::create();
            modifier.setProperty (ModifierEntry::ModifierUuidPropertyId, ChordModifierUuid, nullptr);
            modifier.setProperty (ModifierEntry::ModifierDataPropertyId, b64 (chord), nullptr);
            modifiers.appendChild (modifier, nullptr);
            p.appendChild (modifiers, nullptr);
            return p;
        }

        PresetBrowserEntryComponent& tile (const juce::String& name)
        {
            for (auto& t : browser.tiles)
                if (t->getBrowserEntryVT()[PresetEntry::NamePropertyId].toString() == name)
                    return dynamic_cast<PresetBrowserEntryComponent&> (*t);
            throw std::runtime_error ("no tile");
        }

        bool overlayWanted() const { return (bool) ui.getValueTree()[UiProperties::LoadingIndicatorVisible]; }

        const Bytes chord = counting (177, 21);
        UiProperties ui;
        RuntimeProperties runtime;
        PresetLibrary library;
        PresetBrowserComponent browser { MivuMode::bass };
    };
}

TEST_F (PresetBrowserE2E, LoadFromTheCardSendsThePresetAndTheOverlayGoesOnItsCompletion)
{
    ASSERT_EQ ((int) client.getValueTree()[MivuProperties::ConnectionStatusPropertyId], 1);
    auto& deep = tile ("Deep Bass");
    std::vector<bool> overlayWhenCardHid;

    PresetInfoDialog card (deep.getBrowserEntryVT(), runtimeRoot, [this, &deep, &overlayWhenCardHid]
    {
        overlayWhenCardHid.push_back (overlayWanted());
        deep.loadEntry();
    });
    card.setSize (975, 665);
    card.setVisible (true);
    ASSERT_TRUE (card.loadButton.isEnabled());

    card.loadButton.onClick();
    EXPECT_FALSE (card.isVisible());
    EXPECT_EQ (overlayWhenCardHid, std::vector<bool> { false }) << "the card goes before the overlay comes";
    EXPECT_TRUE (overlayWanted());

    // A quit asked for meanwhile is put off.
    runtimeRoot.setProperty (RuntimeProperties::PreferredQuitStatePropertyId, 1, nullptr);
    runtime.toggleValue (RuntimeProperties::SystemRequestedQuitId, true);
    EXPECT_EQ ((int) runtimeRoot[RuntimeProperties::PreferredQuitStatePropertyId], 0);

    ASSERT_TRUE (mivutest::pumpUntil ([this] { return ! overlayWanted(); }, 20000)) << "no completion from the engine";
    EXPECT_FALSE (deep.presetInterface.isBusy());

    const int part = ContentBlocks::getDevicePartNumber (MivuMode::bass);
    EXPECT_EQ (content.getRecords (TYPE_MODIFIER, part), std::vector<Bytes> { chord });
    EXPECT_EQ (engine->properties.getPresetName (MivuMode::bass), "Deep Bass");
    EXPECT_TRUE (deep.isSelected()) << "the name the load wrote selects its tile";
    EXPECT_FALSE (tile ("Other").isSelected());
    EXPECT_TRUE (mivutest::pumpUntil ([&deep] { return deep.presetInterface.onLoadComplete == nullptr; }, 5000))
        << "the finished load lets go of its tile";
}

TEST_F (PresetBrowserE2E, ALoadThatTheUnplugCutsShortSaysSoOnce)
{
    mivutest::LayerTestHost host;
    host.setSize (975, 665);
    host.addAndMakeVisible (browser);
    auto& deep = tile ("Deep Bass");

    goSilentAtTheLock();
    deep.loadEntry();
    ASSERT_TRUE (overlayWanted());
    ASSERT_TRUE (waitForLogLine ("set 1/14 [1]", 10000)) << "the load began";
    peer.unplug();

    auto cutShortCards = [&] { return host.countMessageCards (PresetLibraryInterface::loadCutShortMessage); };
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return cutShortCards() > 0; }, 30000)) << "the user is told";
    ASSERT_TRUE (drainPostedWork());
    mivutest::pumpFor (300);
    EXPECT_EQ (cutShortCards(), 1) << "once, though the dropped marker fires after the status";
    EXPECT_FALSE (overlayWanted());
    EXPECT_FALSE (deep.presetInterface.isBusy());
    EXPECT_TRUE (host.dialogs.getLast()->isVisible());
    host.removeAllChildren();
}
