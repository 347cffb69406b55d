#include "songs/SongEditBufferManager.h"
#include "songs/SongEntry.h"
#include "songs/SongLibrary.h"

#include <gtest/gtest.h>

namespace
{
    juce::ValueTree songNamed (const juce::String& name)
    {
        juce::ValueTree song ("SongEntry");
        song.setProperty ("name", name, nullptr);
        return song;
    }

    struct LibraryFixture : ::testing::Test
    {
        LibraryFixture() { library.init (runtimeRoot, true); }

        void add (const juce::String& name) { library.getValueTree().appendChild (songNamed (name), nullptr); }

        juce::StringArray names() const
        {
            juce::StringArray result;
            for (const auto& song : library.getValueTree())
                result.add (song["name"].toString());
            return result;
        }

        juce::ValueTree runtimeRoot { "Runtime" };
        SongLibrary library;
    };
}

TEST_F (LibraryFixture, NewLibraryHasAnEmptyLocationUnderTheRuntimeRoot)
{
    const auto tree = runtimeRoot.getChildWithName ("SongLibrary");
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (tree, library.getValueTree());
    EXPECT_EQ (tree.getNumProperties(), 1);
    EXPECT_TRUE (tree.hasProperty ("location"));
    EXPECT_EQ (tree["location"].toString(), "");
}

TEST_F (LibraryFixture, FreeNamesFitTheLibrarysRule)
{
    const auto name60 = juce::String::repeatedString ("a", 60);
    const auto name70 = juce::String::repeatedString ("b", 70);
    const auto free70 = juce::String::repeatedString ("c", 70);
    const auto e_acute = juce::String::charToString ((juce::juce_wchar) 0xe9);

    add ("My Song");
    add ("My Song (1)");
    add (name60);
    add (name70.substring (0, 62));
    add (juce::String::repeatedString (e_acute, 31));
    // The first nine candidates of the 60-character name are taken.
    for (int n = 1; n <= 9; ++n)
        add (name60.substring (0, 58) + " (" + juce::String (n) + ")");

    struct Case
    {
        juce::String asked;
        juce::String expected;
    };
    const Case cases[] = {
        { "My Song", "My Song (2)" },
        { "my song", "my song" },                                 // names compare case-sensitively
        { free70, free70.substring (0, 62) },                     // a longer name is cut to what the library keeps
        { name70, name70.substring (0, 58) + " (1)" },            // cut, and that is taken
        { name60, name60.substring (0, 57) + " (10)" },
        { juce::String::repeatedString ("x", 61) + " yz", juce::String::repeatedString ("x", 61) },   // no blank at the cut
        { juce::String::repeatedString ("x", 57) + " yz", juce::String::repeatedString ("x", 57) + " yz" },   // a name that fits stays
        // 31 two-byte letters are 62 bytes: a suffixed one keeps 29 (58 + 4 bytes).
        { juce::String::repeatedString (e_acute, 40), juce::String::repeatedString (e_acute, 29) + " (1)" },
    };

    for (const auto& c : cases)
    {
        const auto result = library.getNextAvailableSongName (c.asked);
        EXPECT_EQ (result, c.expected) << c.asked;
        EXPECT_TRUE (SongLibrary::fitsAsName (result)) << result;
    }
}

TEST_F (LibraryFixture, RemoveSongTakesTheFirstOfExactlyThatName)
{
    add ("Alpha");
    add ("Beta");
    add ("Alpha");

    library.removeSong ("alpha");
    library.removeSong ("Gamma");
    EXPECT_EQ (names(), (juce::StringArray { "Alpha", "Beta", "Alpha" }));

    const auto second = library.getValueTree().getChild (2);
    library.removeSong ("Alpha");
    EXPECT_EQ (names(), (juce::StringArray { "Beta", "Alpha" }));
    EXPECT_EQ (library.getValueTree().getChild (1), second);
}

TEST_F (LibraryFixture, CallbacksHearTheLibraryNotItsSongs)
{
    library.startListening();
    std::vector<std::string> heard;
    library.onLocationChange = [&] (juce::String s) { heard.push_back ("location " + s.toStdString()); };
    library.onChildAdded = [&] (juce::ValueTree c) { heard.push_back ("added " + c["name"].toString().toStdString()); };
    library.onChildRemoved = [&] (juce::ValueTree c) { heard.push_back ("removed " + c["name"].toString().toStdString()); };
    library.onChildOrderChanged = [&] (int a, int b) { heard.push_back ("moved " + std::to_string (a) + ">" + std::to_string (b)); };

    library.getValueTree().setProperty ("location", "/songs", nullptr);
    add ("B");
    add ("A");
    library.getValueTree().moveChild (1, 0, nullptr);
    auto song = library.getValueTree().getChild (0);
    song.setProperty ("location", "inside", nullptr);
    song.appendChild (juce::ValueTree ("Mode"), nullptr);
    library.removeSong ("B");

    EXPECT_EQ (heard, (std::vector<std::string> { "location /songs", "added B", "added A", "moved 1>0", "removed B" }));
}

TEST (SongEditBufferManager, EditBufferIsTheSongItselfOrTheFirstSongChild)
{
    juce::ValueTree runtimeRoot ("Runtime");
    EXPECT_FALSE (SongEditBufferManager::getEditBufferVT (runtimeRoot).isValid());
    EXPECT_FALSE (SongEditBufferManager::getEditBufferVT ({}).isValid());

    runtimeRoot.appendChild (juce::ValueTree ("SongLibrary"), nullptr);
    const auto first = songNamed ("Buffer");
    runtimeRoot.appendChild (first, nullptr);
    runtimeRoot.appendChild (songNamed ("Other"), nullptr);

    EXPECT_EQ (SongEditBufferManager::getEditBufferVT (runtimeRoot), first);
    EXPECT_EQ (SongEditBufferManager::getEditBufferVT (first), first);
    // Only direct children count: a song inside the library is not the buffer.
    juce::ValueTree bare ("Runtime");
    bare.appendChild (juce::ValueTree ("SongLibrary"), nullptr);
    bare.getChild (0).appendChild (songNamed ("Library song"), nullptr);
    EXPECT_FALSE (SongEditBufferManager::getEditBufferVT (bare).isValid());
    EXPECT_EQ (runtimeRoot.getNumChildren(), 3);
}
