#include "foundation/OutsideText.h"

#include "foundation/XmlDocumentEnd.h"

#include <cstring>
#include <unordered_set>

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

    // On a hexadecimal character reference that ends with no ";", JUCE's
    // parser steps over the character that stopped it; when that is the end
    // of the text it reads on past the buffer.
    bool hasHexReferenceAtTheEnd (const char* text)
    {
        for (const char* ref = std::strstr (text, "&#"); ref != nullptr; ref = std::strstr (ref + 2, "&#"))
        {
            if (ref[2] != 'x' && ref[2] != 'X')
                continue;

            const char* p = ref + 3;
            for (int digits = 0; digits <= 8 && juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p) >= 0; ++digits)
                ++p;

            if (*p == 0)
                return true;
        }

        return false;
    }
}

int OutsideText::nestingDepth (const char* text, int limit)
{
    // Steps from tag to tag as JUCE's parser does: comments, character data
    // and declarations open no element, a quoted attribute value may hold
    // '>' or "/>", and an element written "<a/>" closes itself.
    int depth = 0, deepest = 0;
    const char* p = text;

    const auto skipPast = [] (const char* from, const char* end) -> const char*
    {
        const char* found = std::strstr (from, end);
        return found != nullptr ? found + std::strlen (end) : nullptr;
    };

    while (p != nullptr && (p = std::strchr (p, '<')) != nullptr)
    {
        if (std::strncmp (p, "<!--", 4) == 0)
            p = skipPast (p + 4, "-->");
        else if (std::strncmp (p, "<![CDATA[", 9) == 0)
            p = skipPast (p + 9, "]]>");
        else if (p[1] == '?')
            p = skipPast (p + 2, "?>");
        else if (p[1] == '!')
            p = skipPast (p + 2, ">");
        else if (p[1] == '/')
        {
            depth = juce::jmax (0, depth - 1);
            p = skipPast (p + 2, ">");
        }
        else
        {
            const char* q = p + 1;
            for (char quote = 0; *q != 0 && (quote != 0 || *q != '>'); ++q)
            {
                if (quote != 0)
                    quote = (*q == quote) ? 0 : quote;
                else if (*q == '"' || *q == '\'')
                    quote = *q;
            }

            if (*q == 0)
                break;

            if (q[-1] != '/' && (deepest = juce::jmax (deepest, ++depth)) > limit)
                return limit + 1;

            p = q + 1;
        }
    }

    return deepest;
}

bool OutsideText::isWellFormedUtf8 (const void* data, size_t size)
{
    // The strict form: no overlong sequences, surrogates or code points past
    // U+10FFFF either, which JUCE decodes in ways its writer does not give back.
    const auto* bytes = static_cast<const juce::uint8*> (data);

    for (size_t i = 0; i < size;)
    {
        const auto lead = bytes[i];
        if (lead == 0)
            return true;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra = 0;
        juce::uint8 low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF)      extra = 1;
        else if (lead == 0xE0)                 { extra = 2; low = 0xA0; }
        else if (lead == 0xED)                 { extra = 2; high = 0x9F; }
        else if (lead >= 0xE1 && lead <= 0xEF) extra = 2;
        else if (lead == 0xF0)                 { extra = 3; low = 0x90; }
        else if (lead >= 0xF1 && lead <= 0xF3) extra = 3;
        else if (lead == 0xF4)                 { extra = 3; high = 0x8F; }
        else                                   return false;

        if (size - i <= extra || bytes[i + 1] < low || bytes[i + 1] > high)
            return false;
        for (size_t k = 2; k <= extra; ++k)
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;

        i += extra + 1;
    }

    return true;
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
    return isWellFormedUtf8 (text) && nestingDepth (text.toRawUTF8()) <= maximumNestingDepth
        && ! hasInstructionInsideElements (text.toRawUTF8()) && ! hasHexReferenceAtTheEnd (text.toRawUTF8());
}

namespace
{
    // JUCE keeps an attribute written twice as two properties of one name,
    // which a tree then saves and reads back as something else. The first
    // stays: it is the one JUCE's own look-ups return.
    void dropRepeatedAttributes (juce::XmlElement& element)
    {
        // Attribute names are pooled strings: one text, one address. This
        // runs on every element of every library file read.
        const int count = element.getNumAttributes();
        std::unordered_set<const void*> names;
        names.reserve ((size_t) count);
        bool repeated = false;

        for (int i = 0; i < count && ! repeated; ++i)
            repeated = ! names.insert (element.getAttributeName (i).getCharPointer().getAddress()).second;

        if (repeated)
        {
            juce::StringPairArray kept;
            juce::StringArray order;

            for (int i = 0; i < element.getNumAttributes(); ++i)
            {
                const auto name = element.getAttributeName (i);
                if (order.contains (name))
                    continue;
                order.add (name);
                kept.set (name, element.getAttributeValue (i));
            }

            element.removeAllAttributes();
            for (const auto& name : order)
                element.setAttribute (name, kept[name]);
        }

        for (auto* child : element.getChildIterator())
            dropRepeatedAttributes (*child);
    }
}

std::unique_ptr<juce::XmlElement> OutsideText::parseXml (const juce::String& text)
{
    if (! isSafeToParseAsXml (text) || XmlDocumentEnd::shapeOf (text.toRawUTF8()) != XmlDocumentEnd::Shape::whole)
        return nullptr;

    auto xml = juce::parseXML (text);
    if (xml != nullptr)
        dropRepeatedAttributes (*xml);

    return xml;
}

std::unique_ptr<juce::XmlElement> OutsideText::parseXmlFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return nullptr;

    return parseXmlData (bytes);
}

std::unique_ptr<juce::XmlElement> OutsideText::parseXmlData (const juce::MemoryBlock& bytes, bool* cutShort)
{
    if (cutShort != nullptr)
        *cutShort = false;

    // As JUCE's own file reading has it: two bytes or fewer hold no document
    // (yet).
    if (bytes.getSize() <= 2)
    {
        if (cutShort != nullptr)
            *cutShort = true;

        return nullptr;
    }

    const auto* start = static_cast<const juce::uint8*> (bytes.getData());
    const bool utf16 = ((start[0] == 0xFF && start[1] == 0xFE) || (start[0] == 0xFE && start[1] == 0xFF));

    // UTF-16 is converted by JUCE into well-formed text; UTF-8 is taken as it is.
    if (! utf16 && ! isWellFormedUtf8 (bytes.getData(), bytes.getSize()))
        return nullptr;

    const auto text = juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize());
    auto xml = parseXml (text);

    if (xml == nullptr && cutShort != nullptr)
        *cutShort = XmlDocumentEnd::shapeOf (text.toRawUTF8()) == XmlDocumentEnd::Shape::cutShort
                    && nestingDepth (text.toRawUTF8()) <= maximumNestingDepth;

    return xml;
}
