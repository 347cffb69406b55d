// Song structure update: brings a song read from an older file up to the
// current shape in place, before it joins the library.
#include "songs/SongEntry.h"

#include "content/TuningEntry.h"
#include "device/MivuLoopData.h"
#include "device/MivuMode.h"

namespace
{
    // Mixer is left out: its part holds no loop, quantisation or volume.
    constexpr MivuMode::ModeId updatedModes[] = { MivuMode::bass, MivuMode::chords, MivuMode::drums, MivuMode::lead };

    // Sharp keys of older files become the flat names the key menus use.
    bool flattenSharpKey (juce::ValueTree tuning)
    {
        const auto key = tuning[TuningEntry::KeyPropertyId].toString();

        if (! juce::StringArray { "C#", "D#", "F#", "G#", "A#" }.contains (key))
            return false;

        const auto letter = (juce::juce_wchar) (((key[0] - 64) % 7) + 65);
        tuning.setProperty (TuningEntry::KeyPropertyId, juce::String::charToString (letter) + "b", nullptr);
        return true;
    }
}

bool SongEntry::updateStructure (juce::ValueTree song)
{
    if (! song.isValid())
        return false;

    bool changed = false;
    const juce::Identifier oldKeyId ("key");

    if (song.hasProperty (oldKeyId))
    {
        TuningEntry tuning;
        tuning.wrap (TuningEntry::create (TuningEntry::TonalTypeString));
        tuning.setKey (song[oldKeyId].toString());
        song.removeProperty (oldKeyId, nullptr);
        song.appendChild (tuning.getValueTree(), nullptr);
        changed = true;
    }

    if (! song.getChildWithName (TuningEntry::TuningId).isValid())
    {
        song.appendChild (TuningEntry::create (TuningEntry::TonalTypeString), nullptr);
        changed = true;
    }

    changed |= flattenSharpKey (song.getChildWithName (TuningEntry::TuningId));

    const auto forEachUpdatedMode = [&song] (const std::function<void (juce::ValueTree)>& update)
    {
        for (const auto mode : updatedModes)
            if (auto modeChild = getModeChildVT (song, MivuMode::getModeName (mode)); modeChild.isValid())
                update (modeChild);
    };

    forEachUpdatedMode ([&] (juce::ValueTree modeChild)
    {
        if (! modeChild.getChildWithName (MivuLoopData::LoopDataId).isValid())
        {
            modeChild.appendChild (MivuLoopData::create(), nullptr);
            changed = true;
        }
    });

    if (! song.hasProperty (ReadOnlyPropertyId))
    {
        song.setProperty (ReadOnlyPropertyId, false, nullptr);
        changed = true;
    }

    int quantize = 0;

    if (song.hasProperty (OldSongQuantizePropertyId))
    {
        quantize = (int) song[OldSongQuantizePropertyId];
        song.removeProperty (OldSongQuantizePropertyId, nullptr);
        changed = true;
    }

    const auto addWhenMissing = [&] (const juce::Identifier& id, int value)
    {
        forEachUpdatedMode ([&] (juce::ValueTree modeChild)
        {
            if (! modeChild.hasProperty (id))
            {
                modeChild.setProperty (id, value, nullptr);
                changed = true;
            }
        });
    };

    addWhenMissing (ModeQuantizePropertyId, quantize);
    addWhenMissing (ModeVolumePropertyId, 200);
    return changed;
}
