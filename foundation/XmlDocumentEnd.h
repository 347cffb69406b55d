#pragma once

// Where an XML text's root element ends. JUCE's parser takes an unfinished
// end tag ("</Patt") at the end of the text for the end of the document and
// ignores whatever follows the root, so a file still being written, or one
// with something glued after its root, would read as a shorter document.
class XmlDocumentEnd
{
public:
    enum class Shape
    {
        whole,        // one root element, closed, and only white space after it
        cutShort,     // the text ends before its root element (or a tag in it) is closed, or before it begins
        malformed     // text before or after the root, or end tags that close nothing
    };

    // `text` is zero-terminated UTF-8.
    static Shape shapeOf (const char* text);

private:
    XmlDocumentEnd() = delete;
};
