#include "BinaryData.h"
#include "content/TuningEntry.h"
#include "content/TuningLibrary.h"
#include "device/MivuMode.h"
#include "foundation/CoverImageHelper.h"
#include "gui/dialogs/TextDialog.h"
#include "gui/songedit/KeyComboBox.h"
#include "gui/songedit/MajorMinorButton.h"
#include "gui/songedit/SongEditDialogComponent.h"
#include "gui/songedit/SongNameLengthRestriction.h"
#include "gui/songedit/TempoEditor.h"
#include "gui/widgets/DefaultImageDialog.h"
#include "gui/widgets/MivuColors.h"
#include "gui/widgets/MivuFonts.h"
#include "device/MivuProperties.h"
#include "songs/SongEditBufferManager.h"
#include "songs/SongEntry.h"
#include "songs/SongLibrary.h"
#include "songs/SongLibraryInterface.h"
#include "songs/SongManager.h"
#include "tests/gui/DialogScreen.h"
#include "tests/gui/MouseWatcher.h"
#include "tests/gui/PixelChecks.h"
#include "tests/gui/ScreenTestWindow.h"
#include "tests/gui/XdoInput.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestTrees.h"
#include "tests/support/UniqueTempFolder.h"

#include <gtest/gtest.h>

namespace
{
    juce::Image stockPicture (const juce::String& fileName)
    {
        for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        {
            if (fileName == BinaryData::originalFilenames[i])
            {
                int size = 0;
                const char* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
                return juce::ImageCache::getFromMemory (data, size);
            }
        }
        return {};
    }

    juce::ValueTree newSong (const juce::String& name)
    {
        SongEntry song;
        song.init ({}, true);
        song.setName (name);
        for (const auto& mode : MivuMode::modeData)
            if (mode.id != MivuMode::mixer)
                song.setPresetName (mode.name, mode.name + " sound");
        return song.getValueTree();
    }

    juce::ValueTree tuningLibraryTree()
    {
        TuningLibrary library;
        library.init ({}, true);
        const auto xml = juce::parseXML (juce::String::fromUTF8 (BinaryData::TuningLibrary_xml, BinaryData::TuningLibrary_xmlSize));
        library.import (juce::ValueTree::fromXml (*xml));
        return library.getValueTree();
    }

    // A text field in a real window, focused, for the name filter.
    struct FilteredField
    {
        FilteredField()
        {
            editor.setInputFilter (new SongNameLengthRestriction(), true);
            editor.setFont (MivuGUI::MivuFonts::bodyFont().withHeight (17.0f));
        }

        juce::TextEditor editor;
        mivutest::ScreenTestWindow window { editor, 600, 40 };
    };
}

TEST (SongNameLengthRestriction, RefusesWholeInsertionsBeyondWhatTheLibraryKeepsOrThatBreakAFileName)
{
    FilteredField field;
    ASSERT_TRUE (field.window.waitUntilShown());
    auto& editor = field.editor;

    // The library keeps 62 characters and 63 bytes: a name typed within
    // both is saved as it is.
    const juce::String e_acute = juce::String::charToString ((juce::juce_wchar) 0xe9);
    const auto a = [] (int n) { return juce::String::repeatedString ("a", n); };
    struct Case { const char* what; juce::String before; juce::Range<int> selection; juce::String typed; juce::String after; };
    const Case cases[] = {
        { "62 ASCII take no more", a (62), {}, "b", a (62) },
        { "61 ASCII take one more", a (61), {}, "b", a (61) + "b" },
        { "at 62 bytes in 61 characters a two-byte letter is refused", a (60) + e_acute, {}, e_acute, a (60) + e_acute },
        { "... and a one-byte letter taken", a (60) + e_acute, {}, "e", a (60) + e_acute + "e" },
        { "a pasted 100 characters insert nothing", {}, {}, juce::String::repeatedString ("x", 100), {} },
        { "a 63-character paste inserts nothing", {}, {}, juce::String::repeatedString ("x", 63), {} },
        { "a 62-character paste fits", {}, {}, juce::String::repeatedString ("x", 62), juce::String::repeatedString ("x", 62) },
        { "three-byte letters count three", a (61), {}, juce::String::charToString ((juce::juce_wchar) 0x20ac), a (61) },
        { "21 three-byte letters fit", {}, {}, juce::String::repeatedString (juce::String::charToString ((juce::juce_wchar) 0x20ac), 21),
          juce::String::repeatedString (juce::String::charToString ((juce::juce_wchar) 0x20ac), 21) },
        { "typing over a selection: removed, nothing inserted", a (62), { 10, 12 }, "bcde", a (60) },
        { "typing over a selection that frees room", a (62), { 0, 3 }, "bc", "bc" + a (59) },
        { "a slash", "AC", {}, "/DC", "AC" },
        { "a backslash", "AC", {}, "\\", "AC" },
        { "a tab", "AC", {}, "\t", "AC" },
        { "a delete character", "AC", {}, juce::String::charToString ((juce::juce_wchar) 0x7f), "AC" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        editor.setText (c.before, false);
        if (c.selection.isEmpty())
            editor.setCaretPosition (c.before.length());
        else
            editor.setHighlightedRegion (c.selection);

        // The clipboard's road, which is also the typed one.
        juce::SystemClipboard::copyTextToClipboard (c.typed);
        editor.paste();
        EXPECT_EQ (editor.getText(), c.after);
    }

    // Real keys: "AC/DC" typed stops the slash only.
    ASSERT_TRUE (mivutest::xdo::available());
    editor.clear();
    editor.grabKeyboardFocus();
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return editor.hasKeyboardFocus (true); }));
    ASSERT_TRUE (mivutest::xdo::run ({ "type", "--delay", "20", "AC/DC" }));
    EXPECT_TRUE (mivutest::pumpUntilWithX ([&] { return editor.getText() == "ACDC"; })) << editor.getText();
}

