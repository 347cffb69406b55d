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

namespace
{
    // Steps from tag to tag as JUCE's parser does: comments, character data
    // and declarations open no element, a quoted attribute value may hold
    // '>' or "/>", and an element written "<a/>" closes itself. Every start
    // tag, also one the text ends inside, goes to onStartTag with its count
    // of quoted texts (JUCE takes no other kind of attribute value), the
    // depth after it and whether it opened an element; false stops the walk.
    template <typename OnStartTag>
    void walkTags (const char* text, OnStartTag&& onStartTag)
    {
        int depth = 0;

        const auto skipPast = [] (const char* from, const char* end) -> const char*
        {
            const char* found = std::strstr (from, end);
            return found != nullptr ? found + std::strlen (end) : nullptr;
        };

        for (const char* p = text; p != nullptr && (p = std::strchr (p, '<')) != nullptr;)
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
                int attributes = 0;
                const char* q = p + 1;

                for (;;)
                {
                    q += std::strcspn (q, "\"'>");

                    if (*q != '"' && *q != '\'')
                        break;

                    ++attributes;
                    const char* close = std::strchr (q + 1, *q);
                    q = close != nullptr ? close + 1 : q + std::strlen (q);
                }

                const bool ended = *q != 0;
                const bool opens = ended && q[-1] != '/';

                if (opens)
                    ++depth;

                if (! onStartTag (attributes, depth, opens) || ! ended)
                    return;

                p = q + 1;
            }
        }
    }
}

int OutsideText::nestingDepth (const char* text, int limit)
{
    int deepest = 0;

    walkTags (text, [&] (int, int depth, bool opens)
    {
        if (opens)
            deepest = juce::jmax (deepest, depth);

        return deepest <= limit;
    });

    return juce::jmin (deepest, limit + 1);
}

juce::String OutsideText::libraryLimitPassed (const char* text)
{
    long elements = 0;
    juce::String passed;

    walkTags (text, [&] (int attributes, int depth, bool opens)
    {
        if (++elements > maximumElements)
            passed = "more than " + juce::String (maximumElements) + " elements";
        else if (attributes > maximumAttributesPerElement)
            passed = "more than " + juce::String (maximumAttributesPerElement) + " attributes in one element";
        else if (opens && depth > maximumNestingDepth)
            passed = "elements nested more than " + juce::String (maximumNestingDepth) + " deep";

        return passed.isEmpty();
    });

    return passed;
}

OutsideText::Utf8 OutsideText::utf8ShapeOf (const void* data, size_t size)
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
            return Utf8::wellFormed;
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
        else                                   return Utf8::malformed;

        // The bytes there are, checked; a sequence whose rest has not come
        // yet ends a text that is still being written.
        const auto present = juce::jmin (extra, size - i - 1);

        if (present > 0 && (bytes[i + 1] < low || bytes[i + 1] > high))
            return Utf8::malformed;
        for (size_t k = 2; k <= present; ++k)
            if ((bytes[i + k] & 0xC0) != 0x80)
                return Utf8::malformed;

        if (present < extra)
            return Utf8::cutShort;

        i += extra + 1;
    }

    return Utf8::wellFormed;
}

