#pragma once

#include "foundation/ValueTreeWrapper.h"

#include <functional>

// Shape shared by the three curve records of a preset or song part: a name
// and one device blob as Base64 text. The application only builds the
// defaults, checks the length of the curve set and copies the text.
class CurveRecordEntry : public ValueTreeWrapper
{
public:
    inline static const juce::Identifier NamePropertyId { "name" };

    ~CurveRecordEntry() override;

    juce::String getName() const;
    juce::String getData() const;

    std::function<void (juce::String)> onNameChange;
    std::function<void (juce::String)> onDataChange;

protected:
    CurveRecordEntry (const juce::Identifier& type, const juce::Identifier& dataProperty);

    virtual juce::String getDefaultData() const = 0;

    // Base64 text of `count` bytes that all hold `byte`: the default tables.
    static juce::String repeatedByteBase64 (juce::uint8 byte, int count);

    // Announced to every listener, this wrapper included.
    void setData (const juce::String& data);

    // The body of the create functions: without data the record is a
    // default record, whatever name is passed.
    static juce::ValueTree createRecord (CurveRecordEntry& record, const juce::String& name,
                                         const juce::String& data, const juce::String& defaultName);

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;
    void initValueTree() override;

    const juce::Identifier dataPropertyId;

private:
    JUCE_DECLARE_NON_COPYABLE (CurveRecordEntry)
};
