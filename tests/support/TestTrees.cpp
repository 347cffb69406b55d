#include "tests/support/TestTrees.h"

#include "device/MivuProperties.h"
#include "device/MivuRuntimeProperties.h"
#include "foundation/MivuAppProperties.h"
#include "foundation/RuntimeProperties.h"
#include "foundation/UiProperties.h"

namespace mivutest
{
    namespace
    {
        const juce::Identifier songEditBufferInterfaceId { "SongEditBufferInterface" };
        const juce::Identifier editBufferModifiedId { "editBufferModified" };
    }

    TestTrees::TestTrees()
    {
        RuntimeProperties runtime;
        runtime.init ({}, true);
        runtimeRoot = runtime.getValueTree();

        UiProperties uiProperties;
        uiProperties.init (runtimeRoot, true);
        MivuProperties deviceProperties;
        deviceProperties.init (runtimeRoot, true);
        MivuRuntimeProperties deviceRuntimeProperties;
        deviceRuntimeProperties.init (runtimeRoot, true);

        // Built by hand until the edit buffer's own wrapper joins the build:
        // the one property the screens read, at its default.
        juce::ValueTree editBuffer { songEditBufferInterfaceId };
        editBuffer.setProperty (editBufferModifiedId, false, nullptr);
        runtimeRoot.appendChild (editBuffer, nullptr);

        persistentRoot = juce::ValueTree ("MivuApp");
        MivuAppProperties appPropertiesWrapper;
        appPropertiesWrapper.init (persistentRoot, true);
    }

    juce::ValueTree TestTrees::ui() const { return runtimeRoot.getChildWithName (UiProperties::UiPropertiesId); }
    juce::ValueTree TestTrees::device() const { return runtimeRoot.getChildWithName (MivuProperties::MivuPropertiesId); }
    juce::ValueTree TestTrees::deviceRuntime() const { return runtimeRoot.getChildWithName (MivuRuntimeProperties::MivuRuntimePropertiesId); }
    juce::ValueTree TestTrees::songEditBufferInterface() const { return runtimeRoot.getChildWithName (songEditBufferInterfaceId); }
    juce::ValueTree TestTrees::appProperties() const { return persistentRoot.getChildWithName (MivuAppProperties::MivuAppPropertiesId); }

    juce::ValueTree TestTrees::modeSettings (const juce::String& modeName) const
    {
        for (const auto& child : device())
            if (child.hasType (MivuProperties::ModeSettingsId)
                && child[MivuProperties::ModeSettingsModePropertyId].toString() == modeName)
                return child;

        return {};
    }

    juce::StringArray childNames (const juce::ValueTree& tree)
    {
        static const juce::Identifier name ("name");
        juce::StringArray names;
        for (const auto& child : tree)
            names.add (child[name].toString());
        return names;
    }
}
