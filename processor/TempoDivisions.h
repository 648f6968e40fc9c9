#pragma once

#include <juce_core/juce_core.h>

/** The 36 tempo-division names: for each base from "1/128" to "4/1", its triplet (" T"), plain and
    dotted (" D") form. */
juce::StringArray getTempoDivisionNames();

/** Length in seconds of a division name such as "1/8 D" at the given tempo. */
double tempoDivisionToSeconds (const juce::String& division, double bpm);
