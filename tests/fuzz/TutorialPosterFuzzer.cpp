// Reads arbitrary bytes as a tutorial poster: the size check the player
// makes before anything is decoded (for a GIF the walk to the image
// descriptor JUCE's reader reaches), then the player's own decoder.
//
// Properties:
// - no input crashes the check or the decoder (JUCE's readers do crash on
//   a corrupt PNG, which is why the player does not use them);
// - a picture the decoder makes has the size the check read, whenever the
//   check read one: the check sees the header as libpng and libjpeg do.

#include "foundation/PictureDecoder.h"
#include "gui/video/VideoPlaybackComponent.h"

#include "tests/fuzz/FuzzSetup.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsetup::startJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto bytes = fuzzsetup::bytesOf (data, size);
    const auto stated = VideoPlaybackComponent::statedImageSize (bytes);

    // Small limits keep each run quick; the player's are larger.
    const auto image = PictureDecoder::decode (data, size, 1024, 1024);
    FUZZ_CHECK (! image.isValid() || stated.isEmpty() || image.getBounds() == stated);
    return 0;
}
