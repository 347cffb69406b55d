#include "songs/SongLibraryInterface.h"

#include "content/PresetEntry.h"
#include "content/PresetLibrary.h"
#include "content/PresetList.h"
#include "content/TuningEntry.h"
#include "device/MivuMode.h"
#include "foundation/CoverImageHelper.h"
#include "foundation/DebugLog.h"
#include "foundation/SafeFileOperations.h"
#include "songs/SongEditBufferManager.h"
#include "songs/SongEntry.h"
#include "songs/SongManager.h"

namespace
{
    juce::String nameOf (const juce::ValueTree& tree)
    {
        return ValueTreeWrapper::readValue<juce::String> (tree, SongEntry::NamePropertyId);
    }
}

SongLibraryInterface::SongLibraryInterface() = default;
SongLibraryInterface::~SongLibraryInterface() = default;

void SongLibraryInterface::init (juce::ValueTree runtimeRoot)
{
    bind (runtimeRoot);
    listenNow();
}

void SongLibraryInterface::initIdle (juce::ValueTree runtimeRoot)
{
    runtimeTree = runtimeRoot;
}

void SongLibraryInterface::listenNow()
{
    if (listening)
        return;

    if (! bound)
        bind (runtimeTree);

    listening = true;
    confirmOverwrite = isConnected();
    runtimeProperties.startListening();
    mivuProperties.startListening();
}

void SongLibraryInterface::bind (juce::ValueTree runtimeRoot)
{
    bound = true;
    runtimeTree = runtimeRoot;
    tuningLibrary.wrap (runtimeRoot);
    runtimeProperties.wrap (runtimeRoot);

    runtimeProperties.onSystemRequestedQuit = [this]
    {
        if (pullInProgress || loadInProgress)
            runtimeProperties.setValue<int> (RuntimeProperties::QuitStateStay,
                                             RuntimeProperties::PreferredQuitStatePropertyId, false);
    };

    mivuProperties.wrap (runtimeRoot);
    mivuProperties.onSongPullComplete = [this]
    {
        if (! pullInProgress)
            return;

        pullInProgress = false;
        if (onPullComplete)
            onPullComplete();
    };

    mivuProperties.onLoadSongComplete = [this]
    {
        if (! loadInProgress)
            return;

        loadInProgress = false;
        onSendCutShort = nullptr;
        if (onDone)
            onDone();
    };

    mivuProperties.onConnectionStatusChange = [this] (MivuProperties::ConnectionStatus status)
    {
        confirmOverwrite = status == MivuProperties::connected;

        if (status != MivuProperties::connected)
            endWithoutDevice (true);
    };

    songLibrary.wrap (runtimeRoot);
    editBufferInterface.wrap (runtimeRoot);
    confirmOverwrite = isConnected();
}

bool SongLibraryInterface::isConnected() const
{
    return ValueTreeWrapper::readValue<int> (mivuProperties.getValueTree(), MivuProperties::ConnectionStatusPropertyId)
           == MivuProperties::connected;
}

juce::ValueTree SongLibraryInterface::findSong (const juce::String& name) const
{
    return songLibrary.getValueTree().getChildWithProperty (SongEntry::NamePropertyId, name);
}

void SongLibraryInterface::endWithoutDevice (bool wentAway)
{
    if (! pullInProgress && ! loadInProgress)
        return;

    juce::StringArray dropped;
    if (pullInProgress)
        dropped.add ("song pull (nothing of it is saved)");
    if (loadInProgress)
        dropped.add ("song upload");

    auto cutOff = pullInProgress ? std::exchange (onPullCutOff, nullptr) : nullptr;
    // Taken once: the dropped marker that follows finds nothing to tell.
    auto sendCutShort = loadInProgress && wentAway ? std::exchange (onSendCutShort, nullptr) : nullptr;
    pullInProgress = false;
    loadInProgress = false;

    DebugLog ("SongLibraryInterface", "The device is not connected: ended the " + dropped.joinIntoString (" and the ")
                                          + (sendCutShort ? " (the user is told the song did not reach it)" : ""));

    if (cutOff)
        cutOff();
    else if (onDone)
        onDone();

    if (sendCutShort)
        sendCutShort();
}

//==============================================================================
void SongLibraryInterface::newSong (std::function<void (juce::String, Continuation)> askUser,
                                    Continuation start, Continuation done, Continuation cutShort)
{
    onStart = std::move (start);
    onDone = std::move (done);
    onSendCutShort = std::move (cutShort);

    const auto name = songLibrary.getNextAvailableSongName (SongEntry::DefaultSongName);
    auto create = [this, name]
    {
        if (onStart)
            onStart();
        newSongInternal (name);
    };

    if (editBufferInterface.isEditBufferModified())
    {
        if (askUser)
            askUser (name, create);
    }
    else
    {
        create();
    }
}

