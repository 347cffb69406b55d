#pragma once

#include "content/ContentUuids.h"
#include "content/ModifierEntry.h"
#include "content/PatternEntry.h"
#include "content/SeekerEntry.h"
#include "device/MivuLoopData.h"
#include "songs/SongEntry.h"

#include <memory>

// Songs as the tests need them: built in memory like the edit buffer's, or
// read from XML text like the library's.
namespace songtrees
{
    inline juce::ValueTree newSong()
    {
        SongEntry song;
        song.init ({}, true);
        return song.getValueTree();
    }

    // A song whose every part holds content in every record: active and
    // inactive modifiers, seekers, pattern data and a recorded loop.
    inline juce::ValueTree fullSong()
    {
        auto song = newSong();
        SongEntry::forEachMode (song, [] (juce::ValueTree mode)
        {
            const auto name = mode["name"].toString();

            auto modifiers = mode.getChildWithName ("ModifierList");
            for (int i = 0; i < 3; ++i)
            {
                auto entry = ModifierEntry::create();
                entry.setProperty (ModifierEntry::ModifierDataPropertyId, name + " modifier " + juce::String (i), nullptr);
                entry.setProperty (ModifierEntry::ModifierUuidPropertyId,
                                   i == 1 ? NoneModifierUuid : juce::Uuid().toDashedString(), nullptr);
                modifiers.appendChild (entry, nullptr);
            }

            auto seekers = mode.getChildWithName ("SeekerList");
            for (int i = 0; i < 2; ++i)
            {
                auto entry = SeekerEntry::create();
                entry.setProperty (SeekerEntry::SeekerDataPropertyId, name + " seeker " + juce::String (i), nullptr);
                seekers.appendChild (entry, nullptr);
            }

            auto patterns = mode.getChildWithName ("PatternList");
            for (int i = 0; i < patterns.getNumChildren(); i += 3)
                patterns.getChild (i).setProperty (PatternEntry::PatternDataPropertyId, name + " pattern " + juce::String (i), nullptr);

            auto loop = mode.getChildWithName (MivuLoopData::LoopDataId);
            loop.setProperty (MivuLoopData::EventDataPropertyId, juce::Base64::toBase64 (name), nullptr);
            loop.setProperty (MivuLoopData::WriteIndexPropertyId, 12, nullptr);
            loop.setProperty (MivuLoopData::RecordStartTimePropertyId, 100, nullptr);
            loop.setProperty (MivuLoopData::RecordStopTimePropertyId, 4900, nullptr);
            loop.setProperty (MivuLoopData::LastEventTimePropertyId, 4800, nullptr);
            loop.setProperty (MivuLoopData::NBarsPropertyId, 2, nullptr);
            loop.setProperty (MivuLoopData::EventDataCrcPropertyId, "1a2b3c4d", nullptr);
            return true;
        });
        return song;
    }

    inline juce::String fileText (const juce::ValueTree& tree)
    {
        return tree.createXml()->toString();
    }

    inline juce::ValueTree fromText (const juce::String& text)
    {
        const auto xml = juce::parseXML (text);
        return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
    }

    inline juce::ValueTree throughFile (const juce::ValueTree& tree)
    {
        return fromText (fileText (tree));
    }

    inline juce::StringArray childTypes (const juce::ValueTree& tree)
    {
        juce::StringArray types;
        for (const auto& child : tree)
            types.add (child.getType().toString());
        return types;
    }

    inline juce::StringArray attributeNames (const juce::XmlElement& xml)
    {
        juce::StringArray names;
        for (int i = 0; i < xml.getNumAttributes(); ++i)
            names.add (xml.getAttributeName (i));
        return names;
    }
}
