#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <set>
#include <string>
#include <vector>

namespace mivutest
{
    // Listens to a whole tree and keeps, in order, what its listeners hear:
    // "Type.property=value" for a property change, "Type+Child" and
    // "Type-Child" for a child added or removed. Runs of changes inside the
    // trees whose types are folded (patches, for instance) become one line
    // "fold:<first type>", so a sequence can be read at the level it matters.
    class TreeChangeRecorder : private juce::ValueTree::Listener
    {
    public:
        explicit TreeChangeRecorder (juce::ValueTree treeToWatch, std::set<juce::String> foldedTypes = {})
            : tree (treeToWatch), folded (std::move (foldedTypes))
        {
            tree.addListener (this);
        }

        ~TreeChangeRecorder() override { tree.removeListener (this); }

        const std::vector<std::string>& lines() const noexcept { return recorded; }
        void clear() { recorded.clear(); }

        // The recorded lines that start with one of the prefixes, in order.
        std::vector<std::string> only (std::initializer_list<std::string> prefixes) const
        {
            std::vector<std::string> kept;
            for (const auto& line : recorded)
                for (const auto& prefix : prefixes)
                    if (line.rfind (prefix, 0) == 0)
                    {
                        kept.push_back (line);
                        break;
                    }
            return kept;
        }

        // The property part of each line ("Type.property"), values dropped.
        std::vector<std::string> names() const
        {
            std::vector<std::string> kept;
            for (const auto& line : recorded)
                kept.push_back (line.substr (0, line.find ('=')));
            return kept;
        }

    private:
        bool fold (const juce::ValueTree& changed)
        {
            for (auto t = changed; t.isValid(); t = t.getParent())
            {
                if (folded.count (t.getType().toString()) > 0)
                {
                    auto line = "fold:" + t.getType().toString().toStdString();
                    if (recorded.empty() || recorded.back() != line)
                        recorded.push_back (line);
                    return true;
                }
            }
            return false;
        }

        void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& id) override
        {
            if (! fold (changed))
                recorded.push_back (changed.getType().toString().toStdString() + "." + id.toString().toStdString()
                                    + "=" + changed[id].toString().toStdString());
        }

        void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override
        {
            if (! fold (parent))
                recorded.push_back (parent.getType().toString().toStdString() + "+" + child.getType().toString().toStdString());
        }

        void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int) override
        {
            if (! fold (parent))
                recorded.push_back (parent.getType().toString().toStdString() + "-" + child.getType().toString().toStdString());
        }

        juce::ValueTree tree;
        std::set<juce::String> folded;
        std::vector<std::string> recorded;
    };
}
