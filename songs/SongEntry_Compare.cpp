// Song comparison: does the first song carry the same sound and performance
// content as the second, mode by mode? The edit buffer asks once a second.
#include "songs/SongEntry.h"

#include "content/BezierCurvesEntry.h"
#include "content/EventCurveAssignmentsEntry.h"
#include "content/GestureCurveAssignmentsEntry.h"
#include "content/ModifierList.h"
#include "content/MusicalNotes.h"
#include "content/PatternEntry.h"
#include "content/PatternList.h"
#include "content/SeekerEntry.h"
#include "content/SeekerList.h"
#include "content/TuningEntry.h"
#include "device/MivuCymbalPatch.h"
#include "device/MivuDrumPatch.h"
#include "device/MivuKitPatch.h"
#include "device/MivuLoopData.h"
#include "device/MivuMode.h"
#include "device/MivuShakerPatch.h"
#include "foundation/ValueTreeHelpers.h"

#include <vector>

namespace
{
    bool stopsAtFirst (SongEntry::CompareOptions options)
    {
        return options.stopRule == 1;
    }

    ValueTreeHelpers::StopAtFirstFailure stopRule (SongEntry::CompareOptions options)
    {
        return stopsAtFirst (options) ? ValueTreeHelpers::StopAtFirstMismatch : ValueTreeHelpers::CompareEveryProperty;
    }

    // Item 2: note by note over the first list; the second list reads 0 past
    // its end, and the lengths are not compared.
    bool sameNotes (juce::ValueTree first, juce::ValueTree second)
    {
        TuningEntry a, b;
        a.wrap (first);
        b.wrap (second);
        const auto notesA = a.getMidiNotes();
        const auto notesB = b.getMidiNotes();

        for (int i = 0; i < notesA.size(); ++i)
        {
            const int right = i < notesB.size() ? MusicalNotes::readInteger (notesB[i]) : 0;
            if (MusicalNotes::readInteger (notesA[i]) != right)
                return false;
        }
        return true;
    }

    // Items 3 to 5. Adopting a curve set checks it first and may reset it.
    template <typename Record>
    bool sameCurveData (juce::ValueTree first, juce::ValueTree second)
    {
        Record a, b;
        a.wrap (first);
        b.wrap (second);
        return a.getData() == b.getData();
    }

    // Compares the texts by position over the positions both lists have.
    bool sameTexts (const std::vector<juce::String>& a, const std::vector<juce::String>& b, bool stop)
    {
        bool same = true;
        for (size_t i = 0; i < juce::jmin (a.size(), b.size()); ++i)
        {
            if (a[i] != b[i])
            {
                same = false;
                if (stop)
                    break;
            }
        }
        return same;
    }

    // Item 6: only active modifiers count.
    bool sameModifiers (juce::ValueTree first, juce::ValueTree second, bool stop)
    {
        ModifierList a, b;
        a.wrap (first);
        b.wrap (second);

        const bool sameCount = a.getNumActiveModifiers() == b.getNumActiveModifiers();
        if (! sameCount && stop)
            return false;

        return sameTexts (a.getRawModifierList(), b.getRawModifierList(), stop) && sameCount;
    }

    // Items 7 and 8: the same number of children, then each child's data
    // text at the first list's positions (a position the second list lacks
    // reads as empty text).
    template <typename List, typename Entry>
    bool sameEntryData (juce::ValueTree first, juce::ValueTree second, const juce::Identifier& dataId, bool stop)
    {
        List a, b;
        a.wrap (first);
        b.wrap (second);
        const auto listA = a.getValueTree();
        const auto listB = b.getValueTree();

        bool same = listA.getNumChildren() == listB.getNumChildren();
        if (! same && stop)
            return false;

        for (int i = 0; i < listA.getNumChildren(); ++i)
        {
            Entry entryA, entryB;
            entryA.wrap (listA.getChild (i));
            entryB.wrap (listB.getChild (i));

            if (ValueTreeWrapper::readValue<juce::String> (entryA.getValueTree(), dataId)
                != ValueTreeWrapper::readValue<juce::String> (entryB.getValueTree(), dataId))
            {
                same = false;
                if (stop)
                    break;
            }
        }
        return same;
    }

    // Item 9: the first difference ends it, whatever the stop rule.
    bool sameLoop (juce::ValueTree first, juce::ValueTree second)
    {
        MivuLoopData a, b;
        a.wrap (first);
        b.wrap (second);
        const auto treeA = a.getValueTree();
        const auto treeB = b.getValueTree();

        const auto text = [] (const juce::ValueTree& t, const juce::Identifier& id)
        {
            return ValueTreeWrapper::readValue<juce::String> (t, id);
        };
        const auto number = [] (const juce::ValueTree& t, const juce::Identifier& id)
        {
            return ValueTreeWrapper::readValue<int> (t, id);
        };

        if (text (treeA, MivuLoopData::EventDataPropertyId) != text (treeB, MivuLoopData::EventDataPropertyId))
            return false;

        for (const auto* id : { &MivuLoopData::WriteIndexPropertyId, &MivuLoopData::RecordStartTimePropertyId,
                                &MivuLoopData::RecordStopTimePropertyId, &MivuLoopData::LastEventTimePropertyId })
            if (number (treeA, *id) != number (treeB, *id))
                return false;

        if ((juce::uint16) number (treeA, MivuLoopData::NBarsPropertyId)
            != (juce::uint16) number (treeB, MivuLoopData::NBarsPropertyId))
            return false;

        return a.getEventDataCrc() == b.getEventDataCrc();
    }