TEST (TempoEditor, TakesThreeDigitsAndKeepsItsTextCentred)
{
    TempoEditor tempo (true);
    EXPECT_EQ (tempo.getText(), "120");
    EXPECT_EQ (TempoEditor::enabledTextColor, juce::Colour (0xe6ffffff));
    EXPECT_EQ (TempoEditor::disabledTextColor, juce::Colour (0x66ffffff));
    EXPECT_EQ (tempo.findColour (juce::TextEditor::textColourId), TempoEditor::enabledTextColor);

    mivutest::ScreenTestWindow window (tempo, 120, 36);
    ASSERT_TRUE (window.waitUntilShown());
    tempo.centerText();

    auto expectedLeft = [&] { return (int) ((120.0f - std::ceil (tempo.font.getStringWidthFloat (tempo.getText()))) * 0.5f); };
    EXPECT_EQ (tempo.getLeftIndent(), expectedLeft());
    EXPECT_EQ (tempo.getTopIndent(), (int) ((36.0f - tempo.getFont().getHeight()) * 0.5f));

    tempo.setText ("60", false);
    tempo.centerText();
    EXPECT_EQ (tempo.getLeftIndent(), expectedLeft());

    // The text's pixels sit about the middle.
    const auto picture = window.captureSettled();
    const auto textBounds = mivutest::boundsOfColour (picture, juce::Colours::white, 90);
    ASSERT_FALSE (textBounds.isEmpty());
    EXPECT_NEAR (textBounds.getCentreX(), 60, 4);
    EXPECT_NEAR (textBounds.getCentreY(), 18, 5);

    struct Case { const char* typed; const char* after; };
    const Case cases[] = { { "1234", "123" }, { "9a", "9" }, { "-5", "5" }, { "7.5", "75" }, { "x", "" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        tempo.clear();
        tempo.insertTextAtCaret (c.typed);
        EXPECT_EQ (tempo.getText(), c.after);
    }
}

TEST (MajorMinorButton, ColoursTextAndCornersFollowItsState)
{
    struct Case { bool on, over, enabled; juce::Colour fill; const char* what; };
    const Case cases[] = {
        { true, false, true, MivuColors::AppBlue, "major" },
        { true, true, true, juce::Colour (0xff51c1ec), "major, mouse over" },
        { false, false, true, MivuColors::AppPink, "minor" },
        { false, true, true, juce::Colour (0xfffa7ff4), "minor, mouse over" },
        { true, false, false, mivutest::composite (MivuColors::AppBlue, juce::Colour (0x80000000)), "disabled" },
    };

    for (bool roundLeft : { true, false })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + (roundLeft ? ", round left" : ", square left"));
            MajorMinorButton button (roundLeft);
            EXPECT_EQ (button.getName(), "MajorMinorButton");
            button.setSize (60, 36);
            button.setToggleState (c.on, juce::dontSendNotification);
            button.setEnabled (c.enabled);

            juce::Image image (juce::Image::ARGB, 60, 36, true);
            {
                juce::Graphics g (image);
                g.fillAll (juce::Colours::black);
                button.paintButton (g, c.over, false);
            }
            EXPECT_TRUE (mivutest::pixelIs (image, 6, 4, c.fill)) << "the fill";
            EXPECT_TRUE (mivutest::pixelIs (image, 59, 0, juce::Colours::black)) << "round right corners";
            EXPECT_TRUE (mivutest::pixelIs (image, 0, 0, roundLeft ? juce::Colours::black : c.fill));
            EXPECT_GT (mivutest::countPixels (image, { 15, 8, 30, 20 }, juce::Colours::white, c.enabled ? 60 : 140), 10) << "its text";
        }
    }

    // The text says which.
    MajorMinorButton button (true);
    button.setSize (60, 36);
    auto whiteIn = [&] (bool on)
    {
        button.setToggleState (on, juce::dontSendNotification);
        auto image = mivutest::snapshotOver (button, juce::Colours::black);
        return mivutest::boundsOfColour (image, juce::Colours::white, 60).getWidth();
    };
    const auto majWidth = whiteIn (true), minWidth = whiteIn (false);
    const auto font = MivuGUI::MivuFonts::bodyFontBold().withHeight (17.0f);
    EXPECT_NEAR (majWidth, font.getStringWidthFloat ("Maj"), 5.0f);
    EXPECT_NEAR (minWidth, font.getStringWidthFloat ("min"), 5.0f);
}

