#include "content/MusicalNotes.h"
#include "content/TuningEntry.h"
#include "gui/browsers/SongInfoDialog.h"
#include "gui/dialogs/DeleteDialog.h"
#include "gui/widgets/MivuColors.h"
#include "gui/widgets/MivuFonts.h"
#include "songs/SongLibrary.h"
#include "tests/gui/PixelChecks.h"
#include "tests/gui/SongBrowserFixture.h"
#include "tests/gui/XdoInput.h"

using mivutest::SongBrowserFixture;

namespace
{
    const juce::Colour warningYellow { 0xfffcb42c };

    struct EmptyFolder : public SongBrowserFixture {};

    struct SongsToCopy : public SongBrowserFixture
    {
        std::vector<SongFile> initialSongs() const override
        {
            return { { "My Song", "Rock, Live" }, { "My Song (1)" }, { "Factory Tune", {}, true, "Mivu" } };
        }
    };

    struct SongsToSearch : public SongBrowserFixture
    {
        std::vector<SongFile> initialSongs() const override
        {
            return { { "Anthem", "Rock, Live" }, { "Slow One", "romantic" }, { "Road Trip" }, { "Metro" },
                     { "Fifties", "Rockabilly" }, { "Hard Rock" }, { "Hashed", "#rock" } };
        }
    };
}

TEST_F (EmptyFolder, NewSongsAreNumberedInTurnAndAModifiedBufferShowsTheCardFirst)
{
    // Not modified: each new song is made at once, connected or not.
    for (const char* expected : { "New Song", "New Song (1)", "New Song (2)" })
    {
        SCOPED_TRACE (expected);
        browser.addSong();
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return hasFile (expected); }, 10000));
        EXPECT_TRUE (librarySong (expected).isValid());
    }
    EXPECT_TRUE (host.dialogs.isEmpty());
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return tileNames() == juce::StringArray ("+", "New Song", "New Song (1)", "New Song (2)"); }, 5000))
        << tileNames().joinIntoString ("|");

    // Modified: the card comes first; closing it creates nothing, and the
    // same name is offered again.
    setBufferModified (true);
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        browser.addSong();
        auto* card = lastDialog<SongInfoDialog>();
        ASSERT_NE (card, nullptr);
        EXPECT_EQ (card->dialogType, SongInfoDialog::fromNewSongCheck);
        EXPECT_EQ (card->songEntry.getValueTree()[SongEntry::NamePropertyId].toString(), "New Song (3)");
        EXPECT_FALSE (card->songEntry.getValueTree().getParent().isValid()) << "the provisional song stays out of the library";
        EXPECT_TRUE (card->modified);
        EXPECT_FALSE (card->loadButton.isEnabled()) << "not connected";
        ASSERT_TRUE (click (card->closeButton));
        ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return ! card->isVisible(); }));
        EXPECT_EQ (library.getValueTree().getNumChildren(), 3);
    }

    // Connected, "SEND TO MIVU" makes it behind the overlay, which goes
    // when the device has worked through the upload.
    setConnected (true);
    browser.addSong();
    auto* card = lastDialog<SongInfoDialog>();
    ASSERT_NE (card, nullptr);
    ASSERT_TRUE (card->loadButton.isEnabled());
    ASSERT_TRUE (click (card->loadButton));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return hasFile ("New Song (3)"); }, 10000));
    EXPECT_FALSE (card->isVisible());
    EXPECT_TRUE (overlayWanted());
    device.toggleValue (MivuProperties::TriggerLoadSongCompletePropertyId, true);
    EXPECT_FALSE (overlayWanted());
}

