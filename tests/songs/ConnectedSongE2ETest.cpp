#include "BinaryData.h"
#include "content/TuningEntry.h"
#include "foundation/CoverImageHelper.h"
#include "songs/SongEditBufferInterface.h"
#include "songs/SongEditBufferManager.h"
#include "songs/SongEntry.h"
#include "songs/SongLibrary.h"
#include "tests/support/ContentUploadPeerFixture.h"

using namespace contenttest;

namespace
{
    Bytes utf8 (const juce::String& text)
    {
        const auto* raw = text.toRawUTF8();
        return Bytes (raw, raw + text.getNumBytesAsUTF8());
    }

    // A factory song as the application unpacks it.
    juce::ValueTree factorySong (const juce::String& fileName)
    {
        juce::MemoryInputStream input (BinaryData::mivu1_content_2221a27_zip,
                                       (size_t) BinaryData::mivu1_content_2221a27_zipSize, false);
        juce::ZipFile zip (input);
        const int index = zip.getIndexOfFileName ("Songs/" + fileName);
        if (index < 0)
            return {};
        std::unique_ptr<juce::InputStream> entry (zip.createStreamForEntry (index));
        const auto xml = juce::parseXML (entry->readEntireStreamAsString());
        return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
    }

    juce::Image moonCover()
    {
        juce::Image image (juce::Image::ARGB, 120, 120, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::midnightblue);
        g.setColour (juce::Colours::lightyellow);
        g.fillEllipse (30.0f, 30.0f, 60.0f, 60.0f);
        return image;
    }

    struct Details
    {
        juce::String artist, description, tags, cover, coverHash;

        static Details of (const juce::ValueTree& song)
        {
            return { song[SongEntry::ArtistPropertyId].toString(), song[SongEntry::DescriptionPropertyId].toString(),
                     song[SongEntry::TagListPropertyId].toString(), song[CoverImageHelper::CoverImagePropertyId].toString(),
                     song[CoverImageHelper::CoverImageHashPropertyId].toString() };
        }

        bool operator== (const Details& o) const
        {
            return artist == o.artist && description == o.description && tags == o.tags && cover == o.cover
                && coverHash == o.coverHash;
        }
    };

    std::ostream& operator<< (std::ostream& s, const Details& d)
    {
        return s << "artist '" << d.artist << "' description '" << d.description << "' tags '" << d.tags
                 << "' cover of " << d.cover.length() << " chars, hash '" << d.coverHash << "'";
    }
}

// The application's engine finds the device peer itself, the edit buffer
// follows it, and the library holds songs of its own. Each connection is a
// cable pulled and put back with another song on the device.
class ConnectedSongE2E : public ContentPeerFixture
{
protected:
    ConnectedSongE2E() { viaDetection = true; }

    void SetUp() override
    {
        ContentPeerFixture::SetUp();

        library.init (runtimeRoot, true);

        SongEntry walk;
        walk.init ({}, true);
        walk.setName ("Walk Test");
        walk.setArtist ("The Walkers");
        walk.setDescription ("Along the harbour at night.");
        walk.setTagList ("#Walk, #Night");
        walk.setCoverImage (moonCover());
        walk.setValue<float> (140.0f, SongEntry::TempoPropertyId, true);
        walk.setPresetName ("Lead", "Walking Lead");
        walk.getValueTree().getChildWithName (TuningEntry::TuningId).setProperty (TuningEntry::KeyPropertyId, "A", nullptr);
        library.getValueTree().appendChild (walk.getValueTree(), nullptr);

        const auto night = factorySong ("Mivu Night.song");
        ASSERT_TRUE (night.isValid());
        library.getValueTree().appendChild (night, nullptr);

        buffer.init (settingsRoot, runtimeRoot);
        flags.wrap (runtimeRoot);
    }

    juce::ValueTree bufferSong() const { return SongEditBufferManager::getEditBufferVT (runtimeRoot); }
    juce::ValueTree librarySong (const juce::String& name) const
    {
        return library.getValueTree().getChildWithProperty (SongEntry::NamePropertyId, name);
    }

