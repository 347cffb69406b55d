#include "device/MivuUserParams.h"

namespace
{
    // Reads a stored value as its callback wants it: 64-bit rows keep their
    // low 32 bits, int rows their low 16 or 8, floating rows narrow to float.
    template <typename Stored, typename Argument>
    Argument readAs (const juce::ValueTree& tree, const juce::Identifier& id)
    {
        if constexpr (std::is_same_v<Stored, float>)
            return (Argument) ValueTreeWrapper::readValue<float> (tree, id);
        else
            return (Argument) ValueTreeWrapper::readValue<Stored> (tree, id);
    }
}

MivuUserParams::MivuUserParams()
    : ValueTreeWrapper (MivuUserParamsId)
{
}

MivuUserParams::~MivuUserParams() = default;

void MivuUserParams::initValueTree()
{
#define MIVU_USER_PARAMETER_DEFAULT(name, Name, Stored, defaultValue, Argument) \
    setValue<Stored> ((Stored) (defaultValue), Name##PropertyId, true);
    MIVU_USER_PARAMETERS (MIVU_USER_PARAMETER_DEFAULT)
#undef MIVU_USER_PARAMETER_DEFAULT
}

void MivuUserParams::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    if (tree != valueTree)
        return;

#define MIVU_USER_PARAMETER_DISPATCH(name, Name, Stored, defaultValue, Argument) \
    if (id == Name##PropertyId)                                                 \
    {                                                                           \
        if (on##Name##Change)                                                   \
            on##Name##Change (readAs<Stored, Argument> (tree, id));             \
        return;                                                                 \
    }
    MIVU_USER_PARAMETERS (MIVU_USER_PARAMETER_DISPATCH)
#undef MIVU_USER_PARAMETER_DISPATCH
}
