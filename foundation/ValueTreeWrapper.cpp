#include "foundation/ValueTreeWrapper.h"

ValueTreeWrapper::ValueTreeWrapper (const juce::Identifier& type)
    : treeType (type)
{
}

ValueTreeWrapper::~ValueTreeWrapper() = default;

void ValueTreeWrapper::init (juce::ValueTree tree, bool create)
{
    if (tree.isValid() && tree.hasType (treeType))
    {
        valueTree = tree;
        processValueTree();
        return;
    }

    if (tree.isValid())
    {
        auto child = tree.getChildWithName (treeType);
        if (child.isValid())
        {
            valueTree = child;
            processValueTree();
            return;
        }
    }

    if (! create)
        return;

    // Defaults go in before the parent's listeners hear of the new child.
    valueTree = juce::ValueTree (treeType);
    initValueTree();

    if (tree.isValid())
        tree.appendChild (valueTree, nullptr);
}

void ValueTreeWrapper::wrap (juce::ValueTree tree)
{
    init (tree, false);
}

void ValueTreeWrapper::toggleValue (const juce::Identifier& id, bool notifySelf)
{
    setValue<bool> (! readValue<bool> (valueTree, id), id, notifySelf);
}

void ValueTreeWrapper::startListening()
{
    valueTree.addListener (this);
}

void ValueTreeWrapper::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) {}
void ValueTreeWrapper::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) {}
void ValueTreeWrapper::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) {}
void ValueTreeWrapper::valueTreeChildOrderChanged (juce::ValueTree&, int, int) {}
void ValueTreeWrapper::valueTreeParentChanged (juce::ValueTree&) {}
void ValueTreeWrapper::processValueTree() {}
