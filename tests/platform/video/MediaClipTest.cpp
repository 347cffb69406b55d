#include "platform/video/MediaPreview.h"
#include "tests/platform/video/MediaTestRig.h"
#include "tests/support/LogCapture.h"

#include <juce_gui_basics/juce_gui_basics.h>

using namespace mivutest;

namespace
{
    constexpr double rate = NullAudioIODeviceType::sampleRate;

    class MediaClipTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            folder = juce::File::createTempFile ("media");
            ASSERT_TRUE (folder.createDirectory());
            video = makeRedToneVideo (folder, "red.mp4");
            ASSERT_TRUE (video.existsAsFile());
        }

        void TearDown() override { folder.deleteRecursively(); }

        static bool isRed (juce::Colour c)
        {
            return c.getRed() > 220 && c.getGreen() < 40 && c.getBlue() < 40;
        }

        juce::File folder, video;
    };
}

TEST_F (MediaClipTest, ReaderSeesTheFileAsMade)
{
    FFmpegMediaReader reader (video, FFmpegMediaReader::Streams::audioAndVideo);
    ASSERT_TRUE (reader.isOpen()) << reader.getErrorText();
    EXPECT_TRUE (reader.hasVideo());
    EXPECT_TRUE (reader.hasAudio());
    EXPECT_EQ (reader.getVideoSize(), juce::Rectangle<int> (320, 180));
    EXPECT_NEAR (reader.getLengthInSeconds(), 2.0, 0.1);

    FFmpegMediaReader still (video, FFmpegMediaReader::Streams::videoOnly);
    ASSERT_TRUE (still.isOpen());
    EXPECT_TRUE (still.hasVideo());
    EXPECT_FALSE (still.hasAudio());
}

TEST_F (MediaClipTest, ClipReportsLengthSizeAndTheRedFrameAtOneSecond)
{
    ClipRig rig;
    EXPECT_EQ (rig.clip->getTotalLength(), 0);
    ASSERT_TRUE (rig.open (video));

    // Before any device: lengths at the default rate, already above 0.
    rig.clip->prepareToPlay (0, 0.0);
    EXPECT_GT (rig.clip->getTotalLength(), 0);
    EXPECT_EQ (rig.clip->getVideoSize(), juce::Rectangle<int> (320, 180));
    EXPECT_NEAR (rig.clip->getLengthInSeconds(), 2.0, 0.1);

    rig.clip->prepareToPlay (512, rate);
    EXPECT_NEAR ((double) rig.clip->getTotalLength(), 2.0 * rate, 0.1 * rate);

    rig.clip->setNextReadPosition ((juce::int64) rate);
    ASSERT_TRUE (rig.waitForFrameNear (1.0));

    const auto frame = rig.clip->getCurrentFrame();
    ASSERT_EQ (frame.getWidth(), 320);
    ASSERT_EQ (frame.getHeight(), 180);
    for (auto point : { juce::Point<int> (160, 90), { 2, 2 }, { 317, 177 } })
        EXPECT_TRUE (isRed (frame.getPixelAt (point.x, point.y))) << frame.getPixelAt (point.x, point.y).toDisplayString (true);
}

TEST_F (MediaClipTest, PlaysItsToneAt48kHzStereoOnTheNullOutput)
{
    ClipRig rig;
    ASSERT_TRUE (rig.open (video));
    NullOutputRecorder output (rig.clip.get());
    ASSERT_TRUE (output.openError.isEmpty()) << output.openError;

    ASSERT_TRUE (output.waitForSamples ((int) (1.5 * rate)));

    // The first blocks may come before the reader's first packet.
    const int from = (int) (0.5 * rate), length = (int) (0.5 * rate);
    ASSERT_GT (output.countLoud (from, from + length), length * 3 / 4);

    for (int channel = 0; channel < 2; ++channel)
    {
        const float* samples = output.recorded.getReadPointer (channel, from);
        const double at440 = tonePower (samples, length, 440.0, rate);
        for (double other : { 220.0, 330.0, 880.0, 1000.0 })
            EXPECT_GT (at440, 100.0 * tonePower (samples, length, other, rate)) << channel << " vs " << other;
    }
}

