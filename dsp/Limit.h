#pragma once

/** value limited to [low, high], with NaN going to low: settings and delays taken from outside
    are limited this way so that a bad value never reaches an index or an integer cast. */
template <typename T>
constexpr T limitOrLow (T value, T low, T high) noexcept
{
    return value >= low ? (value < high ? value : high) : low;
}