TEST (KeyComboBox, PaintsOnlyItsBoxWithTheChosenCorners)
{
    for (bool roundRight : { true, false })
    {
        SCOPED_TRACE (roundRight);
        KeyComboBox box (roundRight);
        EXPECT_TRUE (box.getName().isEmpty());
        EXPECT_EQ (box.getNumItems(), 0);
        EXPECT_EQ (&box.getLookAndFeel(), &box.laf);
        box.setSize (80, 36);

        const auto image = mivutest::snapshotOver (box, juce::Colours::black);
        EXPECT_TRUE (mivutest::pixelIs (image, 40, 18, MivuColors::EditorBg)) << "no arrow, no outline";
        EXPECT_TRUE (mivutest::areaIs (image, { 8, 2, 64, 32 }, MivuColors::EditorBg));
        EXPECT_TRUE (mivutest::pixelIs (image, 0, 0, juce::Colours::black)) << "left corners always round";
        EXPECT_TRUE (mivutest::pixelIs (image, 79, 35, roundRight ? juce::Colours::black : MivuColors::EditorBg));
    }

    // The label fills the box but a pixel, in the look's font.
    KeyComboBox box (true);
    box.addItem ("Db", 2);
    box.setSize (80, 36);
    box.setSelectedId (2, juce::dontSendNotification);
    juce::Label* label = nullptr;
    for (auto* child : box.getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (child))
            label = l;
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (1, 1, 78, 34));
    EXPECT_FLOAT_EQ (label->getFont().getHeight(), 17.0f);

    // Pop-up rows: blue when highlighted, the ticked one in white.
    juce::Image row (juce::Image::ARGB, 120, 30, true);
    {
        juce::Graphics g (row);
        box.laf.drawPopupMenuBackground (g, 120, 30);
    }
    EXPECT_TRUE (mivutest::pixelIs (row, 60, 15, MivuColors::EditorBg));
    {
        juce::Graphics g (row);
        box.laf.drawPopupMenuItem (g, { 0, 0, 120, 30 }, false, true, true, true, false, "Db", {}, nullptr, nullptr);
    }
    EXPECT_TRUE (mivutest::pixelIs (row, 115, 2, MivuColors::AppBlue));
    const auto text = mivutest::boundsOfColour (row, juce::Colours::white, 30);
    ASSERT_FALSE (text.isEmpty());
    EXPECT_GE (text.getX(), 7);
    EXPECT_LE (text.getX(), 10);
}

namespace
{
    // The edit dialog in a real 975 x 665 window, over a song with a cover.
    struct SongEditDialog : public testing::Test, public mivutest::DialogScreen
    {
        SongEditDialog() : DialogScreen (975, 665) {}

        void SetUp() override
        {
            ASSERT_TRUE (window.waitUntilShown());
            SongEntry wrapper;
            wrapper.wrap (songTree);
            wrapper.setCoverImage (stockPicture ("Stock art marble.png"));
            wrapper.setArtist ("The Testers");
            wrapper.setTagList ("calm, keys");
            wrapper.setDescription ("A song for the screen.");
        }

        SongEditDialogComponent& open (const juce::String& initialName = {})
        {
            auto dialog = std::make_unique<SongEditDialogComponent> (
                songTree, initialName, tunings, [this] { return canSaveNow; },
                [this] (juce::ValueTree edited, juce::String current) { checked.push_back ({ edited, current }); return checkResult; },
                [this] (juce::String name, std::function<void()> proceed, std::function<void()> cancel)
                { confirmedNames.add (name); if (confirmAnswer) proceed(); else cancel(); },
                [this] (juce::ValueTree song, juce::ValueTree edited) { stored.push_back ({ song, edited }); },
                [this] { ++dismissals; });
            auto& d = *dialog;
            host.addDialog (dialog.release());
            return d;
        }

        float songTempo() const { return (float) (double) songTree["tempo"]; }
        juce::ValueTree songTuning() const { return songTree.getChildWithName ("TuningEntry"); }
        juce::Point<int> centreOf (juce::Component& c) { return screenCentreOf (c); }

        juce::ValueTree songTree = newSong ("Morning");
        juce::ValueTree tunings = tuningLibraryTree();
        bool canSaveNow = true;
        std::pair<bool, juce::String> checkResult { false, {} };
        bool confirmAnswer = true;
        std::vector<std::pair<juce::ValueTree, juce::String>> checked;
        juce::StringArray confirmedNames;
        std::vector<std::pair<juce::ValueTree, juce::ValueTree>> stored;
        int dismissals = 0;
    };
}

