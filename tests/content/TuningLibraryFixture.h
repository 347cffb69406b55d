#pragma once

#include "BinaryData.h"
#include "content/TuningLibrary.h"

// A "Runtime" root holding the tuning library, filled the way start-up does:
// bound with creation, then the embedded list parsed and imported.
struct RuntimeWithTuningLibrary
{
    RuntimeWithTuningLibrary()
    {
        library.init (runtime, true);
        library.import (builtInList());
    }

    static juce::ValueTree builtInList()
    {
        const auto xml = juce::parseXML (juce::String::fromUTF8 (BinaryData::TuningLibrary_xml,
                                                                 BinaryData::TuningLibrary_xmlSize));
        return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
    }

    juce::ValueTree runtime { "Runtime" };
    TuningLibrary library;
};