TEST_F (MediaClipTest, SeekContinuesFromTheNewPosition)
{
    ClipRig rig;
    ASSERT_TRUE (rig.open (video));
    NullOutputRecorder output (rig.clip.get());
    ASSERT_TRUE (output.waitForSamples ((int) (0.3 * rate)));

    const int seekAt = output.count();
    rig.clip->setNextReadPosition ((juce::int64) (1.5 * rate));
    EXPECT_GE (rig.clip->getNextReadPosition(), (juce::int64) (1.5 * rate));
    ASSERT_TRUE (rig.waitForFrameNear (1.5));

    // What is left of the tone after 1.5 s is half a second: playing on from
    // 0.3 s would give 1.7 s. A loaded machine may lose the first blocks
    // after the seek while the reader catches up, never add any.
    ASSERT_TRUE (output.waitForSamples (seekAt + (int) (1.5 * rate)));
    const int loud = output.countLoud (seekAt, output.count());
    EXPECT_GT (loud, 0.25 * rate);
    EXPECT_LT (loud, 0.6 * rate);
    EXPECT_GT (rig.clip->getNextReadPosition(), rig.clip->getTotalLength());
}

TEST_F (MediaClipTest, VideoOnlyFileAdvancesSilently)
{
    const auto silent = makeRedToneVideo (folder, "silent.mp4", false);
    ASSERT_TRUE (silent.existsAsFile());

    ClipRig rig;
    ASSERT_TRUE (rig.open (silent));
    EXPECT_TRUE (rig.clip->hasVideo());
    EXPECT_FALSE (rig.clip->hasAudio());

    NullOutputRecorder output (rig.clip.get());
    ASSERT_TRUE (output.waitForSamples ((int) (0.6 * rate)));
    EXPECT_EQ (output.countLoud (0, output.count(), 0.0f), 0);
    EXPECT_GT (rig.clip->getTotalLength(), 0);
    EXPECT_GE (rig.clip->getNextReadPosition(), (juce::int64) (0.5 * rate));
    ASSERT_TRUE (rig.waitForFrameNear (rig.clip->getCurrentTimeInSeconds(), 0.3));
    EXPECT_TRUE (isRed (rig.clip->getCurrentFrame().getPixelAt (160, 90)));
}