TEST_F (SongsToCopy, DuplicatesTakeTheNextFreeNameAndBecomeWritableCopies)
{
    struct Case { const char* source; const char* copy; };
    const Case cases[] = { { "My Song", "My Song (2)" }, { "My Song (2)", "My Song (2) (1)" }, { "Factory Tune", "Factory Tune (1)" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.source);
        // Each copy's re-sort rebuilds the grid: the tile is looked up afresh.
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return tileOf (c.source) != nullptr && tileNames().size() == library.getValueTree().getNumChildren() + 1; }, 5000));
        auto* tile = tileOf (c.source);
        ASSERT_EQ (tile->getMenuItem (1), "Duplicate");
        tile->doMenuItem (1);

        ASSERT_TRUE (mivutest::pumpUntil ([&] { return hasFile (c.copy); }, 10000));
        const auto source = librarySong (c.source), copy = librarySong (c.copy);
        ASSERT_TRUE (copy.isValid());
        EXPECT_FALSE (SongEntry::isReadOnly (copy));
        for (auto id : { SongEntry::TagListPropertyId, SongEntry::DescriptionPropertyId, SongEntry::TempoPropertyId, SongEntry::ArtistPropertyId })
            EXPECT_EQ (copy[id], source[id]) << id.toString();
        EXPECT_EQ (copy.getNumChildren(), source.getNumChildren());
        EXPECT_TRUE (copy.getChildWithName (TuningEntry::TuningId).isEquivalentTo (source.getChildWithName (TuningEntry::TuningId)));
        EXPECT_FALSE (copy.isEquivalentTo (source)) << "a copy of its own";
        EXPECT_TRUE (bufferSong.getValueTree()[SongEntry::NamePropertyId].toString().isEmpty()) << "the buffer is not touched";
    }

    // The grid ends in name order once the library re-sorted.
    ASSERT_TRUE (mivutest::pumpUntil ([&]
    {
        return tileNames() == juce::StringArray ({ "+", "Factory Tune", "Factory Tune (1)", "My Song", "My Song (1)", "My Song (2)", "My Song (2) (1)" });
    }, 5000)) << tileNames().joinIntoString ("|");

    // A factory song's menu has no "Delete"; its copy's has.
    auto* factory = tileOf ("Factory Tune");
    auto* copy = tileOf ("Factory Tune (1)");
    EXPECT_EQ (factory->getNumMenuItems(), 2);
    EXPECT_EQ (copy->getNumMenuItems(), 3);
    EXPECT_EQ (copy->getMenuItem (2), "Delete");
    EXPECT_EQ (factory->getMenuItem (2), "");
    factory->doMenuItem (2);
    factory->doMenuItem (-1);
    EXPECT_TRUE (host.dialogs.isEmpty()) << "an index outside the menu does nothing";
    EXPECT_EQ (factory->getName(), "SongBrowserEntry: Factory Tune");
}

TEST_F (SongsToCopy, DeleteThroughTheCardRemovesTheFileAndTheTileAndNoKeepsBoth)
{
    auto* tile = tileOf ("My Song (1)");
    ASSERT_NE (tile, nullptr);

    tile->doMenuItem (2);
    auto* card = lastDialog<DeleteDialog>();
    ASSERT_NE (card, nullptr);
    ASSERT_TRUE (click (card->noButton));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return ! card->isVisible(); }));
    EXPECT_TRUE (hasFile ("My Song (1)"));

    tile->doMenuItem (2);
    card = lastDialog<DeleteDialog>();
    ASSERT_NE (card, nullptr);
    EXPECT_EQ (card->name, "My Song (1)");
    ASSERT_TRUE (click (card->yesButton));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return ! hasFile ("My Song (1)"); }, 10000));
    EXPECT_FALSE (librarySong ("My Song (1)").isValid());
    EXPECT_EQ (tileOf ("My Song (1)"), nullptr);
    EXPECT_TRUE (hasFile ("My Song"));
}

