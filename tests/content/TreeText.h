#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Small views of trees for readable test expectations.
namespace treetext
{
    // "name=value" for each property, in the tree's order, joined by " | ".
    inline juce::String properties (const juce::ValueTree& tree)
    {
        juce::StringArray parts;
        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto id = tree.getPropertyName (i);
            parts.add (id.toString() + "=" + tree[id].toString());
        }
        return parts.joinIntoString (" | ");
    }

    // The tree as a file holds it: written as XML and parsed back, so that
    // every value is text.
    inline juce::ValueTree throughXml (const juce::ValueTree& tree)
    {
        const auto xml = juce::parseXML (tree.toXmlString());
        return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
    }
}