TEST_F (SongEditDialog, FillsItsFieldsFromTheSongAndLaysThemOut)
{
    auto& dialog = open();
    EXPECT_EQ (dialog.nameField.getText(), "Morning");
    EXPECT_EQ (dialog.artistField.getText(), "The Testers");
    EXPECT_EQ (dialog.tagField.getText(), "calm, keys");
    EXPECT_EQ (dialog.descriptionField.getText(), "A song for the screen.");
    EXPECT_TRUE (dialog.descriptionField.isMultiLine());
    EXPECT_EQ (dialog.tempoField.getText(), "120");
    EXPECT_EQ (dialog.keyBox.getText(), "C");
    EXPECT_EQ (dialog.keyBox.getNumItems(), 12);
    EXPECT_EQ (dialog.keyBox.getItemText (4), "E");
    EXPECT_TRUE (dialog.scaleButton.getToggleState());
    EXPECT_TRUE (dialog.coverTile.image.isValid());
    EXPECT_EQ (dialog.saveButton.getButtonText(), "SAVE TO BROWSER");
    EXPECT_EQ (dialog.nameField.findColour (juce::TextEditor::textColourId), juce::Colour (0xe6ffffff));

    // Card at 975 wide: min (0.9 x 975, 850) = 850 by 399.5, centred.
    const float x = 62.5f, y = 132.75f, w = 850.0f, h = 399.5f;
    ASSERT_EQ (dialog.dialogArea, juce::Rectangle<float> (x, y, w, h));
    const int R = 36, G = 45;
    const int X0 = (int) (x + 25), Y0 = (int) (y + 0.2f * h), C = (int) (0.3f * w);
    const int X1 = (int) (x + 25 + 0.3f * w + 15), T = (int) (0.15f * w), M = (int) (0.33f * T);
    const int S = (int) std::min (0.3f * h, (float) (Y0 + 2 * R + G) - (y + 0.2f * h));
    const int D = X1 + T + S + 30;

    struct Case { const char* what; juce::Component& child; juce::Rectangle<int> bounds; };
    const Case cases[] = {
        { "name", dialog.nameField, { X0, Y0, C, R } },
        { "artist", dialog.artistField, { X0, Y0 + R + G, C, R } },
        { "tag", dialog.tagField, { X0, Y0 + 2 * (R + G), C, R } },
        { "tempo", dialog.tempoField, { X1, Y0, T, R } },
        { "scale", dialog.scaleButton, { X1 + T - M, Y0 + R + G, M, R } },
        { "key", dialog.keyBox, { X1, Y0 + R + G, T - M - 15, R } },
        { "cover", dialog.coverTile, { X1 + T + 15, Y0, S, S } },
        { "description", dialog.descriptionField, { D, Y0, (int) (x + w - 15 - (float) D), (int) (0.25f * h) } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (c.child.getBounds(), c.bounds);
    }

    const int B = (int) (dialog.saveButton.font.getStringWidthFloat ("SAVE TO BROWSER") + 30.0f);
    EXPECT_EQ (dialog.saveButton.getBounds(),
               juce::Rectangle<int> (dialog.leftButtonSlot.getX() + (int) (-0.5f * (float) B), dialog.leftButtonSlot.getY(), B, 33));

    // On the screen: the labels in blue above their fields, the cover drawn.
    const auto picture = window.captureSettled();
    const auto labelBlue = mivutest::composite (MivuColors::InfoDialogBackground, MivuColors::AppBlue.withAlpha ((juce::uint8) 0xd9));
    for (const auto& c : cases)
    {
        if (&c.child == &dialog.scaleButton)
            continue;
        SCOPED_TRACE (c.what);
        const auto label = juce::Rectangle<int> (c.bounds.getX() + 5, c.bounds.getY() - 21, 40, 17);
        EXPECT_GT (mivutest::countPixels (picture, label, labelBlue, 30), 5);
    }
    EXPECT_TRUE (mivutest::pixelIs (picture, X0 + C / 2, Y0 + R / 2, MivuColors::EditorBg, 2));
    const auto cover = dialog.coverTile.getBounds().reduced (8);
    EXPECT_LT (mivutest::countPixels (picture, cover, MivuColors::InfoDialogBackground, 4), cover.getWidth() * cover.getHeight() / 4)
        << "the marble picture covers the tile";
    EXPECT_GT (mivutest::countPixels (picture, dialog.saveButton.getBounds(), MivuColors::AppBlue, 6), 300);
    window.keepScreenshot ("editDialog");
}

TEST_F (SongEditDialog, AnInitialNameFillsTheFieldButTheCheckGetsTheSongsOwnName)
{
    auto& dialog = open ("Morning (1)");
    EXPECT_EQ (dialog.nameField.getText(), "Morning (1)");
    dialog.saveButton.triggerClick();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return ! checked.empty(); }, 5000));
    EXPECT_EQ (checked[0].second, "Morning");
    EXPECT_EQ (checked[0].first["name"].toString(), "Morning (1)");
}

TEST_F (SongEditDialog, TheTempoFieldShowsTheSongsTempoInRangeWithoutWritingIt)
{
    struct Case { double tempo; const char* shown; };
    const Case cases[] = { { 250.0, "208" }, { 12.7, "40" }, { 119.9, "119" }, { 208.0, "208" }, { 40.0, "40" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tempo);
        songTree.setProperty ("tempo", c.tempo, nullptr);
        auto& dialog = open();
        EXPECT_EQ (dialog.tempoField.getText(), c.shown);
        EXPECT_DOUBLE_EQ ((double) songTree["tempo"], c.tempo) << "kept until its next change";
        // Gone, so that its listener leaves the next case's tempo alone.
        host.dialogs.removeObject (&dialog);
    }

    // A change from elsewhere is clamped and written back once.
    auto& dialog = open();
    int writes = 0;
    struct Counter : juce::ValueTree::Listener
    {
        int& n;
        explicit Counter (int& count) : n (count) {}
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override { if (id.toString() == "tempo") ++n; }
    } counter (writes);
    songTree.addListener (&counter);
    songTree.setProperty ("tempo", 300.0f, nullptr);
    EXPECT_EQ (dialog.tempoField.getText(), "208");
    EXPECT_FLOAT_EQ (songTempo(), 208.0f);
    EXPECT_EQ (writes, 2) << "the change and one clamped write";
    songTree.setProperty ("tempo", 90.0f, nullptr);
    EXPECT_EQ (dialog.tempoField.getText(), "90");
    EXPECT_EQ (writes, 3);
    songTree.removeListener (&counter);
}

