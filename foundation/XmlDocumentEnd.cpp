#include "foundation/XmlDocumentEnd.h"

#include <cstring>

namespace
{
    bool isBlank (char c)
    {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n';
    }

    bool onlyBlanksFrom (const char* p)
    {
        for (; *p != 0; ++p)
            if (! isBlank (*p))
                return false;

        return true;
    }

    const char* const strayBracket = "<";

    // The '>' that ends the tag opened at `p`, past quoted attribute values;
    // null when the text ends first, strayBracket for a '<' inside the tag.
    const char* endOfTag (const char* p)
    {
        for (++p;; ++p)
        {
            p += std::strcspn (p, "<>\"'");

            if (*p == 0)
                return nullptr;

            if (*p == '>')
                return p;

            if (*p == '<')
                return strayBracket;

            p = std::strchr (p + 1, *p);

            if (p == nullptr)
                return nullptr;
        }
    }

    // The '>' that ends a declaration such as a document type, past its
    // quoted texts and bracketed internal subset.
    const char* endOfDeclaration (const char* p)
    {
        int brackets = 0;

        for (p += 2; *p != 0; ++p)
        {
            if (*p == '"' || *p == '\'')
            {
                p = std::strchr (p + 1, *p);

                if (p == nullptr)
                    return nullptr;
            }
            else if (*p == '[')
                ++brackets;
            else if (*p == ']')
                --brackets;
            else if (*p == '>' && brackets <= 0)
                return p;
        }

        return nullptr;
    }
}

XmlDocumentEnd::Shape XmlDocumentEnd::shapeOf (const char* text)
{
    using S = Shape;
    bool rootSeen = false;
    long depth = 0;

    for (const char* p = text; *p != 0;)
    {
        if (*p != '<')
        {
            if (depth == 0 && ! isBlank (*p))
                return S::malformed;

            // Inside the root only the next tag matters.
            if (depth > 0 && (p = std::strchr (p, '<')) == nullptr)
                break;

            if (depth == 0)
                ++p;

            continue;
        }

        const bool outside = depth == 0;

        if ((p[1] == '!' || p[1] == '?')
            && (std::strncmp (p, "<!--", 4) == 0 || std::strncmp (p, "<?", 2) == 0 || std::strncmp (p, "<![CDATA[", 9) == 0))
        {
            const char* close = p[1] == '?' ? "?>" : (p[2] == '-' ? "-->" : "]]>");
            const char* end = std::strstr (p + 2, close);

            if (end == nullptr)
                return S::cutShort;

            if (outside && rootSeen)
                return S::malformed;

            p = end + std::strlen (close);
            continue;
        }

        if (p[1] == '!')
        {
            const char* end = endOfDeclaration (p);

            if (end == nullptr)
                return S::cutShort;

            p = end + 1;
            continue;
        }

        const char* end = endOfTag (p);

        if (end == nullptr)
            return S::cutShort;

        if (end == strayBracket)
            return S::malformed;

        if (p[1] == '/')
        {
            if (--depth < 0)
                return S::malformed;

            if (depth == 0)
                return onlyBlanksFrom (end + 1) ? S::whole : S::malformed;

            p = end + 1;
            continue;
        }

        if (outside && rootSeen)
            return S::malformed;

        rootSeen = true;

        if (end[-1] == '/')
        {
            if (outside)
                return onlyBlanksFrom (end + 1) ? S::whole : S::malformed;
        }
        else
        {
            ++depth;
        }

        p = end + 1;
    }

    // Nothing but a prolog, or nothing at all, is a document not yet written.
    return S::cutShort;
}
