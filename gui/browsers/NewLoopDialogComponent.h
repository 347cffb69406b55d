#pragma once

#include "content/LoopList.h"
#include "gui/dialogs/DialogBase.h"
#include "gui/widgets/ImageSelectionComponent.h"
#include "gui/widgets/MivuEditor.h"
#include "gui/widgets/MivuTextButton.h"

#include <array>
#include <memory>
#include <vector>

// The card that makes a loop in one mode's list from a name, tags, a
// description and a cover. "SAVE" does nothing while the name is empty.
class NewLoopDialogComponent : public DialogBase
{
public:
    explicit NewLoopDialogComponent (juce::ValueTree loopList);
    ~NewLoopDialogComponent() override;

    inline static const std::array<const char*, 4> paramNames { "Loop Name", "Tags", "Description", "Cover" };

    LoopList loopList;
    ImageSelectionComponent imageSelector;
    MivuGUI::MivuTextButton cancelButton { MivuGUI::MivuTextButton::Secondary };
    MivuGUI::MivuTextButton saveButton { MivuGUI::MivuTextButton::Primary };
    std::unique_ptr<MivuGUI::MivuEditor> nameEditor, tagsEditor, descriptionEditor;
    std::vector<juce::Component*> fields;

    void save();

    void paintDialog (juce::Graphics& g, juce::Rectangle<float> area) override;
    void resizeDialog (juce::Rectangle<float> area) override;
    float getDialogRatio() override { return 0.47f; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewLoopDialogComponent)
};
