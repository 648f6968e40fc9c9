#pragma once

#include <juce_core/juce_core.h>

namespace juce
{

/** Fixed-point text with exactly `decimals` digits after the point, halves rounded away from zero,
    and a minus sign for every negative value ("-0.00" included). */
String formatFixedDecimals (double value, int decimals);

/** formatFixedDecimals cut to at most maximumStringLength characters (none for 0 or less), as
    getText of the continuous parameters returns it. */
String formatFixedDecimals (double value, int decimals, int maximumStringLength);

/** General notation with up to 20 significant digits and no trailing zeros ("0.5", "1", "0"),
    enough to carry any float through text and back unchanged; the same in every locale. */
String formatSignificant20 (double value);

/** Leading integer of a text as String::getIntValue reads it (blanks, sign, digits; none gives 0),
    saturated to the int range instead of overflowing. */
int readInteger (const String& text);

/** Leading number of a text as String::getDoubleValue reads it (blanks, sign, digits, point,
    exponent; "nan" and "inf" too; none gives 0), without its overflow on exponents of many digits. */
double readDouble (const String& text);

} // namespace juce
