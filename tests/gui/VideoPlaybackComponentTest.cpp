#include "tests/gui/VideoPlayerFixture.h"
#include "tests/support/GifBytes.h"
#include "tests/support/LogCapture.h"

using namespace mivutest;

namespace
{
    using VideoPlaybackComponentTest = VideoPlayerFixture;

    bool waitForShown (VideoPlaybackComponent& player, const VideoPlayerFixture::Shown& expected, int timeoutMs = 15000)
    {
        return pumpUntil ([&] { return VideoPlayerFixture::shown (player) == expected; }, timeoutMs);
    }
}

TEST_F (VideoPlaybackComponentTest, PosterThenOneDownloadOnFirstPlayThenPlaying)
{
    // The body stalls a moment so that a second press lands mid-download.
    auto slowVideo = LocalHttpServer::Response::file (video);
    slowVideo.stallAfterBytes = 1000;
    slowVideo.stallMs = 600;
    server.setRoute ("/red.mp4", slowVideo);

    auto player = makePlayer();
    EXPECT_EQ (player->getName(), "VideoPlaybackComponent");
    EXPECT_EQ (player->getOverlay().getName(), "VideoOverlay");
    EXPECT_EQ (shown (*player), posterLoading);

    ASSERT_TRUE (waitForShown (*player, idle)) << shown (*player);
    EXPECT_TRUE (player->hasPreviewImage());
    EXPECT_EQ (player->getPreviewImage().getWidth(), 160);
    EXPECT_EQ (previewLoads.load(), 1);
    EXPECT_EQ (server.countRequestsFor ("/red.mp4"), 0);

    player->setPlaying (true);
    EXPECT_EQ (shown (*player), downloading);
    player->setPlaying (true);
    pumpFor (200);
    player->setPlaying (true);
    EXPECT_EQ (shown (*player), downloading);

    ASSERT_TRUE (pumpUntil ([&] { return player->isPlaying(); }, 15000));
    EXPECT_EQ (shown (*player), playing);
    EXPECT_EQ (server.countRequestsFor ("/red.mp4"), 1);
    EXPECT_EQ (server.getRequestsFor ("/red.mp4").front().method, "GET");
    EXPECT_EQ (playStateChanges.load(), 1);
    EXPECT_NEAR (player->getOverlay().getPositionSlider().getMaximum(), 3.0, 0.1);
    EXPECT_TRUE (player->getTemporaryFile().getFileName().startsWith ("temp_"));
    EXPECT_EQ (player->getTemporaryFile().getFileExtension(), ".mp4");
    EXPECT_EQ (player->getTemporaryFile().getSize(), video.getSize());
}

TEST_F (VideoPlaybackComponentTest, PauseFadesOutAndStopsOnTheJobThreadAndPlayFadesIn)
{
    auto player = makePlayer();
    ASSERT_TRUE (waitForShown (*player, idle));
    player->setPlaying (true);
    ASSERT_TRUE (pumpUntil ([&] { return player->isPlaying() && firstLoud (0) >= 0; }, 15000));

    const int start = firstLoud (0);
    ASSERT_TRUE (waitForSamples (start + (int) (0.5 * rate)));
    const float full = peak (start + (int) (0.2 * rate), start + (int) (0.5 * rate));
    ASSERT_GT (full, 0.02f);

    const int pausedAt = recordedCount();
    player->setPlaying (false);
    EXPECT_EQ (shown (*player), paused);
    EXPECT_FALSE (player->isPlaying());
    // Stopped by another thread: this one does not run the message loop.
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) mivutest::minimumHangGuardMs;
    while (player->getTransport().isPlaying() && juce::Time::getMillisecondCounter() < until)
        juce::Thread::sleep (1);
    ASSERT_FALSE (player->getTransport().isPlaying()) << "hang guard: the transport did not stop";
    ASSERT_TRUE (waitForSamples (recordedCount() + (int) (0.3 * rate)));

    // Silent within the 50 ms ramp, give or take the block in flight.
    const int ramp = (int) (0.05 * rate);
    const int last = lastLoud (pausedAt, 0.0f);
    EXPECT_GT (last, pausedAt);
    EXPECT_LE (last - pausedAt, ramp + 3 * NullAudioIODeviceType::blockSize);
    EXPECT_LT (peak (last - NullAudioIODeviceType::blockSize, last + 1), 0.5f * full);
    const int positionWhileStopped = (int) player->getTransport().getNextReadPosition();
    pumpFor (200);
    EXPECT_EQ ((int) player->getTransport().getNextReadPosition(), positionWhileStopped);

    const int resumedAt = recordedCount();
    player->setPlaying (true);
    EXPECT_EQ (shown (*player), playing);
    ASSERT_TRUE (pumpUntil ([&] { return firstLoud (resumedAt) >= 0; }, 5000));
    const int rise = firstLoud (resumedAt, 0.0005f);
    ASSERT_TRUE (waitForSamples (rise + ramp + (int) (0.2 * rate)));

    // Rises over 0.05 s: quiet at first, full once the ramp is through.
    EXPECT_LT (peak (rise, rise + ramp / 5), 0.4f * full);
    EXPECT_GT (peak (rise + ramp + 256, rise + ramp + (int) (0.1 * rate)), 0.8f * full);
    EXPECT_EQ (playStateChanges.load(), 3);
}

