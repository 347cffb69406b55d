#include "foundation/XmlTreeWriter.h"

#include <unordered_map>
#include <vector>

namespace
{
    // The characters JUCE's writer keeps as they are.
    bool isLegal (juce::juce_wchar c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || (c < 128 && std::strchr (" .,;:-()_+=?!$#@[]/|*%~{}'\\", (int) c) != nullptr && c != 0);
    }

    void writeEscaped (juce::MemoryOutputStream& out, const juce::String& text)
    {
        for (auto t = text.getCharPointer();;)
        {
            const auto c = t.getAndAdvance();

            if (c == 0)
                return;

            if (isLegal (c))
            {
                out.writeByte ((char) c);
                continue;
            }

            switch (c)
            {
                case '&': out << "&amp;"; break;
                case '"': out << "&quot;"; break;
                case '>': out << "&gt;"; break;
                case '<': out << "&lt;"; break;
                default:  out << "&#" << (int) c << ';'; break;
            }
        }
    }

    struct Attribute
    {
        juce::String name, value;
    };

    // The next element of the tree's binary form (juce::ValueTree's
    // writeToStream: the only way to its values by position, not by name):
    // its type and the attributes juce::NamedValueSet::copyToXmlAttributes
    // makes of its properties. Binary values get "base64:" names, and a name
    // met again (a binary "x" beside a text "base64:x") gives its value to
    // the first one. Returns the number of children that follow.
    int readElement (juce::MemoryInputStream& in, juce::String& type, std::vector<Attribute>& attributes,
                     const juce::String& leftOut)
    {
        type = in.readString();
        const auto count = juce::jmax (0, in.readCompressedInt());
        attributes.clear();
        attributes.reserve ((size_t) count);
        std::unordered_map<juce::String, size_t> seen;
        bool renamed = false;

        for (int i = 0; i < count; ++i)
        {
            Attribute attribute;
            attribute.name = in.readString();
            const auto value = juce::var::readFromStream (in);

            if (const auto* binary = value.getBinaryData())
            {
                attribute = { "base64:" + attribute.name, binary->toBase64Encoding() };
                renamed = true;
            }
            else
            {
                attribute.value = value.toString();
            }

            // Property names are unique; only a renamed one can meet another.
            if (renamed)
            {
                if (seen.empty())
                    for (size_t k = 0; k < attributes.size(); ++k)
                        seen.emplace (attributes[k].name, k);

                if (const auto found = seen.find (attribute.name); found != seen.end())
                {
                    attributes[found->second].value = attribute.value;
                    continue;
                }

                seen.emplace (attribute.name, attributes.size());
            }

            attributes.push_back (std::move (attribute));
        }

        if (leftOut.isNotEmpty())
        {
            for (auto it = attributes.begin(); it != attributes.end(); ++it)
            {
                if (it->name == leftOut)
                {
                    attributes.erase (it);
                    break;
                }
            }
        }

        return juce::jmax (0, in.readCompressedInt());
    }

    // Every element, without recursion: JUCE's writer indents each level by
    // two and wraps the attributes of a tag once a line passes 60.
    void writeElements (juce::MemoryOutputStream& out, juce::MemoryInputStream& in, const juce::String& leftOut)
    {
        constexpr int lineWrapLength = 60;
        const char* const newLine = "\r\n";

        struct Open { juce::String type; int indent; int childrenLeft; };
        std::vector<Open> open;
        std::vector<Attribute> attributes;
        juce::String type;

        for (int indent = 0;;)
        {
            const auto children = readElement (in, type, attributes, open.empty() ? leftOut : juce::String());

            out.writeRepeatedByte (' ', (size_t) indent);
            out.writeByte ('<');
            out << type;

            const auto attributeIndent = (size_t) (indent + type.length() + 1);
            int lineLength = 0;

            for (const auto& attribute : attributes)
            {
                if (lineLength > lineWrapLength)
                {
                    out << newLine;
                    out.writeRepeatedByte (' ', attributeIndent);
                    lineLength = 0;
                }

                const auto start = out.getPosition();
                out.writeByte (' ');
                out << attribute.name;
                out.write ("=\"", 2);
                writeEscaped (out, attribute.value);
                out.writeByte ('"');
                lineLength += (int) (out.getPosition() - start);
            }

            if (children > 0)
            {
                out.writeByte ('>');
                open.push_back ({ type, indent, children });
            }
            else
            {
                out.write ("/>", 2);
            }

            // Closed, the elements whose last child this was.
            while (! open.empty() && open.back().childrenLeft == 0)
            {
                out << newLine;
                out.writeRepeatedByte (' ', (size_t) open.back().indent);
                out.write ("</", 2);
                out << open.back().type;
                out.writeByte ('>');
                open.pop_back();
            }

            if (open.empty())
                return;

            --open.back().childrenLeft;
            indent = open.back().indent + 2;
            out << newLine;
        }
    }
}

juce::MemoryBlock XmlTreeWriter::write (const juce::ValueTree& tree, const juce::Identifier& leftOut)
{
    if (! tree.isValid())
        return {};

    juce::MemoryOutputStream binary;
    tree.writeToStream (binary);
    juce::MemoryInputStream in (binary.getData(), binary.getDataSize(), false);

    juce::MemoryOutputStream out (2048);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";
    writeElements (out, in, leftOut.isValid() ? leftOut.toString() : juce::String());
    out << "\r\n";
    return out.getMemoryBlock();
}