TEST_F (SongsToCopy, CaptionsAndSelectionFollowTheSongAndTheEditBuffer)
{
    auto* mine = tileOf ("My Song");
    auto* factory = tileOf ("Factory Tune");
    ASSERT_NE (mine, nullptr);
    ASSERT_NE (factory, nullptr);
    EXPECT_FALSE (mine->isSelected());

    // Exact, case-sensitive names move the frame.
    struct Step { const char* bufferName; bool mineSelected; bool factorySelected; };
    const Step steps[] = { { "My Song", true, false }, { "my song", false, false }, { "Factory Tune", false, true }, { "", false, false } };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.bufferName);
        bufferSong.setName (s.bufferName);
        EXPECT_EQ (mine->isSelected(), s.mineSelected);
        EXPECT_EQ (factory->isSelected(), s.factorySelected);
    }

    // A tile built while its song is on the device starts selected.
    bufferSong.setName ("My Song (1)");
    browser.rebuildBrowserEntryList();
    ASSERT_NE (tileOf ("My Song (1)"), nullptr);
    EXPECT_TRUE (tileOf ("My Song (1)")->isSelected());

    // An artist puts the name on the upper line; the captions follow the tree.
    auto* withArtist = tileOf ("Factory Tune");
    EXPECT_EQ (withArtist->artistCaption, "Mivu");
    librarySong ("Factory Tune").setProperty (SongEntry::ArtistPropertyId, "Someone", nullptr);
    EXPECT_EQ (withArtist->artistCaption, "Someone");

    const auto shot = window.captureSettled();
    const auto tileArea = host.getLocalArea (withArtist, withArtist->getLocalBounds());
    const auto firstLine = withArtist->firstTextLine + tileArea.getPosition();
    const auto secondLine = withArtist->secondTextLine + tileArea.getPosition();
    EXPECT_GT (mivutest::countPixels (shot, firstLine, juce::Colours::white, 40), 5) << "the name on the first line";
    EXPECT_GT (mivutest::countPixels (shot, secondLine, juce::Colours::white, 40), 5) << "the artist on the second line";
    const auto plainTile = tileOf ("My Song");
    const auto plainArea = host.getLocalArea (plainTile, plainTile->getLocalBounds());
    EXPECT_EQ (mivutest::countPixels (shot, plainTile->firstTextLine + plainArea.getPosition(), juce::Colours::white, 40), 0)
        << "without an artist the first line stays empty";
    window.keepScreenshot ("song-grid");
}

TEST_F (SongsToCopy, ASongFileDroppedIntoTheFolderComesLastThenMovesToItsPlace)
{
    // Listens after the browser: sees the grid as the addition left it.
    struct AddWatcher : public juce::ValueTree::Listener
    {
        std::function<void()> onAdded;
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { if (onAdded) onAdded(); }
    } watcher;
    juce::StringArray gridAtAddition;
    watcher.onAdded = [&] { gridAtAddition = tileNames(); };
    auto libraryTree = library.getValueTree();
    libraryTree.addListener (&watcher);

    writeSong ({ "Another Song" });
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return ! gridAtAddition.isEmpty(); }, 15000));
    EXPECT_EQ (gridAtAddition.joinIntoString ("|"), "+|Factory Tune|My Song|My Song (1)|Another Song");
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return tileNames().joinIntoString ("|") == "+|Another Song|Factory Tune|My Song|My Song (1)"; }, 5000))
        << tileNames().joinIntoString ("|");
    libraryTree.removeListener (&watcher);
}

TEST_F (SongsToSearch, SearchFindsSongsByTheStartOfALowerCasedTagOrOfTheName)
{
    struct Case { const char* filter; const char* shown; };
    const Case cases[] = {
        { "", "+|Anthem|Fifties|Hard Rock|Hashed|Metro|Road Trip|Slow One" },
        { "ro", "+|Anthem|Fifties|Road Trip|Slow One" },
        { "rock", "+|Anthem|Fifties" },
        { "ROCK", "+|Anthem|Fifties" },
        { "#rock", "+|Anthem|Fifties" },
        { "hashed", "+|Hashed" },
        { "metro, slow", "+|Metro|Slow One" },
        { "etro", "+" },
        { " , ,#", "+" },
    };

    ASSERT_TRUE (mivutest::pumpUntil ([&] { return tileNames().size() == 8; }, 5000));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.filter);
        browser.setFilter (c.filter);
        EXPECT_EQ (tileNames().joinIntoString ("|"), c.shown);
    }
}

//==============================================================================
namespace
{
    // One card over a song of its own, in a real window.
    struct SongCard : public testing::Test, public mivutest::DialogScreen
    {
        SongCard() : DialogScreen (975, 612) {}

        void SetUp() override
        {
            song.init ({}, true);
            song.setName ("A Rather Long Song Name That Will Not Fit Into The Card Title At All");
            song.setArtist ("The Band");
            song.setTagList ("#live, #rock, #encore");
            song.setDescription ("Two verses and a chorus.");
            // A tile's song is one of the library's.
            juce::ValueTree library (SongLibrary::SongLibraryId);
            trees.runtimeRoot.appendChild (library, nullptr);
            library.appendChild (song.getValueTree(), nullptr);
            device.wrap (trees.device());
            bufferState.wrap (trees.runtimeRoot);
            device.setValue<int> (MivuProperties::connected, MivuProperties::ConnectionStatusPropertyId, true);

            auto dialog = std::make_unique<SongInfoDialog> (SongInfoDialog::fromSongTile);
            dialog->init (song.getValueTree(), trees.persistentRoot, trees.runtimeRoot, [this] { ++sends; }, [this] { ++seconds; });
            card = &show (std::move (dialog));
            ASSERT_TRUE (window.waitUntilShown());
        }

