#include "parameters/ParameterText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace juce
{

String formatFixedDecimals (double value, int decimals)
{
    // Beyond this magnitude the scaled integer would not be exact; such values never come from a range.
    constexpr double largestExact = 1.0e15;
    decimals = jlimit (0, 15, decimals);
    const double scale = std::pow (10.0, decimals);
    const double magnitude = std::abs (value) * scale;

    if (! std::isfinite (value) || magnitude >= largestExact)
        return String (value, decimals);

    const auto scaled = static_cast<long long> (std::floor (magnitude + 0.5));
    String digits (scaled);

    if (decimals > 0)
    {
        if (digits.length() <= decimals)
            digits = String::repeatedString ("0", decimals + 1 - digits.length()) + digits;

        digits = digits.dropLastCharacters (decimals) + "." + digits.getLastCharacters (decimals);
    }

    return value < 0.0 ? "-" + digits : digits;
}

String formatFixedDecimals (double value, int decimals, int maximumStringLength)
{
    return formatFixedDecimals (value, decimals).substring (0, jmax (0, maximumStringLength));
}

String formatSignificant20 (double value)
{
    // to_chars never looks at the locale: a host that sets a decimal comma must not change the
    // text of states and preset files.
    constexpr int significantDigits = 20;
    char text[64];
    const auto result =
        std::to_chars (text, text + sizeof (text), value, std::chars_format::general, significantDigits);
    return String (text, (size_t) (result.ptr - text));
}

int readInteger (const String& text)
{
    auto p = text.getCharPointer();

    while (p.isWhitespace())
        ++p;

    bool negative = false;

    if (*p == '-' || *p == '+')
    {
        negative = (*p == '-');
        ++p;
    }

    long long v = 0;
    constexpr long long limit = static_cast<long long> (std::numeric_limits<int>::max()) + 1;

    while (p.isDigit())
    {
        v = jmin (limit, v * 10 + static_cast<long long> (*p - '0'));
        ++p;
    }

    if (negative)
        v = -v;

    return static_cast<int> (jlimit (static_cast<long long> (std::numeric_limits<int>::min()),
                                     static_cast<long long> (std::numeric_limits<int>::max()), v));
}

double readDouble (const String& text)
{
    // getDoubleValue gathers the exponent's digits in an int, which overflows beyond nine of them.
    // Past seven digits (leading zeros aside) an exponent means infinity or 0 for any text short of
    // megabytes of digits, so a longer one is read as seven nines.
    constexpr int longestExponent = 7;
    auto p = text.getCharPointer();

    while (! p.isEmpty() && *p != 'e' && *p != 'E')
        ++p;

    if (p.isEmpty())
        return text.getDoubleValue();

    ++p;
    if (*p == '+' || *p == '-')
        ++p;

    while (*p == '0')
        ++p;

    const auto digits = p;
    int count = 0;
    for (; p.isDigit(); ++p)
        ++count;

    if (count <= longestExponent)
        return text.getDoubleValue();

    return (String (text.getCharPointer(), digits) + String::repeatedString ("9", longestExponent) + String (p))
        .getDoubleValue();
}

} // namespace juce
