#include "engine/Mivu.h"

#include "engine/AudioEngineParameterIds.h"

namespace
{
    const char* const setCommandName = MivuCommands::audioEngineSetCommand.name;
    const char* const dequeueName = MivuCommands::dequeueAudioEngineSetCommands.name;
    const char* const updateName = MivuCommands::audioEngineUpdateSynthPatch.name;
}

int Mivu::getMaxAudioEngineTriples() const noexcept
{
    // The payload starts with type and group; each triple is id (2) + value (1).
    // Before the device has told its limit, one triple per frame is safe.
    const int limit = (int) maxPayload.load();
    return juce::jmax (1, (limit - 2) / 3);
}

std::vector<juce::uint8> Mivu::takeAudioEngineTriples (int maxTriples)
{
    std::vector<juce::uint8> triples;

    for (auto& part : audioEngineSetCommandData)
    {
        while (! part.empty() && (int) triples.size() / 3 < maxTriples)
        {
            const auto it = part.begin();
            triples.push_back ((juce::uint8) (it->first >> 8));
            triples.push_back ((juce::uint8) (it->first & 0xFF));
            triples.push_back (it->second);
            part.erase (it);
        }
    }

    return triples;
}

void Mivu::queueAudioEngineSetCommand (AudioEnginePart part, juce::uint16 parameterId, juce::uint8 value)
{
    if (part < 0 || part >= numAudioEngineParts)
        return;

    const juce::ScopedLock sl (audioEngineSetCommandLock);
    audioEngineSetCommandData[(size_t) part][parameterId] = value;

    // One waiting event carries every change made before its turn. Looking in
    // the queue (not at a flag) keeps this right after a disconnection empties it.
    {
        const juce::ScopedLock ql (sendQueueLock);
        for (const auto& event : sendQueue)
            if (event.name == setCommandName || event.name == dequeueName)
                return;
    }

    addToSendQueue ([this] (SendQueueAction a)
    {
        if (a == SendQueueAction::send)
            dequeueAudioEngineSetCommands();
        else if (a == SendQueueAction::done_error)
            reportCriticalCommsError (juce::String (setCommandName) + " failure");
    }, setCommandName, QueuePlacement::back, static_cast<CommsSignatureVersion> (0));
}

void Mivu::dequeueAudioEngineSetCommands()
{
    std::vector<juce::uint8> triples;
    bool more = false;
    {
        const juce::ScopedLock sl (audioEngineSetCommandLock);
        triples = takeAudioEngineTriples (getMaxAudioEngineTriples());
        for (const auto& part : audioEngineSetCommandData)
            more = more || ! part.empty();

        if (more)
        {
            addToSendQueue ([this] (SendQueueAction a)
            {
                if (a == SendQueueAction::send)
                    dequeueAudioEngineSetCommands();
                else if (a == SendQueueAction::done_error)
                    reportCriticalCommsError (juce::String (dequeueName) + " failure");
            }, dequeueName, QueuePlacement::front, static_cast<CommsSignatureVersion> (0));
        }
    }

    // Everything was taken by a later update of the whole part: nothing to
    // send, so free the slot at once.
    if (triples.empty())
    {
        resetActiveSendEvent();
        return;
    }

    std::vector<juce::uint8> payload { TYPE_SET, GROUP_AUDIO_ENGINE };
    payload.insert (payload.end(), triples.begin(), triples.end());
    sendCommandPayload (payload, true, true, static_cast<CommsSignatureVersion> (0));
}

void Mivu::queueAudioEngineTriples (const char* name, std::vector<juce::uint8> triples, QueuePlacement placement)
{
    std::vector<juce::uint8> payload { TYPE_SET, GROUP_AUDIO_ENGINE };
    payload.insert (payload.end(), triples.begin(), triples.end());

    addToSendQueue ([this, payload = std::move (payload), name] (SendQueueAction a)
    {
        if (a == SendQueueAction::send)
            sendCommandPayload (payload, true, true, static_cast<CommsSignatureVersion> (0));
        else if (a == SendQueueAction::done_error)
            reportCriticalCommsError (juce::String (name) + " failure");
    }, name, placement, static_cast<CommsSignatureVersion> (0));
}

void Mivu::queueAudioEngineUpdateSynthPatchCommand (AudioEnginePart part)
{
    if (part < 0 || part >= numAudioEngineParts)
        return;

    const auto parameters = getAudioEnginePartParameters (part);
    const auto maxTriples = getMaxAudioEngineTriples();

    // The whole part goes out now, so its single changes waiting are stale.
    {
        const juce::ScopedLock sl (audioEngineSetCommandLock);
        audioEngineSetCommandData[(size_t) part].clear();
    }

    std::vector<juce::uint8> triples;
    for (const auto& [id, value] : parameters)
    {
        triples.push_back ((juce::uint8) (id >> 8));
        triples.push_back ((juce::uint8) (id & 0xFF));
        triples.push_back (value);

        if ((int) triples.size() / 3 == maxTriples)
            queueAudioEngineTriples (updateName, std::exchange (triples, {}), QueuePlacement::back);
    }

    if (! triples.empty())
        queueAudioEngineTriples (updateName, std::move (triples), QueuePlacement::back);
}

