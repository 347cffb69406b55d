#include "foundation/OutsideText.h"

#include <cstring>
#include <limits>

namespace
{
    // JUCE's parser never returns from a processing instruction inside an
    // element when text follows it (it rolls back to the instruction and
    // skips it again, for ever). Our files and feeds have instructions only
    // before the root element (the declaration, a style sheet).
    bool hasInstructionInsideElements (const char* text)
    {
        for (const char* tag = std::strchr (text, '<'); tag != nullptr; tag = std::strchr (tag + 1, '<'))
            if (tag[1] != '?' && tag[1] != '!')
                return std::strstr (tag, "<?") != nullptr;

        return false;
    }
}

bool OutsideText::isWellFormedUtf8 (const void* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return false;

    return juce::CharPointer_UTF8::isValidString (static_cast<const char*> (data), (int) size);
}

bool OutsideText::isWellFormedUtf8 (const juce::String& text)
{
    // Bytes up to the terminator: getNumBytesAsUTF8 decodes, and stops early
    // on the very sequences looked for here.
    const auto* raw = text.toRawUTF8();
    return isWellFormedUtf8 (raw, std::strlen (raw));
}

bool OutsideText::isSafeToParseAsXml (const juce::String& text)
{
    return isWellFormedUtf8 (text) && ! hasInstructionInsideElements (text.toRawUTF8());
}

std::unique_ptr<juce::XmlElement> OutsideText::parseXml (const juce::String& text)
{
    if (! isSafeToParseAsXml (text))
        return nullptr;

    return juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> OutsideText::parseXmlFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return nullptr;

    // As JUCE's own file reading has it: two bytes or fewer hold no document.
    if (bytes.getSize() <= 2)
        return nullptr;

    const auto* start = static_cast<const juce::uint8*> (bytes.getData());
    const bool utf16 = ((start[0] == 0xFF && start[1] == 0xFE) || (start[0] == 0xFE && start[1] == 0xFF));

    // UTF-16 is converted by JUCE into well-formed text; UTF-8 is taken as it is.
    if (! utf16 && ! isWellFormedUtf8 (bytes.getData(), bytes.getSize()))
        return nullptr;

    return parseXml (juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize()));
}