    // One mode of the first song against the second song's mode of the same
    // name. Returns false only to end the whole comparison (stop rule 1).
    bool compareMode (juce::ValueTree mode, juce::ValueTree secondSong, SongEntry::CompareOptions options,
                      bool& result)
    {
        const bool stop = stopsAtFirst (options);
        const auto name = ValueTreeWrapper::readValue<juce::String> (mode, SongEntry::NamePropertyId);
        const auto other = SongEntry::getModeChildVT (secondSong, name);

        // A record missing on either side is a difference; nothing more is
        // read for that item.
        using Same = std::function<bool (juce::ValueTree, juce::ValueTree)>;
        const auto compareRecords = [&] (const juce::Identifier& type, const Same& same)
        {
            const auto a = mode.getChildWithName (type);
            const auto b = other.getChildWithName (type);
            return a.isValid() && b.isValid() && same (a, b);
        };

        using Item = std::function<bool()>;
        const Item items[] = {
            [&] {
                const auto a = SongEntry::getSoundPresetChild (mode);
                const auto b = SongEntry::getSoundPresetChild (other);
                if (! a.isValid() || ! b.isValid())
                    return false;

                if (name == MivuMode::getModeName (MivuMode::drums))
                    return SongEntry::compareSongPreset (a, b, options);

                return ValueTreeHelpers::comparePropertiesUnOrdered (a, b, ValueTreeHelpers::DontLogCompareFailures,
                                                                     stopRule (options));
            },
            [&] { return compareRecords (TuningEntry::TuningId, sameNotes); },
            [&] { return compareRecords (BezierCurvesEntry::BezierCurvesId, sameCurveData<BezierCurvesEntry>); },
            [&] {
                return compareRecords (GestureCurveAssignmentsEntry::GestureCurveAssignmentsId,
                                       sameCurveData<GestureCurveAssignmentsEntry>);
            },
            [&] {
                return compareRecords (EventCurveAssignmentsEntry::EventCurveAssignmentsId,
                                       sameCurveData<EventCurveAssignmentsEntry>);
            },
            [&] {
                return compareRecords (ModifierList::ModifierListId, [stop] (juce::ValueTree a, juce::ValueTree b)
                {
                    return sameModifiers (a, b, stop);
                });
            },
            [&] {
                return compareRecords (SeekerList::SeekerListId, [stop] (juce::ValueTree a, juce::ValueTree b)
                {
                    return sameEntryData<SeekerList, SeekerEntry> (a, b, SeekerEntry::SeekerDataPropertyId, stop);
                });
            },
            [&] {
                return compareRecords (PatternList::PatternListId, [stop] (juce::ValueTree a, juce::ValueTree b)
                {
                    return sameEntryData<PatternList, PatternEntry> (a, b, PatternEntry::PatternDataPropertyId, stop);
                });
            },
            [&] { return compareRecords (MivuLoopData::LoopDataId, sameLoop); },
        };

        for (const auto& item : items)
        {
            if (! item())
            {
                result = false;
                if (stop)
                    return false;
            }
        }
        return true;
    }
}

bool SongEntry::compareSongModeData (SongEntry& first, SongEntry& second, juce::ValueTree, CompareOptions options)
{
    bool result = true;
    const auto secondSong = second.getValueTree();

    forEachMode (first.getValueTree(), [&] (juce::ValueTree mode)
    {
        return compareMode (mode, secondSong, options, result);
    });

    return result;
}

bool SongEntry::compareSongPreset (juce::ValueTree firstKit, juce::ValueTree secondKit, CompareOptions options)
{
    bool result = true;

    for (const auto& voice : firstKit)
    {
        const auto type = voice.getType();
        juce::ValueTree counterpart;

        if (type == MivuDrumPatch::DrumPatchId || type == MivuCymbalPatch::CymbalPatchId)
        {
            const int index = readValue<int> (voice, MivuKitPatch::IndexPropertyId);
            counterpart = ValueTreeHelpers::findChild (secondKit, [&] (juce::ValueTree candidate)
            {
                return candidate.hasType (type) && candidate.hasProperty (MivuKitPatch::IndexPropertyId)
                       && readValue<int> (candidate, MivuKitPatch::IndexPropertyId) == index;
            });
        }
        else if (type == MivuShakerPatch::ShakerPatchId)
        {
            counterpart = secondKit.getChildWithName (type);
        }

        const bool same = counterpart.isValid()
                          && ValueTreeHelpers::comparePropertiesUnOrdered (voice, counterpart,
                                                                           ValueTreeHelpers::DontLogCompareFailures,
                                                                           stopRule (options));
        if (! same)
        {
            result = false;
            if (stopsAtFirst (options))
                break;
        }
    }

    return result;
}