TEST_F (SongEditDialog, TypedTempoCommitsOnReturnAndOnFocusLoss)
{
    ASSERT_TRUE (mivutest::xdo::available());
    auto& dialog = open();

    auto typeInTempo = [&] (const juce::String& text)
    {
        EXPECT_TRUE (mivutest::xdo::click (centreOf (dialog.tempoField)));
        EXPECT_TRUE (mivutest::pumpUntilWithX ([&] { return dialog.tempoField.hasKeyboardFocus (true); }));
        EXPECT_TRUE (mivutest::xdo::key ("ctrl+a"));
        EXPECT_TRUE (mivutest::xdo::key ("BackSpace"));
        if (text.isNotEmpty())
            EXPECT_TRUE (mivutest::xdo::run ({ "type", "--delay", "20", text }));
        EXPECT_TRUE (mivutest::pumpUntilWithX ([&] { return dialog.tempoField.getText() == text; })) << dialog.tempoField.getText();
    };

    typeInTempo ("999");
    ASSERT_TRUE (mivutest::xdo::key ("Return"));
    EXPECT_TRUE (mivutest::pumpUntilWithX ([&] { return dialog.tempoField.getText() == "208"; }));
    EXPECT_FLOAT_EQ (songTempo(), 208.0f);

    typeInTempo ("");
    ASSERT_TRUE (mivutest::xdo::click (centreOf (dialog.nameField)));
    EXPECT_TRUE (mivutest::pumpUntilWithX ([&] { return dialog.tempoField.getText() == "40"; }));
    EXPECT_FLOAT_EQ (songTempo(), 40.0f);

    // A click on the save button straight after typing: the field's own
    // focus-loss commit comes as a posted message, after the click, so the
    // save commits the typed tempo itself and stores it limited.
    typeInTempo ("25");
    ASSERT_TRUE (mivutest::xdo::click (centreOf (dialog.saveButton)));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return ! stored.empty(); }));
    EXPECT_EQ (dialog.tempoField.getText(), "40");
    EXPECT_FLOAT_EQ (songTempo(), 40.0f);
    EXPECT_FLOAT_EQ ((float) (double) stored[0].second["tempo"], 40.0f);
}

TEST_F (SongEditDialog, KeyAndScaleChangeTheSongsTuningAtOnce)
{
    ASSERT_TRUE (mivutest::xdo::available());
    songTuning().setProperty ("key", "C#", nullptr);
    auto& dialog = open();
    EXPECT_EQ (dialog.keyBox.getText(), "Db");
    EXPECT_EQ (songTuning()["key"].toString(), "C#") << "showing writes nothing";

    dialog.keyBox.setSelectedId (5); // "E", as the pop-up picks it
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return songTuning()["key"].toString() == "E"; }, 5000));
    EXPECT_EQ (songTuning()["name"].toString(), "Major");

    ASSERT_TRUE (mivutest::xdo::click (centreOf (dialog.scaleButton)));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return ! dialog.scaleButton.getToggleState(); }));
    EXPECT_EQ (songTuning()["name"].toString(), "Natural Minor");
    EXPECT_EQ (songTuning()["key"].toString(), "E");
    const auto lead = SongEntry::getChildOfMode (songTree, TuningEntry::TuningId, "Lead");
    EXPECT_EQ (lead["tuning"].toString(), songTuning()["tuning"].toString()) << "the melodic parts follow";

    // The button now reads "min" in pink.
    const auto picture = window.captureSettled();
    const auto b = dialog.scaleButton.getBounds();
    EXPECT_GT (mivutest::countPixels (picture, b, MivuColors::AppPink, 40) + mivutest::countPixels (picture, b, juce::Colour (0xfffa7ff4), 10),
               b.getWidth() * b.getHeight() / 2);
}

