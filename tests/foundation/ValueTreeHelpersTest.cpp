#include "foundation/CoverImageHelper.h"
#include "foundation/ValueTreeHelpers.h"
#include "tests/support/PumpUntil.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <set>
#include <thread>

TEST (ValueTreeHelpers, CallOnMessageThreadRunsAtOnceHereAndInOrderFromElsewhere)
{
    std::vector<juce::String> order;

    ValueTreeHelpers::callOnMessageThread ([&] { order.push_back ("immediate"); });
    ASSERT_EQ (order.size(), 1u);

    juce::MessageManager::callAsync ([&] { order.push_back ("posted before"); });

    std::thread worker ([&]
    {
        ValueTreeHelpers::callOnMessageThread ([&]
        {
            EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
            order.push_back ("from worker");
        });
    });
    worker.join();

    // Posted, not run on the worker: nothing new until the loop runs.
    EXPECT_EQ (order.size(), 1u);

    juce::MessageManager::callAsync ([&] { order.push_back ("posted after"); });
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return order.size() == 4; }, 2000));
    EXPECT_EQ (order, (std::vector<juce::String> { "immediate", "posted before", "from worker", "posted after" }));

    // An empty function is refused rather than thrown later on the message thread.
    ValueTreeHelpers::callOnMessageThread ({});
}

TEST (ValueTreeHelpers, FindChildAndGetTypeFromRoot)
{
    juce::ValueTree root ("Runtime"), device ("Mivu"), ui ("UI"), songs ("SongLibrary"), song ("Song");
    root.appendChild (device, nullptr);
    root.appendChild (ui, nullptr);
    root.appendChild (songs, nullptr);
    songs.appendChild (song, nullptr);

    EXPECT_EQ (ValueTreeHelpers::findChild (root, [] (juce::ValueTree t) { return t.getType().toString().startsWith ("S"); }), songs);
    EXPECT_FALSE (ValueTreeHelpers::findChild (root, [] (juce::ValueTree) { return false; }).isValid());
    EXPECT_FALSE (ValueTreeHelpers::findChild ({}, [] (juce::ValueTree) { return true; }).isValid());

    const juce::Identifier mivu ("Mivu");
    EXPECT_EQ (ValueTreeHelpers::getTypeFromRoot (song, mivu), device);
    EXPECT_EQ (ValueTreeHelpers::getTypeFromRoot (ui, mivu), device);
    // A root has nothing above it: invalid even though it holds the child.
    EXPECT_FALSE (ValueTreeHelpers::getTypeFromRoot (root, mivu).isValid());
    EXPECT_FALSE (ValueTreeHelpers::getTypeFromRoot (song, "Missing").isValid());
    EXPECT_FALSE (ValueTreeHelpers::getTypeFromRoot ({}, mivu).isValid());
}

TEST (ValueTreeHelpers, ComparePropertiesIsOneSidedWithVarEquality)
{
    juce::ValueTree a ("Patch"), b ("Patch");
    a.setProperty ("level", 1, nullptr);
    a.setProperty ("name", "Bass", nullptr);
    b.setProperty ("name", "Bass", nullptr);
    b.setProperty ("level", 1.0, nullptr);
    b.appendChild (juce::ValueTree ("Child"), nullptr);

    using namespace ValueTreeHelpers;
    for (auto stop : { CompareEveryProperty, StopAtFirstMismatch })
    {
        SCOPED_TRACE (stop);
        EXPECT_TRUE (comparePropertiesUnOrdered (a, b, DontLogCompareFailures, stop));

        juce::ValueTree bigger = b.createCopy();
        bigger.setProperty ("extra", 5, nullptr);
        EXPECT_TRUE (comparePropertiesUnOrdered (a, bigger, DontLogCompareFailures, stop));
        EXPECT_FALSE (comparePropertiesUnOrdered (bigger, a, DontLogCompareFailures, stop));

        juce::ValueTree text = b.createCopy();
        text.setProperty ("level", "1", nullptr);
        EXPECT_TRUE (comparePropertiesUnOrdered (a, text, DontLogCompareFailures, stop));
        text.setProperty ("level", "2", nullptr);
        EXPECT_FALSE (comparePropertiesUnOrdered (a, text, DontLogCompareFailures, stop));

        EXPECT_TRUE (comparePropertiesUnOrdered ({}, a, DontLogCompareFailures, stop));
        EXPECT_FALSE (comparePropertiesUnOrdered (a, {}, DontLogCompareFailures, stop));
    }
}

