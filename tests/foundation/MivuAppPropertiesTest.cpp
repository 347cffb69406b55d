#include "foundation/MivuAppProperties.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
    struct ChangeRecorder : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override { changed.add (id.toString()); }
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child) override { childSeen = child.createCopy(); }
        juce::StringArray changed;
        juce::ValueTree childSeen;
    };

    bool isUuidText (const juce::String& text)
    {
        return text.length() == 32 && text.containsOnly ("0123456789abcdef");
    }
}

TEST (MivuAppProperties, FreshSettingsGetDefaultsBeforeTheRootHearsOfThem)
{
    juce::ValueTree root ("MivuApp");
    ChangeRecorder recorder;
    root.addListener (&recorder);

    MivuAppProperties settings;
    settings.init (root, true);

    ASSERT_TRUE (recorder.childSeen.hasType (MivuAppProperties::MivuAppPropertiesId));
    EXPECT_TRUE ((bool) recorder.childSeen[MivuAppProperties::WelcomeScreenActiveId]);
    EXPECT_EQ (recorder.childSeen[MivuAppProperties::CommTypePropertyId].toString(), "SerialCommType");
    EXPECT_TRUE (isUuidText (recorder.childSeen[MivuAppProperties::UserUuidId].toString()));
    EXPECT_FALSE (recorder.childSeen.hasProperty (MivuAppProperties::LastLoadedLoopPropertyId));
    EXPECT_FALSE (recorder.childSeen.hasProperty (MivuAppProperties::LastLoadedPresetPropertyId));
    EXPECT_EQ (settings.getCommType(), serialCommType);

    juce::ValueTree otherRoot ("MivuApp");
    MivuAppProperties otherInstallation;
    otherInstallation.init (otherRoot, true);
    EXPECT_NE (otherInstallation.getValueTree()[MivuAppProperties::UserUuidId].toString(),
               settings.getValueTree()[MivuAppProperties::UserUuidId].toString());
    root.removeListener (&recorder);
}

TEST (MivuAppProperties, SettingsFileWithMissingAndObsoletePropertiesIsRepairedOnce)
{
    juce::TemporaryFile temp (".properties");
    const auto file = temp.getFile();
    ASSERT_TRUE (file.replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<MivuApp>\r\n"
        "  <GUI x=\"10\" y=\"20\"/>\r\n"
        "  <MivuAppProperties UserUUID=\"0123456789abcdef0123456789abcdef\" LastBassLoopCrc=\"1234\"\r\n"
        "      LastLeadLoopCrc=\"99\" lastPreset=\"&lt;Preset name=&quot;Keep&quot;/&gt;\" futureSetting=\"x\"/>\r\n"
        "</MivuApp>\r\n"));

    auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    auto root = juce::ValueTree::fromXml (*xml);
    auto stored = root.getChildWithName (MivuAppProperties::MivuAppPropertiesId);
    ASSERT_TRUE (stored.isValid());

    ChangeRecorder recorder;
    root.addListener (&recorder);

    MivuAppProperties settings;
    settings.init (root, true);

    EXPECT_EQ (settings.getValueTree(), stored);
    EXPECT_EQ (root.getNumChildren(), 2);
    EXPECT_TRUE ((bool) stored[MivuAppProperties::WelcomeScreenActiveId]);
    EXPECT_EQ (stored[MivuAppProperties::UserUuidId].toString(), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ (stored[MivuAppProperties::CommTypePropertyId].toString(), "SerialCommType");
    EXPECT_FALSE (stored.hasProperty ("LastBassLoopCrc"));
    EXPECT_FALSE (stored.hasProperty ("LastLeadLoopCrc"));
    EXPECT_EQ (stored[MivuAppProperties::LastLoadedPresetPropertyId].toString(), "<Preset name=\"Keep\"/>");
    EXPECT_EQ (stored["futureSetting"].toString(), "x");
    EXPECT_EQ (recorder.changed, juce::StringArray ({ "WelcomeScreenActive", "commType", "LastBassLoopCrc", "LastLeadLoopCrc" }));

    // Every later attach finds nothing to repair.
    recorder.changed.clear();
    MivuAppProperties engineSettings;
    engineSettings.init (root, true);
    EXPECT_TRUE (recorder.changed.isEmpty());
    root.removeListener (&recorder);
}

TEST (MivuAppProperties, CommTypeTextsMapBothWays)
{
    MivuAppProperties settings;
    settings.init ({}, true);
    auto tree = settings.getValueTree();

    struct ReadCase { juce::var stored; CommType expected; };
    const std::vector<ReadCase> reads {
        { "SerialCommType", serialCommType },
        { "MidiCommType", midiCommType },
        { "NoneCommType", noneCommType },
        { "serialcommtype", noneCommType },
        { "MidiCommType ", noneCommType },
        { "", noneCommType },
        { 1, noneCommType },
        { juce::var(), noneCommType },
    };

    for (const auto& c : reads)
    {
        SCOPED_TRACE (c.stored.toString());
        if (c.stored.isVoid())
            tree.removeProperty (MivuAppProperties::CommTypePropertyId, nullptr);
        else
            tree.setProperty (MivuAppProperties::CommTypePropertyId, c.stored, nullptr);
        EXPECT_EQ (settings.getCommType(), c.expected);
    }

    struct WriteCase { CommType type; const char* text; };
    const std::vector<WriteCase> writes {
        { serialCommType, "SerialCommType" },
        { midiCommType, "MidiCommType" },
        { noneCommType, "NoneCommType" },
        { (CommType) 7, "NoneCommType" },
    };

    for (const auto& c : writes)
    {
        SCOPED_TRACE (c.text);
        settings.setCommType (c.type);
        EXPECT_EQ (tree[MivuAppProperties::CommTypePropertyId].toString(), c.text);
    }
}

