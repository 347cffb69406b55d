#include "foundation/SafeFileOperations.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__)
 #include <sys/syscall.h>
 #if defined(SYS_renameat2)
  #include <linux/fs.h>
 #endif
#endif

namespace
{
    juce::Result failure (const juce::String& what, const juce::File& file, int error)
    {
        return juce::Result::fail (what + " \"" + file.getFullPathName() + "\": " + juce::String (std::strerror (error)));
    }

    bool writeAll (int fd, const char* data, size_t numBytes, int& error)
    {
        while (numBytes > 0)
        {
            const auto written = ::write (fd, data, numBytes);

            if (written < 0)
            {
                if (errno == EINTR)
                    continue;

                error = errno;
                return false;
            }

            data += written;
            numBytes -= (size_t) written;
        }

        return true;
    }

    // Renames without replacing in one step where the system offers it, so
    // a file created at the target meanwhile is never overwritten.
    int renameNoReplace (const char* from, const char* to)
    {
       #if defined(__linux__) && defined(SYS_renameat2) && defined(RENAME_NOREPLACE)
        if (::syscall (SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
            return 0;

        if (errno != EINVAL && errno != ENOSYS)
            return errno;
       #endif

        struct stat info;
        if (::lstat (to, &info) == 0)
            return EEXIST;

        return std::rename (from, to) == 0 ? 0 : errno;
    }

    // The file a chain of symbolic links ends at (the path itself when it is
    // no link); a link's relative target counts from the link's folder.
    juce::File followLinks (juce::File file)
    {
        for (int hops = 0; hops < 40; ++hops)
        {
            struct stat info;
            if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISLNK (info.st_mode))
                break;

            char buffer[4096];
            const auto length = ::readlink (file.getFullPathName().toRawUTF8(), buffer, sizeof (buffer) - 1);
            if (length <= 0)
                break;

            const auto target = juce::String::fromUTF8 (buffer, (int) length);
            file = juce::File::isAbsolutePath (target) ? juce::File (target) : file.getParentDirectory().getChildFile (target);
        }

        return file;
    }
}

juce::Result SafeFileOperations::replaceFileContent (const juce::File& file, const void* data, size_t numBytes)
{
    if (file.getFullPathName().isEmpty())
        return juce::Result::fail ("Cannot write a file without a path");

    const auto target = followLinks (file);

    if (target.isDirectory())
        return failure ("Cannot write", target, EISDIR);

    const auto temp = target.getSiblingFile ("." + target.getFileName() + "."
                                             + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())
                                             + temporarySuffix());
    const auto tempPath = temp.getFullPathName().toStdString();

