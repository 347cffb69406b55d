#include "foundation/EntryName.h"

bool EntryName::fits (const juce::String& name, int characters, int bytes)
{
    return (int) name.getNumBytesAsUTF8() <= bytes && name.length() <= characters;
}

juce::String EntryName::cut (const juce::String& name, int characters, int bytes)
{
    if (fits (name, characters, bytes))
        return name;

    const auto start = name.getCharPointer();
    auto end = start;
    int kept = 0;
    size_t used = 0;

    while (! end.isEmpty() && kept < characters)
    {
        const auto size = juce::CharPointer_UTF8::getBytesRequiredFor (*end);

        if ((int) (used + size) > bytes)
            break;

        used += size;
        ++kept;
        ++end;
    }

    return juce::String (start, end).trim();
}
