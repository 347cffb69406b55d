#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <string>
#include <vector>

// Records every change a tree's listeners hear, as "Type.property" for
// property changes and "+Type" / "-Type" for children added or removed.
class TreeEventLog : private juce::ValueTree::Listener
{
public:
    explicit TreeEventLog (juce::ValueTree t) : tree (t) { tree.addListener (this); }
    ~TreeEventLog() override { tree.removeListener (this); }

    std::vector<std::string> events;

    std::vector<std::string> propertyEvents() const
    {
        std::vector<std::string> result;
        for (const auto& e : events)
            if (e[0] != '+' && e[0] != '-')
                result.push_back (e);
        return result;
    }

private:
    void valueTreePropertyChanged (juce::ValueTree& t, const juce::Identifier& id) override
    {
        events.push_back ((t.getType().toString() + "." + id.toString()).toStdString());
    }

    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child) override
    {
        events.push_back ("+" + child.getType().toString().toStdString());
    }

    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int) override
    {
        events.push_back ("-" + child.getType().toString().toStdString());
    }

    juce::ValueTree tree;
};
