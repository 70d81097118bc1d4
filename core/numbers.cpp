/*
 * Turns values read from outside into finite doubles or floats, refusing any text that is not
 * entirely one number and any result that is not finite.
 */
#include "core/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace
{
    std::optional<double> readNumberText (const juce::String& text)
    {
        const auto utf8 = text.trim().toStdString();
        auto* first = utf8.data();
        auto* const last = first + utf8.size();

        // std::from_chars rejects a leading '+', so it is skipped only when a digit or dot
        // follows; "+-1" and "++1" are still refused.
        if (first != last && *first == '+' && last - first > 1 && (juce::CharacterFunctions::isDigit (first[1]) || first[1] == '.'))
            ++first;

        double number = 0.0;
        const auto [end, error] = std::from_chars (first, last, number);
        // Trailing text such as "12abc" leaves end short of last, and an exponent beyond the
        // double range reports an error.
        if (error != std::errc() || end != last || ! std::isfinite (number))
            return {};

        return number;
    }
} // namespace

std::optional<double> readFiniteNumber (const juce::var& value)
{
    if (value.isString())
        return readNumberText (value.toString());

    // Booleans are accepted too, so true reads as 1.0.
    if (value.isDouble() || value.isInt() || value.isInt64() || value.isBool())
        if (const auto number = (double) value; std::isfinite (number))
            return number;

    return {};
}

std::optional<float> readFiniteFloat (const juce::var& value)
{
    const auto number = readFiniteNumber (value);
    // A value such as 1e39 is finite as a double but larger than the float maximum, so it is
    // refused.
    if (! number.has_value() || std::abs (*number) > (double) std::numeric_limits<float>::max())
        return {};

    return (float) *number;
}
