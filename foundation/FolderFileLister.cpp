#include "foundation/FolderFileLister.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

juce::StringArray FolderFileLister::listFileNames (const juce::File& folder)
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

        if (isFile)
            names.add (juce::String::fromUTF8 (name));
    }

    ::closedir (dir);
    return names;
}