TEST (GetNextAvailableName, NumberedVariantsAreCutFromTheGivenName)
{
    const juce::String long62 = juce::String::repeatedString ("abcdefghij", 7).substring (0, 62);
    ASSERT_EQ (long62.length(), 62);

    struct Case
    {
        juce::String name;
        std::set<juce::String> taken;
        juce::String expected;
        int maxBytes = std::numeric_limits<int>::max();
    };

    std::set<juce::String> longTakenUpTo9 { long62 };
    for (int n = 1; n <= 9; ++n)
        longTakenUpTo9.insert (long62.substring (0, 58) + " (" + juce::String (n) + ")");

    const std::vector<Case> cases {
        { "Song", {}, "Song" },
        { "Song", { "Song" }, "Song (1)" },
        { "Song", { "Song", "Song (1)" }, "Song (2)" },
        { "Song", { "Song (1)" }, "Song" },
        { long62, { long62 }, long62.substring (0, 58) + " (1)" },
        { long62, longTakenUpTo9, long62.substring (0, 57) + " (10)" },
        // A free name is returned as given, even past the limit.
        { long62 + "xyz", {}, long62 + "xyz" },
        // Multi-byte characters count as one each.
        { juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 62), { juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 62) },
          juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 58) + " (1)" },
        // ... and two bytes each against a byte limit: 29 of them and " (1)" make 62 bytes.
        { juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 31), { juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 31) },
          juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 29) + " (1)", 63 },
        // A cut that ends at a blank leaves the blank out.
        { juce::String::repeatedString ("x", 57) + " tail", { juce::String::repeatedString ("x", 57) + " tail" },
          juce::String::repeatedString ("x", 57) + " (1)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = getNextAvailableName (c.name, 62, [&] (juce::String candidate) { return c.taken.count (candidate) > 0; },
                                                  c.maxBytes);
        EXPECT_EQ (result, c.expected);
        EXPECT_EQ (c.taken.count (result), 0u);
    }
}

TEST (GetNextAvailableName, GivesEmptyTextWhenAllTriedNamesAreTaken)
{
    std::set<juce::String> asked;
    const auto result = getNextAvailableName ("Song", 62, [&] (juce::String candidate)
    {
        asked.insert (candidate);
        return true;
    });

    EXPECT_EQ (result, "");
    EXPECT_TRUE (asked.count ("Song (9998)"));
    EXPECT_FALSE (asked.count ("Song (9999)"));

    // Free only at the last tried number.
    const auto last = getNextAvailableName ("Song", 62, [] (juce::String candidate) { return candidate != "Song (9998)"; });
    EXPECT_EQ (last, "Song (9998)");
}

namespace
{
    juce::Image makeCover()
    {
        juce::Image image (juce::Image::ARGB, 16, 8, true);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 16), (juce::uint8) (y * 32), 200, (juce::uint8) 255));
        return image;
    }

    void expectSamePixels (const juce::Image& a, const juce::Image& b)
    {
        ASSERT_EQ (a.getWidth(), b.getWidth());
        ASSERT_EQ (a.getHeight(), b.getHeight());
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                ASSERT_EQ (a.getPixelAt (x, y).getARGB(), b.getPixelAt (x, y).getARGB()) << x << "," << y;
    }
}

TEST (CoverImageHelper, StoresKeyAndTextAndDecodesWhenTheCacheHasNothing)
{
    juce::ValueTree song ("Song");
    struct HashListener : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override { changed.add (id.toString()); }
        juce::StringArray changed;
    } listener;
    song.addListener (&listener);

    auto cover = makeCover();
    const auto text = CoverImageHelper::addCoverImage (song, cover);
    ASSERT_TRUE (text.isNotEmpty());
    EXPECT_EQ (listener.changed, juce::StringArray ("coverImageHash"));
    EXPECT_FALSE (song.hasProperty (CoverImageHelper::CoverImagePropertyId));

    // Standard Base64 of a PNG file.
    juce::MemoryOutputStream bytes;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (bytes, text));
    juce::MemoryInputStream pngStream (bytes.getData(), bytes.getDataSize(), false);
    EXPECT_TRUE (juce::PNGImageFormat().canUnderstand (pngStream));

    song.setProperty (CoverImageHelper::CoverImagePropertyId, text, nullptr);
    EXPECT_EQ (CoverImageHelper::getCoverImage (song), cover); // the cached image itself

    // A later run: the entry comes back from its file with the saved key,
    // which the cache no longer knows, so the text is decoded.
    juce::TemporaryFile saved (".song");
    ASSERT_TRUE (saved.getFile().replaceWithText (song.toXmlString()));
    const auto original = cover.createCopy();
    cover = {};
    juce::ImageCache::releaseUnusedImages();

    auto xml = juce::parseXML (saved.getFile());
    ASSERT_NE (xml, nullptr);
    auto reloaded = juce::ValueTree::fromXml (*xml);
    ASSERT_TRUE (reloaded.hasProperty (CoverImageHelper::CoverImageHashPropertyId));
    const auto decoded = CoverImageHelper::getCoverImage (reloaded);
    ASSERT_TRUE (decoded.isValid());
    expectSamePixels (decoded, original);
    // Decoded images are not put in the cache.
    EXPECT_FALSE (juce::ImageCache::getFromHashCode ((juce::int64) reloaded[CoverImageHelper::CoverImageHashPropertyId]).isValid());
    cover = original;

    // Without a key, and with text that does not decode.
    reloaded.removeProperty (CoverImageHelper::CoverImageHashPropertyId, nullptr);
    expectSamePixels (CoverImageHelper::getCoverImage (reloaded), cover);
    reloaded.setProperty (CoverImageHelper::CoverImagePropertyId, "not an image", nullptr);
    EXPECT_FALSE (CoverImageHelper::getCoverImage (reloaded).isValid());
    EXPECT_FALSE (CoverImageHelper::getCoverImage (juce::ValueTree ("Song")).isValid());

    // Nothing changes for an invalid tree or image.
    EXPECT_EQ (CoverImageHelper::addCoverImage ({}, cover), "");
    juce::ValueTree untouched ("Song");
    EXPECT_EQ (CoverImageHelper::addCoverImage (untouched, juce::Image()), "");
    EXPECT_EQ (untouched.getNumProperties(), 0);
    song.removeListener (&listener);
}