TEST_F (VideoPlaybackComponentTest, DestroyingAPlayingPlayerRemovesItsSoundAndTemporaryFile)
{
    auto& output = *VideoAudioManagerComponent::singletonHolder.get();
    const int before = output.getNumPlayers();
    auto player = makePlayer();
    EXPECT_EQ (output.getNumPlayers(), before + 1);
    ASSERT_TRUE (waitForShown (*player, idle));
    player->setPlaying (true);
    ASSERT_TRUE (pumpUntil ([&] { return player->isPlaying() && firstLoud (0) >= 0; }, 15000));

    const auto file = player->getTemporaryFile();
    ASSERT_TRUE (file.existsAsFile());
    player.reset();

    EXPECT_EQ (output.getNumPlayers(), before);
    EXPECT_FALSE (file.exists());
    const int goneAt = recordedCount();
    ASSERT_TRUE (waitForSamples (goneAt + (int) (0.3 * rate)));
    EXPECT_EQ (peak (goneAt + NullAudioIODeviceType::blockSize, recordedCount()), 0.0f);
}

TEST_F (VideoPlaybackComponentTest, AnErrorPageIsNotPlayedAndTheNextClickTriesAgain)
{
    server.setRoute ("/missing.mp4", LocalHttpServer::Response::notFoundPage());
    auto player = makePlayer ("/poster.png", "/missing.mp4");
    ASSERT_TRUE (waitForShown (*player, idle));

    player->setPlaying (true);
    ASSERT_TRUE (pumpUntil ([&] { return server.countRequestsFor ("/missing.mp4") == 1; }, 10000));
    ASSERT_TRUE (waitForShown (*player, idle)) << shown (*player);
    pumpFor (500);
    EXPECT_EQ (server.countRequestsFor ("/missing.mp4"), 1);
    EXPECT_FALSE (player->isVideoLoaded());
    EXPECT_EQ (playStateChanges.load(), 0);

    player->setPlaying (true);
    ASSERT_TRUE (pumpUntil ([&] { return server.countRequestsFor ("/missing.mp4") == 2; }, 10000));
    EXPECT_TRUE (waitForShown (*player, idle));
}

TEST_F (VideoPlaybackComponentTest, AddressesOutsideTheCloudHostsRuleAreRefusedWithoutAConnection)
{
    LocalHttpServer elsewhere ("127.0.0.2");
    elsewhere.setRoute ("/poster.png", LocalHttpServer::Response::text (200, "never"));
    elsewhere.setRoute ("/red.mp4", LocalHttpServer::Response::file (video));
    ASSERT_TRUE (juce::URL ("file://" + video.getFullPathName()).getLocalFile().existsAsFile());

    struct Case
    {
        const char* name;
        juce::String poster, video;
    };
    const Case cases[] = {
        { "local files", "file://" + folder.getChildFile ("poster.png").getFullPathName(), "file://" + video.getFullPathName() },
        { "plain http to another loopback address", elsewhere.urlFor ("/poster.png"), elsewhere.urlFor ("/red.mp4") },
        // Reserved for documentation: never reached, and never tried.
        { "plain http to another machine", "http://192.0.2.10/poster.png", "http://192.0.2.10/red.mp4" },
        { "a redirect to another loopback address", server.urlFor ("/to-elsewhere.png"), server.urlFor ("/to-elsewhere.mp4") },
    };
    server.setRoute ("/to-elsewhere.png", LocalHttpServer::Response::redirect (elsewhere.urlFor ("/poster.png")));
    server.setRoute ("/to-elsewhere.mp4", LocalHttpServer::Response::redirect (elsewhere.urlFor ("/red.mp4"), 307));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LogCapture log;
        const bool redirected = c.poster.startsWith (server.getBaseUrl());
        const int connectionsBefore = CheckedFetch::getConnectionsStarted();

        auto player = makePlayer (c.poster, c.video);
        EXPECT_TRUE (log.waitFor ("tutorial poster not fetched from \"", 5000));
        EXPECT_TRUE (log.contains ("(a redirect target)") == redirected);
        player->setPlaying (true);
        EXPECT_TRUE (log.waitFor ("tutorial video not fetched from \"", 5000));

        // The video was refused: the player is idle again (without a poster,
        // which never came), with nothing on disk.
        ASSERT_TRUE (waitForShown (*player, idle)) << shown (*player);
        EXPECT_FALSE (player->isVideoLoaded());
        EXPECT_FALSE (player->hasPreviewImage());
        EXPECT_FALSE (player->getTemporaryFile().exists());
        EXPECT_EQ (CheckedFetch::getConnectionsStarted() - connectionsBefore, redirected ? 2 : 0);
    }

    EXPECT_TRUE (elsewhere.getRequests().empty());
}

