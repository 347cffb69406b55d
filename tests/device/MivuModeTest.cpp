#include "device/MivuMode.h"

#include <gtest/gtest.h>

TEST (MivuMode, NamesAndIdsBothWays)
{
    const std::pair<MivuMode::ModeId, const char*> rows[] = {
        { MivuMode::drums, "Drums" }, { MivuMode::bass, "Bass" }, { MivuMode::chords, "Chords" },
        { MivuMode::lead, "Lead" }, { MivuMode::mixer, "Mixer" },
    };

    for (const auto& [id, name] : rows)
    {
        EXPECT_EQ (MivuMode::getModeName (id), name);
        EXPECT_EQ (MivuMode::getModeId (name), id);
        EXPECT_EQ (MivuMode::getModeId (MivuMode::getModeName (id)), id);
    }

    // Names match exactly or not at all.
    for (const char* name : { "drums", "DRUMS", " Drums", "Drums ", "", "Mix", "lead" })
        EXPECT_EQ (MivuMode::getModeId (name), MivuMode::noMode) << "'" << name << "'";

    for (int id : { -1, 5, 100 })
        EXPECT_TRUE (MivuMode::getModeName ((MivuMode::ModeId) id).isEmpty()) << id;
}

TEST (MivuMode, TableOrderAndColours)
{
    ASSERT_EQ (MivuMode::modeData.size(), 5u);

    const juce::uint32 colours[] = { 0xFF17D182, 0xFF1DAFE7, 0xFFFC832C, 0xFFCE48D7, 0xFFCE48D7 };
    for (size_t i = 0; i < MivuMode::modeData.size(); ++i)
    {
        EXPECT_EQ ((int) MivuMode::modeData[i].id, (int) i);
        EXPECT_EQ (MivuMode::modeData[i].colour.getARGB(), colours[i]);
    }

    EXPECT_EQ (MivuMode::modeData[4].colour, MivuMode::modeData[3].colour);
}
