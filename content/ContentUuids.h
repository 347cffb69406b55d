#pragma once

#include <juce_core/juce_core.h>

// The vocabulary of stored modifier and seeker entries: gesture, modifier
// and target names with the UUIDs that "gestureUuid", "modifierUuid" and
// "seekerUuid" hold. Only NoneModifierUuid is compared by code; the spelling
// of every name is that of the stored content ("Palm  - Event" has two
// blanks).

// Gestures
inline const juce::String BumpGestureName { "Bump - Event" };
inline const juce::String BumpGestureUuid { "aa95f4bc-a1ce-4eb6-a455-2e8353218620" };
inline const juce::String LiftGestureName { "Lift - Metric" };
inline const juce::String LiftGestureUuid { "22235569-86d8-4e2b-a737-2b9da0158451" };
inline const juce::String MoveGestureName { "Move - Metric" };
inline const juce::String MoveGestureUuid { "ea1d7a41-2175-4b9f-baf1-d6cfeb9913e7" };
inline const juce::String MoveXGestureName { "Move X - Metric" };
inline const juce::String MoveXGestureUuid { "8ed84192-dff8-4018-b478-267eacb2fa4f" };
inline const juce::String MoveYGestureName { "Move Y - Metric" };
inline const juce::String MoveYGestureUuid { "2b6913ba-4f41-4d60-aa08-e98d5a52f5d4" };
inline const juce::String MoveZGestureName { "Move Z - Metric" };
inline const juce::String MoveZGestureUuid { "8c0def4f-111b-47da-8b25-c63b34fbe957" };
inline const juce::String PalmGestureName { "Palm  - Event" };
inline const juce::String PalmGestureUuid { "cf9efbb4-359a-4ffb-8cf3-26f5e61ec3c5" };
inline const juce::String PressGestureName { "Press - Metric" };
inline const juce::String PressGestureUuid { "b1831b9b-40c1-45fc-afb9-0e07beb83663" };
inline const juce::String RadiateAbsoluteGestureName { "Radiate Absolute - Metric" };
inline const juce::String RadiateAbsoluteGestureUuid { "78ee1f95-c038-4a25-bb09-ef2229ae30a1" };
inline const juce::String RadiateDeltaGestureName { "Radiate Delta - Metric" };
inline const juce::String RadiateDeltaGestureUuid { "14fe14ed-8f33-452a-9029-06e53a8439f3" };
inline const juce::String ShakeEventGestureName { "Shake - Event" };
inline const juce::String ShakeEventGestureUuid { "e0ae0484-10a1-44d6-8873-dcd6ae2cf70f" };
inline const juce::String ShakeMetricGestureName { "Shake - Metric" };
inline const juce::String ShakeMetricGestureUuid { "2a2a40b7-e73d-4b48-b959-bf196a0dc749" };
inline const juce::String SlideGestureName { "Slide - Metric" };
inline const juce::String SlideGestureUuid { "15fa02b5-962b-4cf8-8c3a-d77084496a32" };
inline const juce::String SpinGestureName { "Spin - Metric" };
inline const juce::String SpinGestureUuid { "61f2d792-abb1-4b4c-867b-1223c81d778c" };
inline const juce::String TapGestureName { "Tap - Event" };
inline const juce::String TapGestureUuid { "4f36e6ea-9135-4163-b3ac-63ec98d9f7c7" };
inline const juce::String TiltGestureName { "Tilt - Metric" };
inline const juce::String TiltGestureUuid { "4620991b-b32e-4150-a35d-2d54b9501a75" };
inline const juce::String VibratoAbsoluteGestureName { "Vibrato Absolute - Metric" };
inline const juce::String VibratoAbsoluteGestureUuid { "6e4f4b6e-41bb-4724-92c8-d3d6b45fd1ea" };
inline const juce::String VibratoDeltaGestureName { "Vibrato Delta - Metric" };
inline const juce::String VibratoDeltaGestureUuid { "38ca5c83-e834-43fa-a549-0543cf578fc3" };

// Kinds of modifier
inline const juce::String ChordModifierName { "Chord - Event" };
inline const juce::String ChordModifierUuid { "30d29e4a-9511-42c8-a612-39819592bc5f" };
inline const juce::String MidiFileProcessorModifierName { "Midi File Processor - Event" };
inline const juce::String MidiFileProcessorModifierUuid { "c4ca322e-fdbf-4f96-a281-91f8ba7bee95" };
inline const juce::String NoneModifierName { "<None>" };
inline const juce::String NoneModifierUuid { "1ec43ffb-15db-4708-b21b-cf2ce372e3fc" };

// Seeker targets
inline const juce::String CcTargetName { "CC - Metric" };
inline const juce::String CcTargetUuid { "1cc30432-c214-4c6a-97ab-491975e412d6" };
inline const juce::String NoteTargetName { "Note - Event" };
inline const juce::String NoteTargetUuid { "accc8538-d6cf-4b68-88f2-b99400fad3d1" };
inline const juce::String PitchBendTargetName { "Pitch Bend - Metric" };
inline const juce::String PitchBendTargetUuid { "6e2b617b-4c1e-4752-96fb-2ac707909aad" };
inline const juce::String PressureTargetName { "Pressure - Metric" };
inline const juce::String PressureTargetUuid { "64358c1f-2ef5-4fd0-b3fd-ad8c4f93b839" };