TEST_F (SongEditDialog, TheSaveButtonFollowsCanSaveWithinItsPoll)
{
    auto& dialog = open();
    EXPECT_TRUE (dialog.saveButton.isEnabled());
    canSaveNow = false;
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return ! dialog.saveButton.isEnabled(); }, 5000));
    canSaveNow = true;
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return dialog.saveButton.isEnabled(); }, 5000));

    canSaveNow = false;
    SongEditDialogComponent closedAtStart (songTree, {}, tunings, [this] { return canSaveNow; }, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE (closedAtStart.saveButton.isEnabled()) << "from the start";

    SongEditDialogComponent unconditional (songTree, {}, tunings, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE (unconditional.saveButton.isEnabled());
    mivutest::pumpFor (300);
    EXPECT_TRUE (unconditional.saveButton.isEnabled());
}

TEST_F (SongEditDialog, SavingBuildsTheEditedSongAndHandsItOnAfterTheChecks)
{
    ASSERT_TRUE (mivutest::xdo::available());
    auto& dialog = open();
    juce::Component::SafePointer<SongEditDialogComponent> alive (&dialog);
    dialog.artistField.setText ("Someone Else", false);
    dialog.tagField.setText ("fast", false);
    dialog.descriptionField.setText ("Line one\nline two", false);

    // A refused name: its message in a text card, the edit dialog still open.
    checkResult = { true, "Your song does not have a name. Please name your song." };
    ASSERT_TRUE (mivutest::xdo::click (centreOf (dialog.saveButton)));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return host.dialogs.size() == 2; }));
    auto* message = dynamic_cast<TextDialog*> (host.dialogs[1]);
    ASSERT_NE (message, nullptr);
    EXPECT_EQ (message->textView.editor.getText(), checkResult.second);
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_TRUE (stored.empty());
    EXPECT_TRUE (confirmedNames.isEmpty());
    ASSERT_TRUE (mivutest::xdo::click (centreOf (message->okButton)));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return ! message->isVisible(); }));

    // A refused overwrite writes nothing either.
    checkResult = { false, {} };
    confirmAnswer = false;
    dialog.saveButton.triggerClick();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return confirmedNames.size() == 1; }, 5000));
    EXPECT_TRUE (stored.empty());
    EXPECT_TRUE (dialog.isVisible());

    // Accepted: stored, hidden, and the owner told.
    confirmAnswer = true;
    dialog.nameField.setText ("Evening", false);
    dialog.saveButton.triggerClick();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return ! stored.empty(); }, 5000));
    EXPECT_EQ (confirmedNames[1], "Evening");
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_EQ (dismissals, 1);
    ASSERT_NE (alive, nullptr);

    const auto& [song, edited] = stored[0];
    EXPECT_EQ (song, songTree);
    EXPECT_FALSE (edited.getParent().isValid());
    EXPECT_EQ (edited.getType().toString(), "SongEntry");
    EXPECT_EQ (edited["name"].toString(), "Evening");
    EXPECT_EQ (edited["artist"].toString(), "Someone Else");
    EXPECT_EQ (edited["tagList"].toString(), "fast");
    EXPECT_EQ (edited["description"].toString(), "Line one\nline two");
    EXPECT_FLOAT_EQ ((float) (double) edited["tempo"], 120.0f);
    EXPECT_TRUE (edited["coverImage"].toString().isNotEmpty());
    EXPECT_TRUE (edited["coverImageHash"].toString().isNotEmpty());
    EXPECT_EQ (songTree["name"].toString(), "Morning") << "the store step decides what the song becomes";

    SongEntry editedSong;
    editedSong.wrap (edited);
    for (const auto& mode : MivuMode::modeData)
    {
        SCOPED_TRACE (mode.name);
        EXPECT_EQ (editedSong.getPresetName (mode.name), mode.id == MivuMode::mixer ? juce::String() : mode.name + " sound");
    }
    EXPECT_FALSE (SongEntry::getModeChildVT (edited, "Mixer").isValid()) << "no Mixer entry";

    const auto tuning = edited.getChildWithName ("TuningEntry");
    EXPECT_EQ (tuning["key"].toString(), "C");
    EXPECT_EQ (tuning["name"].toString(), "Major");
    EXPECT_EQ (tuning["intervals"].toString(), "P1, M2, M3, P4, P5, M6, M7, P8");
}

TEST_F (SongEditDialog, TheCoverGridChangesOnlyTheTileUntilTheSave)
{
    ASSERT_TRUE (mivutest::xdo::available());
    // A song without a cover: the tile starts empty and a save stores none.
    SongEntry wrapper;
    wrapper.wrap (songTree);
    wrapper.setCoverImage ({});
    auto& dialog = open();
    EXPECT_FALSE (dialog.coverTile.image.isValid());
    dialog.saveButton.triggerClick();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return stored.size() == 1; }, 5000));
    // No cover is stored as empty texts, as every new song has them.
    EXPECT_TRUE (stored[0].second["coverImage"].toString().isEmpty());
    EXPECT_TRUE (stored[0].second["coverImageHash"].toString().isEmpty());
    EXPECT_FALSE (CoverImageHelper::getCoverImage (stored[0].second).isValid());

    dialog.setVisible (true);
    ASSERT_TRUE (mivutest::xdo::click (centreOf (dialog.coverTile)));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return dialog.coverTile.defaultImageDialog != nullptr; }));
    juce::Component::SafePointer<DefaultImageDialog> first (dialog.coverTile.defaultImageDialog.get());
    ASSERT_EQ (first->getParentComponent(), &dialog);
    EXPECT_TRUE (first->isVisible());
    EXPECT_TRUE (first->isAlwaysOnTop());
    EXPECT_EQ (first->getBounds(), dialog.dialogArea.toNearestInt().reduced (2));

    // Twelve tiles: the own-picture tile, then the stock pictures in order.
    ASSERT_EQ (first->flexItems.size(), 12u);
    EXPECT_EQ (first->flexItems[0], &first->cameraRollTile);
    const juce::StringArray order { "Stock art 0.1 mivu.png", "Stock art abstract.png", "Stock art button.png", "Stock art darts.png",
                                    "Stock art marble.png", "Stock art moon.png", "Stock art peppermit.png", "stock art persimmon.png",
                                    "stock art tea.png", "Stock art tennis.png", "stock art wood.png" };
    EXPECT_EQ (DefaultImageDialog::stockImageNames(), order);

    const auto gridPicture = window.captureSettled();
    window.keepScreenshot ("editDialogWithStockGrid");
    EXPECT_TRUE (mivutest::pixelIs (gridPicture, first->getX() + first->getWidth() / 2, first->getBottom() - 3, MivuColors::InfoDialogBackground, 2));

    // Bring the moon's row into view and click it.
    auto* moon = first->stockTiles[(size_t) order.indexOf ("Stock art moon.png")].get();
    first->scrollOverlay.setScrollPosition ((double) moon->getY() - 20.0);
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return first->getLocalBounds().contains (moon->getBounds()); }));
    ASSERT_TRUE (mivutest::xdo::click (centreOf (*moon)));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return ! first->isVisible(); }));
    EXPECT_EQ (dialog.coverTile.image, stockPicture ("Stock art moon.png"));
    EXPECT_TRUE (songTree["coverImage"].toString().isEmpty()) << "the song is untouched";

    // A second click builds a new grid in place of the first; its close button changes nothing.
    ASSERT_TRUE (mivutest::xdo::click (centreOf (dialog.coverTile)));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return first == nullptr; }));
    auto* second = dialog.coverTile.defaultImageDialog.get();
    ASSERT_NE (second, nullptr);
    EXPECT_TRUE (second->isVisible());
    ASSERT_TRUE (mivutest::xdo::click (centreOf (second->closeButton)));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return ! second->isVisible(); }));
    EXPECT_EQ (dialog.coverTile.image, stockPicture ("Stock art moon.png"));

    dialog.saveButton.triggerClick();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return stored.size() == 2; }, 5000));
    const auto& edited = stored[1].second;
    EXPECT_TRUE (edited["coverImage"].toString().isNotEmpty());
    EXPECT_TRUE (edited["coverImageHash"].toString().isNotEmpty());
    EXPECT_TRUE (CoverImageHelper::getCoverImage (edited).isValid());
    EXPECT_TRUE (songTree["coverImage"].toString().isEmpty());
}

