/*
 * Turns tempo-division names into lengths in seconds: each base gets a triplet, plain and dotted
 * name, parsing reads the suffix as a factor and the fraction as numerator and denominator, and
 * the length scales four beats by them.
 */
#include "processor/TempoDivisions.h"

juce::StringArray getTempoDivisionNames()
{
    static const char* const bases[] = { "1/128", "1/64", "1/32", "1/16", "1/8", "1/7",
                                         "1/5",   "1/4",  "1/2",  "1/1",  "2/1", "4/1" };
    juce::StringArray names;

    for (const char* base : bases)
    {
        names.add (juce::String (base) + " T");
        names.add (base);
        names.add (juce::String (base) + " D");
    }

    return names;
}

TempoDivision parseTempoDivision (const juce::String& division)
{
    constexpr double dotted = 1.5;
    constexpr double triplet = 0.6666666666666666;

    TempoDivision parsed;

    if (division.endsWithChar ('D'))
        parsed.factor = dotted;
    else if (division.endsWithChar ('T'))
        parsed.factor = triplet;

    // Strips the suffix and space, so "1/8 D" becomes "1/8".
    const auto fraction = division.removeCharacters ("DT ");
    parsed.numerator = fraction.upToFirstOccurrenceOf ("/", false, false).getIntValue();
    parsed.denominator = fraction.fromFirstOccurrenceOf ("/", false, false).getIntValue();
    return parsed;
}

double tempoDivisionToSeconds (const TempoDivision& division, double bpm) noexcept
{
    // 240 / bpm is four beats; "1/8 D" at 120 bpm gives 2 × 1 × 1.5 / 8 = 0.375 s.
    return 240.0 / bpm * division.numerator * division.factor / division.denominator;
}

double tempoDivisionToSeconds (const juce::String& division, double bpm)
{
    return tempoDivisionToSeconds (parseTempoDivision (division), bpm);
}