    bool lockSentSince (size_t index, int value) const
    {
        const auto received = peer.getReceived();
        for (size_t i = index; i < received.size(); ++i)
            if (received[i].payload == Bytes { 3, 1, 0, 14, (juce::uint8) value })
                return true;
        return false;
    }

    // The device's tempo comes with the polls, which begin after the read-back.
    bool tempoPolledSince (size_t index) const
    {
        const auto received = peer.getReceived();
        for (size_t i = index; i < received.size(); ++i)
            if (received[i].type() == 2 && received[i].group() == 7 && received[i].id() == 7)
                return true;
        return false;
    }

    // Pulls the cable, puts the song's name on the device and plugs it back;
    // returns once the read-back, the lock last, has gone out and been handled.
    void reconnectWith (const Bytes& songNameReply)
    {
        peer.unplug();
        ASSERT_TRUE (mivutest::pumpUntil ([this]
        {
            return (int) deviceTree()[MivuProperties::ConnectionStatusPropertyId] == MivuProperties::disconnected;
        }, 10000));

        peer.setGetReply (3, 21, songNameReply);
        const auto before = peer.getReceivedCount();
        peer.replug();

        ASSERT_TRUE (mivutest::pumpUntil ([&]
        {
            return (int) deviceTree()[MivuProperties::ConnectionStatusPropertyId] == MivuProperties::connected
                   && lockSentSince (before, 0) && tempoPolledSince (before)
                   && juce::approximatelyEqual ((double) deviceTree()[MivuProperties::TempoPropertyId], 96.5);
        }, 20000)) << "no new connection";
        ASSERT_TRUE (drainPostedWork());
    }

    // Every set the device received: gets and polls may come, sets may not.
    juce::StringArray setsReceived() const
    {
        juce::StringArray sets;
        for (const auto& line : commandLog())
            if (line.startsWith ("set ") || line.startsWith ("blob ") || line.startsWith ("save "))
                sets.add (line);
        return sets;
    }

    SongLibrary library;
    SongEditBufferManager buffer;
    SongEditBufferInterface flags;
};

TEST_F (ConnectedSongE2E, EachConnectionNamesTheBufferAfterTheDevicesSongWithOnlyTheLibrarysDetails)
{
    const auto walkDetails = Details::of (librarySong ("Walk Test"));
    const auto nightDetails = Details::of (librarySong ("Mivu Night"));
    ASSERT_TRUE (walkDetails.cover.isNotEmpty());
    ASSERT_TRUE (nightDetails.tags.isNotEmpty());
    const Details none;

    struct Case
    {
        const char* what;
        Bytes reply;
        juce::String name;
        Details details;
        bool bufferEditedBefore = false;
    };

    const Case cases[] = {
        { "a library song with every detail", utf8 ("Walk Test"), "Walk Test", walkDetails },
        { "the same song again, its details edited meanwhile", utf8 ("Walk Test"), "Walk Test", walkDetails, true },
        { "a song the library does not hold, after one that had details", utf8 ("Harbour Lights"), "Harbour Lights", none },
        { "a factory song", utf8 ("Mivu Night"), "Mivu Night", nightDetails },
        { "a name that is not valid text", { 'M', 0xC3, 0x28, 'v' }, "New Song", none },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.bufferEditedBefore)
            bufferSong().setProperty (SongEntry::ArtistPropertyId, "Someone Else", nullptr);

        reconnectWith (c.reply);

        const auto song = bufferSong();
        EXPECT_EQ (song[SongEntry::NamePropertyId].toString(), c.name);
        EXPECT_EQ (Details::of (song), c.details);
        EXPECT_EQ (deviceTree()[MivuProperties::SongNamePropertyId].toString(), c.name)
            << "the device tree agrees with the buffer";

        // What the device plays stays the device's: its tempo, key and
        // scale, and the parts' preset names, not the library song's.
        EXPECT_FLOAT_EQ ((float) (double) song[SongEntry::TempoPropertyId], 96.5f);
        const auto tuning = song.getChildWithName (TuningEntry::TuningId);
        EXPECT_EQ (tuning[TuningEntry::KeyPropertyId].toString(), "D");
        EXPECT_EQ (tuning[TuningEntry::NamePropertyId].toString(), "Natural Minor");
        EXPECT_EQ (SongEntry::getModeChildVT (song, "Lead").getChildWithName ("SoundPreset")["name"].toString(), "Lead Saw");

        if (c.name == "Harbour Lights")
        {
            // Saved now, the new library song carries no other song's details.
            flags.toggleValue (SongEditBufferInterface::SaveEditBufferToLibraryPropertyId, true);
            ASSERT_TRUE (librarySong ("Harbour Lights").isValid());
            EXPECT_EQ (Details::of (librarySong ("Harbour Lights")), none);
        }
    }

    // Nothing went to the device because a song was named: one unlock per
    // connection (the lock as the application holds it), and no other set.
    juce::StringArray unlocks;
    for (size_t i = 0; i < std::size (cases) + 1; ++i)   // the fixture's own connection too
        unlocks.add ("set 1/14 [0]");
    EXPECT_EQ (setsReceived(), unlocks) << setsReceived().joinIntoString (", ");
}

