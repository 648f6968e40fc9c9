#pragma once

#include <juce_core/juce_core.h>

inline constexpr int numTempoDivisions = 36;

/** The 36 tempo-division names: for each base from "1/128" to "4/1", its triplet (" T"), plain and
    dotted (" D") form. */
juce::StringArray getTempoDivisionNames();

/** A division name taken apart once, so that its length can be had on the audio thread without
    reading text. */
struct TempoDivision
{
    double numerator = 0.0;
    double factor = 1.0;
    double denominator = 0.0;
};

TempoDivision parseTempoDivision (const juce::String& division);

/** Length in seconds of a parsed division at the given tempo. */
double tempoDivisionToSeconds (const TempoDivision& division, double bpm) noexcept;

/** Length in seconds of a division name such as "1/8 D" at the given tempo. */
double tempoDivisionToSeconds (const juce::String& division, double bpm);
