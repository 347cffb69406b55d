#include "foundation/XmlTreeReader.h"

#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace
{
    // What JUCE skips as white space, as far as ASCII goes.
    bool isBlank (char c)
    {
        return c == ' ' || (c >= 9 && c <= 13);
    }

    // JUCE's characters of a name, as far as ASCII goes.
    bool isNameChar (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-' || c == ':' || c == '.';
    }

    bool isAscii (char c)
    {
        return (unsigned char) c < 0x80;
    }

    // For the caches: eight bytes at a time, then mixed.
    juce::uint32 hashOf (const char* start, size_t size)
    {
        auto hash = (juce::uint64) size * 0x9E3779B97F4A7C15ull;
        size_t i = 0;

        for (juce::uint64 word; i + 8 <= size; i += 8)
        {
            std::memcpy (&word, start + i, 8);
            hash = (hash ^ word) * 0xC2B2AE3D27D4EB4Full;
        }

        juce::uint64 tail = 0;

        for (size_t k = 0; i + k < size; ++k)
            tail |= (juce::uint64) (unsigned char) start[i + k] << (8 * k);

        // MurmurHash3's finaliser.
        hash ^= tail;
        hash = (hash ^ (hash >> 33)) * 0xFF51AFD7ED558CCDull;
        hash = (hash ^ (hash >> 33)) * 0xC4CEB9FE1A85EC53ull;
        return (juce::uint32) (hash ^ (hash >> 33));
    }

    // Names and short values met before, kept per thread in small tables
    // (two places per hash, a newcomer pushing out the older): the string
    // pool is asked once for each name, and a value such as "0" is one
    // shared text for every attribute that holds it. What they hand out
    // stays valid until the next look-up in the same table.
    class Cache
    {
    public:
        const juce::Identifier& name (const char* start, const char* end)
        {
            const auto size = (size_t) (end - start);
            auto* slot = find (names, start, size, [] (const NameSlot& s) { return s.id.getCharPointer().getAddress(); });

            if (slot == nullptr)
            {
                slot = makeRoom (names, start, size);
                *slot = { size, { juce::String::CharPointerType (start), juce::String::CharPointerType (end) } };
            }

            return slot->id;
        }

        // Null when the value is too long to be kept.
        const juce::var* value (const char* start, const char* end)
        {
            const auto size = (size_t) (end - start);

            if (size == 0)
                return &emptyText;

            if (size > shortValue)
                return nullptr;

            auto* slot = find (values, start, size, [] (const ValueSlot& s) { return s.text.toRawUTF8(); });

            if (slot == nullptr)
            {
                slot = makeRoom (values, start, size);
                juce::String text { juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (end) };
                *slot = { size, text, juce::var (text) };
            }

            return &slot->value;
        }

    private:
        static constexpr size_t numNames = 4096, numValues = 8192, shortValue = 64;

        struct NameSlot { size_t size = 0; juce::Identifier id; };
        struct ValueSlot { size_t size = 0; juce::String text; juce::var value; };

        template <typename Slot, typename TextOf>
        static Slot* find (std::vector<Slot>& table, const char* start, size_t size, TextOf textOf)
        {
            const auto first = (hashOf (start, size) & (table.size() - 1)) & ~(size_t) 1;

            for (auto i = first; i < first + 2; ++i)
                if (table[i].size == size && std::memcmp (textOf (table[i]), start, size) == 0)
                    return &table[i];

            return nullptr;
        }

        template <typename Slot>
        static Slot* makeRoom (std::vector<Slot>& table, const char* start, size_t size)
        {
            const auto first = (hashOf (start, size) & (table.size() - 1)) & ~(size_t) 1;
            table[first + 1] = std::move (table[first]);
            return &table[first];
        }

        const juce::var emptyText { juce::String() };
        std::vector<NameSlot> names = std::vector<NameSlot> (numNames);
        std::vector<ValueSlot> values = std::vector<ValueSlot> (numValues);
    };

    void skipBlanks (const char*& p)
    {
        while (isBlank (*p))
            ++p;
    }

    // Blanks and comments between tags, and before the root the processing
    // instructions (the declaration), as JUCE skips them. False at the end
    // of the text, at an unclosed comment and at an instruction inside the
    // elements: none of that is plain.
    bool skipBetweenTags (const char*& p, bool beforeRoot)
    {
        for (;;)
        {
            skipBlanks (p);

            if (p[0] == '<' && p[1] == '!' && p[2] == '-' && p[3] == '-')
            {
                const char* close = std::strstr (p + 4, "-->");

                if (close == nullptr)
                    return false;

                p = close + 3;
                continue;
            }

            if (p[0] == '<' && p[1] == '?')
            {
                const char* close = beforeRoot ? std::strstr (p + 2, "?>") : nullptr;

                if (close == nullptr)
                    return false;

                p = close + 2;
                continue;
            }

            return *p != 0;
        }
    }

    char asciiLower (char c)
    {
        return c >= 'A' && c <= 'Z' ? (char) (c + 'a' - 'A') : c;
    }

    // The named references, matched as JUCE matches them (case ignored), at
    // the '&'; 0 for any other.
    char namedReference (const char*& p)
    {
        struct Reference { const char* name; size_t length; char character; };
        static constexpr Reference references[] = {
            { "amp;", 4, '&' }, { "quot;", 5, '"' }, { "apos;", 5, '\'' }, { "lt;", 3, '<' }, { "gt;", 3, '>' }
        };

        for (const auto& reference : references)
        {
            size_t i = 0;

            while (i < reference.length && asciiLower (p[1 + i]) == reference.name[i])
                ++i;

            if (i == reference.length)
            {
                p += 1 + reference.length;
                return reference.character;
            }
        }

        return 0;
    }

    // A decimal or hexadecimal character reference, at the '&', appended as
    // UTF-8. Only the plain form: a few digits, the ';', a code point that
    // is a character (JUCE reads other forms in ways of its own).
    bool numericReference (const char*& p, std::string& text)
    {
        if (p[1] != '#')
            return false;

        const bool hex = p[2] == 'x' || p[2] == 'X';
        const char* q = p + (hex ? 3 : 2);
        juce::uint32 code = 0;
        int digits = 0;

        for (;; ++q, ++digits)
        {
            const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *q)
                                   : (*q >= '0' && *q <= '9' ? *q - '0' : -1);

            if (digit < 0 || digits == (hex ? 6 : 7))
                break;

            code = code * (hex ? 16u : 10u) + (juce::uint32) digit;
        }

        if (digits == 0 || *q != ';' || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;

        char encoded[4];
        const auto size = juce::CharPointer_UTF8::getBytesRequiredFor ((juce::juce_wchar) code);
        juce::CharPointer_UTF8 (encoded).write ((juce::juce_wchar) code);
        text.append (encoded, size);
        p = q + 1;
        return true;
    }

    // An attribute's value, from just past its opening quote to past its
    // closing one: the cache's, or else made in `made`. Null when it is not
    // plain.
    const juce::var* readValue (const char*& p, char quote, Cache& cache, juce::var& made)
    {
        const char stops[] = { quote, '&', 0 };
        const char* q = p + std::strcspn (p, stops);

        if (*q == quote)
        {
            const auto* cached = cache.value (p, q);

            if (cached == nullptr)
                made = juce::String (juce::CharPointer_UTF8 (p), juce::CharPointer_UTF8 (q));

            p = q + 1;
            return cached != nullptr ? cached : &made;
        }

        std::string text (p, q);

        while (*q != quote)
        {
            if (*q == 0)
                return nullptr;

            if (*q == '&')
            {
                if (const auto character = namedReference (q); character != 0)
                    text += character;
                else if (! numericReference (q, text))
                    return nullptr;
            }
            else
            {
                text += *q++;
            }
        }

        made = juce::String::fromUTF8 (text.data(), (int) text.size());
        p = q + 1;
        return &made;
    }

    // Past this many attributes an element is not set up one property at a
    // time: each setting searches those already set.
    constexpr int fewAttributes = 64;

    // An element of many attributes, its start tag at `tag`: JUCE's parser
    // reads the tag alone into an XmlElement, and juce::ValueTree::fromXml
    // takes its attributes in one pass; what the long way makes of it, as
    // long as no name is written twice. Moves `p` past the tag. Invalid when
    // the tag is not that.
    juce::ValueTree readManyAttributes (const char* tag, const char*& p, bool& hasContent)
    {
        const char* q = tag + 1;

        for (;;)
        {
            q += std::strcspn (q, "\"'>");

            if (*q != '"' && *q != '\'')
                break;

            q = std::strchr (q + 1, *q);

            if (q == nullptr)
                return {};

            ++q;
        }

        if (*q != '>')
            return {};

        hasContent = q[-1] != '/';
        const auto text = juce::String (juce::CharPointer_UTF8 (tag), juce::CharPointer_UTF8 (hasContent ? q : q - 1)) + "/>";
        const auto xml = juce::parseXML (text);

        if (xml == nullptr)
            return {};

        auto element = juce::ValueTree::fromXml (*xml);
        std::unordered_set<const void*> names;
        names.reserve ((size_t) element.getNumProperties());

        // A "base64:" name comes back without its prefix: taken for written
        // twice, it leaves the document to the long way too.
        for (int i = 0; i < element.getNumProperties(); ++i)
            if (! names.insert (element.getPropertyName (i).getCharPointer().getAddress()).second)
                return {};

        p = q + 1;
        return element;
    }
}