TEST_F (SongEditDialog, ClosingDismissesAndADeletedDialogCommitsNothing)
{
    ASSERT_TRUE (mivutest::xdo::available());
    auto& dialog = open();
    ASSERT_TRUE (mivutest::xdo::click (centreOf (dialog.closeButton)));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return ! dialog.isVisible(); }));
    EXPECT_EQ (dismissals, 1);

    // Deleted while its tempo field holds the focus with a typed tempo.
    auto& next = open();
    next.tempoField.grabKeyboardFocus();
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return next.tempoField.hasKeyboardFocus (true); }));
    next.tempoField.setText ("77", false);
    host.dialogs.removeObject (&next);
    mivutest::pumpFor (200);
    EXPECT_FLOAT_EQ (songTempo(), 120.0f);
    EXPECT_TRUE (stored.empty());
}

namespace
{
    // The song library and its facade over a temp songs folder, with the
    // folder manager and the edit buffer running; the device is played by
    // hand through the device tree.
    struct SongEditOverTheLibrary : public testing::Test, public mivutest::DialogScreen
    {
        SongEditOverTheLibrary() : DialogScreen (975, 665) {}

        void SetUp() override
        {
            ASSERT_TRUE (data.isDirectory());
            ASSERT_TRUE (folder.createDirectory().wasOk());
            writeSong ("Groove", true);
            writeSong ("Existing", false);

            TuningLibrary tuning;
            tuning.init (trees.runtimeRoot, true);
            const auto xml = juce::parseXML (juce::String::fromUTF8 (BinaryData::TuningLibrary_xml, BinaryData::TuningLibrary_xmlSize));
            tuning.import (juce::ValueTree::fromXml (*xml));
            library.init (trees.runtimeRoot, true);

            device.wrap (trees.device());
            device.setValue<int> (MivuProperties::connected, MivuProperties::ConnectionStatusPropertyId, true);

            songs.init (trees.persistentRoot, trees.runtimeRoot, folder.getFullPathName());
            ASSERT_TRUE (mivutest::pumpUntil ([&] { return library.getValueTree().getNumChildren() == 2; }, 10000));
            buffer.init (trees.persistentRoot, trees.runtimeRoot);
            iface.init (trees.runtimeRoot);

            // The device answers a song pull at once.
            device.onRequestSongData = [this] { ++pulls; };
            device.startListening();

            ASSERT_TRUE (window.waitUntilShown());
        }

        void TearDown() override
        {
            host.dialogs.clear();
            mivutest::pumpFor (50);
        }

        void writeSong (const juce::String& name, bool readOnly)
        {
            SongEntry song;
            song.init ({}, true);
            song.setName (name);
            song.setValue<bool> (readOnly, SongEntry::ReadOnlyPropertyId, true);
            folder.getChildFile (name + ".song").replaceWithText (song.getValueTree().createXml()->toString());
        }

        juce::ValueTree readFile (const juce::String& name) const
        {
            if (auto xml = juce::XmlDocument::parse (folder.getChildFile (name + ".song")))
                return juce::ValueTree::fromXml (*xml);
            return {};
        }