        int warningPixels()
        {
            const auto shot = window.captureSettled();
            return mivutest::countPixels (shot, card->warningArea, warningYellow, 6);
        }

        mivutest::TestTrees trees;
        SongEntry song;
        MivuProperties device;
        SongEditBufferInterface bufferState;
        SongInfoDialog* card = nullptr;
        int sends = 0, seconds = 0;
    };

    juce::ValueTree songWithTuning (const char* key, const char* name)
    {
        juce::ValueTree song ("SongEntry");
        if (key != nullptr || name != nullptr)
        {
            juce::ValueTree tuning (TuningEntry::TuningId);
            if (key != nullptr)
                tuning.setProperty (TuningEntry::KeyPropertyId, key, nullptr);
            if (name != nullptr)
                tuning.setProperty (TuningEntry::NamePropertyId, name, nullptr);
            song.appendChild (tuning, nullptr);
        }
        return song;
    }
}

TEST (SongInfoDialogTexts, KeyAndTempo)
{
    struct KeyCase { const char* key; const char* name; const char* text; };
    const KeyCase keys[] = {
        { "Db", "Major", "C#/Db Major" },
        { "C#", "Major", "C#/Db Major" },
        { "F#", "Natural Minor", "F#/Gb Minor" },
        { "A", "Harmonic", "A Minor" },
        { "H", "Major", " Major" },
        { nullptr, "Major", "C Major" },
        { nullptr, nullptr, "C Minor" },
    };
    for (const auto& k : keys)
    {
        SCOPED_TRACE (k.text);
        EXPECT_EQ (SongInfoDialog::keyText (songWithTuning (k.key, k.name)), k.text);
    }

    SongEntry fresh;
    fresh.init ({}, true);
    EXPECT_EQ (SongInfoDialog::keyText (fresh.getValueTree()), "C Major") << "a new song's tuning";

    // Every key is drawn whole in its 80 px cell, at full size where it fits.
    const auto valueFont = MivuGUI::MivuFonts::bodyFontBold().withHeight (19.0f);
    for (const auto& note : MusicalNotes::getNotesWithEnharmonics())
        for (const char* scale : { " Major", " Minor" })
        {
            const auto text = note + scale;
            SCOPED_TRACE (text);
            const auto fitted = SongInfoDialog::fittingFont (text, valueFont, 80.0f);
            EXPECT_LE (fitted.getStringWidthFloat (text), 80.0f);
            EXPECT_GE (fitted.getHeight(), SongInfoDialog::minimumValueHeight);
            if (valueFont.getStringWidthFloat (text) <= 80.0f)
                EXPECT_FLOAT_EQ (fitted.getHeight(), 19.0f);
        }
    EXPECT_GT (valueFont.getStringWidthFloat ("D#/Eb Major"), 80.0f) << "the case that needs it";

    struct TempoCase { float tempo; const char* text; };
    const TempoCase tempos[] = { { 120.0f, "120" }, { 92.5f, "92.5" }, { 0.0f, "0" }, { 133.25f, "133.25" }, { 99.123456f, "99.1235" } };
    for (const auto& t : tempos)
        EXPECT_EQ (SongInfoDialog::tempoText (t.tempo), t.text) << t.tempo;
}