TEST_F (MediaClipTest, FilesThatAreNotMp4VideosAreRefused)
{
    const auto text = folder.getChildFile ("notes.mp4");
    ASSERT_TRUE (text.replaceWithText ("this is not a video\n"));
    const auto empty = folder.getChildFile ("empty.mp4");
    ASSERT_TRUE (empty.create());
    // A real video in another container: only the MP4 demuxer may open it.
    const auto matroska = folder.getChildFile ("matroska.mp4");
    ASSERT_TRUE (runFfmpeg ({ "-i", video.getFullPathName(), "-c", "copy", "-f", "matroska" }, matroska));

    const struct { const char* name; juce::File file; } cases[] = {
        { "text", text },
        { "empty", empty },
        { "matroska", matroska },
        { "missing", folder.getChildFile ("missing.mp4") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FFmpegMediaReader reader (c.file, FFmpegMediaReader::Streams::audioAndVideo);
        EXPECT_FALSE (reader.isOpen());
        EXPECT_TRUE (reader.getErrorText().isNotEmpty());

        ClipRig rig;
        EXPECT_FALSE (rig.clip->setReader (std::make_unique<FFmpegMediaReader> (c.file, FFmpegMediaReader::Streams::audioAndVideo)));
        EXPECT_FALSE (rig.clip->hasReader());
        EXPECT_EQ (rig.clip->getTotalLength(), 0);

        juce::AudioBuffer<float> block (2, 512);
        rig.clip->getNextAudioBlock (juce::AudioSourceChannelInfo (block));
        EXPECT_EQ (block.getMagnitude (0, 512), 0.0f);
    }
}

TEST_F (MediaClipTest, PreviewDrawsTheFrameFittedOnBlackAndLetsClicksThrough)
{
    ClipRig rig;
    ASSERT_TRUE (rig.open (video));
    ASSERT_TRUE (rig.waitForFrameNear (0.0));

    MediaPreview preview;
    EXPECT_TRUE (preview.isOpaque());
    bool clicksHere = true, clicksOnChildren = true;
    preview.getInterceptsMouseClicks (clicksHere, clicksOnChildren);
    EXPECT_FALSE (clicksHere);
    EXPECT_FALSE (clicksOnChildren);

    preview.setClip (rig.clip);
    preview.setBounds (0, 0, 160, 160);
    const auto image = preview.createComponentSnapshot (preview.getLocalBounds());

    // 16:9 fitted into a square: red band in the middle, black above and below.
    EXPECT_TRUE (isRed (image.getPixelAt (80, 80)));
    EXPECT_EQ (image.getPixelAt (80, 10), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (80, 150), juce::Colours::black);
}

TEST_F (MediaClipTest, EngineKeepsClipsUntilOnlyItHoldsThem)
{
    auto engine = std::make_unique<MediaEngine>();
    auto clip = std::make_shared<MediaClip> (*engine);
    std::weak_ptr<MediaClip> watch = clip;
    engine->manageLifeTime (clip);
    engine->manageLifeTime (clip);
    EXPECT_EQ (engine->getNumManagedClips(), 1);

    clip.reset();
    EXPECT_TRUE (pumpUntil ([&] { return watch.expired(); }, 5000));
    EXPECT_EQ (engine->getNumManagedClips(), 0);

    // A clip that outlives its engine stops decoding but stays usable.
    auto survivor = std::make_shared<MediaClip> (*engine);
    auto reader = std::make_unique<FFmpegMediaReader> (video, FFmpegMediaReader::Streams::audioAndVideo);
    ASSERT_TRUE (survivor->setReader (std::move (reader)));
    engine.reset();
    survivor->prepareToPlay (512, rate);
    juce::AudioBuffer<float> block (2, 512);
    survivor->getNextAudioBlock (juce::AudioSourceChannelInfo (block));
    EXPECT_EQ (survivor->getNextReadPosition(), 512);
}

namespace
{
    // Reads a reader to its end as the clip's job does; false when it never ends.
    bool readsToAnEnd (FFmpegMediaReader& reader)
    {
        reader.setOutputSampleRate (rate);
        juce::Image frame;
        double frameTime = 0.0;
        const FFmpegMediaReader::AudioSink sink = [] (const float* const*, int) {};
        for (int packet = 0; packet < 20000; ++packet)
        {
            const auto result = reader.readNextPacket (sink);
            reader.takeFrameAt (1.0e9, frame, frameTime);
            if (result != FFmpegMediaReader::ReadResult::decoded)
                return true;
        }
        return false;
    }
}

TEST_F (MediaClipTest, DamagedAndOversizedMp4sAreRefusedOrEndCleanly)
{
    const auto fastStart = makeFastStartCopy (video, folder.getChildFile ("faststart.mp4"));
    ASSERT_TRUE (fastStart.existsAsFile());
    const auto jpegVideo = makeRedJpegVideo (folder, "jpeg.mp4");
    ASSERT_TRUE (jpegVideo.existsAsFile());
    juce::MemoryBlock clean, streamed, jpeg;
    ASSERT_TRUE (video.loadFileAsData (clean));
    ASSERT_TRUE (fastStart.loadFileAsData (streamed));
    ASSERT_TRUE (jpegVideo.loadFileAsData (jpeg));

    using namespace Mp4Damage;
    const juce::String overTheLimits = "is over the limit of 8192 x 8192 and 40 megapixels";

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* refusal;  // the error a refused file gives; empty: it may open
    };

    const Case cases[] = {
        { "wider than 8192", withFrameSize (jpeg, 8193, 100), "its frame size 8193 x 100 " },
        { "taller than 8192", withFrameSize (jpeg, 100, 9000), "its frame size 100 x 9000 " },
        { "over 40 megapixels", withFrameSize (jpeg, 8000, 6000), "its frame size 8000 x 6000 " },
        { "the largest size stated", withFrameSize (jpeg, 65535, 65535), "its frame size 65535 x 65535 " },
        { "index lost by a cut", truncated (clean, 0.6), "cannot open" },
        { "cut after the index", truncated (streamed, 0.5), "" },
        { "cut inside the index", truncated (streamed, 0.02), "" },
        { "index larger than the file", withBoxSize (clean, "moov", 0x7ffffff0u), "" },
        { "index of size zero", withBoxSize (streamed, "moov", 0), "" },
        { "scrambled index", withScrambledBox (clean, "moov"), "" },
        { "scrambled sample table", withScrambledBox (streamed, "stbl"), "" },
        { "huge sample count", withEntryCount (clean, "stsz", 0x7fffffffu), "" },
        { "huge chunk count", withEntryCount (streamed, "stco", 0x3fffffffu), "" },
        { "huge time-to-sample count", withEntryCount (clean, "stts", 0xffffffffu), "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_GT (c.bytes.getSize(), 0u);
        const auto file = folder.getChildFile ("damaged.mp4");
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        FFmpegMediaReader fromFile (file, FFmpegMediaReader::Streams::audioAndVideo);
        FFmpegMediaReader fromMemory (c.bytes, FFmpegMediaReader::Streams::audioAndVideo);
        EXPECT_EQ (fromFile.isOpen(), fromMemory.isOpen());

        if (juce::String (c.refusal).isNotEmpty())
        {
            EXPECT_FALSE (fromFile.isOpen());
            EXPECT_TRUE (fromFile.getErrorText().contains (c.refusal)) << fromFile.getErrorText();
            if (juce::String (c.refusal).startsWith ("its frame size"))
            {
                EXPECT_TRUE (fromMemory.getErrorText().contains (overTheLimits)) << fromMemory.getErrorText();
            }
            continue;
        }

        if (! fromFile.isOpen())
        {
            EXPECT_TRUE (fromFile.getErrorText().isNotEmpty());
            continue;
        }

        EXPECT_TRUE (readsToAnEnd (fromFile));
        EXPECT_TRUE (readsToAnEnd (fromMemory));

        // Played as a player plays it: the clip decodes on the engine's thread
        // and ends; the process goes on.
        ClipRig rig;
        if (rig.open (file))
        {
            NullOutputRecorder output (rig.clip.get(), 1.0);
            pumpFor (300);
        }
    }
}

TEST_F (MediaClipTest, AFrameOverTheLimitsMidStreamEndsTheClipWithItsReason)
{
    const auto jpegVideo = makeRedJpegVideo (folder, "jpeg.mp4");
    juce::MemoryBlock jpeg;
    ASSERT_TRUE (jpegVideo.loadFileAsData (jpeg));
    const auto growing = Mp4Damage::withFrameSize (jpeg, 8200, 16, 20);
    ASSERT_GT (growing.getSize(), 0u);
    const auto file = folder.getChildFile ("growing.mp4");
    ASSERT_TRUE (file.replaceWithData (growing.getData(), growing.getSize()));

    FFmpegMediaReader reader (growing, FFmpegMediaReader::Streams::videoOnly);
    ASSERT_TRUE (reader.isOpen()) << reader.getErrorText();
    EXPECT_EQ (reader.getVideoSize(), juce::Rectangle<int> (320, 180));
    EXPECT_TRUE (readsToAnEnd (reader));
    EXPECT_TRUE (reader.hasFailed());
    EXPECT_EQ (reader.getErrorText(), "a frame of 8200 x 16 is over the limit of 8192 x 8192 and 40 megapixels");

    // Played, the clip shows its first frames, then ends with a log line and
    // stops at where it got to.
    LogCapture log;
    ClipRig rig;
    ASSERT_TRUE (rig.open (file));
    NullOutputRecorder output (rig.clip.get(), 3.0);
    EXPECT_TRUE (log.waitFor ("is over the limit of 8192 x 8192", 10000));
    EXPECT_TRUE (log.contains ("video ended at"));
    EXPECT_FALSE (rig.clip->hasReader());
    EXPECT_LT (rig.clip->getLengthInSeconds(), 1.5);
    EXPECT_TRUE (rig.clip->getCurrentFrame().isValid());
}

TEST_F (MediaClipTest, TheReaderInMemoryReadsTheSameClip)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE (video.loadFileAsData (bytes));
    FFmpegMediaReader fromFile (video, FFmpegMediaReader::Streams::audioAndVideo);
    FFmpegMediaReader fromMemory (bytes, FFmpegMediaReader::Streams::audioAndVideo);
    ASSERT_TRUE (fromMemory.isOpen()) << fromMemory.getErrorText();
    EXPECT_EQ (fromMemory.getVideoSize(), fromFile.getVideoSize());
    EXPECT_EQ (fromMemory.getLengthInSeconds(), fromFile.getLengthInSeconds());
    EXPECT_TRUE (fromMemory.hasAudio());

    juce::Image frame;
    double time = -1.0;
    ASSERT_TRUE (fromMemory.decodeFrameAt (1.0, frame, time));
    EXPECT_NEAR (time, 1.0, 0.05);
    EXPECT_TRUE (isRed (frame.getPixelAt (160, 90)));
}

TEST_F (MediaClipTest, AProbeIsAbandonedAtOnceWhenAskedTo)
{
    std::atomic<bool> abandon { true };
    const auto started = juce::Time::getMillisecondCounterHiRes();
    FFmpegMediaReader reader (video, FFmpegMediaReader::Streams::audioAndVideo, &abandon);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 30000.0) << "hang guard: the abandoned probe went on";
    EXPECT_FALSE (reader.isOpen());
    EXPECT_TRUE (reader.getErrorText().endsWith ("abandoned")) << reader.getErrorText();
}
