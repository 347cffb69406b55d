#include "songs/SongEditBufferInterface.h"
#include "songs/SongLibraryInterface.h"
#include "tests/support/ContentUploadPeerFixture.h"

using namespace contenttest;

// The application's engine finds the device itself; saving the device's
// song pulls it first, and a device unplugged part-way must not leave a
// half-read song to be saved over the library's.
class SongPullE2E : public ContentPeerFixture
{
protected:
    SongPullE2E() { viaDetection = true; }

    void SetUp() override
    {
        ContentPeerFixture::SetUp();
        runtime.init (runtimeRoot, true);
        bufferStandIn.init (runtimeRoot, true);
        bufferStandIn.onSaveEditBufferToLibrary = [this] { ++saves; };
        bufferStandIn.startListening();
        observer.wrap (runtimeRoot);
        observer.onSongPullComplete = [this] { ++pullCompletions; };
        observer.startListening();
        iface.init (runtimeRoot);
    }

    void TearDown() override
    {
        observer.onSongPullComplete = nullptr;
        ContentPeerFixture::TearDown();
    }

    bool quitRequestStands()
    {
        runtimeRoot.setProperty (RuntimeProperties::PreferredQuitStatePropertyId, 1, nullptr);
        runtime.toggleValue (RuntimeProperties::SystemRequestedQuitId, true);
        return (int) runtimeRoot[RuntimeProperties::PreferredQuitStatePropertyId] == 1;
    }

    RuntimeProperties runtime;
    SongEditBufferInterface bufferStandIn;
    MivuProperties observer;
    SongLibraryInterface iface;
    int saves = 0, done = 0, pullCompletions = 0;
};

TEST_F (SongPullE2E, UnpluggingDuringThePullSavesNothingAndLetsTheApplicationQuit)
{
    // The device takes its time over each answer, so the pull is still on
    // its way when the test looks: the engine alone would be done by then.
    peer.setScript ([this] (const mivutest::DevicePeer::Received& r) -> std::optional<mivutest::DevicePeer::Reply>
    {
        auto reply = content.answer (r.payload);
        if (! reply)
            reply = deviceState.answer (r);
        if (reply)
            return reply->delayedBy (20);
        return reply;
    });

    iface.saveSong ([] (std::function<void (bool)> answer) { answer (true); }, nullptr, [this] { ++done; });

    // The pull's lock is its first command; the song's read-back follows.
    ASSERT_TRUE (waitForLogLine ("set 1/14 [1]", 10000));
    ASSERT_TRUE (iface.isPullInProgress()) << "the pull should still be on its way";
    EXPECT_FALSE (quitRequestStands());

    peer.unplug();

    ASSERT_TRUE (mivutest::pumpUntil ([this] { return ! iface.isPullInProgress(); }, 20000));
    EXPECT_EQ (done, 1);
    EXPECT_TRUE (quitRequestStands());

    // The engine still flips the dropped marker's trigger: it finds nothing to save.
    EXPECT_TRUE (mivutest::pumpUntil ([this] { return pullCompletions > 0; }, 20000));
    EXPECT_EQ (saves, 0);
    EXPECT_EQ (done, 1);
}
