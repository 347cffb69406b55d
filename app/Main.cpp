#include "app/MivuApplication.h"

START_JUCE_APPLICATION (MivuApplication)