    const int fd = ::open (tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return failure ("Cannot write", target, errno);

    int error = 0;
    bool ok = true;

    // The new file keeps the permissions the old one was given.
    struct stat previous;
    if (::stat (target.getFullPathName().toRawUTF8(), &previous) == 0 && ::fchmod (fd, previous.st_mode & 07777) != 0)
    {
        error = errno;
        ok = false;
    }

    ok = ok && writeAll (fd, static_cast<const char*> (data), numBytes, error);

    if (ok && ::fsync (fd) != 0)
    {
        error = errno;
        ok = false;
    }

    if (::close (fd) != 0 && ok)
    {
        error = errno;
        ok = false;
    }

    if (ok && std::rename (tempPath.c_str(), target.getFullPathName().toRawUTF8()) != 0)
    {
        error = errno;
        ok = false;
    }

    if (! ok)
    {
        ::unlink (tempPath.c_str());
        return failure ("Cannot write", target, error);
    }

    return juce::Result::ok();
}

juce::Result SafeFileOperations::replaceFileContent (const juce::File& target, const juce::String& text)
{
    return replaceFileContent (target, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::Result SafeFileOperations::moveWithoutReplacing (const juce::File& source, const juce::File& target)
{
    const auto from = source.getFullPathName().toStdString();
    const auto to = target.getFullPathName().toStdString();

    struct stat sourceInfo, targetInfo;
    if (::lstat (from.c_str(), &sourceInfo) != 0)
        return failure ("Cannot move", source, errno);

    if (::lstat (to.c_str(), &targetInfo) == 0)
    {
        if (sourceInfo.st_dev == targetInfo.st_dev && sourceInfo.st_ino == targetInfo.st_ino)
        {
            // Same file under another spelling: only the name's case changes.
            if (std::rename (from.c_str(), to.c_str()) != 0)
                return failure ("Cannot move \"" + source.getFullPathName() + "\" to", target, errno);

            return juce::Result::ok();
        }

        return failure ("Cannot move \"" + source.getFullPathName() + "\" to", target, EEXIST);
    }

    if (const int error = renameNoReplace (from.c_str(), to.c_str()); error != 0)
        return failure ("Cannot move \"" + source.getFullPathName() + "\" to", target, error);

    return juce::Result::ok();
}

juce::Result SafeFileOperations::moveAside (const juce::File& file, const juce::String& suffix, juce::File& keptAs)
{
    auto keep = file.getSiblingFile (file.getFileName() + suffix);
    if (keep.exists())
        keep = keep.getNonexistentSibling();

    const auto moved = moveWithoutReplacing (file, keep);
    if (moved.wasOk())
        keptAs = keep;

    return moved;
}

namespace
{
    // The whole file, at most `maxBytes` of it (-1: no limit), and with
    // `terminated` a zero byte after it in the block.
    juce::Result readWhole (const juce::File& file, juce::MemoryBlock& bytes, juce::int64 maxBytes, bool terminated, bool& tooLarge)
    {
        bytes.reset();
        tooLarge = false;
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return failure ("Cannot read", file, errno);

        const auto refuse = [&]
        {
            ::close (fd);
            bytes.reset();
            tooLarge = true;
            return juce::Result::fail ("Cannot read \"" + file.getFullPathName() + "\": larger than "
                                       + juce::String (maxBytes) + " bytes");
        };

        // Read in place, into room for the size the file has now and a byte
        // more, so the end is seen without growing; a file that grows (or tells
        // no size) gets more room as it comes, up to the limit and a byte.
        struct stat info;
        const bool sized = ::fstat (fd, &info) == 0 && info.st_size > 0;

        if (sized && maxBytes >= 0 && (juce::int64) info.st_size > maxBytes)
            return refuse();

        const auto ceiling = maxBytes >= 0 ? (size_t) maxBytes + 1 : std::numeric_limits<size_t>::max();
        size_t used = 0;
        bytes.setSize (juce::jmin (ceiling, sized ? (size_t) info.st_size + 1 : (size_t) 65536));

        for (;;)
        {
            if (used == bytes.getSize())
            {
                if (used >= ceiling)
                    return refuse();

                bytes.setSize (juce::jmin (ceiling, used * 2));
            }

            const auto got = ::read (fd, static_cast<char*> (bytes.getData()) + used, bytes.getSize() - used);

            if (got < 0)
            {
                if (errno == EINTR)
                    continue;

                const int error = errno;
                ::close (fd);
                bytes.reset();
                return failure ("Cannot read", file, error);
            }

            if (got == 0)
                break;

            used += (size_t) got;
        }

        ::close (fd);

        if (maxBytes >= 0 && (juce::int64) used > maxBytes)
        {
            bytes.reset();
            tooLarge = true;
            return juce::Result::fail ("Cannot read \"" + file.getFullPathName() + "\": larger than "
                                       + juce::String (maxBytes) + " bytes");
        }

        if (terminated)
        {
            // The room read into was one byte larger than the file, unless it
            // grew into it: then the block grows by that byte.
            bytes.setSize (used + 1, false);
            static_cast<char*> (bytes.getData())[used] = 0;
        }
        else
        {
            bytes.setSize (used);
        }

        return juce::Result::ok();
    }
}

juce::Result SafeFileOperations::readFile (const juce::File& file, juce::MemoryBlock& bytes)
{
    bool tooLarge = false;
    return readWhole (file, bytes, -1, false, tooLarge);
}

juce::Result SafeFileOperations::readFileWithin (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes, bool& tooLarge)
{
    return readWhole (file, bytes, maxBytes, true, tooLarge);
}

juce::Result SafeFileOperations::deleteFile (const juce::File& file)
{
    if (::unlink (file.getFullPathName().toRawUTF8()) != 0 && errno != ENOENT)
        return failure ("Cannot delete", file, errno);

    return juce::Result::ok();
}

namespace
{
    bool isUnusableInFileName (juce::juce_wchar c)
    {
        return c == '/' || c == '\\' || c < 0x20 || c == 0x7f;
    }
}

bool SafeFileOperations::isPlainFileName (const juce::String& name)
{
    if (name.isEmpty() || name == "." || name == ".." || startsAtAHomeFolder (name))
        return false;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (isUnusableInFileName (*p))
            return false;

    return true;
}

juce::String SafeFileOperations::toPlainFileName (const juce::String& name, const juce::String& fallback)
{
    const auto trimmed = name.trim();
    if (trimmed.isEmpty())
        return fallback;

    if (trimmed == "." || trimmed == "..")
        return juce::String::repeatedString ("_", trimmed.length());

    juce::String plain;
    plain.preallocateBytes (trimmed.getNumBytesAsUTF8());

    for (auto p = trimmed.getCharPointer(); ! p.isEmpty(); ++p)
        plain += isUnusableInFileName (*p) ? (juce::juce_wchar) '_' : *p;

    if (startsAtAHomeFolder (plain))
        plain = "_" + plain.substring (1);

    return plain;
}

bool SafeFileOperations::startsAtAHomeFolder (const juce::String& path)
{
    return path.startsWithChar ('~');
}

bool SafeFileOperations::isTemporaryFileOf (const juce::String& name, juce::String& targetName)
{
    if (! name.startsWithChar ('.') || ! name.endsWith (temporarySuffix()))
        return false;

    const auto inner = name.substring (1, name.length() - (int) std::strlen (temporarySuffix()));
    const auto dot = inner.lastIndexOfChar ('.');

    if (dot <= 0)
        return false;

    const auto digits = inner.substring (dot + 1);

    if (digits.isEmpty() || digits.length() > 16 || ! digits.containsOnly ("0123456789abcdef"))
        return false;

    targetName = inner.substring (0, dot);
    return true;
}

int SafeFileOperations::removeLeftoverTemporaryFiles (const juce::File& folder,
                                                      const std::function<bool (const juce::String&)>& isOwnTarget)
{
    int removed = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, ".*" + juce::String (temporarySuffix()),
                                                            juce::File::findFiles))
    {
        juce::String targetName;
        const auto file = entry.getFile();

        if (isTemporaryFileOf (file.getFileName(), targetName) && isOwnTarget (targetName) && deleteFile (file).wasOk())
            ++removed;
    }

    return removed;
}
