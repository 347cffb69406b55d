#include "foundation/FolderFileLister.h"

#include "foundation/OutsideText.h"

#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

juce::StringArray FolderFileLister::listFileNames (const juce::File& folder, std::vector<std::string>* notUtf8)
{
    juce::StringArray names;

    if (folder.getFullPathName().isEmpty())
        return names;

    auto* dir = ::opendir (folder.getFullPathName().toRawUTF8());
    if (dir == nullptr)
        return names;

    const int dirFd = ::dirfd (dir);

    while (auto* entry = ::readdir (dir))
    {
        const char* name = entry->d_name;

        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;

        bool isFile = entry->d_type == DT_REG;

        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
        {
            struct stat info;
            isFile = ::fstatat (dirFd, name, &info, 0) == 0 && S_ISREG (info.st_mode);
        }

        if (! isFile)
            continue;

        if (OutsideText::isWellFormedUtf8 (name, std::strlen (name)))
            names.add (juce::String::fromUTF8 (name));
        else if (notUtf8 != nullptr)
            notUtf8->emplace_back (name);
    }

    ::closedir (dir);
    return names;
}

juce::String FolderFileLister::printableName (const std::string& bytes)
{
    juce::String printable;

    for (size_t i = 0; i < bytes.size();)
    {
        // The longest well-formed run from here, taken as it is.
        size_t end = i;

        while (end < bytes.size())
        {
            const auto lead = (unsigned char) bytes[end];
            const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;

            if (end + length > bytes.size() || ! OutsideText::isWellFormedUtf8 (bytes.data() + end, length))
                break;

            end += length;
        }

        printable += juce::String::fromUTF8 (bytes.data() + i, (int) (end - i));

        if (end < bytes.size())
            printable += "\\x" + juce::String::toHexString ((int) (unsigned char) bytes[end]).paddedLeft ('0', 2).toUpperCase();

        i = end + 1;
    }

    return printable;
}