void SongLibraryInterface::newSongInternal (const juce::String& name)
{
    SongEntry created;
    created.init ({}, true);
    created.setName (name);
    created.setValue<float> (120.0f, SongEntry::TempoPropertyId, true);
    created.setTagList ({});
    created.setDescription ({});
    created.setArtist ({});

    songLibrary.getValueTree().appendChild (created.getValueTree(), nullptr);
    auto song = findSong (name);

    const auto presetLibrary = songLibrary.getValueTree().getParent().getChildWithName (PresetLibrary::PresetLibraryId);

    for (const auto mode : { MivuMode::drums, MivuMode::bass, MivuMode::chords, MivuMode::lead })
    {
        const auto modeName = MivuMode::getModeName (mode);
        const auto list = presetLibrary.getChildWithProperty (PresetList::ModePropertyId, modeName);
        auto preset = list.getChildWithProperty (PresetEntry::NamePropertyId, PartPresetName);
        if (! preset.hasType (PresetEntry::PresetEntryId))
            preset = {};

        auto part = SongEntry::getModeChildVT (song, modeName);

        for (const auto& presetChild : preset)
        {
            auto target = part.getChildWithName (presetChild.getType());

            if (! target.isValid())
            {
                target = juce::ValueTree (presetChild.getType());
                part.appendChild (target, nullptr);
            }

            target.copyPropertiesAndChildrenFrom (presetChild, nullptr);
        }

        // A missing preset leaves the part as a new song has it, unnamed.
        part.getChildWithName (PresetEntry::SoundPresetChildId)
            .setProperty (PresetEntry::NamePropertyId, preset[PresetEntry::NamePropertyId].toString(), nullptr);
    }

    adaptToSongTuning (song);
    loadSongInternal (song);
}

void SongLibraryInterface::adaptToSongTuning (juce::ValueTree song)
{
    const auto tuning = song.getChildWithName (TuningEntry::TuningId);
    SongEntry entry;
    entry.wrap (song);
    SongLibrary::updateSongTuning (entry, TuningEntry::getScaleIndex (tuning), TuningEntry::getKey (tuning),
                                   tuningLibrary.getValueTree());
}

void SongLibraryInterface::loadSong (juce::ValueTree song, Continuation start, Continuation done, Continuation cutShort)
{
    onStart = std::move (start);
    onDone = std::move (done);
    onSendCutShort = std::move (cutShort);

    if (onStart)
        onStart();

    loadSongInternal (song);
}

void SongLibraryInterface::loadSongInternal (juce::ValueTree song)
{
    listenNow();
    loadInProgress = true;
    SongLibrary::pushSongToMivu (song, runtimeTree);
    editBufferInterface.toggleValue (SongEditBufferInterface::LoadMetaDataFromLibraryPropertyId, false);
    confirmOverwrite = false;

    // Nobody answers the completion marker without a device. One that went
    // during the upload has ended it already.
    if (! isConnected())
        endWithoutDevice (false);
}

void SongLibraryInterface::doAsyncPullFromDevice (Continuation onPulled, Continuation onCutOff)
{
    listenNow();
    pullInProgress = true;
    onPullComplete = std::move (onPulled);
    onPullCutOff = std::move (onCutOff);

    MivuProperties device;
    device.wrap (runtimeTree);
    device.setValue<bool> (true, MivuProperties::DeviceUiLockPropertyId, false);
    device.toggleValue (MivuProperties::RequestSongDataPropertyId, false);
    device.setValue<bool> (false, MivuProperties::DeviceUiLockPropertyId, false);
    device.toggleValue (MivuProperties::QueuePullSongCompletePropertyId, false);

    confirmOverwrite = false;

    if (! isConnected())
        endWithoutDevice (false);
}

void SongLibraryInterface::saveSong (std::function<void (std::function<void (bool)>)> askUser,
                                     Continuation start, Continuation done, Continuation deviceLost)
{
    onStart = std::move (start);
    onDone = std::move (done);

    if (! askUser)
        return;

    askUser ([this, deviceLost] (bool save)
    {
        if (! save)
            return;

        if (onStart)
            onStart();

        doAsyncPullFromDevice ([this]
        {
            editBufferInterface.toggleValue (SongEditBufferInterface::SaveEditBufferToLibraryPropertyId, false);
            if (onDone)
                onDone();
        }, deviceLost);
    });
}

//==============================================================================
void SongLibraryInterface::editSong (juce::ValueTree song,
                                     std::function<void (juce::ValueTree, NameCheck, ConfirmStep, ApplyStep)> openEditor,
                                     ConfirmStep confirm, Continuation start, Continuation done,
                                     std::function<void (juce::String)> tell)
{
    onStart = std::move (start);
    onDone = std::move (done);
    tellUser = std::move (tell);

    if (! openEditor)
        return;

    openEditor (song,
                [this] (juce::ValueTree edited, juce::String nameBefore) { return checkName (edited, nameBefore); },
                [this, confirm] (juce::String newName, Continuation proceed, Continuation cancel)
                {
                    confirmStep (newName, std::move (proceed), std::move (cancel), confirm);
                },
                [this] (juce::ValueTree target, juce::ValueTree edited) { updateSong (target, edited); });
}