TEST_F (ConnectedSongE2E, ADeviceWhoseSongIsTheLibrarysStaysUnmodifiedAcrossConnections)
{
    reconnectWith (utf8 ("Harbour Lights"));
    flags.toggleValue (SongEditBufferInterface::SaveEditBufferToLibraryPropertyId, true);
    ASSERT_TRUE (librarySong ("Harbour Lights").isValid());
    ASSERT_TRUE (mivutest::pumpUntil ([this] { return ! flags.isEditBufferModified(); }, 5000));

    int turnedModified = 0;
    flags.onEditBufferModifiedChange = [&] (bool modified) { turnedModified += modified ? 1 : 0; };
    flags.startListening();

    for (int i = 0; i < 2; ++i)
    {
        reconnectWith (utf8 ("Harbour Lights"));
        mivutest::pumpFor (1100);   // past the next comparison
    }

    EXPECT_FALSE (flags.isEditBufferModified());
    EXPECT_EQ (turnedModified, 0);
    flags.onEditBufferModifiedChange = nullptr;
}

TEST_F (ConnectedSongE2E, AnUploadCutByTheCableLeavesTheDeviceUnlockedOnceItIsBack)
{
    SongEntry song;
    song.init ({}, true);
    song.setName ("Walk Test");

    // The device goes quiet once the first block has begun, so the cable
    // comes out in the middle of the upload however fast the link is.
    peer.setScript ([this] (const mivutest::DevicePeer::Received& r) -> std::optional<mivutest::DevicePeer::Reply>
    {
        if (r.type() == 3 && r.group() == 1 && r.id() == 4)
            return mivutest::DevicePeer::Reply::silence();
        if (auto reply = content.answer (r.payload))
            return reply;
        return deviceState.answer (r);
    });

    SongLibrary::pushSongToMivu (song.getValueTree(), deviceTree());
    ASSERT_TRUE (waitForLogLine ("set 1/14 [1]", 10000));
    ASSERT_TRUE (mivutest::pumpUntil ([this] { return commandLog().joinIntoString ("|").contains ("blob "); }, 10000));

    peer.setScript ([this] (const mivutest::DevicePeer::Received& r)
    {
        if (auto reply = content.answer (r.payload))
            return reply;
        return deviceState.answer (r);
    });
    reconnectWith (utf8 ("Walk Test"));

    // The last lock the device heard is the unlock of the new connection.
    const auto log = commandLog();
    juce::String lastLock;
    for (const auto& line : log)
        if (line.startsWith ("set 1/14 "))
            lastLock = line;
    EXPECT_EQ (lastLock, "set 1/14 [0]");
}

