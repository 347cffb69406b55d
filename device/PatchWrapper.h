#pragma once

#include "device/PatchParameterTables.h"
#include "foundation/ValueTreeWrapper.h"

#include <array>
#include <functional>

// Body shared by the patch wrappers whose tree is one row of byte parameters
// per entry of a parameter table. Derived supplies the callback members
// (MIVU_PATCH_CALLBACK_MEMBERS) and their lookup (MIVU_PATCH_CALLBACK_LOOKUP).
template <typename Derived, std::size_t N, const PatchParameter (&Table)[N]>
class PatchWrapper : public ValueTreeWrapper
{
public:
    static constexpr std::size_t numParameters = N;

    using ParameterCallback = std::function<void (juce::uint8)>;

    // Property ids in table order.
    static const std::array<juce::Identifier, N>& getParameterIds()
    {
        static const auto ids = PatchParameterTables::makeIds (Table);
        return ids;
    }

protected:
    using ValueTreeWrapper::ValueTreeWrapper;

    // Copies every parameter (low 8 bits) from source, announcing each write
    // to every listener; with force unchanged values are announced too.
    void copyParametersFrom (const juce::ValueTree& source, bool force)
    {
        PatchParameterTables::copyParameters (*this, source, getParameterIds(), force);
    }

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override
    {
        if (tree != valueTree)
            return;

        const int index = PatchParameterTables::indexOf (getParameterIds(), id);
        if (index < 0)
            return;

        if (auto& callback = static_cast<Derived&> (*this).getParameterCallback ((std::size_t) index))
            callback (PatchParameterTables::readByte (tree, id));
    }

    void initValueTree() override
    {
        PatchParameterTables::writeDefaults (*this, Table, getParameterIds());
    }
};

#define MIVU_PATCH_CALLBACK_MEMBER(name, Name, defaultValue) ParameterCallback on##Name##Change;
#define MIVU_PATCH_CALLBACK_POINTER(name, Name, defaultValue) &Self::on##Name##Change,

// One on<Name>Change member per row of the parameter list.
#define MIVU_PATCH_CALLBACK_MEMBERS(PARAMETERS) PARAMETERS (MIVU_PATCH_CALLBACK_MEMBER)

// Defines Class::getParameterCallback (index): the callback of the parameter
// at index in table order.
#define MIVU_PATCH_CALLBACK_LOOKUP(Class, PARAMETERS) \
    Class::ParameterCallback& Class::getParameterCallback (std::size_t index) \
    { \
        using Self = Class; \
        static constexpr ParameterCallback Self::*members[] = { PARAMETERS (MIVU_PATCH_CALLBACK_POINTER) }; \
        static_assert (std::size (members) == numParameters); \
        jassert (index < numParameters); \
        return this->*members[index]; \
    }