bool XmlTreeReader::read (const char* text, juce::ValueTree& tree)
{
    thread_local Cache cache;

    const char* p = text;

    if (! skipBetweenTags (p, true) || *p != '<')
        return false;

    std::vector<juce::ValueTree> open;

    for (;;)
    {
        // A start tag.
        const char* tag = p;
        const char* nameStart = ++p;

        while (isNameChar (*p))
            ++p;

        if (p == nameStart || ! isAscii (*p))
            return false;

        juce::ValueTree element (cache.name (nameStart, p));
        bool hasContent = false;

        for (int attributes = 0;; ++attributes)
        {
            if (attributes == fewAttributes)
            {
                element = readManyAttributes (tag, p, hasContent);

                if (! element.isValid())
                    return false;

                break;
            }

            skipBlanks (p);

            if (p[0] == '/' && p[1] == '>')
            {
                p += 2;
                break;
            }

            if (p[0] == '>')
            {
                ++p;
                hasContent = true;
                break;
            }

            const char* attributeStart = p;

            while (isNameChar (*p))
                ++p;

            if (p == attributeStart || ! isAscii (*p))
                return false;

            // JUCE turns these into binary data.
            if (std::string_view (attributeStart, (size_t) (p - attributeStart)).substr (0, 7) == "base64:")
                return false;

            // Written twice: the long way keeps the first.
            const auto& name = cache.name (attributeStart, p);

            if (element.hasProperty (name))
                return false;

            skipBlanks (p);

            if (*p++ != '=')
                return false;

            skipBlanks (p);
            const char quote = *p++;

            if (quote != '"' && quote != '\'')
                return false;

            juce::var made;
            const auto* value = readValue (p, quote, cache, made);

            if (value == nullptr)
                return false;

            element.setProperty (name, *value, nullptr);
        }

        if (! open.empty())
            open.back().appendChild (element, nullptr);

        if (hasContent)
            open.push_back (element);
        else if (open.empty())
        {
            tree = element;
            return true;
        }

        // On to the next start tag, closing elements on the way.
        for (;;)
        {
            if (! skipBetweenTags (p, false) || p[0] != '<' || p[1] == '!')
                return false;

            if (p[1] != '/')
                break;

            // JUCE closes the element at the next '>', whatever the tag says.
            const char* close = std::strchr (p, '>');

            if (close == nullptr)
                return false;

            p = close + 1;
            auto closed = open.back();
            open.pop_back();

            if (open.empty())
            {
                tree = closed;
                return true;
            }
        }
    }
}
