#pragma once

#include "tests/support/UniqueTempFolder.h"

// A fresh folder of this test process alone under the system's temporary
// folder, deleted with its contents when the object goes.
struct TempFolder
{
    TempFolder() : folder (mivutest::makeUniqueTempFolder ("mivu-app-test")) {}
    ~TempFolder() { folder.deleteRecursively(); }

    const juce::File folder;
};