bool OutsideText::isWellFormedUtf8 (const void* data, size_t size)
{
    return utf8ShapeOf (data, size) == Utf8::wellFormed;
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
        // runs on every element of every library file read; the element's
        // list is walked once (a look-up by index walks it from the start).
        juce::NamedValueSet attributes;
        attributes.setFromXmlAttributes (element);
        std::unordered_set<const void*> names;
        names.reserve ((size_t) attributes.size());
        bool repeated = false;

        // A "base64:" name comes back without its prefix, so at worst an
        // element with one is rebuilt below for nothing.
        for (int i = 0; i < attributes.size() && ! repeated; ++i)
            repeated = ! names.insert (attributes.getName (i).getCharPointer().getAddress()).second;

        if (repeated)
        {
            std::vector<std::pair<juce::String, juce::String>> kept;
            std::unordered_set<juce::String> seen;
            const int count = element.getNumAttributes();

            for (int i = 0; i < count; ++i)
            {
                const auto name = element.getAttributeName (i);
                if (seen.insert (name).second)
                    kept.emplace_back (name, element.getAttributeValue (i));
            }

            element.removeAllAttributes();
            for (const auto& [name, value] : kept)
                element.setAttribute (name, value);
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

        // Text that stays where it is, zero-terminated, while this is used.
        void pointAt (const char* start) { raw = start; }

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

    // Bytes to read as a document: the block's, or, where they are followed
    // by a zero byte, read in place.
    struct Bytes
    {
        const char* data;
        size_t size;
        bool terminated;
    };

    // What the readers of bytes share: the bytes as text, and whether
    // parseXml would hand that text to the parser. With `limitPassed`, a
    // text past the library limits is refused and the limit named there.
    Verdict textOfBytes (const Bytes& bytes, DocumentText& text, bool* cutShort, juce::String* limitPassed = nullptr)
    {
        if (cutShort != nullptr)
            *cutShort = false;

        // As JUCE's own file reading has it: two bytes or fewer hold no
        // document (yet).
        if (bytes.size <= 2)
        {
            if (cutShort != nullptr)
                *cutShort = true;

            return Verdict::noText;
        }

        const auto* start = reinterpret_cast<const juce::uint8*> (bytes.data);
        const bool utf16 = ((start[0] == 0xFF && start[1] == 0xFE) || (start[0] == 0xFE && start[1] == 0xFF));

        // UTF-16 is converted by JUCE into well-formed text; UTF-8 is taken as it is.
        if (utf16)
        {
            text.takeString (juce::String::createStringFromData (bytes.data, (int) bytes.size));
        }
        else
        {
            // A text that ends inside a character is one still being written,
            // as one that ends inside a tag is.
            if (const auto shape = OutsideText::utf8ShapeOf (bytes.data, bytes.size); shape != OutsideText::Utf8::wellFormed)
            {
                if (cutShort != nullptr)
                    *cutShort = shape == OutsideText::Utf8::cutShort;

                return Verdict::noText;
            }

            const size_t mark = start[0] == 0xEF && start[1] == 0xBB && start[2] == 0xBF ? 3 : 0;

            if (bytes.terminated)
                text.pointAt (bytes.data + mark);
            else
                text.takeBytes (bytes.data + mark, bytes.size - mark);
        }

        // Text that is the well-formed bytes themselves needs no second look.
        const auto* raw = text.get();

        if (limitPassed != nullptr)
        {
            *limitPassed = OutsideText::libraryLimitPassed (raw);

            if (limitPassed->isNotEmpty())
                return Verdict::noText;
        }

        const bool safe = (! text.madeByJuce() || OutsideText::isWellFormedUtf8 (text.asString())) && isSafeWellFormedXml (raw);
        return safe && XmlDocumentEnd::shapeOf (raw) == XmlDocumentEnd::Shape::whole ? Verdict::parse : Verdict::refused;
    }

    Bytes bytesOf (const juce::MemoryBlock& block)
    {
        return { static_cast<const char*> (block.getData()), block.getSize(), false };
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
    const auto verdict = textOfBytes (bytesOf (bytes), text, cutShort);

    if (verdict == Verdict::noText)
        return nullptr;

    auto xml = verdict == Verdict::parse ? parseCheckedXml (text.asString()) : nullptr;

    if (xml == nullptr)
        tellWhetherCutShort (text.get(), cutShort);

    return xml;
}

namespace
{
    juce::ValueTree treeOfBytes (const Bytes& bytes, bool* cutShort, juce::String* limitPassed)
    {
        DocumentText text;
        juce::String limit;
        const auto verdict = textOfBytes (bytes, text, cutShort, &limit);

        if (limitPassed != nullptr)
            *limitPassed = limit;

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
}

juce::ValueTree OutsideText::parseTreeData (const juce::MemoryBlock& bytes, bool* cutShort, juce::String* limitPassed)
{
    return treeOfBytes (bytesOf (bytes), cutShort, limitPassed);
}

juce::ValueTree OutsideText::parseTreeText (const char* bytes, size_t size, bool* cutShort, juce::String* limitPassed)
{
    jassert (bytes[size] == 0);
    return treeOfBytes ({ bytes, size, true }, cutShort, limitPassed);
}