TEST (MivuAppProperties, CommTypeChangeReachesTheWriterAndEveryOtherWrapper)
{
    juce::ValueTree root ("MivuApp");
    MivuAppProperties screen, engine;
    screen.init (root, true);
    engine.wrap (root);

    std::vector<CommType> seenByScreen, seenByEngine;
    screen.onCommTypeChange = [&] (CommType t) { seenByScreen.push_back (t); };
    engine.onCommTypeChange = [&] (CommType t) { seenByEngine.push_back (t); };
    screen.startListening();
    engine.startListening();

    screen.setCommType (midiCommType, false);
    screen.setCommType (midiCommType, false); // unchanged: nobody hears it
    screen.setCommType (serialCommType);

    const std::vector<CommType> expected { midiCommType, serialCommType };
    EXPECT_EQ (seenByScreen, expected);
    EXPECT_EQ (seenByEngine, expected);

    // Welcome and identity changes fire nothing of this class.
    screen.setValue<bool> (false, MivuAppProperties::WelcomeScreenActiveId, true);
    EXPECT_EQ (seenByEngine, expected);
}

TEST (MivuAppProperties, LastLoopAndPresetReachTheirCallbacksAsParsedTrees)
{
    MivuAppProperties settings;
    settings.init ({}, true);
    settings.startListening();

    juce::ValueTree lastLoop, lastPreset;
    int presetCalls = 0;
    settings.onLastLoopChange = [&] (juce::ValueTree t) { lastLoop = t; };
    settings.onLastPresetChange = [&] (juce::ValueTree t) { lastPreset = t; ++presetCalls; };

    auto tree = settings.getValueTree();
    tree.setProperty (MivuAppProperties::LastLoadedLoopPropertyId, "<LoopEntry tempo=\"120\"/>", nullptr);
    ASSERT_TRUE (lastLoop.hasType ("LoopEntry"));
    EXPECT_EQ ((int) lastLoop["tempo"], 120);
    EXPECT_FALSE (lastPreset.isValid());

    tree.setProperty (MivuAppProperties::LastLoadedPresetPropertyId, "not xml at all", nullptr);
    EXPECT_EQ (presetCalls, 1);
    EXPECT_FALSE (lastPreset.isValid());

    // The text comes from the settings file: nested fifty thousand deep it
    // is no tree either, rather than a stack overflow.
    const auto deep = juce::String::repeatedString ("<a>", 50000) + juce::String::repeatedString ("</a>", 50000);
    tree.setProperty (MivuAppProperties::LastLoadedLoopPropertyId, deep, nullptr);
    EXPECT_FALSE (lastLoop.isValid());
}

TEST (MivuAppProperties, ToolPathsAreAbsoluteFilesOrNothing)
{
    juce::ValueTree root ("MivuApp");
    MivuAppProperties settings;
    settings.init (root, true);
    mivutest::LogCapture captured;

    struct Case { const char* text; juce::File expected; bool logged; };
    const Case cases[] = {
        { nullptr, {}, false },
        { "", {}, false },
        { "/opt/tools/dfu-util", juce::File ("/opt/tools/dfu-util"), false },
        { "  /opt/tools/dfu util  ", juce::File ("/opt/tools/dfu util"), false },
        { "~/bin/esp32 programmer", juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("bin/esp32 programmer"), false },
        { "tools/dfu-util", {}, true },
    };

    for (const auto& id : { MivuAppProperties::Esp32ToolPathPropertyId, MivuAppProperties::CapsenseToolPathPropertyId,
                            MivuAppProperties::DfuUtilPathPropertyId })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (id.toString() + " = " + (c.text == nullptr ? "unset" : c.text));
            auto tree = settings.getValueTree();
            if (c.text == nullptr)
                tree.removeProperty (id, nullptr);
            else
                tree.setProperty (id, c.text, nullptr);

            EXPECT_EQ (settings.getToolPath (id), c.expected);
            if (c.logged)
            {
                EXPECT_TRUE (captured.waitFor (id.toString() + " is not an absolute path, ignored: tools/dfu-util"));
            }
        }
    }

    EXPECT_EQ (MivuAppProperties::Esp32ToolPathPropertyId.toString(), "esp32ToolPath");
    EXPECT_EQ (MivuAppProperties::CapsenseToolPathPropertyId.toString(), "capsenseToolPath");
    EXPECT_EQ (MivuAppProperties::DfuUtilPathPropertyId.toString(), "dfuUtilPath");
}
