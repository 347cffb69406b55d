#include "content/FactoryContent.h"

#include "foundation/DebugLog.h"
#include "foundation/OutsideText.h"
#include "foundation/SafeFileOperations.h"
#include "foundation/ValueTreeHelpers.h"

namespace
{
    void log (const juce::String& message)
    {
        DebugLog ("FactoryContent", message);
    }

    bool isSkipped (const juce::String& entryName)
    {
        return entryName.startsWith ("__MACOSX/") || entryName.endsWith (".DS_Store");
    }

    // Only a path made of plain names below the data folder: an entry can
    // never write outside it.
    bool isSafeRelativePath (const juce::String& entryName)
    {
        if (entryName.isEmpty() || entryName.startsWithChar ('/'))
            return false;

        for (const auto& part : juce::StringArray::fromTokens (entryName, "/", {}))
            if (! SafeFileOperations::isPlainFileName (part))
                return false;

        return true;
    }

    // The monitors write their own layout, so parsed XML is compared, not
    // bytes; attribute order does not count.
    bool holdsTheSameContent (const juce::File& file, const juce::MemoryBlock& content)
    {
        const auto onDisk = OutsideText::parseXmlFile (file);
        const auto shipped = juce::parseXML (content.toString());
        return onDisk != nullptr && shipped != nullptr && onDisk->isEquivalentTo (shipped.get(), true);
    }

    // A kept copy of a factory song is the user's own: editable and deletable.
    juce::Result dropReadOnlyMarker (const juce::File& kept)
    {
        auto xml = OutsideText::parseXmlFile (kept);

        if (xml == nullptr || ! xml->hasTagName ("SongEntry") || ! xml->hasAttribute ("readOnly"))
            return juce::Result::ok();

        xml->setAttribute ("readOnly", "0");
        return SafeFileOperations::replaceFileContent (kept, xml->toString());
    }

    juce::Result keepChangedFile (const juce::File& file)
    {
        const auto folder = file.getParentDirectory();
        const auto extension = file.getFileExtension();
        const auto name = getNextAvailableName (file.getFileNameWithoutExtension(), 62, [&] (juce::String candidate)
        {
            return folder.getChildFile (candidate + extension).exists();
        });

        if (name.isEmpty())
            return juce::Result::fail ("No free name to keep \"" + file.getFullPathName() + "\"");

        const auto kept = folder.getChildFile (name + extension);
        const auto moved = SafeFileOperations::moveWithoutReplacing (file, kept);

        if (moved.failed())
            return moved;

        log ("Kept the changed factory file \"" + file.getFullPathName() + "\" as \"" + kept.getFullPathName() + "\"");

        if (extension.equalsIgnoreCase (".song"))
            return dropReadOnlyMarker (kept);

        return juce::Result::ok();
    }

    juce::Result extractEntry (juce::ZipFile& zip, int index, const juce::File& appDirectory)
    {
        const auto* entry = zip.getEntry (index);
        const auto entryName = entry->filename;

        if (! isSafeRelativePath (entryName))
            return juce::Result::fail ("Content entry \"" + entryName + "\" lies outside the data folder");

        const auto target = appDirectory.getChildFile (entryName);

        if (entry->isSymbolicLink)
            return juce::Result::fail ("Content entry \"" + entryName + "\" is a link");

        std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (index));

        if (stream == nullptr)
            return juce::Result::fail ("Cannot read content entry \"" + entryName + "\"");

        juce::MemoryBlock content;
        stream->readIntoMemoryBlock (content);

        if (const auto made = target.getParentDirectory().createDirectory(); made.failed())
            return made;

        if (target.existsAsFile())
        {
            if (holdsTheSameContent (target, content))
                return juce::Result::ok();

            if (const auto kept = keepChangedFile (target); kept.failed())
                return kept;
        }

        return SafeFileOperations::replaceFileContent (target, content.getData(), content.getSize());
    }
}

juce::Result FactoryContent::extract (const void* data, size_t size, const juce::File& appDirectory)
{
    juce::MemoryInputStream input (data, size, false);
    juce::ZipFile zip (input);

    if (zip.getNumEntries() <= 0)
        return juce::Result::fail ("Content bundle is invalid");

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);

        // Folders come with the files inside them.
        if (isSkipped (entry->filename) || entry->filename.endsWithChar ('/'))
            continue;

        if (const auto extracted = extractEntry (zip, i, appDirectory); extracted.failed())
        {
            log ("Factory content stopped at \"" + entry->filename + "\": " + extracted.getErrorMessage());
            return extracted;
        }
    }

    return juce::Result::ok();
}