TEST_F (VideoPlaybackComponentTest, PostersAndVideosOverTheirLimitsAreRefusedAndTheTileStaysIdle)
{
    // A PNG header stating 60000 x 60000: refused before anything is decoded.
    juce::Image small (juce::Image::RGB, 16, 16, true);
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (small, png);
    juce::MemoryBlock huge (png.getData(), png.getDataSize());
    for (int at : { 16, 20 })
    {
        huge[at] = 0; huge[at + 1] = 0; huge[at + 2] = (char) 0xea; huge[at + 3] = 0x60;
    }
    ASSERT_EQ (VideoPlaybackComponent::statedImageSize (huge), juce::Rectangle<int> (60000, 60000));
    server.setRoute ("/huge.png", LocalHttpServer::Response::bytes (huge.getData(), huge.getSize(), "image/png"));
    // A GIF whose screen is 16 x 16 and whose image is 60000 x 60000.
    const auto hugeGif = mivutest::gifImage (16, 16, mivutest::gifDescriptor (60000, 60000));
    server.setRoute ("/huge.gif", LocalHttpServer::Response::bytes (hugeGif.getData(), hugeGif.getSize(), "image/gif"));
    // An 8 x 8 PNG whose header fails its checksum: refused, and nothing crashes.
    auto corrupt = huge;
    for (int at : { 16, 20 })
    {
        corrupt[at] = 0; corrupt[at + 1] = 0; corrupt[at + 2] = 0; corrupt[at + 3] = 8;
    }
    server.setRoute ("/corrupt.png", LocalHttpServer::Response::bytes (corrupt.getData(), corrupt.getSize(), "image/png"));
    // One within the limits is refused too: JUCE's GIF reader is not trusted with it.
    const auto smallGif = mivutest::gifImage (16, 16, mivutest::gifDescriptor (32, 8));
    server.setRoute ("/small.gif", LocalHttpServer::Response::bytes (smallGif.getData(), smallGif.getSize(), "image/gif"));

    // Bodies that state more than the limits; nothing is read of them.
    auto longPoster = LocalHttpServer::Response::bytes (huge.getData(), huge.getSize(), "image/png");
    longPoster.framing = LocalHttpServer::BodyFraming::closeDelimited;
    longPoster.headers.set ("Content-Length", juce::String (VideoPlaybackComponent::maxPosterBytes + 1));
    server.setRoute ("/long.png", longPoster);
    auto longVideo = LocalHttpServer::Response::file (video);
    longVideo.framing = LocalHttpServer::BodyFraming::closeDelimited;
    longVideo.headers.set ("Content-Length", juce::String (VideoPlaybackComponent::maxVideoBytes + 1));
    server.setRoute ("/long.mp4", longVideo);

    const auto overBy1 = [] (juce::int64 limit)
    {
        return "it is " + juce::String (limit + 1) + " bytes, over the limit of " + juce::String (limit) + " bytes";
    };

    struct Case
    {
        const char* poster;
        const char* video;
        juce::String refusal;
    };
    const Case cases[] = {
        { "/huge.png", "/red.mp4", "tutorial poster not fetched from " + server.urlFor ("/huge.png")
                                       + ": its size 60000 x 60000 is over the limit of 4096 x 4096" },
        { "/huge.gif", "/red.mp4", "tutorial poster not fetched from " + server.urlFor ("/huge.gif")
                                       + ": its size 60000 x 60000 is over the limit of 4096 x 4096" },
        { "/corrupt.png", "/red.mp4", "tutorial poster not fetched from " + server.urlFor ("/corrupt.png")
                                          + ": it could not be decoded" },
        { "/small.gif", "/red.mp4", "tutorial poster not fetched from " + server.urlFor ("/small.gif")
                                        + ": it is a GIF image, and GIF images from outside are not decoded" },
        { "/long.png", "/red.mp4", "tutorial poster not fetched from " + server.urlFor ("/long.png") + ": "
                                       + overBy1 (VideoPlaybackComponent::maxPosterBytes) },
        { "/poster.png", "/long.mp4", "tutorial video not fetched from " + server.urlFor ("/long.mp4") + ": "
                                          + overBy1 (VideoPlaybackComponent::maxVideoBytes) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.poster) + " " + c.video);
        LogCapture log;
        auto player = makePlayer (c.poster, c.video);
        ASSERT_TRUE (waitForShown (*player, idle)) << shown (*player);

        const bool posterRefused = juce::String (c.video) == "/red.mp4";
        if (! posterRefused)
        {
            EXPECT_TRUE (player->hasPreviewImage());
            player->setPlaying (true);
        }
        EXPECT_TRUE (log.waitFor (c.refusal, 10000));
        ASSERT_TRUE (waitForShown (*player, idle)) << shown (*player);
        EXPECT_FALSE (player->isVideoLoaded());
        EXPECT_EQ (player->hasPreviewImage(), ! posterRefused);
        EXPECT_FALSE (player->getTemporaryFile().exists());
    }
}