std::pair<bool, juce::String> SongLibraryInterface::checkName (juce::ValueTree editedSong, const juce::String& nameBefore) const
{
    const auto name = nameOf (editedSong);
    const auto quoted = "'" + name + "'";

    if (name.isEmpty())
        return { true, "Your song does not have a name. Please name your song." };

    // The name becomes the file name: it must not reach outside the folder.
    if (! SafeFileOperations::isPlainFileName (name + SongManager::songFileExtension))
        return { true, quoted + " contains characters that cannot be used in a file name. Please choose another name." };

    const auto existing = findSong (name);
    const auto factoryMessage = quoted + " already exists in the library and cannot be overwritten because it is a Factory Song. Please choose another name.";
    const auto existsMessage = quoted + " already exists in the library. Please choose another name.";

    if (nameBefore.isEmpty())
    {
        if (name == SongEntry::DefaultSongName)
            return { true, quoted + " is reserved for new songs from Mivu. Please choose another name." };

        if (existing.isValid())
            return { true, SongEntry::isReadOnly (existing) ? factoryMessage : existsMessage };

        return { false, {} };
    }

    if (existing.isValid())
    {
        if (SongEntry::isReadOnly (existing))
            return { true, factoryMessage };

        if (name != nameBefore)
            return { true, existsMessage };
    }

    return { false, {} };
}

void SongLibraryInterface::confirmStep (const juce::String& newName, Continuation proceed, Continuation cancel,
                                        const ConfirmStep& confirm)
{
    if (findSong (newName).isValid() && confirmOverwrite && confirm)
    {
        confirm (newName, std::move (proceed), std::move (cancel));
        return;
    }

    if (proceed)
        proceed();
}

void SongLibraryInterface::updateSong (juce::ValueTree song, juce::ValueTree editedSong)
{
    if (song == SongEditBufferManager::getEditBufferVT (runtimeTree) && editBufferInterface.isEditBufferModified())
    {
        if (onStart)
            onStart();

        // Refreshed from the device first, then the details go on top.
        doAsyncPullFromDevice ([this, song, editedSong]
        {
            if (onDone)
                onDone();
            applyUpdate (song, editedSong);
        },
        [this, song, editedSong]
        {
            if (onDone)
                onDone();
            applyWithoutDevice (song, editedSong);
        });
        return;
    }

    applyUpdate (song, editedSong);
}

void SongLibraryInterface::applyUpdate (juce::ValueTree song, juce::ValueTree editedSong)
{
    SongLibrary::updateMetaData (editedSong, song);
    adaptToSongTuning (song);
    editBufferInterface.toggleValue (SongEditBufferInterface::SaveEditBufferToLibraryPropertyId, false);
}

void SongLibraryInterface::applyWithoutDevice (juce::ValueTree song, juce::ValueTree editedSong)
{
    const auto before = nameOf (song);
    const auto after = nameOf (editedSong);
    auto target = findSong (before);
    const bool nameFree = after == before || ! findSong (after).isValid();

    if (! target.isValid() || SongEntry::isReadOnly (target) || ! nameFree)
    {
        DebugLog ("SongLibraryInterface", "The device was disconnected before the song \"" + before
                                              + "\" was read from it: the edit of \"" + after + "\" is not saved");
        if (tellUser)
            tellUser (editNotSavedMessage);
        return;
    }

    // Only the details the user edited: the song's parts stay as the
    // library has them.
    SongEntry to;
    to.wrap (target);
    to.setArtist (editedSong[SongEntry::ArtistPropertyId].toString());
    to.setDescription (editedSong[SongEntry::DescriptionPropertyId].toString());
    to.setTagList (editedSong[SongEntry::TagListPropertyId].toString());
    if (const auto cover = CoverImageHelper::getCoverImage (editedSong); cover.isValid())
        to.setCoverImage (cover);
    to.setValue<float> ((float) ValueTreeWrapper::readValue<double> (editedSong, SongEntry::TempoPropertyId),
                        SongEntry::TempoPropertyId, true);

    const auto tuning = editedSong.getChildWithName (TuningEntry::TuningId);
    SongLibrary::updateSongTuning (to, TuningEntry::getScaleIndex (tuning), TuningEntry::getKey (tuning),
                                   tuningLibrary.getValueTree());
    to.setName (after);

    DebugLog ("SongLibraryInterface", "Saved the edited details of \"" + after
                                          + "\" into the library; the device was not updated: it is not connected");
}