TEST_F (SongCard, SendButtonAndWarningFollowTheDeviceAndTheEditBuffer)
{
    EXPECT_EQ (card->loadButton.getButtonText(), "SEND TO MIVU");
    EXPECT_FALSE (card->secondaryButton.isVisible());
    EXPECT_EQ (card->tagView.editor.getText(), "#live, #rock, #encore");
    EXPECT_EQ (card->descriptionView.editor.getText(), "Two verses and a chorus.");

    // Layout: the warning strip ends 10 px left of the button, the tag view
    // sits under the cover and the description beside it.
    const auto button = card->loadButton.getBounds();
    EXPECT_EQ (card->warningArea, juce::Rectangle<int> (button.getX() - 160, button.getY(), 150, button.getHeight()));
    EXPECT_EQ (card->tagView.getY(), (int) card->coverArea.getBottom());
    EXPECT_EQ (card->tagView.getHeight(), 34);
    EXPECT_EQ (card->descriptionView.getY(), (int) card->coverArea.getY());
    EXPECT_EQ (card->descriptionView.getRight(), (int) card->detailCells[0].getX() - 15);
    EXPECT_NEAR (card->coverArea.getY(), card->dialogArea.getY() + 0.25f * card->dialogArea.getHeight() + 10.0f, 0.01f);

    EXPECT_EQ (warningPixels(), 0);
    bufferState.setValue<bool> (true, SongEditBufferInterface::EditBufferModifiedPropertyId, true);
    EXPECT_GT (warningPixels(), 100) << "the warning shows at once";
    window.keepScreenshot ("song-card-modified");
    bufferState.setValue<bool> (false, SongEditBufferInterface::EditBufferModifiedPropertyId, true);
    EXPECT_EQ (warningPixels(), 0);

    for (int status : { 1, 0, 2, 4, 1 })
    {
        device.setValue<int> (status, MivuProperties::ConnectionStatusPropertyId, true);
        EXPECT_EQ (card->loadButton.isEnabled(), status == 1) << status;
    }

    ASSERT_TRUE (click (card->loadButton));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return sends == 1; }));
    EXPECT_FALSE (card->isVisible()) << "hidden before the send ran";
    EXPECT_EQ (seconds, 0);
}

TEST_F (SongCard, ALongKeyIsDrawnWholeWithinItsCell)
{
    juce::ValueTree tuning (TuningEntry::TuningId);
    tuning.setProperty (TuningEntry::KeyPropertyId, "Eb", nullptr);
    tuning.setProperty (TuningEntry::NamePropertyId, "Major", nullptr);
    song.getValueTree().removeChild (song.getValueTree().getChildWithName (TuningEntry::TuningId), nullptr);
    song.getValueTree().appendChild (tuning, nullptr);
    ASSERT_EQ (SongInfoDialog::keyText (song.getValueTree()), "D#/Eb Major");
    card->repaint();

    const auto shot = window.captureSettled();
    window.keepScreenshot ("song-card-long-key");
    const auto cell = host.getLocalArea (card, card->detailCells[3].toNearestInt());
    const auto past = juce::Rectangle<int> (cell.getRight() + 2, cell.getY(), 60, cell.getHeight());
    EXPECT_GT (mivutest::countPixels (shot, cell.withTrimmedLeft (cell.getWidth() - 20), juce::Colours::white, 80), 0) << "its end is drawn";
    EXPECT_EQ (mivutest::countPixels (shot, past, juce::Colours::white, 80), 0) << "nothing beyond its cell";
}

TEST_F (SongCard, ATitleOfSixtyTwoCharactersLeavesTheCloseButtonItsOwnPixels)
{
    const auto buttonArea = host.getLocalArea (card, card->closeButton.getBounds());
    const auto titleArea = host.getLocalArea (card, card->titleArea.toNearestInt());
    const auto shotOf = [this] (const juce::String& name)
    {
        song.setName (name);
        card->repaint();
        return window.captureSettled();
    };

    const auto alone = shotOf ({});
    const auto titled = shotOf (juce::String::repeatedString ("W", 62));
    window.keepScreenshot ("song-card-62-character-title");

    EXPECT_GT (titleArea.getX(), buttonArea.getRight()) << "the title ends before the button";
    EXPECT_GT (mivutest::countPixels (titled, titleArea.withTrimmedLeft (titleArea.getWidth() - 40), juce::Colours::white, 40), 0)
        << "cut by its ellipsis at the right end";
    for (int y = buttonArea.getY(); y < buttonArea.getBottom(); ++y)
        for (int x = buttonArea.getX(); x < buttonArea.getRight(); ++x)
            ASSERT_TRUE (mivutest::pixelIs (titled, x, y, alone.getPixelAt (x, y), 2)) << "the close button's pixel " << x << ", " << y;
}
