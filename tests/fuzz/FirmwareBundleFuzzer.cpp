// Unpacks arbitrary bytes as a firmware bundle the way an update pass does,
// into a folder beside a file that no bundle may touch, then hands every
// unpacked file to the drivers' intake checks.
//
// Properties:
// - unpacking writes nothing outside its folder: the folder's sibling keeps
//   its bytes and no other file appears beside it;
// - nothing under the folder is a link, so no file handed to a driver lies
//   outside it;
// - every file handed on lies directly in the folder and is a plain file.

#include "firmware/CapsenseUpdaterUtility.h"
#include "firmware/DfuUpdaterUtility.h"
#include "firmware/Esp32UpdaterUtility.h"
#include "firmware/FirmwareUpdaterService.h"

#include "tests/fuzz/FuzzSetup.h"

#include <cstring>

namespace
{
    const char* const untouchable = "untouchable.hex";
    const char* const untouchableText = ":00000001FF\n";

    void checkNothingLinks (const juce::File& folder)
    {
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories
                                                                                       | juce::File::ignoreHiddenFiles,
                                                                juce::File::FollowSymlinks::no))
            FUZZ_CHECK (! entry.getFile().isSymbolicLink());

        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, ".*", juce::File::findFilesAndDirectories,
                                                                juce::File::FollowSymlinks::no))
            FUZZ_CHECK (! entry.getFile().isSymbolicLink());
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsetup::startJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto scratch = fuzzsetup::freshScratchFolder();
    const auto guarded = scratch.getChildFile (untouchable);
    FUZZ_CHECK (guarded.replaceWithData (untouchableText, std::strlen (untouchableText)));
    const auto folder = scratch.getChildFile ("bundle");
    FUZZ_CHECK (folder.createDirectory());

    juce::Array<juce::File> files;
    const bool unpacked = FirmwareUpdaterService::extractBundle (fuzzsetup::bytesOf (data, size), folder, files);

    FUZZ_CHECK (guarded.loadFileAsString() == untouchableText);
    FUZZ_CHECK (scratch.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*") == 2);
    checkNothingLinks (folder);

    if (! unpacked)
        return 0;

    CapsenseUpdaterUtility capsense;
    DfuUpdaterUtility dfu;
    Esp32UpdaterUtility esp32;

    for (const auto& file : files)
    {
        FUZZ_CHECK (file.getParentDirectory() == folder);
        FUZZ_CHECK (file.existsAsFile() && ! file.isSymbolicLink());
        capsense.isRelevantFirmware (file);
        dfu.isRelevantFirmware (file);
        esp32.isRelevantFirmware (file);
    }
    return 0;
}