TEST (VideoPosterSize, TheSizeIsTheOneTheDecoderWouldMakeReadAsItReads)
{
    auto encoded = [] (juce::ImageFileFormat&& format, int w, int h)
    {
        juce::Image image (juce::Image::RGB, w, h, true);
        juce::MemoryOutputStream out;
        format.writeImageToStream (image, out);
        return juce::MemoryBlock (out.getData(), out.getDataSize());
    };
    auto text = [] (const char* bytes, size_t size) { return juce::MemoryBlock (bytes, size); };

    const auto png = encoded (juce::PNGImageFormat(), 300, 20);
    auto pngWithoutHeaderFirst = png;
    pngWithoutHeaderFirst[12] = 'X';
    auto pngBySignatureStart = png;
    pngBySignatureStart[0] = 'x';

    const char jpegStuffedZero[] = "\xff\xd8\xff\x00\xff\xc0\x00\x11\x08\x00\x10\x00\x10\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01";
    const char jpegScanFirst[] = "\xff\xd8\xff\xda\x00\x04\x00\x00\xff\xc0\x00\x11\x08\x00\x10\x00\x10\x03\x01\x22\x00\x02\x11\x01";

    const auto small = mivutest::gifImage (16, 16, mivutest::gifDescriptor (32, 8));
    const auto huge = mivutest::gifImage (16, 16, mivutest::gifDescriptor (60000, 60000));
    const auto afterComment = mivutest::gifImage (16, 16, std::string ("!\xfe\x02hi\0", 6) + mivutest::gifDescriptor (5, 6));
    const auto afterStrayBytes = mivutest::gifImage (16, 16, "xyz" + mivutest::gifDescriptor (7, 3));
    // The decoder reads the byte after an empty graphic-control block as the
    // length of one more block: the small descriptor inside is not its image.
    std::string hidden = "!\xf9" + std::string (1, '\0') + ",";
    hidden += mivutest::gifDescriptor (2, 2).substr (1);
    hidden.resize (2 + 1 + 1 + 44, 'p');
    hidden += std::string (1, '\0') + mivutest::gifDescriptor (60000, 60000);
    const auto hiddenBehindAnEmptyBlock = mivutest::gifImage (16, 16, hidden);

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        juce::Rectangle<int> size;
    };

    const Case cases[] = {
        { "a PNG", png, { 300, 20 } },
        { "a JPEG", encoded (juce::JPEGImageFormat(), 17, 4000), { 17, 4000 } },
        { "a GIF's image descriptor", small, { 32, 8 } },
        { "a GIF's descriptor, not its small screen", huge, { 60000, 60000 } },
        { "a GIF's descriptor after an extension", afterComment, { 5, 6 } },
        { "a GIF's descriptor after bytes the decoder skips", afterStrayBytes, { 7, 3 } },
        { "the GIF descriptor the decoder reaches", hiddenBehindAnEmptyBlock, { 60000, 60000 } },
        { "a GIF with no image", mivutest::gifImage (16, 16, {}), {} },
        { "a GIF whose screen is empty", mivutest::gifImage (0, 16, mivutest::gifDescriptor (32, 8)), {} },
        { "a PNG whose first chunk is not its header", pngWithoutHeaderFirst, {} },
        { "what JUCE takes for a PNG and libpng does not", pngBySignatureStart, {} },
        { "a JPEG with a byte libjpeg skips before its frame", text (jpegStuffedZero, sizeof (jpegStuffedZero) - 1), {} },
        { "a JPEG whose scan comes before its frame", text (jpegScanFirst, sizeof (jpegScanFirst) - 1), {} },
        { "nothing", {}, {} },
        { "text", text ("not an image at all", 19), {} },
        { "a cut JPEG", text ("\xff\xd8\xff\xe0\x00\x01", 6), {} },
        { "a PNG signature alone", text ("\x89PNG\r\n\x1a\n", 8), {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto size = VideoPlaybackComponent::statedImageSize (c.bytes);
        EXPECT_EQ (size, c.size);

        // What the player would decode (never a GIF) decodes to that size, or not at all.
        if (! size.isEmpty() && (juce::int64) size.getWidth() * size.getHeight() <= 4096 * 4096
            && VideoPlaybackComponent::decoderFor (c.bytes) != VideoPlaybackComponent::Decoder::gif)
        {
            const auto image = juce::ImageFileFormat::loadFrom (c.bytes.getData(), c.bytes.getSize());
            if (image.isValid())
            {
                EXPECT_EQ (image.getBounds(), size);
            }
        }
    }
}

TEST_F (VideoPlaybackComponentTest, APlayDuringTheFadeOutKeepsPlayingAndAPausedPlayerCanGoAtOnce)
{
    auto player = makePlayer();
    ASSERT_TRUE (waitForShown (*player, idle));
    player->setPlaying (true);
    ASSERT_TRUE (pumpUntil ([&] { return player->isPlaying() && firstLoud (0) >= 0; }, 15000));

    // The job thread is held while the pause fades out, so the stop job
    // waits in the queue until the player is playing again.
    auto& output = *VideoAudioManagerComponent::singletonHolder.get();
    juce::WaitableEvent release;
    output.addJob ([&] { release.wait (10000); });
    player->setPlaying (false);
    const int pausedAt = recordedCount();
    ASSERT_TRUE (waitForSamples (pausedAt + (int) (0.2 * rate)));
    EXPECT_EQ (peak (recordedCount() - 2048, recordedCount()), 0.0f);
    player->setPlaying (true);
    release.signal();

    pumpFor (300);
    EXPECT_TRUE (player->isPlaying());
    EXPECT_TRUE (player->getTransport().isPlaying());
    const int from = recordedCount();
    ASSERT_TRUE (waitForSamples (from + (int) (0.2 * rate)));
    EXPECT_GT (peak (from, recordedCount()), 0.02f);

    // Gone while its stop job may still be queued.
    player->setPlaying (false);
    player.reset();
    pumpFor (300);
    EXPECT_EQ (VideoAudioManagerComponent::singletonHolder.get()->getNumPlayers(), 0);
}

TEST_F (VideoPlaybackComponentTest, PlayAfterTheEndStartsAgain)
{
    auto player = makePlayer();
    ASSERT_TRUE (waitForShown (*player, idle));
    player->setPlaying (true);
    ASSERT_TRUE (pumpUntil ([&] { return player->isPlaying(); }, 15000));

    auto& transport = player->getTransport();
    transport.setNextReadPosition (transport.getTotalLength() - (juce::int64) (0.2 * rate));
    ASSERT_TRUE (pumpUntil ([&] { return ! transport.isPlaying(); }, 5000));
    EXPECT_FALSE (player->isPlaying());

    player->setPlaying (true);
    EXPECT_TRUE (player->isPlaying());
    EXPECT_LT (transport.getNextReadPosition(), (juce::int64) (0.5 * rate));
}
