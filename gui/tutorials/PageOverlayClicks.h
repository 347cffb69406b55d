#pragma once

#include "gui/widgets/PageScrollOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Hands a click that the page overlay took to what lies beneath it (a close
// button, a video's overlay). A button never saw the press, so it is clicked
// directly; everything else gets the release or double click in its own
// coordinates.
void forwardClickBelowPages (PageScrollOverlay& overlay, juce::Component& owner, const juce::MouseEvent& e, bool doubleClick);
