#include "content/FactoryContent.h"

#include "foundation/DebugLog.h"
#include "foundation/OutsideText.h"
#include "foundation/SafeFileOperations.h"
#include "foundation/ValueTreeHelpers.h"

#include <juce_cryptography/juce_cryptography.h>

#include <map>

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

    // Relative path to the SHA-256 of the file as it was extracted.
    using Manifest = std::map<juce::String, juce::String>;

    juce::String sha256Of (const juce::MemoryBlock& bytes)
    {
        return juce::SHA256 (bytes.getData(), bytes.getSize()).toHexString();
    }

    bool isSha256Text (const juce::String& text)
    {
        return text.length() == 64 && text.containsOnly ("0123456789abcdef");
    }

    // Past the libraries' own limit a file in their folders is read by no
    // one: it is not the factory's, and its size is all that is looked at.
    bool isLargerThanALibraryFile (const juce::File& file)
    {
        return file.getSize() > OutsideText::maximumLibraryFileBytes;
    }

    // The file is ours but lies in the user's folder: lines that are not
    // ours are passed over, and unreadable text is an empty manifest, so
    // every changed file is kept.
    Manifest readManifest (const juce::File& file)
    {
        Manifest manifest;
        juce::MemoryBlock bytes;

        if (! file.existsAsFile() || isLargerThanALibraryFile (file) || ! file.loadFileAsData (bytes) || ! OutsideText::isWellFormedUtf8 (bytes.getData(), bytes.getSize()))
            return manifest;

        for (const auto& line : juce::StringArray::fromLines (bytes.toString()))
        {
            const auto hash = line.substring (0, 64);
            const auto path = line.substring (66);

            if (isSha256Text (hash) && line.substring (64, 66) == "  " && path.isNotEmpty())
                manifest[path] = hash;
        }

        return manifest;
    }

    juce::Result writeManifest (const juce::File& file, const Manifest& manifest)
    {
        juce::String text;
        for (const auto& [path, hash] : manifest)
            text << hash << "  " << path << "\n";

        return SafeFileOperations::replaceFileContent (file, text);
    }

    // The monitors write their own layout, so parsed XML is compared, not
    // bytes; attribute order does not count.
    bool holdsTheSameContent (const juce::File& file, const juce::MemoryBlock& content)
    {
        if (isLargerThanALibraryFile (file))
            return false;

        const auto onDisk = OutsideText::parseXmlFile (file);
        const auto shipped = juce::parseXML (content.toString());
        return onDisk != nullptr && shipped != nullptr && onDisk->isEquivalentTo (shipped.get(), true);
    }

    // The file's bytes are still those of an earlier extraction.
    bool isUntouchedFactoryFile (const juce::File& file, const juce::String& extractedHash)
    {
        juce::MemoryBlock bytes;
        return extractedHash.isNotEmpty() && ! isLargerThanALibraryFile (file) && file.loadFileAsData (bytes)
            && sha256Of (bytes) == extractedHash;
    }

    // A kept copy of a factory song is the user's own: editable and deletable.
    juce::Result dropReadOnlyMarker (const juce::File& kept)
    {
        if (isLargerThanALibraryFile (kept))
            return juce::Result::ok();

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

    juce::Result extractEntry (juce::ZipFile& zip, int index, const juce::File& appDirectory, Manifest& manifest)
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
            {
                // Factory content in whatever layout it was saved: these
                // bytes are the factory's from now on.
                juce::MemoryBlock onDisk;
                if (target.loadFileAsData (onDisk))
                    manifest[entryName] = sha256Of (onDisk);
                return juce::Result::ok();
            }

            const auto known = manifest.find (entryName);
            const bool untouched = known != manifest.end() && isUntouchedFactoryFile (target, known->second);

            if (untouched)
                log ("Replacing the factory file \"" + target.getFullPathName() + "\" by its new version");
            else if (const auto kept = keepChangedFile (target); kept.failed())
                return kept;
        }

        const auto written = SafeFileOperations::replaceFileContent (target, content.getData(), content.getSize());
        if (written.wasOk())
            manifest[entryName] = sha256Of (content);
        return written;
    }
}

juce::Result FactoryContent::extract (const void* data, size_t size, const juce::File& appDirectory)
{
    juce::MemoryInputStream input (data, size, false);
    juce::ZipFile zip (input);

    if (zip.getNumEntries() <= 0)
        return juce::Result::fail ("Content bundle is invalid");

    const auto manifestFile = appDirectory.getChildFile (manifestName);
    auto manifest = readManifest (manifestFile);
    const auto before = manifest;
    auto result = juce::Result::ok();

    for (int i = 0; i < zip.getNumEntries() && result.wasOk(); ++i)
    {
        const auto* entry = zip.getEntry (i);

        // Folders come with the files inside them.
        if (isSkipped (entry->filename) || entry->filename.endsWithChar ('/'))
            continue;

        result = extractEntry (zip, i, appDirectory, manifest);

        if (result.failed())
            log ("Factory content stopped at \"" + entry->filename + "\": " + result.getErrorMessage());
    }

    // Entries not reached keep what the manifest knew of them.
    if (manifest != before)
        if (const auto written = writeManifest (manifestFile, manifest); written.failed())
            log ("Factory content manifest not written: " + written.getErrorMessage());

    return result;
}