        // What the header does on a click: the facade's three steps into a new dialog.
        SongEditDialogComponent* openEditor()
        {
            SongEditDialogComponent* opened = nullptr;
            iface.editSong (SongEditBufferManager::getEditBufferVT (trees.runtimeRoot),
                [&] (juce::ValueTree song, SongLibraryInterface::NameCheck check, SongLibraryInterface::ConfirmStep confirm,
                     SongLibraryInterface::ApplyStep apply)
                {
                    opened = new SongEditDialogComponent (song, {}, trees.runtimeRoot.getChildWithName (TuningLibrary::TuningLibraryId),
                                                          [this] { return (int) trees.device()[MivuProperties::ConnectionStatusPropertyId] == 1; },
                                                          check, confirm, apply, [this] { ++dismissals; });
                    host.addDialog (opened);
                },
                [] (juce::String, SongLibraryInterface::Continuation proceed, SongLibraryInterface::Continuation) { proceed(); },
                nullptr, nullptr);
            return opened;
        }

        juce::File data = mivutest::makeUniqueTempFolder ("mivu-song-edit");
        juce::File folder = data.getChildFile (SongManager::SongsFolderName);
        mivutest::TestTrees trees;
        SongLibrary library;
        MivuProperties device;
        SongManager songs;
        SongEditBufferManager buffer;
        SongLibraryInterface iface;
        int pulls = 0;
        int dismissals = 0;

        ~SongEditOverTheLibrary() override { data.deleteRecursively(); }
    };
}

TEST_F (SongEditOverTheLibrary, RefusedNamesShowTheirMessageAndACorrectedSaveIsStored)
{
    ASSERT_TRUE (mivutest::xdo::available());
    auto bufferTree = SongEditBufferManager::getEditBufferVT (trees.runtimeRoot);
    ASSERT_TRUE (bufferTree.isValid());
    ASSERT_TRUE (bufferTree["name"].toString().isEmpty()) << "a device song never saved";
    SongEntry bufferSong;
    bufferSong.wrap (bufferTree);
    for (const auto& mode : MivuMode::modeData)
        if (mode.id != MivuMode::mixer)
            bufferSong.setPresetName (mode.name, mode.name + " pick");

    auto* dialog = openEditor();
    ASSERT_NE (dialog, nullptr);
    juce::Component::SafePointer<SongEditDialogComponent> alive (dialog);
    auto saveButton = [&] { return screenCentreOf (dialog->saveButton); };

    struct Case { const char* name; const char* message; };
    const Case cases[] = {
        { "", "Your song does not have a name. Please name your song." },
        { "New Song", "'New Song' is reserved for new songs from Mivu. Please choose another name." },
        { "Groove", "'Groove' already exists in the library and cannot be overwritten because it is a Factory Song. Please choose another name." },
        { "Existing", "'Existing' already exists in the library. Please choose another name." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        dialog->nameField.setText (c.name, false);
        ASSERT_TRUE (mivutest::xdo::click (saveButton()));
        ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return host.dialogs.size() == 2; }));
        auto* message = dynamic_cast<TextDialog*> (host.dialogs.getLast());
        ASSERT_NE (message, nullptr);
        EXPECT_EQ (message->textView.editor.getText(), c.message);
        EXPECT_TRUE (dialog->isVisible()) << "the edit dialog stays open";
        EXPECT_EQ (dismissals, 0);
        if (juce::String (c.name) == "Groove")
            window.keepScreenshot ("nameRefused");
        ASSERT_TRUE (click (message->okButton));
        ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return ! message->isVisible(); }));
    }

    // "E" and the scale button change the buffer's tuning at once.
    dialog->keyBox.setSelectedId (5);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return bufferTree.getChildWithName ("TuningEntry")["key"].toString() == "E"; }, 5000));
    dialog->scaleButton.triggerClick();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return bufferTree.getChildWithName ("TuningEntry")["name"].toString() == "Natural Minor"; }, 5000));

    // A free name: the buffer is pulled from the device first, then stored.
    dialog->nameField.setText ("Fresh Tune", false);
    dialog->artistField.setText ("Us", false);
    ASSERT_TRUE (mivutest::xdo::click (saveButton()));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return iface.isPullInProgress(); }));
    EXPECT_EQ (pulls, 1);
    device.toggleValue (MivuProperties::TriggerSongPullCompletePropertyId, true);

    ASSERT_TRUE (mivutest::pumpUntil ([&] { return readFile ("Fresh Tune").isValid(); }, 10000));
    EXPECT_TRUE (alive != nullptr && ! alive->isVisible());
    EXPECT_EQ (dismissals, 1);

    const auto stored = readFile ("Fresh Tune");
    EXPECT_EQ (stored["artist"].toString(), "Us");
    SongEntry storedSong;
    storedSong.wrap (stored);
    for (const auto& mode : MivuMode::modeData)
    {
        SCOPED_TRACE (mode.name);
        if (mode.id == MivuMode::mixer)
            EXPECT_FALSE (SongEntry::getModeChildVT (stored, mode.name).isValid());
        else
            EXPECT_EQ (storedSong.getPresetName (mode.name), mode.name + " pick");
    }
    const auto tuning = stored.getChildWithName ("TuningEntry");
    EXPECT_EQ (tuning["key"].toString(), "E");
    EXPECT_EQ (tuning["name"].toString(), "Natural Minor");
    EXPECT_TRUE (stored["coverImage"].toString().isEmpty()) << "no cover was chosen";
    EXPECT_FALSE (readFile ("Groove")["readOnly"].toString().isEmpty());
}