//==============================================================================
namespace
{
    // Installs one callback per parameter of a patch wrapper, each queueing
    // its change under the parameter's audio-engine id.
    template <typename Patch, typename IndexInPart>
    void installParameterCallbacks (Mivu& engine, Patch& patch, Mivu::AudioEnginePart part, IndexInPart indexInPart)
    {
        for (std::size_t i = 0; i < Patch::numParameters; ++i)
        {
            const auto id = AudioEngineParameterIds::get (part, indexInPart (i));
            patch.getParameterCallback (i) = [&engine, part, id] (juce::uint8 value)
            {
                engine.queueAudioEngineSetCommand (part, id, value);
            };
        }
        patch.startListening();
    }

    template <typename Patch, typename IndexInPart>
    void appendParameters (std::vector<std::pair<juce::uint16, juce::uint8>>& out, const Patch& patch,
                           Mivu::AudioEnginePart part, IndexInPart indexInPart)
    {
        const auto tree = patch.getValueTree();
        const auto& ids = Patch::getParameterIds();
        for (std::size_t i = 0; i < Patch::numParameters; ++i)
            out.emplace_back (AudioEngineParameterIds::get (part, indexInPart (i)),
                              (juce::uint8) ((int) tree.getProperty (ids[i]) & 0xFF));
    }

    const auto sameIndex = [] (std::size_t i) { return i; };
}

void Mivu::initSynthPatchCallbacks()
{
    installParameterCallbacks (*this, properties.synthPatch1, partBass, sameIndex);
    installParameterCallbacks (*this, properties.synthPatch2, partChords, sameIndex);
    installParameterCallbacks (*this, properties.synthPatch3, partLead, sameIndex);

    auto& kit = properties.kitPatch;
    for (int d = 0; d < MivuKitPatch::numDrums; ++d)
        installParameterCallbacks (*this, kit.drumPatches[(size_t) d], partKit,
                                   [d] (std::size_t i) { return AudioEngineParameterIds::kitDrumIndex (d, i); });
    for (int c = 0; c < MivuKitPatch::numCymbals; ++c)
        installParameterCallbacks (*this, kit.cymbalPatches[(size_t) c], partKit,
                                   [c] (std::size_t i) { return AudioEngineParameterIds::kitCymbalIndex (c, i); });
    installParameterCallbacks (*this, kit.shakerPatch, partKit,
                               [] (std::size_t i) { return AudioEngineParameterIds::kitShakerIndex (i); });

    installParameterCallbacks (*this, properties.mixerPatch, partMixer, sameIndex);

    properties.onUpdateCommand = [this] (juce::uint8 part)
    {
        if (part < numAudioEngineParts)
            queueAudioEngineUpdateSynthPatchCommand (static_cast<AudioEnginePart> (part));
    };
}

std::vector<std::pair<juce::uint16, juce::uint8>> Mivu::getAudioEnginePartParameters (AudioEnginePart part) const
{
    std::vector<std::pair<juce::uint16, juce::uint8>> parameters;

    switch (part)
    {
        case partBass:   appendParameters (parameters, properties.synthPatch1, part, sameIndex); break;
        case partChords: appendParameters (parameters, properties.synthPatch2, part, sameIndex); break;
        case partLead:   appendParameters (parameters, properties.synthPatch3, part, sameIndex); break;
        case partMixer:  appendParameters (parameters, properties.mixerPatch, part, sameIndex); break;

        case partKit:
        {
            const auto& kit = properties.kitPatch;
            for (int d = 0; d < MivuKitPatch::numDrums; ++d)
                appendParameters (parameters, kit.drumPatches[(size_t) d], part,
                                  [d] (std::size_t i) { return AudioEngineParameterIds::kitDrumIndex (d, i); });
            for (int c = 0; c < MivuKitPatch::numCymbals; ++c)
                appendParameters (parameters, kit.cymbalPatches[(size_t) c], part,
                                  [c] (std::size_t i) { return AudioEngineParameterIds::kitCymbalIndex (c, i); });
            appendParameters (parameters, kit.shakerPatch, part,
                              [] (std::size_t i) { return AudioEngineParameterIds::kitShakerIndex (i); });
            break;
        }

        case numAudioEngineParts:
            break;
    }

    return parameters;
}
