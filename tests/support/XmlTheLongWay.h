#pragma once

#include "foundation/OutsideText.h"
#include "foundation/XmlDocumentEnd.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstring>

// What the folder monitor made of a file's bytes before library files were
// read straight into their trees: JUCE's string of the bytes, checked and
// parsed by OutsideText, then juce::ValueTree::fromXml; for the tests and
// the fuzzer that hold the straight reading to it.
namespace mivutest
{
    // With `libraryLimits`, a text past them (OutsideText's limits of a
    // library file) gives no tree and is not cut short: it is never parsed.
    inline juce::ValueTree treeTheLongWay (const juce::MemoryBlock& bytes, bool* cutShort = nullptr, bool libraryLimits = false)
    {
        bool cut = bytes.getSize() <= 2;
        juce::ValueTree tree;
        const auto* start = static_cast<const juce::uint8*> (bytes.getData());
        const bool utf16 = ! cut && ((start[0] == 0xFF && start[1] == 0xFE) || (start[0] == 0xFE && start[1] == 0xFF));
        const auto utf8 = cut || utf16 ? OutsideText::Utf8::wellFormed : OutsideText::utf8ShapeOf (bytes.getData(), bytes.getSize());

        // A last character whose sequence has not ended: still being written.
        if (utf8 == OutsideText::Utf8::cutShort)
            cut = true;

        if (! cut && utf8 == OutsideText::Utf8::wellFormed)
        {
            const auto text = juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize());

            const bool pastLimits = libraryLimits && OutsideText::libraryLimitPassed (text.toRawUTF8()).isNotEmpty();

            if (pastLimits)
                tree = {};
            else if (auto xml = OutsideText::parseXml (text))
                tree = juce::ValueTree::fromXml (*xml);
            else
                cut = XmlDocumentEnd::shapeOf (text.toRawUTF8()) == XmlDocumentEnd::Shape::cutShort
                      && OutsideText::nestingDepth (text.toRawUTF8()) <= OutsideText::maximumNestingDepth;
        }

        if (cutShort != nullptr)
            *cutShort = cut;

        return tree;
    }

    // Where two trees differ, down to the order of the properties and the
    // types of their values; empty when they do not.
    // Same type and value. Binary values are compared here: JUCE's own
    // comparison hands an empty block's null data to memcmp.
    inline bool sameValue (const juce::var& x, const juce::var& y)
    {
        if (x.isBinaryData() && y.isBinaryData())
        {
            const auto* first = x.getBinaryData();
            const auto* second = y.getBinaryData();
            return first->getSize() == second->getSize()
                   && (first->getSize() == 0 || std::memcmp (first->getData(), second->getData(), first->getSize()) == 0);
        }

        return x.equalsWithSameType (y);
    }

    inline juce::String treeDifference (const juce::ValueTree& a, const juce::ValueTree& b, const juce::String& path = "/")
    {
        if (a.isValid() != b.isValid())
            return path + ": one tree is invalid";

        if (! a.isValid())
            return {};

        const auto here = path + a.getType().toString();

        if (a.getType() != b.getType())
            return here + " against " + b.getType().toString();

        if (a.getNumProperties() != b.getNumProperties())
            return here + ": " + juce::String (a.getNumProperties()) + " properties against " + juce::String (b.getNumProperties());

        for (int i = 0; i < a.getNumProperties(); ++i)
        {
            const auto name = a.getPropertyName (i), other = b.getPropertyName (i);

            if (name != other || ! sameValue (a[name], b[other]))
                return here + ": property " + juce::String (i) + " " + name.toString() + "=\"" + a[name].toString()
                       + "\" against " + other.toString() + "=\"" + b[other].toString() + "\"";
        }

        if (a.getNumChildren() != b.getNumChildren())
            return here + ": " + juce::String (a.getNumChildren()) + " children against " + juce::String (b.getNumChildren());

        for (int i = 0; i < a.getNumChildren(); ++i)
            if (auto difference = treeDifference (a.getChild (i), b.getChild (i), here + "/" + juce::String (i) + "/"); difference.isNotEmpty())
                return difference;

        return {};
    }

    // Both readers of bytes against the long way, whether cut short too (the
    // tree's reader within the library limits); empty when they agree.
    inline juce::String readingDifference (const juce::MemoryBlock& bytes)
    {
        bool cutShortTheLongWay = false, cutShortWithinLimits = false;
        const auto expected = treeTheLongWay (bytes, &cutShortTheLongWay);
        const auto expectedWithinLimits = treeTheLongWay (bytes, &cutShortWithinLimits, true);

        bool cutShort = ! cutShortWithinLimits, cutShortAsXml = ! cutShortTheLongWay;
        const auto tree = OutsideText::parseTreeData (bytes, &cutShort);
        const auto xml = OutsideText::parseXmlData (bytes, &cutShortAsXml);

        if (auto difference = treeDifference (tree, expectedWithinLimits); difference.isNotEmpty())
            return difference;

        if (auto difference = treeDifference (xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree(), expected); difference.isNotEmpty())
            return difference + " (as XML)";

        if (cutShort != cutShortWithinLimits || cutShortAsXml != cutShortTheLongWay)
            return "told cut short: " + juce::String ((int) cutShort) + " and as XML " + juce::String ((int) cutShortAsXml)
                   + ", the long way " + juce::String ((int) cutShortWithinLimits) + " and as XML " + juce::String ((int) cutShortTheLongWay);

        return {};
    }
}
