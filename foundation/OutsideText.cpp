#include "foundation/OutsideText.h"

#include "foundation/XmlDocumentEnd.h"
#include "foundation/XmlTreeReader.h"

#include <cstring>
#include <unordered_set>
#include <vector>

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
        if (p[1] == '!' && std::strncmp (p, "<!--", 4) == 0)
            p = skipPast (p + 4, "-->");
        else if (p[1] == '!' && std::strncmp (p, "<![CDATA[", 9) == 0)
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
            // The '>' that ends the tag, past quoted values.
            const char* q = p + 1;
            for (;;)
            {
                q += std::strcspn (q, "\"'>");

                if (*q != '"' && *q != '\'')
                    break;

                const char* close = std::strchr (q + 1, *q);
                q = close != nullptr ? close + 1 : q + std::strlen (q);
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
        // Runs of ASCII (no high bit, no zero byte) eight bytes at a time.
        for (juce::uint64 word; i + 8 <= size; i += 8)
        {
            std::memcpy (&word, bytes + i, 8);

            constexpr juce::uint64 highBits = 0x8080808080808080ull, ones = 0x0101010101010101ull;
            const auto nonAscii = word & highBits;
            const auto zeroByte = (word - ones) & ~word & highBits;

            if ((nonAscii | zeroByte) != 0)
                break;
        }

        if (i >= size)
            break;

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

namespace
{
    // The checks of isSafeToParseAsXml that come after the one of the bytes.
    bool isSafeWellFormedXml (const char* text)
    {
        return OutsideText::nestingDepth (text) <= OutsideText::maximumNestingDepth
            && ! hasInstructionInsideElements (text) && ! hasHexReferenceAtTheEnd (text);
    }
}

bool OutsideText::isSafeToParseAsXml (const juce::String& text)
{
    return isWellFormedUtf8 (text) && isSafeWellFormedXml (text.toRawUTF8());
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

namespace
{
    std::unique_ptr<juce::XmlElement> parseCheckedXml (const juce::String& text)
    {
        auto xml = juce::parseXML (text);
        if (xml != nullptr)
            dropRepeatedAttributes (*xml);

        return xml;
    }

    enum class Verdict { noText, refused, parse };

    // A document's text as JUCE would make it of the file's bytes. Most
    // files are well-formed UTF-8, whose text is their bytes (after a mark,
    // up to a zero byte): those are copied into a buffer the thread keeps
    // rather than made into a string of their own (one text at a time on a
    // thread).
    class DocumentText
    {
    public:
        ~DocumentText()
        {
            // A huge file leaves no huge buffer behind.
            if (buffer().capacity() > (1u << 20))
                std::vector<char>().swap (buffer());
        }

        void takeBytes (const char* start, size_t size)
        {
            auto& kept = buffer();
            kept.reserve (size + 1);
            kept.assign (start, start + size);
            kept.push_back (0);
            raw = kept.data();
        }

        void takeString (juce::String text)
        {
            string = std::move (text);
            raw = string.toRawUTF8();
            isString = true;
        }

        const char* get() const { return raw; }
        juce::String asString() const { return isString ? string : juce::String::fromUTF8 (raw); }
        bool madeByJuce() const { return isString; }

    private:
        static std::vector<char>& buffer()
        {
            thread_local std::vector<char> kept;
            return kept;
        }

        juce::String string;
        const char* raw = "";
        bool isString = false;
    };

    // What the readers of bytes share: the bytes as text, and whether
    // parseXml would hand that text to the parser.
    Verdict textOfBytes (const juce::MemoryBlock& bytes, DocumentText& text, bool* cutShort)
    {
        if (cutShort != nullptr)
            *cutShort = false;

        // As JUCE's own file reading has it: two bytes or fewer hold no
        // document (yet).
        if (bytes.getSize() <= 2)
        {
            if (cutShort != nullptr)
                *cutShort = true;

            return Verdict::noText;
        }

        const auto* start = static_cast<const juce::uint8*> (bytes.getData());
        const bool utf16 = ((start[0] == 0xFF && start[1] == 0xFE) || (start[0] == 0xFE && start[1] == 0xFF));

        // UTF-16 is converted by JUCE into well-formed text; UTF-8 is taken as it is.
        if (utf16)
        {
            text.takeString (juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize()));
        }
        else
        {
            if (! OutsideText::isWellFormedUtf8 (bytes.getData(), bytes.getSize()))
                return Verdict::noText;

            const bool marked = start[0] == 0xEF && start[1] == 0xBB && start[2] == 0xBF;
            text.takeBytes (reinterpret_cast<const char*> (start) + (marked ? 3 : 0), bytes.getSize() - (marked ? 3 : 0));
        }

        // Text that is the well-formed bytes themselves needs no second look.
        const auto* raw = text.get();
        const bool safe = (! text.madeByJuce() || OutsideText::isWellFormedUtf8 (text.asString())) && isSafeWellFormedXml (raw);
        return safe && XmlDocumentEnd::shapeOf (raw) == XmlDocumentEnd::Shape::whole ? Verdict::parse : Verdict::refused;
    }

    void tellWhetherCutShort (const char* text, bool* cutShort)
    {
        if (cutShort != nullptr)
            *cutShort = XmlDocumentEnd::shapeOf (text) == XmlDocumentEnd::Shape::cutShort
                        && OutsideText::nestingDepth (text) <= OutsideText::maximumNestingDepth;
    }
}

std::unique_ptr<juce::XmlElement> OutsideText::parseXml (const juce::String& text)
{
    if (! isSafeToParseAsXml (text) || XmlDocumentEnd::shapeOf (text.toRawUTF8()) != XmlDocumentEnd::Shape::whole)
        return nullptr;

    return parseCheckedXml (text);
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
    DocumentText text;
    const auto verdict = textOfBytes (bytes, text, cutShort);

    if (verdict == Verdict::noText)
        return nullptr;

    auto xml = verdict == Verdict::parse ? parseCheckedXml (text.asString()) : nullptr;

    if (xml == nullptr)
        tellWhetherCutShort (text.get(), cutShort);

    return xml;
}

juce::ValueTree OutsideText::parseTreeData (const juce::MemoryBlock& bytes, bool* cutShort)
{
    DocumentText text;
    const auto verdict = textOfBytes (bytes, text, cutShort);

    if (verdict == Verdict::noText)
        return {};

    juce::ValueTree tree;

    // Plain documents go straight into the tree; the rest the long way.
    if (verdict == Verdict::parse && ! XmlTreeReader::read (text.get(), tree))
        if (auto xml = parseCheckedXml (text.asString()))
            tree = juce::ValueTree::fromXml (*xml);

    if (! tree.isValid())
        tellWhetherCutShort (text.get(), cutShort);

    return tree;
}
