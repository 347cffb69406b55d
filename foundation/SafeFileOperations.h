#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// File operations that never leave a half-written or clobbered file behind.
// Every failure comes back as a juce::Result whose message names the path
// and the system's reason, ready to be logged.
class SafeFileOperations
{
public:
    // Writes the bytes to a hidden temporary file in the target's folder,
    // flushes it to disk and renames it over the target, so a reader or a
    // crash sees either the old content or the new, never a mix. A target
    // that is a symbolic link stays one: the file it points to is replaced,
    // and the new file keeps the old one's permissions.
    static juce::Result replaceFileContent (const juce::File& target, const void* data, size_t numBytes);
    static juce::Result replaceFileContent (const juce::File& target, const juce::String& text);

    // Renames source to target, refusing when target is another existing
    // file (a different name of the same file, as on a case-insensitive
    // volume, is allowed).
    static juce::Result moveWithoutReplacing (const juce::File& source, const juce::File& target);

    // Renames a file to its own name followed by `suffix` in the same folder,
    // or to a free numbered sibling of that name, and stores where it went.
    static juce::Result moveAside (const juce::File& file, const juce::String& suffix, juce::File& keptAs);

    // Reads a whole file; the failure names the path and the system's reason.
    static juce::Result readFile (const juce::File& file, juce::MemoryBlock& bytes);

    // Reads a whole file of at most `maxBytes` bytes, followed in the block
    // by a zero byte (the block holds one byte more than the file), so its
    // text can be read where it lies. A larger file, by its size when opened
    // or by what it gives, is not read on: the result fails, `tooLarge` set.
    static juce::Result readFileWithin (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes, bool& tooLarge);

    // Deletes a file; a file that is already gone counts as deleted.
    static juce::Result deleteFile (const juce::File& file);

    // True for a name that can only ever mean a file directly inside its
    // folder: not empty, not "." or "..", no path separator, no control
    // character and no "~" at its start.
    static bool isPlainFileName (const juce::String& name);

    // True for a path that JUCE takes as one in a home folder ("~/x",
    // "~name/x"), whatever folder it is asked to find it in. Where no such
    // user exists the path stays relative: the file lands in the working
    // folder, and JUCE's own check that an archive entry lies inside the
    // folder it unpacks into never ends on it (the stack overflows).
    static bool startsAtAHomeFolder (const juce::String& path);

    // A name from outside made usable as a file name: surrounding blanks
    // trimmed, then each character that isPlainFileName refuses (and the
    // dots of "." and "..", and a "~" at its start) replaced by "_";
    // `fallback` when nothing is left.
    static juce::String toPlainFileName (const juce::String& name, const juce::String& fallback);

    // The temporary files made by replaceFileContent end with this.
    static const char* temporarySuffix() { return ".tmp"; }

    // True for the name of a temporary file replaceFileContent makes for a
    // target named `targetName`, and only for that:
    // "." + target + "." + 1 to 16 hexadecimal digits + ".tmp".
    static bool isTemporaryFileOf (const juce::String& name, juce::String& targetName);

    // Deletes what an interrupted replaceFileContent left in the folder: the
    // temporary files whose target `isOwnTarget` accepts. Returns the
    // number deleted.
    static int removeLeftoverTemporaryFiles (const juce::File& folder,
                                             const std::function<bool (const juce::String& targetName)>& isOwnTarget);

private:
    SafeFileOperations() = delete;
};
